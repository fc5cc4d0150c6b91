// The native call frame: offsets, slot letters, result letters and pops, the wrapper template, and the
// library's form with its several results over the same slots.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vm/native_call_frame.h"
#include "vm/machine_state.h"

namespace {

using namespace vm;
using namespace vm::slots;

// A VM stack in static memory, as the object code would have it: SP starts near the top and falls.
alignas(16) uint8_t stackArea[1024];
uint32_t StackTop() { return vm::HostAddress(stackArea + sizeof stackArea - 64); }

class NativeCallFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vm::ResetMachine();
    std::memset(stackArea, 0xCC, sizeof stackArea);
    vm::SP = StackTop();
  }
  static void ReserveBytes(std::initializer_list<uint8_t> bytes) {
    vm::SP -= uint32_t(bytes.size());
    std::memcpy(vm::HostPtr(vm::SP), bytes.begin(), bytes.size());
  }
  static std::vector<uint8_t> BytesAt(uint32_t address, size_t count) {
    return std::vector<uint8_t>(vm::HostPtr(address), vm::HostPtr(address) + count);
  }
};

TEST_F(NativeCallFrameTest, TextWidthReadsItsArgumentsAndWritesAbove) {
  // (L W W)->W: text at SP+4, first byte at SP+2, count at SP+0, result at SP+8, pop 8.
  using Frame = NativeCallFrame<ToW, L, W, W>;
  static_assert(Frame::OffsetOf(0) == 4 && Frame::OffsetOf(1) == 2 && Frame::OffsetOf(2) == 0);
  static_assert(Frame::kResultOffset == 8 && Frame::kPop == 8);

  static const char text[] = "Hello, world";
  vm::Push16(0xEEEE);  // the result slot the caller reserves
  const uint32_t resultSlot = vm::SP;
  vm::Push32(vm::HostAddress(text));
  vm::Push16(7);
  vm::Push16(5);

  auto [textAddress, first, count] = Frame::Arguments();
  EXPECT_EQ(textAddress, vm::HostAddress(text));
  EXPECT_EQ(first, 7);
  EXPECT_EQ(count, 5);
  Frame::Return(int16_t(-1));
  EXPECT_EQ(vm::SP, resultSlot);
  EXPECT_EQ(vm::Read16(resultSlot), 0xFFFF);
}

TEST_F(NativeCallFrameTest, EverySlotLetterReadsItsPartOfTheSlot) {
  // Two-byte slot 0x34 0x92 (low byte first) and four-byte slot 0x78 0x56 0x34 0x92.
  ReserveBytes({0x34, 0x92});
  const uint32_t two = vm::SP;
  ReserveBytes({0x78, 0x56, 0x34, 0x92});
  const uint32_t four = vm::SP;

  EXPECT_EQ(W::Read(two), 0x9234);
  EXPECT_EQ(S::Read(two), int16_t(0x9234));
  EXPECT_LT(S::Read(two), 0);
  EXPECT_EQ(B::Read(two), 0x34);
  EXPECT_EQ(U::Read(two), 0x92);
  EXPECT_EQ(L::Read(four), 0x92345678u);
  EXPECT_EQ(L16::Read(four), 0x5678);
  EXPECT_EQ(L8::Read(four), 0x78);

  // A byte pushed with PUSHB fills both bytes of its slot: B and U read the same.
  ReserveBytes({0x01, 0x01});
  EXPECT_EQ(B::Read(vm::SP), U::Read(vm::SP));
  EXPECT_EQ(W::Read(vm::SP), 0x0101);
}

TEST_F(NativeCallFrameTest, OffsetsFollowFromMixedSlotSizes) {
  // The Apple-event installer's layout: the flag of (L L L L U)->W is the byte at SP+1, the result at SP+18.
  using Install = NativeCallFrame<ToW, L, L, L, L, U>;
  static_assert(Install::OffsetOf(0) == 14 && Install::OffsetOf(1) == 10 && Install::OffsetOf(2) == 6 &&
                Install::OffsetOf(3) == 2 && Install::OffsetOf(4) == 0);
  static_assert(Install::kResultOffset == 18 && Install::kPop == 18);
  // (L L L8 L8)->Z pops 16; (L S L L B L)->W pops 20; (L L L B W W W W L)->L pops 26.
  static_assert(NativeCallFrame<ToZ, L, L, L8, L8>::kPop == 16);
  static_assert(NativeCallFrame<ToW, L, S, L, L, B, L>::kPop == 20);
  static_assert(NativeCallFrame<ToL, L, L, L, B, W, W, W, W, L>::kPop == 26);
  static_assert(NativeCallFrame<ToNone>::kPop == 0 && NativeCallFrame<ToR0, L>::kPop == 4);

  vm::Push16(0);
  vm::Push32(0x11111111);
  vm::Push32(0x22222222);
  vm::Push32(0x33333333);
  vm::Push32(0x44444444);
  ReserveBytes({0x00, 0x01});  // a Boolean pushed as 16 bits 0x0100: only its upper byte counts
  auto [a, b, c, d, flag] = Install::Arguments();
  EXPECT_EQ(a, 0x11111111u);
  EXPECT_EQ(b, 0x22222222u);
  EXPECT_EQ(c, 0x33333333u);
  EXPECT_EQ(d, 0x44444444u);
  EXPECT_EQ(flag, 1);
}

template <class Result>
std::vector<uint8_t> WriteThrough(uint32_t value, size_t slotBytes) {
  alignas(4) static uint8_t slot[4];
  std::memset(slot, 0xEE, sizeof slot);
  Result::Write(vm::HostAddress(slot), value);
  return std::vector<uint8_t>(slot, slot + slotBytes);
}

TEST_F(NativeCallFrameTest, EveryResultLetterWritesItsBytes) {
  using Bytes = std::vector<uint8_t>;
  EXPECT_EQ(WriteThrough<ToL>(0x12345678, 4), (Bytes{0x78, 0x56, 0x34, 0x12}));
  EXPECT_EQ(WriteThrough<ToW>(uint32_t(-1), 4), (Bytes{0xFF, 0xFF, 0xEE, 0xEE}));
  EXPECT_EQ(WriteThrough<ToW>(0x12345, 4), (Bytes{0x45, 0x23, 0xEE, 0xEE}));
  EXPECT_EQ(WriteThrough<ToZ>(0xFF, 2), (Bytes{0x01, 0x00}));  // any true is 1, never 0x00FF
  EXPECT_EQ(WriteThrough<ToZ>(0x100, 2), (Bytes{0x01, 0x00}));
  EXPECT_EQ(WriteThrough<ToZ>(0, 2), (Bytes{0x00, 0x00}));
  EXPECT_EQ(WriteThrough<ToB>(0x1AB, 2), (Bytes{0xAB, 0xEE}));
  EXPECT_EQ(WriteThrough<ToBB>(0x7F, 2), (Bytes{0x7F, 0x7F}));
  EXPECT_EQ(WriteThrough<ToU>(0x5A, 2), (Bytes{0xEE, 0x5A}));

  struct R0Case {
    uint32_t status;
    uint32_t r0;
  };
  for (R0Case c : {R0Case{0, 0}, R0Case{uint32_t(-43), 0xFFFFFFD5}, R0Case{0x7FFF, 0x7FFF},
                   R0Case{0x8000, 0xFFFF8000}, R0Case{0x12340001, 1}}) {
    vm::RegisterFile[0] = 0xDEADBEEF;
    ToR0::Write(0, c.status);
    EXPECT_EQ(vm::RegisterFile[0], c.r0) << std::hex << c.status;
  }
}

TEST_F(NativeCallFrameTest, ReturnWritesAboveTheArgumentsAndPops) {
  using Frame = NativeCallFrame<ToL, L, W>;
  vm::Push32(0xEEEEEEEE);
  const uint32_t resultSlot = vm::SP;
  vm::Push32(1);
  vm::Push16(2);
  Frame::Return(reinterpret_cast<void*>(0x00123456));
  EXPECT_EQ(vm::SP, resultSlot);
  EXPECT_EQ(vm::Read32(resultSlot), 0x00123456u);

  // Without a result only the arguments go.
  const uint32_t before = vm::SP;
  vm::Push32(3);
  vm::Push16(4);
  NativeCallFrame<ToNone, L, W>::Return();
  EXPECT_EQ(vm::SP, before);

  // The R0 form has no slot: it pops the arguments and leaves the stack above them alone.
  vm::Push32(5);
  NativeCallFrame<ToR0, L>::Return(int16_t(-39));
  EXPECT_EQ(vm::SP, before);
  EXPECT_EQ(int32_t(vm::RegisterFile[0]), -39);
}

TEST_F(NativeCallFrameTest, UpperByteResultWithItsExtraPop) {
  // ()->U pop 1: the byte goes to SP+1 and SP rises by one, leaving it odd.
  using Frame = NativeCallFrame<ToUPop1>;
  static_assert(Frame::kResultOffset == 0 && Frame::kPop == 1);
  vm::Push16(0xEEEE);
  const uint32_t entry = vm::SP;
  Frame::Return(uint8_t(0x01));
  EXPECT_EQ(vm::SP, entry + 1);
  EXPECT_EQ(BytesAt(entry, 2), (std::vector<uint8_t>{0xEE, 0x01}));
}

// ---- The wrapper template --------------------------------------------------------------------------------

struct Call {
  const unsigned char* a;
  const unsigned char* b;
  Boolean caseSensitive;
  Boolean diacSensitive;
} lastCall;

Boolean FakeEqualString(const unsigned char* a, const unsigned char* b, Boolean caseSensitive,
                        Boolean diacSensitive) {
  lastCall = {a, b, caseSensitive, diacSensitive};
  return 0xFF;  // a true that is not 1
}

Point lastPoint;
Rect* lastRect;
Boolean FakePtInRect(Point pt, const Rect* r) {
  lastPoint = pt;
  lastRect = const_cast<Rect*>(r);
  return false;
}

int16_t lastCount;
int16_t FakeDeleteItems(Handle menu, uint16_t first, int16_t count) {
  lastCount = count;
  return -108;
}

TEST_F(NativeCallFrameTest, WrapperPassesArgumentsInOrderAndWritesTheResult) {
  static const unsigned char one[] = "\x03" "abc";
  static const unsigned char two[] = "\x03" "ABC";
  vm::Push16(0xEEEE);
  const uint32_t resultSlot = vm::SP;
  vm::Push32(vm::HostAddress(one));
  vm::Push32(vm::HostAddress(two));
  vm::Push32(0xEEEEEE00);  // L8: only the lowest byte counts
  vm::Push32(0xEEEEEE01);
  Wrap<NativeCallFrame<ToZ, L, L, L8, L8>, &FakeEqualString>();
  EXPECT_EQ(lastCall.a, one);
  EXPECT_EQ(lastCall.b, two);
  EXPECT_EQ(lastCall.caseSensitive, 0);
  EXPECT_EQ(lastCall.diacSensitive, 1);
  EXPECT_EQ(vm::SP, resultSlot);
  EXPECT_EQ(vm::Read16(resultSlot), 1);
}

TEST_F(NativeCallFrameTest, WrapperPassesAPointByValueAsItLies) {
  static Rect rect{0, 0, 10, 10};
  vm::Push16(0xEEEE);
  const uint32_t resultSlot = vm::SP;
  vm::Push16(20);  // h, at the higher address
  vm::Push16(-3);  // v, at the lower address
  vm::Push32(vm::HostAddress(&rect));
  Wrap<NativeCallFrame<ToZ, L, L>, &FakePtInRect>();
  EXPECT_EQ(lastPoint.v, -3);
  EXPECT_EQ(lastPoint.h, 20);
  EXPECT_EQ(lastRect, &rect);
  EXPECT_EQ(vm::Read16(resultSlot), 0);
  EXPECT_EQ(vm::SP, resultSlot);
}

TEST_F(NativeCallFrameTest, WrapperSignExtendsAnSSlotAndWritesAStatus) {
  vm::Push32(0xEEEEEEEE);
  const uint32_t resultSlot = vm::SP;
  vm::Push32(0x00400000);
  vm::Push16(3);
  vm::Push16(0xFFFE);
  Wrap<NativeCallFrame<ToL, L, W, S>, &FakeDeleteItems>();
  EXPECT_EQ(lastCount, -2);
  EXPECT_EQ(int32_t(vm::Read32(resultSlot)), -108);  // a 16-bit status widened as the function returns it
  EXPECT_EQ(vm::SP, resultSlot);
}

// The library's form: arguments listed from SP+0 up, results above them lowest first, SP moved by the pop.
TEST_F(NativeCallFrameTest, LibraryFormReadsFromTheTopAndWritesSeveralResults) {
  using Frame = LibraryFrame<Slots<W, L16, L>, Slots<L, W>, 10>;
  static_assert(Frame::ArgumentOffset(0) == 0 && Frame::ArgumentOffset(1) == 2 && Frame::ArgumentOffset(2) == 6);
  static_assert(Frame::ResultOffset(0) == 10 && Frame::ResultOffset(1) == 14 && Frame::kResultBytes == 6);
  ReserveBytes({0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
  const uint32_t results = vm::SP;
  vm::Push32(0x12345678);
  vm::Push32(0xAAAA0007);  // L16: the two bytes at the slot's lower address
  vm::Push16(0xFFFE);
  auto [word, narrow, wide] = Frame::Arguments();
  EXPECT_EQ(word, 0xFFFEu);  // widened without sign
  EXPECT_EQ(narrow, 7u);
  EXPECT_EQ(wide, 0x12345678u);
  Frame::Return(0xCAFEF00Du, 0x1234BEEFu);
  EXPECT_EQ(vm::SP, results);
  EXPECT_EQ(vm::Read32(results), 0xCAFEF00Du);
  EXPECT_EQ(vm::Read16(results + 4), 0xBEEF);
}

}  // namespace
