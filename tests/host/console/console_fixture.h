// A program folder for console tests: a temporary folder mounted as the program folder, the capture
// handles of shared variables 212 and 213, the assembler's words installed, and the host, machine and
// Toolbox layers reset around each test. Run() runs one command line the way every other line arrives.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "assembler/assembler.h"
#include "bridge/callbacks/callback_table.h"
#include "host/console/console.h"
#include "host/debugger/debug_lists.h"
#include "host/debugger/debug_log.h"
#include "host/debugger/debugger.h"
#include "host/layer_reset.h"
#include "host/debugger/list_view.h"
#include "host/debugger/symbol_map.h"
#include "host/text_kit.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/files/Files.h"
#include "macshim/memory/Memory.h"
#include "macshim/resources/Resources.h"
#include "support/layers.h"
#include "support/temporary_folder.h"
#include "vm/decoders.h"
#include "vm/machine_state.h"
#include "vm/native_dispatch.h"
#include "vm/shared_variables.h"
#include "win/debug_output.h"

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetLayers();
    macshim::SetAlertEcho(false);
    assembler::InstallConsoleWords();
    vm::SetShared16(vm::kProgramFolderVRefNum, uint16_t(macshim::MountFolder(folder.path().string())));
    for (uint32_t k : {uint32_t(vm::kConsoleMessageCapture), uint32_t(vm::kConsoleListCapture)})
      vm::SetShared32(k, vm::HostAddress(NewHandle(0)));
    win::ClearRecordedDebugOutput();
    win::RecordDebugOutput(true);
  }
  void TearDown() override {
    win::RecordDebugOutput(false);
    win::ClearRecordedDebugOutput();
    host::ResetLayer();
    if (vm::ObjectCodeHandle) DisposeHandle(vm::ObjectCodeHandle);
    test::ResetLayers();
  }

  void WriteFile(const std::string& name, const std::string& bytes) { folder.Write(name, bytes); }

  // Runs the line as the interpreter sees it; the message is ConsoleMessage afterwards.
  int Run(const std::string& line) {
    host::CopyTextBounded(host::CommandLineBuffer, host::kCommandLineSize, line.c_str(), int32_t(line.size()));
    return host::DoConsoleCommand();
  }

  static std::string HandleText(uint32_t variable) {
    Handle h = reinterpret_cast<Handle>(uintptr_t(vm::GetShared32(variable)));
    return std::string(*h, size_t(GetHandleSize(h)));
  }

  // An image of `size` zero bytes, "app.bin", with the map "app.map" naming FOO at 0x10.
  void WriteApp(int size = 64) {
    WriteFile("app.bin", std::string(size_t(size), '\0'));
    WriteFile("app.map", "START=1:0\rFOO=1:10\rLIB=1:80000003\r");
  }

  testsupport::TemporaryFolder folder;
};
