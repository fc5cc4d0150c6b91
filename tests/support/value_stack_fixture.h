// The library harness with a formula work area set up as the object code sets it (ScratchStart and
// ValueStackLimit, then lib 71), a formula error handler at a known image offset, and helpers that
// push and read value-stack items.
#pragma once
#include <cstring>
#include <string>

#include "runtime/library_table.h"
#include "support/library_harness.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace test {

class ValueStackTest : public LibraryTest {
 protected:
  static constexpr uint32_t kAreaBytes = 64 * 1024;
  static constexpr uint32_t kHandlerOffset = 0x7000;  // the formula error handler
  static constexpr uint32_t kCallSiteOffset = 0x10;   // where the object code's CALL would be

  void SetUp() override {
    LibraryTest::SetUp();
    SetUpArea(kAreaBytes);
  }

  // A work area of `bytes` bytes, started by lib 71.
  void SetUpArea(uint32_t bytes) {
    area = Alloc(bytes);
    vm::SetShared32(vm::kScratchStart, area);
    vm::SetShared32(vm::kValueStackLimit, area + bytes);
    vm::SetShared32(vm::kFormulaErrorHandler, Image(kHandlerOffset));
    call(lib::kInitValueStack);
    vm::PC = Image(kCallSiteOffset);
  }

  // A fresh, empty stack (lib 71 again), R5 and PC as after an evaluation's start.
  void Restart() {
    call(lib::kInitValueStack);
    vm::PC = Image(kCallSiteOffset);
  }

  uint32_t& R5() { return vm::RegisterFile[5]; }
  uint32_t Floor() { return vm::GetShared32(vm::kValueStackFloor); }
  uint32_t Scratch() { return vm::GetShared32(vm::kScratchStart); }

  // Bytes the object code can reach: an arena copy (one spare 0 byte after it).
  uint32_t Bytes(const std::string& bytes) {
    const uint32_t address = Alloc(uint32_t(bytes.size()) + 1);
    std::memcpy(vm::HostPtr(address), bytes.data(), bytes.size());
    return address;
  }

  // Pushes through lib 66, as the object code does.
  void PushText(const std::string& text) {
    vm::RegisterFile[0] = Bytes(text);
    vm::RegisterFile[1] = uint32_t(text.size());
    call(lib::kPushText);
  }
  void PushInteger(uint32_t value) {
    R5() -= 4;
    vm::Write32(R5(), value);
    R5() -= 2;
    vm::Write16(R5(), 6);
  }
  // An error value whose ErrorRecord holds the message.
  void PushError(const std::string& message) {
    const uint32_t record = Bytes(std::string(2, '\0') + message);
    vm::Write16(record, uint16_t(message.size()));
    R5() -= 4;
    vm::Write32(R5(), record);
    R5() -= 2;
    vm::Write16(R5(), 0xFFFF);
  }

  int16_t TopTag() { return int16_t(vm::Read16(R5())); }
  uint32_t TopValue() { return vm::Read32(R5() + 2); }
  std::string TopText() {
    return std::string(reinterpret_cast<const char*>(vm::HostPtr(R5() + 6)), vm::Read32(R5() + 2));
  }
  // Where the top text item ends (its pad byte included).
  uint32_t TopTextEnd() { return R5() + 6 + ((vm::Read32(R5() + 2) + 1) & ~1u); }

  // The routine went through: PC is still at the call site.
  bool WentOn() { return vm::PC == Image(kCallSiteOffset); }
  // The formula error exit was taken with `code`.
  ::testing::AssertionResult Exited(uint32_t code) {
    if (vm::PC != Image(kHandlerOffset)) return ::testing::AssertionFailure() << "no error exit";
    if (R5() != code) return ::testing::AssertionFailure() << "exit " << R5() << ", not " << code;
    return ::testing::AssertionSuccess();
  }
  std::string ErrorText() {
    return std::string(reinterpret_cast<const char*>(vm::HostPtr(vm::GetShared32(vm::kErrorText))),
                       vm::GetShared32(vm::kErrorTextLength));
  }

  uint32_t area = 0;
};

}  // namespace test
