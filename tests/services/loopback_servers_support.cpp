/*
 * Runs openssl through the shell to make a test authority and a server certificate signed by it,
 * starts fixture scripts as child processes, and polls files for expected text. A ChildServer
 * learns its port from the first line the child writes to a pipe, and its destructor ends the
 * child and waits for it. Failures are not thrown: they come back as false or as port 0, with a
 * reason in a string.
 */
#include "services/loopback_servers.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace servicetest {

namespace {
bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
}  // namespace

bool MakeTestCertificates(const std::string& folder, std::string* why) {
  const std::string f = "'" + folder + "'";
  const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // openssl reads it.
  std::ofstream(folder + "/server.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                        << "basicConstraints=CA:FALSE\n";
  // The order matters: the third command signs server.csr with ca.pem and ca.key, which the first
  // two write. The && stops at the first failure.
  const bool made =
      Run("openssl req -x509" + key + " -days 2 -subj '/CN=Tembrel test authority' -keyout " + f + "/ca.key -out " +
          f + "/ca.pem -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign") &&
      Run("openssl req" + key + " -subj /CN=127.0.0.1 -keyout " + f + "/server.key -out " + f + "/server.csr") &&
      Run("openssl x509 -req -days 2 -in " + f + "/server.csr -CA " + f + "/ca.pem -CAkey " + f +
          "/ca.key -CAcreateserial -out " + f + "/server.pem -extfile " + f + "/server.ext");
  if (!made) *why = "openssl could not make the test certificates";
  return made;
}

ChildServer::ChildServer(const std::string& script, const std::vector<std::string>& arguments) {
  int out[2];
  if (pipe(out) != 0) {
    why_ = "no pipe";
    return;
  }
  std::vector<std::string> words = {"/usr/bin/python3", NetworkFixture(script)};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must not change until the spawn is done.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy of the write end closed, a child that dies early gives end-of-file
  // below instead of a wait for the whole deadline.
  close(out[1]);
  if (failed) {
    pid_ = -1;
    close(out[0]);
    why_ = "/usr/bin/python3 could not be started";
    return;
  }
  // The first line, within 20 seconds.
  std::string line;
  pollfd watched = {out[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    // Polling in slices of 200 ms lets the loop check the deadline while the child is silent.
    if (poll(&watched, 1, 200) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, size_t(n));
  }
  close(out[0]);
  // "PORT 8025" gives 8025 from offset 5; text that is no number gives 0 and counts as a failed
  // start.
  if (line.rfind("PORT ", 0) == 0) port_ = std::atoi(line.c_str() + 5);
  if (!port_) why_ = script + " did not start (is its Python module installed?)";
}

ChildServer::~ChildServer() {
  // Without a child pid_ is -1, and kill(-1) would signal every process the user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status;
  waitpid(pid_, &status, 0);
}

std::string NetworkFixture(const std::string& name) { return std::string(TEMBREL_FIXTURES) + "/network/" + name; }

std::string WaitForFileText(const std::string& path, const std::string& text, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::string contents;
  // The file is read at least once, even with zero seconds; one that does not exist yet reads as
  // empty.
  do {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    contents = all.str();
    if (contents.find(text) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return contents;
}

}  // namespace servicetest
