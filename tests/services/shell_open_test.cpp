// The shell's open through the real xdg-open, in a desktop of the test's own: a configuration and data
// folder whose mimeapps.list sends text files and web addresses to a test entry that records each
// argument it gets. What is opened arrives as one literal argument; what would run code is refused
// before anything starts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "services/file_dialogs.h"
#include "services/layer_reset.h"
#include "support/temporary_folder.h"

namespace {

class ShellOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (system("command -v xdg-open >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdg-open is missing (scripts/setup)";
    const std::string root = folder.path().string();
    std::filesystem::create_directories(folder.path() / "config");
    std::filesystem::create_directories(folder.path() / "data" / "applications");
    folder.Write("record.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + root +
                                  "/arguments.new'; done\nmv '" + root + "/arguments.new' '" + root + "/arguments'\n");
    chmod(folder.File("record.sh").c_str(), 0755);
    folder.Write("data/applications/tembrel-record.desktop",
                 "[Desktop Entry]\nType=Application\nName=Record\nExec=" + root + "/record.sh %u\n"
                 "MimeType=text/plain;x-scheme-handler/https;\n");
    folder.Write("config/mimeapps.list",
                 "[Default Applications]\ntext/plain=tembrel-record.desktop\n"
                 "x-scheme-handler/https=tembrel-record.desktop\n");
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("HOME", root.c_str(), 1);
    setenv("DISPLAY", ":tembrel-none", 1);  // a desktop is there, as far as the opener asks
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                             "XDG_DATA_DIRS", "BROWSER"})
      unsetenv(name);
    ASSERT_EQ(chdir(root.c_str()), 0);
  }
  void TearDown() override { services::ResetLayer(); }

  // The arguments the test entry recorded, one a line; empty when it did not run within the time.
  std::string Recorded() {
    for (int i = 0; i < 200 && !std::filesystem::exists(folder.path() / "arguments"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string text = folder.Read("arguments");
    std::filesystem::remove(folder.path() / "arguments");
    return text;
  }

  testsupport::TemporaryFolder folder;
};

TEST_F(ShellOpen, ADocumentArrivesAsOneLiteralArgument) {
  const std::string name = folder.File("a b;$(id) `id`.txt");
  folder.Write("a b;$(id) `id`.txt", "hello\n");
  EXPECT_EQ(ShellOpenDocument(nullptr, name.c_str()), 42);
  EXPECT_EQ(Recorded(), name + "\n");

  folder.Write("-n.txt", "dash\n");
  EXPECT_EQ(ShellOpenDocument(nullptr, "-n.txt"), 42);
  EXPECT_EQ(Recorded(), "./-n.txt\n") << "never read as an option";

  EXPECT_EQ(ShellOpenDocument(nullptr, "https://example.invalid/a b;$(id)"), 42);
  EXPECT_EQ(Recorded(), "https://example.invalid/a b;$(id)\n");
}

TEST_F(ShellOpen, WhatWouldRunCodeIsRefusedAndNothingRuns) {
  folder.Write("run.desktop", "[Desktop Entry]\nType=Application\nName=Run\nExec=touch " + folder.File("ran") + "\n");
  folder.Write("program", "#!/bin/sh\ntouch '" + folder.File("ran") + "'\n");
  chmod(folder.File("program").c_str(), 0755);
  folder.Write("plain.txt", "text\n");
  const struct {
    std::string target;
    int32_t code;
  } cases[] = {
      {folder.File("run.desktop"), 5},
      {folder.File("program"), 5},
      {"file://" + folder.File("plain.txt"), 5},
      {"ftp://example.invalid/x", 5},
      {folder.path().string(), 5},  // a folder
      {folder.File("missing.txt"), 2},
      {"", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(ShellOpenDocument(nullptr, c.target.c_str()), c.code) << c.target;
  services::ResetLayer();
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "ran"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "arguments"));
}

TEST_F(ShellOpen, NoOpenerGivesNoAssociation) {
  folder.Write("plain.txt", "text\n");
  const std::string path = getenv("PATH");
  setenv("PATH", folder.File("empty").c_str(), 1);
  EXPECT_EQ(ShellOpenDocument(nullptr, folder.File("plain.txt").c_str()), 31);
  setenv("PATH", path.c_str(), 1);
}

}  // namespace
