// The start-up tests' fixture: a temporary program folder (also the runtime folder of the single-
// instance channel) and the host, Windows, Toolbox and machine layers reset before and after each test.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "host/startup/startup.h"
#include "host/startup/winmain.h"
#include "support/layers.h"
#include "support/temporary_folder.h"
#include "vm/shared_variables.h"
#include "win/kernel.h"
#include "win/winapi.h"

namespace test {

class StartupFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    win::SetModuleFileName(folder + "/tembrel");
    ResetAll();
  }
  void TearDown() override {
    ResetAll();
    win::SetProcessExitHandler(nullptr);
    win::SetModuleFileName("");
    unsetenv("XDG_RUNTIME_DIR");
  }
  static void ResetAll() {
    test::ResetLayers();
  }

  testsupport::TemporaryFolder programFolder;
  std::string folder = programFolder.path().string();
};

}  // namespace test
