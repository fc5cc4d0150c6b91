// The program as a process: it waits in its console loop until a quit signal or the quit key of its
// input script, and a second start hands its command line to the first and ends. Each run uses a copy of
// the program in its own folder (the program folder) and its own runtime folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temporary_folder.h"

namespace {
namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class StartupProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    program = root + "/program";
    fs::create_directories(program);
    fs::create_directories(root + "/runtime");
    fs::create_directories(root + "/elsewhere");
    std::string built = std::string(TEMBREL_BINARY_DIR) + "/tembrel";
    ASSERT_TRUE(fs::exists(built)) << "build the tembrel target first";
    fs::copy_file(built, program + "/tembrel");
  }
  void TearDown() override {
    for (pid_t pid : started) {
      if (waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  }

  pid_t Spawn(const std::string& directory, const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(directory.c_str()) != 0) _exit(120);
      setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
      setenv("TEMBREL_DEBUG_OUTPUT", (root + "/debug.txt").c_str(), 1);
      if (!errorFile.empty() && !freopen(errorFile.c_str(), "w", stderr)) _exit(122);
      for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
      std::string path = program + "/tembrel";
      std::vector<char*> argv{path.data()};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      perror("execv");
      _exit(121);
    }
    started.push_back(pid);
    return pid;
  }
  // The exit code, or -1 when it did not end within the time (or ended by a signal).
  static int WaitExit(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 50; ++i) {
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  bool StillRunning(pid_t pid, int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == 0) return true;
    ended = WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                              : "signal " + std::to_string(WTERMSIG(status));
    return false;
  }
  // Waits until the first instance listens (its socket appears in the runtime folder).
  bool WaitForListener() {
    for (int i = 0; i < 500; ++i) {
      std::error_code missing;  // the folder appears with the first instance
      for (const auto& entry : fs::directory_iterator(root + "/runtime/tembrel", missing)) {
        if (entry.path().extension() == ".sock") return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  testsupport::TemporaryFolder temporary;
  std::string root = temporary.path().string(), program, ended;
  std::vector<pid_t> started;
  std::vector<std::pair<std::string, std::string>> environment;  // set in the started programs
  std::string errorFile;  // when set, the started programs' standard error goes there
};
}  // namespace

TEST_F(StartupProcess, WaitsInItsConsoleLoopUntilAQuitSignal) {
  for (int signal : {SIGTERM, SIGINT}) {
    pid_t first = Spawn(program, {});
    ASSERT_TRUE(StillRunning(first, 1500)) << "ended without being asked: " << ended;
    kill(first, signal);
    EXPECT_EQ(WaitExit(first, 20), 0) << signal;
  }
}

TEST_F(StartupProcess, StartedElsewhereWithoutAScriptItSaysWhereItLookedAndRefusesUnknownOptions) {
  errorFile = root + "/stderr.txt";
  pid_t first = Spawn(root + "/elsewhere", {});
  ASSERT_TRUE(StillRunning(first, 1500)) << ended;
  kill(first, SIGTERM);
  EXPECT_EQ(WaitExit(first, 20), 0);
  EXPECT_NE(Slurp(errorFile).find("tembrel: no start-up script " + program + "/DorvatixPC.INI"), std::string::npos)
      << Slurp(errorFile);

  pid_t bogus = Spawn(root + "/elsewhere", {"--bogus"});
  EXPECT_EQ(WaitExit(bogus, 20), 2);
  EXPECT_EQ(Slurp(errorFile), "tembrel: unknown option --bogus (the options are --headless and --)\n");
}

TEST_F(StartupProcess, TheInputScriptOfTheSettingDrivesTheConsole) {
  std::ofstream(root + "/input.txt") << "# the console's quit key, after half a second\n30 key q command\n";
  environment = {{"TEMBREL_INPUT_SCRIPT", root + "/input.txt"}};
  pid_t first = Spawn(program, {});
  EXPECT_EQ(WaitExit(first, 20), 0);
}

TEST_F(StartupProcess, SecondStartForwardsItsCommandLineAndEnds) {
  pid_t first = Spawn(program, {});
  ASSERT_TRUE(WaitForListener());
  pid_t second = Spawn(root + "/elsewhere", {"sub/a b.dvx", "-x"});
  EXPECT_EQ(WaitExit(second, 20), 0);
  EXPECT_TRUE(StillRunning(first, 200));
  // A relative path arrives made absolute against the second start's folder.
  std::string expected = "forwarded path handed to the application: " + root + "/elsewhere/sub/a b.dvx";
  std::string log;
  for (int i = 0; i < 100 && log.find(expected) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    log = Slurp(root + "/debug.txt");
  }
  EXPECT_NE(log.find(expected), std::string::npos) << log;
  kill(first, SIGTERM);
  EXPECT_EQ(WaitExit(first, 20), 0);
  // The channel's lock and socket go with the instance.
  EXPECT_TRUE(fs::is_empty(root + "/runtime/tembrel"));
}

// A first instance that runs object code which never waits for events cannot answer: the second
// start says so and fails after two seconds instead of losing its command line in silence.
TEST_F(StartupProcess, SecondStartGivesUpOnAnInstanceThatDoesNotAnswer) {
  std::ofstream(program + "/spin.bin", std::ios::binary) << std::string("\x6D\x00\xFC\xFF", 4);  // BR to itself
  std::ofstream(program + "/spin.map") << "";
  std::ofstream(program + "/DorvatixPC.INI") << "target spin\r\nrace\r\n";
  pid_t first = Spawn(program, {});
  ASSERT_TRUE(WaitForListener());
  errorFile = root + "/second.err";
  const auto start = std::chrono::steady_clock::now();
  pid_t second = Spawn(root + "/elsewhere", {"a.dvx"});
  EXPECT_EQ(WaitExit(second, 20), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(Slurp(errorFile), "tembrel: the running instance does not answer; the command line was not handed over\n");
  kill(first, SIGTERM);
  EXPECT_EQ(WaitExit(first, 20), 128 + SIGTERM);
}
