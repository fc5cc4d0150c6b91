// A program folder for console tests: a temporary folder mounted as the program folder, the capture
// handles of shared variables 212 and 213, and the console, debugger and list state reset around each
// test. Run() runs one command line the way every other line arrives.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bridge/callback_table.h"
#include "host/console.h"
#include "host/debug_lists.h"
#include "host/debug_log.h"
#include "host/debugger.h"
#include "host/list_view.h"
#include "host/symbol_map.h"
#include "host/text_kit.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/files/Files.h"
#include "macshim/memory/Memory.h"
#include "macshim/resources/Resources.h"
#include "vm/machine_state.h"
#include "vm/native_dispatch.h"
#include "vm/shared_variables.h"
#include "win/debug_output.h"

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tembrel-console-XXXXXX";
    folder = mkdtemp(pattern);
    macshim::ResetFileManager();
    macshim::ResetDialogs();
    macshim::SetAlertEcho(false);
    vm::ResetMachine();
    vm::InitSharedVariables();
    vm::SetShared16(vm::kProgramFolderVRefNum, uint16_t(macshim::MountFolder(folder)));
    for (uint32_t k : {uint32_t(vm::kConsoleMessageCapture), uint32_t(vm::kConsoleListCapture)})
      vm::SetShared32(k, vm::HostAddress(NewHandle(0)));
    host::ResetConsole();
    host::ResetDebugger();
    host::ResetDebugLists();
    host::ResetDebugLog();
    host::ResetSymbolMap();
    win::ClearRecordedDebugOutput();
    win::RecordDebugOutput(true);
  }
  void TearDown() override {
    win::RecordDebugOutput(false);
    win::ClearRecordedDebugOutput();
    host::ResetConsole();
    host::ResetDebugLists();
    host::ResetSymbolMap();
    if (vm::ObjectCodeHandle) DisposeHandle(vm::ObjectCodeHandle);
    vm::ResetMachine();
    vm::SetShared16(vm::kProgramFolderVRefNum, 0);
    macshim::ResetFileManager();
    macshim::ResetDialogs();
    std::filesystem::remove_all(folder);
  }

  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }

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

  std::filesystem::path folder;
};
