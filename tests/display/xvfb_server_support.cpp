/*
 * Starts a private X server, runs shell commands and the tested program against it, and polls for
 * results. Start must succeed first, since it stores the display name that Run and StartProgram
 * hand to their children. The server's process id is kept for Stop, while StartProgram's caller
 * must reap the child it gets.
 */
#include "xvfb_server_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace test {

bool XvfbServer::Start(const std::filesystem::path& folder, std::string* why) {
  int ready[2];
  if (pipe(ready) != 0) return (*why = "no pipe"), false;
  const std::string log = (folder / "xvfb.log").string();
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    const std::string fd = std::to_string(ready[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    std::perror("Xvfb");
    _exit(127);
  }
  // With the parent's write end closed, a child that exits early gives end of file, so the read
  // below stops at once instead of waiting out the poll.
  close(ready[1]);
  if (pid_ < 0) return (*why = "no fork"), false;
  std::string number;
  pollfd p{ready[0], POLLIN, 0};
  // The 15 seconds apply to each byte; "99" and a newline give display ":99".
  for (char c; poll(&p, 1, 15000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n';) number += c;
  close(ready[0]);
  if (number.empty()) {
    Stop();
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    *why = "Xvfb did not start: " + text.str();
    return false;
  }
  display_ = ":" + number;
  return true;
}

void XvfbServer::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // Makes a second Stop, such as the destructor's, do nothing.
  pid_ = -1;
}

std::string XvfbServer::Run(const std::string& command) const {
  // The command's own redirection comes first, so after ">/dev/null" errors go there too and a
  // lingering process does not hold the pipe open.
  const std::string line = "DISPLAY=" + display_ + " timeout 20 " + command + " 2>&1";
  FILE* pipe = popen(line.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  if (pipe) pclose(pipe);
  return out;
}

pid_t XvfbServer::StartProgram(const std::filesystem::path& program, const std::filesystem::path& logs) const {
  const pid_t pid = fork();
  if (pid == 0) {
    // A relative `logs` would from here on resolve inside the program folder.
    if (chdir(program.c_str()) != 0) _exit(120);
    setenv("DISPLAY", display_.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("XDG_RUNTIME_DIR", (logs / "runtime").c_str(), 1);
    setenv("TEMBREL_DEBUG_OUTPUT", (logs / "debug.txt").c_str(), 1);
    if (!freopen((logs / "errors.txt").c_str(), "w", stderr) || !freopen((logs / "output.txt").c_str(), "w", stdout))
      _exit(122);
    execl("./tembrel", "./tembrel", static_cast<char*>(nullptr));
    _exit(121);
  }
  return pid;
}

bool WaitFor(const std::function<bool()>& condition, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // One last look after the final sleep; with 0 seconds it is the only one.
  return condition();
}

}  // namespace test
