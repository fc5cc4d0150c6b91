/*
 * Resets the layer around each machine test, zeroes 64 KiB of both areas, and runs loaded code to
 * its final return or one instruction at a time.
 */
#include "machine_fixture.h"

#include "vm/interpreter.h"
#include "vm/layer_reset.h"

namespace test {

void MachineTest::SetUp() {
  vm::ResetLayer();
  std::memset(DataArea(), 0, 1 << 16);
  std::memset(ImageArea(), 0, 1 << 16);
  vm::SP = StackTop();
}

void MachineTest::TearDown() { vm::ResetLayer(); }

void MachineTest::Run(const CodeBuilder& code) {
  code.Load();
  vm::Push32(0);
  vm::HandlerLoop();
}

void MachineTest::Step() {
  uint16_t op = vm::Read16(vm::PC);
  vm::PC += 2;
  if (op < 594) vm::OpcodeHandlers[op]();
}

}  // namespace test
