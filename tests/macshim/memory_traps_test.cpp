// The memory, resource, font and sound traps on the VM stack: the frames' odd corners (the upper-byte
// permission, the hand-written SndDoImmediate, the twin BlockMove rows) and a few calls end to end.
#include <cstring>

#include "bridge/traps/trap_table.h"
#include "macshim/fonts/Fonts.h"
#include "resources_fixture.h"
#include "support/guest_memory.h"
#include "vm/machine_state.h"

using namespace restest;

namespace {

alignas(16) uint8_t stack[1024];

// A fresh machine for one call sequence. The reset comes before SP is set, and the 0xCC fill makes
// a result slot that a handler never wrote differ from a real zero. SP starts 64 bytes below the
// end of the array, leaving readable bytes above the frame.
struct VMStack {
  uint32_t top;
  VMStack() {
    vm::ResetMachine();
    memset(stack, 0xCC, sizeof stack);
    vm::SP = top = vm::HostAddress(stack + sizeof stack - 64);
  }
  // Makes room for the result. It comes before the arguments are pushed, so the result is what SP
  // points at once the handler has popped them.
  void Reserve(int bytes) { vm::SP -= bytes; }
  void Run(int trap) { bridge::TrapHandlers[trap](); }
};

}  // namespace

TEST(MemoryTraps, BlockMoveCopiesAndPopsTwelveWhileItsTwinDoesNothing) {
  VMStack s;
  static char buffer[9];
  std::strcpy(buffer, "abcdefgh");
  vm::Push32(vm::HostAddress(buffer));
  vm::Push32(vm::HostAddress(buffer + 2));
  vm::Push32(5);
  uint32_t entry = vm::SP;
  s.Run(403);
  EXPECT_STREQ(buffer, "ababcdeh") << "overlapping bytes are copied as if through a buffer";
  EXPECT_EQ(vm::SP, entry + 12);

  vm::Push32(vm::HostAddress(buffer));
  vm::Push32(vm::HostAddress(buffer + 2));
  vm::Push32(5);
  entry = vm::SP;
  // Had this row copied as well, the buffer would read "abababch" and SP would have risen by 12.
  s.Run(404);
  EXPECT_EQ(vm::SP, entry);
  EXPECT_STREQ(buffer, "ababcdeh");
}

TEST(MemoryTraps, HandlesThroughTheStack) {
  VMStack s;
  s.Reserve(4);
  vm::Push32(100);
  s.Run(375);  // NewHandle
  EXPECT_EQ(vm::SP, s.top - 4);
  // The result slot holds a 32-bit address, which is turned straight back into a handle.
  Handle h = reinterpret_cast<Handle>(vm::Read32(vm::SP));
  ASSERT_NE(h, nullptr);
  vm::SP += 4;

  s.Reserve(4);
  vm::Push32(vm::HostAddress(h));
  s.Run(377);  // GetHandleSize
  EXPECT_EQ(vm::Read32(vm::SP), 100u);
  vm::SP += 4;

  memcpy(*h, "hello world", 11);
  SetHandleSize(h, 11);
  s.Reserve(4);
  vm::Push32(vm::HostAddress(h));
  vm::Push32(0);
  vm::Push32(vm::HostAddress("world"));
  vm::Push32(5);
  vm::Push32(vm::HostAddress("there"));
  vm::Push32(5);
  // The six arguments take 24 bytes. "world" is found at 6 and replaced by 5 bytes, so the result
  // is 11.
  s.Run(636);  // Munger
  EXPECT_EQ(vm::SP, s.top - 4);
  EXPECT_EQ(vm::Read32(vm::SP), 11u);
  EXPECT_EQ(std::string(*h, GetHandleSize(h)), "hello there");
  vm::SP += 4;

  vm::Push32(vm::HostAddress(h));
  s.Run(376);  // DisposeHandle
  EXPECT_EQ(vm::SP, s.top);
  EXPECT_EQ(MemError(), noErr);
}

TEST(MemoryTraps, SndDoImmediateReportsSuccessAndPopsEight) {
  VMStack s;
  s.Reserve(2);
  vm::Push32(0x11111111);
  vm::Push32(0x22222222);
  // The two arguments are dummies. The result slot still holds the 0xCC fill, so reading 0 proves
  // that the handler wrote it.
  s.Run(166);
  EXPECT_EQ(vm::SP, s.top - 2);
  EXPECT_EQ(vm::Read16(vm::SP), 0);
}

TEST(MemoryTraps, RealFontGivesExactlyZeroOrOne) {
  macshim::ResetFonts();
  for (SInt16 font : {0, 1, 99}) {
    VMStack s;
    s.Reserve(2);
    // With all bits set beforehand, a handler that wrote only the low byte would leave 0xFF01
    // instead of 1.
    vm::Write16(vm::SP, 0xFFFF);
    vm::Push16(uint16_t(font));
    vm::Push16(12);
    s.Run(219);
    EXPECT_EQ(vm::Read16(vm::SP), font == 99 ? 0 : 1) << font;
  }
}

// The permission of OpenRFPerm is the byte at SP+1; the byte at SP+0 is not read.
TEST_F(ResourceVolume, OpenRFPermTakesThePermissionFromTheUpperByte) {
  Compile("perm.rsrc", "resource 'DATA' 1 { int8 1 }");
  std::string name = Pascal("perm.rsrc");
  // The rows are mirror images, so reading the wrong byte of the word would give the opposite
  // answer in both.
  struct Case {
    uint8_t lower, upper;
    bool readOnly;
  } cases[] = {{0x01, 0x00, false}, {0x00, 0x01, true}};
  for (const Case& c : cases) {
    VMStack s;
    s.Reserve(2);
    vm::Push32(vm::HostAddress(test::GuestBytes(name)));
    vm::Push16(uint16_t(vRefNum));
    vm::Push16(uint16_t(c.lower | (c.upper << 8)));
    s.Run(175);
    EXPECT_EQ(vm::SP, s.top - 2);
    SInt16 ref = SInt16(vm::Read16(vm::SP));
    ASSERT_GT(ref, 0) << ResError();
    EXPECT_EQ((GetResFileAttrs(ref) & mapReadOnly) != 0, c.readOnly);
    // Closed before the next row opens the same file with the other permission.
    CloseResFile(ref);
  }
}
