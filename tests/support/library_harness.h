// A native harness for the run-time library's routines: the machine with a VM stack, the real shared
// variables, a VMHookTable and a fake object-code image, all in the arena, and the library's routines
// installed in the machine's dispatch table. Tests push a frame, call a routine by number and read what
// it left; with RecordCalls() the calls back into the object code go to recording fakes instead.
//
// The fake image holds no code unless a test loads some at its start (code offsets count from there);
// above kDataStart it holds the data the library reads through the hook table's data slots, and the
// jump-target slots name distinct offsets that tests compare with PC.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace test {

struct FakeImage {
  static constexpr uint32_t kSize = 0x10000;
  static constexpr uint32_t kDataStart = 0x8000;     // code may be loaded below
  static constexpr uint32_t kRoutineTable = 0x8000;  // slot 15: 64 routine offsets
  static constexpr uint32_t kNameRecord = 0x8100;    // slot 16: {pointer, length} of a name
  static constexpr uint32_t kSeparatorRecord = 0x8108;  // slot 17: {pointer, length} of a separator
  static constexpr uint32_t kNameBuffer = 0x8200;    // slot 25: 256 bytes
  static constexpr uint32_t kCacheOutput = 0x8400;   // slot 20: 1 KB
  static constexpr uint32_t kKeywordTable = 0x8800;  // slot 18: 2 KB
  static constexpr uint32_t kCompileBuffer = 0x9000;     // the default compile buffer, 4 KB
  static constexpr uint32_t kCompileBufferEnd = 0xA000;  // slot 21
  static constexpr uint32_t kJumpTargets = 0xF000;   // jump-target slot k names kJumpTargets + 16 * k
  static constexpr uint32_t JumpTarget(uint32_t slot) { return kJumpTargets + 16 * slot; }
};

// One call back into the object code, as a recording fake saw it.
struct ObjectCodeCall {
  enum Kind { kHook, kCode, kRunRoutine, kCallRoutine, kReportError, kErrorExit } kind;
  uint32_t first;   // slot, address, routine, R6, code or error code
  uint32_t second;  // argument or subcode
  uint32_t sp;      // SP when the call was made
};

class LibraryTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kStackSize = 1u << 20;
  static constexpr uint32_t kHookSlots = 64;

  void SetUp() override;
  void TearDown() override;

  // ---- The VM stack ---------------------------------------------------------------------------------
  void push32(uint32_t value);
  void push16(uint16_t value);
  uint32_t pop32();
  uint16_t pop16();
  uint32_t at(uint32_t offset) const;    // the 32-bit word at SP + offset
  uint16_t at16(uint32_t offset) const;  // the 16-bit word at SP + offset
  // Runs library routine n through the machine's dispatch table, as the object code's CALL does.
  void call(int n);

  // ---- Memory the object code can reach ----------------------------------------------------------------
  // Host address of a code offset in the fake image.
  uint32_t Image(uint32_t offset) const { return image_ + offset; }
  // Copies code to the start of the image (code offsets count from the image start).
  void LoadCode(const std::vector<uint8_t>& code);
  // Sets entry i of the routine-offset table.
  void SetRoutine(uint32_t routine, uint32_t codeOffset);
  // A cleared arena block, disposed with the fixture.
  uint32_t Alloc(uint32_t bytes);
  uint32_t HookTable() const { return hooks_; }
  uint32_t Hook(uint32_t slot) const;
  void SetHook(uint32_t slot, uint32_t value);
  uint32_t StackTop() const { return stack_ + kStackSize - 64; }


 public:
  // ---- Recording fakes in the seam --------------------------------------------------------------------
  // From here on every call back into the object code is recorded. A hook pops the argument bytes its
  // slot takes (after `onHook`, which may write the results); the other fakes touch nothing besides
  // what their `on...` function does, except the error exit, which still sets R5 and PC.
  void RecordCalls();
  std::vector<ObjectCodeCall> calls;
  std::function<void(uint32_t slot)> onHook;
  std::function<void(uint32_t address)> onCode;
  std::function<void(uint32_t routine, uint32_t argument)> onRoutine;
  // Argument bytes the routine of a hook slot removes.
  static uint32_t HookArgumentBytes(uint32_t slot);

 private:
  uint32_t stack_ = 0;
  uint32_t image_ = 0;
  uint32_t hooks_ = 0;
  std::vector<uint32_t> blocks_;
};

}  // namespace test
