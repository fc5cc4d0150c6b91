// The start-up tests' fixture: a temporary program folder (also the runtime folder of the single-
// instance channel) and every start-up stand-in reset before and after each test.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "host/startup.h"
#include "host/winmain.h"
#include "macshim/events/Events.h"
#include "macshim/files/Files.h"
#include "macshim/session/Session.h"
#include "macshim/session/ToolboxStartup.h"
#include "vm/shared_variables.h"
#include "win/instance_channel.h"
#include "win/winapi.h"

namespace test {

class StartupFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tembrel-startup-XXXXXX";
    folder = mkdtemp(pattern);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    win::SetModuleFileName(folder + "/tembrel");
    ResetAll();
  }
  void TearDown() override {
    ResetAll();
    win::SetProcessExitHandler(nullptr);
    win::SetModuleFileName("");
    unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(folder);
  }
  static void ResetAll() {
    host::ResetWinMain();
    host::ResetStartup();
    win::ResetWindowManager();
    win::ResetInstanceChannel();
    win::ClearRecordedMessageBoxes();
    macshim::ResetSession();
    macshim::ResetToolboxStartup();
    macshim::ResetEvents();
    macshim::ResetFileManager();
    vm::ClearSharedVariables();
  }

  std::string folder;
};

}  // namespace test
