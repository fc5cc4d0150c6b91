// Shared set-up of the machine tests: a reset machine, the image area, a data area and a stack.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "support/code_builder.h"
#include "vm/machine_state.h"

namespace test {

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Addresses in the data area: general data at Data(offset); the stack top lies in its upper half.
  static uint32_t Data(uint32_t offset = 0) { return vm::HostAddress(DataArea()) + offset; }
  static uint32_t StackTop() { return Data(kDataAreaSize - 4096); }
  static uint8_t* Bytes(uint32_t address) { return vm::HostPtr(address); }

  // Loads the builder's code and runs it with the handler loop until PC reaches 0 (the code must end
  // with RTN on the 0 return address that this pushes).
  void Run(const CodeBuilder& code);
  // Runs exactly one instruction at PC through OpcodeHandlers.
  void Step();
};

}  // namespace test
