// Hidden processes: the command line's arguments by the Windows run-time's rules, output and error
// output with their limits, the time-out that ends the child and reaps it, the detached start, and
// arguments that a shell would have run.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "services/processes.h"
#include "support/temporary_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs a real child program through RunHiddenProcess and judges the call from outside: by its
// answer, the caller's buffer and the time it took. Probe builds the command line, RunProbe
// prefills the buffer and times the call, and the tests compare the outcome with what the child
// was told to write. Time limits are set well apart from the time-outs and sleeps, so that they
// tell a prompt return from a wait. The command line splitter is tested by itself, without a
// child.
double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The quotes keep the program's path one argument even if it contains spaces.
std::string Probe(const std::string& options) { return std::string("\"") + CHILDPROBE + "\" " + options; }

struct ProbeRun {
  int32_t result;
  std::string buffer;
  double seconds;
};
ProbeRun RunProbe(const std::string& options, int32_t timeout = 10, int32_t capacity = 100) {
  // The probe's byte options write 'e' and 'o', so a '#' that remains marks a byte the call left
  // alone.
  std::string buffer(size_t(capacity), '#');
  const Clock::time_point start = Clock::now();
  const int32_t result = RunHiddenProcess(Probe(options).c_str(), timeout, buffer.data(), capacity);
  return {result, buffer, Since(start)};
}

TEST(CommandLine, SplitsAsTheWindowsRunTimeDoes) {
  // Backslashes count as escapes just before a quote: a pair gives one backslash, and an odd one
  // left over makes the quote literal. So a\\"b c" gives a\b c, while a\\b keeps both.
  const struct {
    const char* line;
    std::vector<std::string> arguments;
  } cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"  prog\t a  ", {"prog", "a"}},
      {"\"C:\\Program Files\\p.exe\" x", {"C:\\Program Files\\p.exe", "x"}},
      {"C:\\dir\\p.exe a\\b", {"C:\\dir\\p.exe", "a\\b"}},
      {"p \"a b\" c", {"p", "a b", "c"}},
      {"p a\\\"b", {"p", "a\"b"}},
      {"p a\\\\\"b c\"", {"p", "a\\b c"}},
      {"p a\\\\\\\"b", {"p", "a\\\"b"}},
      {"p \"\"", {"p", ""}},
      {"p \"a\"\"b\"", {"p", "a\"b"}},
      {"p a\\\\b", {"p", "a\\\\b"}},
      {"p \"unclosed arg", {"p", "unclosed arg"}},
      {"", {}},
      {"   ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(services::SplitCommandLine(c.line), c.arguments) << c.line;
}

TEST(HiddenProcess, OutputAndErrorOutput) {
  ProbeRun two = RunProbe("--stdout 2");
  EXPECT_EQ(two.result, 2);
  // The third byte is still '#', so no NUL is added after the output.
  EXPECT_EQ(two.buffer.substr(0, 3), "oo#");

  ProbeRun error = RunProbe("--stderr 7 --stdout 20");
  EXPECT_EQ(error.result, -7);
  // Seven error bytes replace the first seven of 20 output bytes, which leaves 13 'o' and an
  // untouched byte 21. The answer is minus the error count.
  EXPECT_EQ(error.buffer.substr(0, 21), "eeeeeee" + std::string(13, 'o') + "#") << "the error bytes over the output's start";

  ProbeRun longError = RunProbe("--stderr 10000", 10, 50);
  EXPECT_EQ(longError.result, -50) << "error output within the capacity";

  ProbeRun none = RunProbe("");
  EXPECT_EQ(none.result, 0);

  EXPECT_EQ(RunProbe("--stdout 5", 10, 0).result, 0) << "capacity 0 keeps nothing";
  char buffer[8] = "#######";
  EXPECT_EQ(RunHiddenProcess("no-such-program-anywhere", 5, buffer, 8), 0);
  EXPECT_EQ(RunHiddenProcess("", 5, buffer, 8), 0);
  EXPECT_STREQ(buffer, "#######");
}

TEST(HiddenProcess, LargeOutputIsCutWithoutWaitingForTheTimeOut) {
  // A million bytes is more than a pipe normally holds, so the child would block in its write if
  // the parent merely stopped reading. Finishing within 5 of the 30 seconds shows that the cut
  // ends the wait.
  ProbeRun big = RunProbe("--stdout 1000000 --stderr 0", 30, 50000);
  EXPECT_EQ(big.result, 50000);
  EXPECT_EQ(big.buffer.find_first_not_of('o'), std::string::npos);
  EXPECT_LT(big.seconds, 5);

  ProbeRun bigError = RunProbe("--stderr 1000000 --stdout 1000000", 30, 50000);
  EXPECT_EQ(bigError.result, -4096) << "4,096 bytes of error output are kept";
  EXPECT_LT(bigError.seconds, 5);
}

TEST(HiddenProcess, TheTimeOutEndsAndReapsTheChild) {
  testsupport::TemporaryFolder folder;
  const std::string pidFile = folder.File("pid");
  // The probe writes its pid file while it reads its options and sleeps last, so the file and the
  // three bytes are there before the second is up.
  ProbeRun slow = RunProbe("--stdout 3 --pidfile " + pidFile + " --sleep 60", 1);
  EXPECT_GT(slow.seconds, 0.9);
  EXPECT_LT(slow.seconds, 3.5);
  EXPECT_EQ(slow.result, 3) << "what it wrote before the time-out";
  int pid = 0;
  std::ifstream(pidFile) >> pid;
  ASSERT_GT(pid, 0);
  // Signal 0 only asks whether the process exists. A zombie still exists, so ESRCH also proves
  // that the child was waited for.
  EXPECT_EQ(kill(pid, 0), -1) << "no process, not even a zombie";
  EXPECT_EQ(errno, ESRCH);

  // Negative time-outs other than -1 count as 0.
  ProbeRun negative = RunProbe("--sleep 60", -5);
  EXPECT_LT(negative.seconds, 2.5);
}

TEST(HiddenProcess, TimeOutMinusOneStartsDetachedAndAnswersAtOnce) {
  testsupport::TemporaryFolder folder;
  const std::string pidFile = folder.File("pid");
  // The child sleeps longer than the 0.4 seconds allowed below, so a call that waited for it would
  // fail. The sleep also keeps it alive for getsid.
  ProbeRun detached = RunProbe("--stdout 5 --pidfile " + pidFile + " --sleep 0.5", -1);
  EXPECT_EQ(detached.result, 0);
  EXPECT_LT(detached.seconds, 0.4);
  EXPECT_EQ(detached.buffer, std::string(100, '#'));
  int pid = 0;
  // A missing or still empty file leaves pid at 0, so the loop tries again for about a second.
  for (int i = 0; i < 100 && pid == 0; ++i) {
    std::ifstream(pidFile) >> pid;
    if (!pid) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GT(pid, 0) << "the child runs";
  EXPECT_EQ(getsid(pid), pid) << "in a session of its own";
}

TEST(HiddenProcess, ArgumentsArriveLiterallyWithoutAShell) {
  testsupport::TemporaryFolder folder;
  const std::string pwned = folder.File("pwned");
  // Double quotes group words here, but single quotes are ordinary characters and must arrive with
  // the argument.
  const std::string line = "--args \"; touch " + pwned + "\" $(id) `id` \"a|b\" '*' &&";
  ProbeRun run = RunProbe(line);
  ASSERT_GT(run.result, 0);
  EXPECT_EQ(run.buffer.substr(0, size_t(run.result)), "; touch " + pwned + "\n$(id)\n`id`\na|b\n'*'\n&&\n");
  EXPECT_FALSE(std::ifstream(pwned).good()) << "nothing was run";
}

}  // namespace
