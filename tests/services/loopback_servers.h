// Servers of the network tests' own, on 127.0.0.1 only: a certificate authority and a server certificate
// made with openssl at test time, and the loopback HTTP and SMTP servers (tests/fixtures/network) run as
// child processes.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace servicetest {

// ca.pem, server.pem and server.key in the folder; the server certificate names 127.0.0.1 and localhost.
// False (with the reason in *why) when openssl failed.
bool MakeTestCertificates(const std::string& folder, std::string* why);

// A server script run with /usr/bin/python3; it is ready once it printed "PORT n". Stopped with the object.
class ChildServer {
 public:
  ChildServer(const std::string& script, const std::vector<std::string>& arguments);
  ~ChildServer();
  ChildServer(const ChildServer&) = delete;
  ChildServer& operator=(const ChildServer&) = delete;

  // 0 when the server did not start; why() says what happened.
  int port() const { return port_; }
  const std::string& why() const { return why_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string why_;
};

// The path of a fixture script of the network tests.
std::string NetworkFixture(const std::string& name);

// Waits up to `seconds` for the file to hold the text; its contents either way.
std::string WaitForFileText(const std::string& path, const std::string& text, double seconds);

}  // namespace servicetest
