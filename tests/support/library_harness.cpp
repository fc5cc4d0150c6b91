/*
 * Builds a small machine for each test and can stand in for the object code it would call. SetUp
 * resets the layers, allocates the stack, image and hook table, and points the machine's shared
 * state at them; pushes, routine calls and reads then work on those blocks. RecordCalls swaps in
 * the fakes, which log a call before they run the test's callback. Fakes find the running test
 * through one file-wide pointer that SetUp sets and TearDown clears.
 */
#include "support/library_harness.h"

#include <cstring>

#include "macshim/memory/Memory.h"
#include "runtime/library_table.h"
#include "runtime/object_code_calls.h"
#include "support/layers.h"
#include "vm/machine_state.h"
#include "vm/native_dispatch.h"
#include "vm/shared_variables.h"

namespace test {

namespace {

// The fakes are plain functions with no fixture argument, so this is their only way to it. It
// allows one live fixture at a time and is null between tests.
LibraryTest* current = nullptr;

void Record(ObjectCodeCall::Kind kind, uint32_t first, uint32_t second) {
  // SP is taken before any callback or popping, so it still points at the call's arguments.
  current->calls.push_back({kind, first, second, vm::SP});
}

void FakeHook(uint32_t slot) {
  Record(ObjectCodeCall::kHook, slot, 0);
  if (current->onHook) current->onHook(slot);
  // The arguments come off last, so onHook can still read them from SP up. The stack grows
  // downward: a slot that takes 8 bytes raises SP by 8.
  vm::SP += LibraryTest::HookArgumentBytes(slot);
}

void FakeCode(uint32_t address) {
  Record(ObjectCodeCall::kCode, address, 0);
  if (current->onCode) current->onCode(address);
}

void FakeRunRoutine(uint32_t routine, uint32_t argument) {
  Record(ObjectCodeCall::kRunRoutine, routine, argument);
  if (current->onRoutine) current->onRoutine(routine, argument);
}

void FakeCallRoutine() { Record(ObjectCodeCall::kCallRoutine, vm::RegisterFile[6], 0); }

void FakeReportError(uint32_t code, uint32_t subcode) { Record(ObjectCodeCall::kReportError, code, subcode); }

void FakeErrorExit(uint32_t code) {
  Record(ObjectCodeCall::kErrorExit, code, 0);
  // Unlike the other fakes, this one hands on to the machine's own error exit after recording.
  runtime::kMachineCalls.formulaErrorExit(code);
}

}  // namespace

uint32_t LibraryTest::HookArgumentBytes(uint32_t slot) {
  switch (slot) {
    case 0: case 3: case 11: return 4;
    case 1: case 2: case 22: case 23: case 31: return 8;
    default: return 0;
  }
}

void LibraryTest::SetUp() {
  current = this;
  // Resetting comes before any setup, so that it can't undo what follows.
  test::ResetLayers();
  runtime::InstallLibraryRoutines();
  stack_ = Alloc(kStackSize);
  image_ = Alloc(FakeImage::kSize);
  hooks_ = Alloc(4 * kHookSlots);
  vm::ObjectCodeStart = image_;
  vm::ObjectCodeEnd = image_ + FakeImage::kSize;
  // StackTop lies 64 bytes below the block's end, so a test may read a little above an empty stack
  // and stay inside the block.
  vm::SP = StackTop();
  vm::SetShared32(vm::kVMHookTableAddress, hooks_);
  // The slots hold offsets into the image, not host addresses; Image() turns one into an address.
  SetHook(15, FakeImage::kRoutineTable);
  SetHook(16, FakeImage::kNameRecord);
  SetHook(17, FakeImage::kSeparatorRecord);
  SetHook(18, FakeImage::kKeywordTable);
  SetHook(20, FakeImage::kCacheOutput);
  SetHook(21, FakeImage::kCompileBufferEnd);
  SetHook(25, FakeImage::kNameBuffer);
  // Each slot gets its own offset, so a test can tell from PC which jump was taken: slot 4 holds
  // 0xF040 and slot 19 holds 0xF130.
  for (uint32_t slot : {4u, 6u, 7u, 8u, 9u, 19u}) SetHook(slot, FakeImage::JumpTarget(slot));
}

void LibraryTest::TearDown() {
  test::ResetLayers();
  for (uint32_t block : blocks_) DisposePtr(reinterpret_cast<Ptr>(vm::HostPtr(block)));
  blocks_.clear();
  calls.clear();
  current = nullptr;
}

void LibraryTest::push32(uint32_t value) { vm::Push32(value); }
void LibraryTest::push16(uint16_t value) { vm::Push16(value); }
uint32_t LibraryTest::pop32() { return vm::Pop32(); }
uint16_t LibraryTest::pop16() { return vm::Pop16(); }
uint32_t LibraryTest::at(uint32_t offset) const { return vm::Read32(vm::SP + offset); }
uint16_t LibraryTest::at16(uint32_t offset) const { return vm::Read16(vm::SP + offset); }
void LibraryTest::call(int n) { vm::CallLibraryRoutine(n); }

void LibraryTest::LoadCode(const std::vector<uint8_t>& code) {
  // A failed ASSERT leaves only this function; the test itself runs on without the code loaded.
  ASSERT_LE(code.size(), FakeImage::kDataStart) << "code would overwrite the image's data";
  std::memcpy(vm::HostPtr(image_), code.data(), code.size());
}

void LibraryTest::SetRoutine(uint32_t routine, uint32_t codeOffset) {
  // Entries are 4 bytes wide, so routine 3 is written 12 bytes into the table.
  vm::Write32(Image(FakeImage::kRoutineTable) + 4 * routine, codeOffset);
}

uint32_t LibraryTest::Alloc(uint32_t bytes) {
  Ptr block = NewPtrClear(Size(bytes));
  // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
  EXPECT_NE(block, nullptr) << "the arena has no " << bytes << " bytes";
  const uint32_t address = vm::HostAddress(block);
  blocks_.push_back(address);
  return address;
}

uint32_t LibraryTest::Hook(uint32_t slot) const { return vm::Read32(hooks_ + 4 * slot); }
void LibraryTest::SetHook(uint32_t slot, uint32_t value) { vm::Write32(hooks_ + 4 * slot, value); }

void LibraryTest::RecordCalls() {
  runtime::CallsIntoObjectCode = {FakeHook,        FakeCode,        FakeRunRoutine,
                                  FakeCallRoutine, FakeReportError, FakeErrorExit};
}

}  // namespace test
