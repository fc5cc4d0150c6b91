// DNS-SD discovery against a real avahi-daemon, in a user, network and mount namespace made without
// root (tests/fixtures/network/dnssd_namespace.sh: a veth pair, a private bus, the daemon limited to the
// veth), so no multicast leaves the namespace. The test runs itself again inside it; where namespaces
// cannot be made it skips, saying why.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "services/dns_sd.h"
#include "services/dns_sd_library.h"
#include "services/host_utilities.h"
#include "services/layer_reset.h"
#include "services/loopback_servers.h"
#include "support/temporary_folder.h"

namespace {

constexpr char kInside[] = "TEMBREL_DNSSD_INSIDE";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Buffer() { return std::string(GetHostMessageText(), size_t(GetHostMessageSize())); }

// The checks, run inside the namespace beside the daemon.
void CheckAgainstTheDaemon() {
  services::ResetLayer();
  setenv("AVAHI_COMPAT_NOWARN", "1", 1);
  // The service, registered as a peer on the network would.
  TXTRecordRef txt;
  TXTRecordCreate(&txt, 0, nullptr);
  TXTRecordSetValue(&txt, "a", 1, "1");
  TXTRecordSetValue(&txt, "b", 1, "2");
  DNSServiceRef registration = nullptr;
  ASSERT_EQ(DNSServiceRegister(&registration, 0, 0, "Probe One", "_dvxserver._tcp", nullptr, nullptr, htons(4242),
                               TXTRecordGetLength(&txt), TXTRecordGetBytesPtr(&txt), nullptr, nullptr),
            kDNSServiceErr_NoError);
  TXTRecordDeallocate(&txt);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the daemon probes the name first

  const auto start = std::chrono::steady_clock::now();
  BrowseDnsServices("_dvxserver._tcp", 2);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::vector<std::string> lines = Lines(Buffer());
  ASSERT_EQ(lines.size(), 2u) << Buffer();
  EXPECT_EQ(lines[0].rfind("ADD", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("<URL>Probe One._dvxserver._tcp.local.</URL>"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].rfind("select() returned 0 errno ", 0), 0u) << lines[1];
  EXPECT_GE(seconds, 1.9);  // the time-out follows 2 s after the last reply
  EXPECT_LT(seconds, 10.0);

  ResolveDnsService("_dvxserver._tcp", "Probe One", 2);
  lines = Lines(Buffer());
  ASSERT_EQ(lines.size(), 4u) << Buffer();
  EXPECT_EQ(lines[0], "RESOLVE: Probe\\032One._dvxserver._tcp.local. is at tembrel-test.local.:4242");
  EXPECT_EQ((std::set<std::string>{lines[1], lines[2]}), (std::set<std::string>{"a=1", "b=2"}));  // any order
  EXPECT_EQ(lines[3].rfind("select() returned 0 errno ", 0), 0u) << lines[3];

  BrowseDnsServices("no service type", 2);
  EXPECT_EQ(Buffer(), "DNSServiceDiscovery returned -65544\n");
  DNSServiceRefDeallocate(registration);
}

TEST(DnsLive, BrowseAndResolveAServiceOfTheTestsOwn) {
  if (std::getenv(kInside)) {
    CheckAgainstTheDaemon();
    return;
  }
  testsupport::TemporaryFolder folder;
  const std::string log = folder.File("inside.log");
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string command = std::string("env ") + kInside + "=1 unshare -rnm sh '" +
                              servicetest::NetworkFixture("dnssd_namespace.sh") + "' '" + folder.path().string() + "' '" +
                              std::string(self) + "' --gtest_filter=DnsLive.* >'" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(log);
  std::stringstream output;
  output << in.rdbuf();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << output.str();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 1 && output.str().find("unshare:") != std::string::npos)
    GTEST_SKIP() << "no namespace can be made here: " << output.str();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output.str();
}

}  // namespace
