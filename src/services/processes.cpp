// Hidden processes. The command line becomes an argument vector (never a shell's text), the child is
// started with its output and error output on pipes and its input on /dev/null, and both pipes are read
// while it runs, so that a child writing more than a pipe holds never blocks. The child leads a process
// group of its own, which the time-out ends whole.
#include "services/processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace services {

std::vector<std::string> SplitCommandLine(const char* line) {
  std::vector<std::string> arguments;
  if (!line) return arguments;
  const char* p = line;
  while (*p == ' ' || *p == '\t') ++p;
  if (!*p) return arguments;
  // The program name: quotes group, backslashes are path separators.
  std::string program;
  if (*p == '"') {
    for (++p; *p && *p != '"'; ++p) program += *p;
    if (*p == '"') ++p;
  } else {
    for (; *p && *p != ' ' && *p != '\t'; ++p) program += *p;
  }
  arguments.push_back(program);
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    std::string argument;
    bool quoted = false;
    while (*p) {
      size_t backslashes = 0;
      while (p[backslashes] == '\\') ++backslashes;
      if (p[backslashes] == '"') {
        argument.append(backslashes / 2, '\\');
        p += backslashes;
        if (backslashes % 2) {
          argument += '"';
        } else if (quoted && p[1] == '"') {
          argument += '"';
          ++p;
        } else {
          quoted = !quoted;
        }
        ++p;
        continue;
      }
      argument.append(backslashes, '\\');
      p += backslashes;
      if (!*p || (!quoted && (*p == ' ' || *p == '\t'))) break;
      argument += *p++;
    }
    arguments.push_back(argument);
  }
  return arguments;
}

}  // namespace services

namespace {

using Clock = std::chrono::steady_clock;

// Where one pipe's bytes go: the first `room` are kept, the rest are read and dropped.
struct Sink {
  char* bytes;
  int32_t room;
  int32_t kept = 0;
  int fd = -1;
};

void Close(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

// Reads what the pipe holds now (at most `limit` bytes, so that a deadline is looked at again); closes it
// at its end.
void Drain(Sink* sink, size_t limit = 1 << 20) {
  char scratch[16384];
  for (size_t total = 0; sink->fd >= 0 && total < limit;) {
    char* into = sink->kept < sink->room ? sink->bytes + sink->kept : scratch;
    const size_t want = sink->kept < sink->room ? size_t(sink->room - sink->kept) : sizeof scratch;
    const ssize_t n = read(sink->fd, into, std::min(want, sizeof scratch));
    if (n > 0) {
      if (into != scratch) sink->kept += int32_t(n);
      total += size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n == 0 || errno != EAGAIN) Close(&sink->fd);
      return;
    }
  }
}

bool Reap(pid_t pid, bool block) {
  for (;;) {
    int status;
    const pid_t done = waitpid(pid, &status, block ? 0 : WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno == EINTR) continue;
    return done < 0;  // no such child: nothing left to wait for
  }
}

// Reads both pipes until the child has ended or the deadline passes; true when it ended (and was reaped).
bool WaitReading(pid_t pid, int pidfd, Sink* out, Sink* error, Clock::time_point deadline) {
  for (;;) {
    if (Reap(pid, false)) return true;
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (remaining <= 0) return false;
    pollfd fds[3];
    nfds_t count = 0;
    for (Sink* sink : {out, error})
      if (sink->fd >= 0) fds[count++] = {sink->fd, POLLIN, 0};
    if (pidfd >= 0) fds[count++] = {pidfd, POLLIN, 0};
    // Without a process descriptor the child's end is looked for every 10 ms.
    const int wait = int(pidfd >= 0 ? std::min<long long>(remaining, 60000) : std::min<long long>(remaining, 10));
    if (poll(fds, count, wait) < 0 && errno != EINTR) return false;
    Drain(out);
    Drain(error);
  }
}

// The actions and attributes every child gets: SIGPIPE handled as by default (the host ignores it), an
// empty signal mask, and either its own process group or its own session.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup(short flags) {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    sigset_t pipe, none;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &pipe);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, short(flags | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

// Starts the command in a session of its own with every standard handle on /dev/null, through a short-
// lived middle process, so that the system reaps it when it ends and the host never waits for it.
void StartDetached(std::vector<char*>& argv) {
  SpawnSetup setup(POSIX_SPAWN_SETSID);
  for (int fd = 0; fd < 3; ++fd)
    posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  const pid_t middle = fork();
  if (middle == 0) {
    pid_t child;
    _exit(posix_spawnp(&child, argv[0], &setup.actions, &setup.attributes, argv.data(), environ) == 0 ? 0 : 1);
  }
  if (middle > 0) Reap(middle, true);
}

}  // namespace

int32_t RunHiddenProcess(const char* command, int32_t timeout, char* buffer, int32_t capacity) {
  std::vector<std::string> arguments = services::SplitCommandLine(command);
  if (arguments.empty() || arguments[0].empty()) return 0;
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  if (timeout == -1) {
    StartDetached(argv);
    return 0;
  }
  if (!buffer || capacity < 0) capacity = 0;
  const int64_t milliseconds = timeout > 0 ? int64_t(timeout) * 1000 : 0;

  int outPipe[2], errorPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) return 0;
  if (pipe2(errorPipe, O_CLOEXEC) != 0) {
    Close(&outPipe[0]);
    Close(&outPipe[1]);
    return 0;
  }
  pid_t pid = -1;
  {
    SpawnSetup setup(POSIX_SPAWN_SETPGROUP);
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&setup.actions, errorPipe[1], 2);
    if (posix_spawnp(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ) != 0) pid = -1;
  }
  Close(&outPipe[1]);
  Close(&errorPipe[1]);
  if (pid < 0) {
    Close(&outPipe[0]);
    Close(&errorPipe[0]);
    return 0;
  }
  char errorBytes[services::kHiddenProcessErrorMax];
  Sink out{buffer, capacity, 0, outPipe[0]};
  Sink error{errorBytes, services::kHiddenProcessErrorMax, 0, errorPipe[0]};
  fcntl(out.fd, F_SETFL, O_NONBLOCK);
  fcntl(error.fd, F_SETFL, O_NONBLOCK);
  int pidfd = int(syscall(SYS_pidfd_open, pid, 0));

  if (!WaitReading(pid, pidfd, &out, &error, Clock::now() + std::chrono::milliseconds(milliseconds))) {
    kill(-pid, SIGTERM);
    if (!WaitReading(pid, pidfd, &out, &error, Clock::now() + std::chrono::seconds(1))) {
      kill(-pid, SIGKILL);
      Reap(pid, true);
    }
  }
  // What the child wrote before it ended; a process it left behind may hold the pipes open, so only what
  // is there now is read.
  Drain(&out);
  Drain(&error);
  Close(&out.fd);
  Close(&error.fd);
  if (pidfd >= 0) close(pidfd);

  if (error.kept > 0) {
    const int32_t n = std::min(error.kept, capacity);
    if (n > 0) std::memcpy(buffer, errorBytes, size_t(n));
    return -n;
  }
  return out.kept;
}
