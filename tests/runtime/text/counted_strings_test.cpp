// Length-prefixed strings built (lib 54), upper-cased (lib 55) and edited with Munger (lib 137).
#include <cstring>
#include <string>

#include "macshim/memory/Memory.h"
#include "support/library_harness.h"
#include "vm/machine_state.h"

namespace test {
namespace {

// Calls the counted-string routines through stack frames on buffers prefilled with 0xAA, so that a
// write past the allowed 256 bytes shows. Make runs the copying or the upper-casing routine; both
// drop their arguments and leave the result in the destination. Munge lets a routine edit its
// target in place and returns the text found there afterwards.
class CountedStringsTest : public LibraryTest {
 protected:
  uint32_t Text(const std::string& bytes, uint32_t room = 0) {
    const uint32_t size = std::max(uint32_t(bytes.size()), room);
    const uint32_t address = Alloc(size + 1);
    std::memset(vm::HostPtr(address), 0xAA, size + 1);
    std::memcpy(vm::HostPtr(address), bytes.data(), bytes.size());
    return address;
  }
  static std::string Counted(uint32_t address) {
    return std::string(reinterpret_cast<const char*>(vm::HostPtr(address + 1)), vm::Read8(address));
  }
  void Make(int routine, uint32_t dest, uint32_t source, uint32_t length) {
    const uint32_t sp = vm::SP;
    push32(dest);
    push32(source);
    push32(length);
    call(routine);
    EXPECT_EQ(vm::SP, sp);
  }
  std::string Munge(const std::string& target, const std::string& search, const std::string& replacement) {
    auto pascal = [](const std::string& s) { return std::string(1, char(s.size())) + s; };
    // The edit happens in this buffer, so it has room for a length byte and 255 characters,
    // however short the target is.
    const uint32_t t = Text(pascal(target), 256);
    const uint32_t sp = vm::SP;
    push32(t);
    push32(Text(pascal(search)));
    push32(Text(pascal(replacement)));
    call(137);
    EXPECT_EQ(vm::SP, sp);
    return Counted(t);
  }
};

TEST_F(CountedStringsTest, MakeCopiesAndClampsTo255Bytes) {
  const uint32_t dest = Text("", 400);
  Make(54, dest, Text("hello"), 5);
  EXPECT_EQ(Counted(dest), "hello");

  const std::string source(300, 'x');
  const uint32_t wide = Text("", 400);
  Make(54, wide, Text(source), 300);
  EXPECT_EQ(vm::Read8(wide), 255);
  EXPECT_EQ(Counted(wide), source.substr(0, 255));
  EXPECT_EQ(vm::Read8(wide + 256), 0xAA) << "at most 256 bytes written";

  // dest still holds hello, so the length byte must be rewritten even when nothing is copied.
  Make(54, dest, Text("ignored"), 0);
  EXPECT_EQ(Counted(dest), "");
}

TEST_F(CountedStringsTest, MakeUpperMapsMacRomanCase) {
  const uint32_t dest = Text("", 400);
  Make(55, dest, Text("a\x8Az\xA7\x80!"), 6);  // a ä z ß Ä !
  EXPECT_EQ(Counted(dest), "A\x80Z\xA7\x80!");
  Make(55, dest, Text(std::string(300, 'q')), 300);
  EXPECT_EQ(Counted(dest), std::string(255, 'Q'));
  EXPECT_EQ(vm::Read8(dest + 256), 0xAA);
}

TEST_F(CountedStringsTest, MungeReplacesTheFirstOccurrence) {
  EXPECT_EQ(Munge("hello world world", "world", "there"), "hello there world");
  EXPECT_EQ(Munge("hello", "xyz", "abc"), "hello") << "absent: unchanged";
  EXPECT_EQ(Munge("hello", "l", ""), "helo") << "an empty replacement deletes";
  EXPECT_EQ(Munge("hello", "", ">"), ">hello") << "an empty search inserts at the start, as Munger does";
  EXPECT_EQ(Munge("", "a", "b"), "");
  // 251 bytes. Replacing the X with ten bytes would give 260, too long for a length byte; with
  // five it gives exactly 255.
  const std::string long250 = std::string(250, 'a') + "X";
  EXPECT_EQ(Munge(long250, "X", "0123456789"), long250) << "a result of 256 bytes or more leaves the target";
  EXPECT_EQ(Munge(long250, "X", "01234"), std::string(250, 'a') + "01234") << "255 bytes fit";
}

TEST_F(CountedStringsTest, MungeLeavesNoHandleBehind) {
  // All three strings are allocated before FreeMem is read, so the later comparison measures only
  // what the calls leave allocated.
  const uint32_t target = Text("\x0bhello world", 256), search = Text("\x01o"), replacement = Text("\x02oo");
  const Size free = FreeMem();
  for (int i = 0; i < 100; ++i) {
    push32(target);
    push32(search);
    push32(replacement);
    call(137);
  }
  // Each round turns the first o into two, so 100 rounds make 101 of them; the o in world is not
  // reached.
  EXPECT_EQ(Counted(target), "hell" + std::string(101, 'o') + " world");
  EXPECT_EQ(FreeMem(), free);
}

}  // namespace
}  // namespace test
