// The scrap traps on the VM stack: the split between the system scrap and the private store, the store's
// four slots, ZeroScrap's frame, and the failures that must not pass for success.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bridge/traps/trap_table.h"
#include "bridge/traps/traps_scrap.h"
#include "macshim/memory/Memory.h"
#include "macshim/scrap/Scrap.h"
#include "vm/machine_state.h"
#include "win/clipboard.h"

namespace {

// Drives the scrap handlers over a guest stack and checks where each flavor lands, what status
// comes back and what a failed copy leaves behind. Put and Get build their three-argument frames
// and pass them to Finish, which runs the handler, checks the frame and returns the result slot.
// Text is looked for in the scrap manager and private types in bridge::PrivateScrap, so the tests
// inspect both stores directly. Both outlive a single test, so the fixture empties them.
constexpr int kGetScrap = 508, kZeroScrap = 509, kPutScrap = 510;
constexpr OSType kText = FourCharCode("TEXT"), kPicture = FourCharCode("PICT"), kPrivate = FourCharCode("zork");
constexpr uint32_t kCanary = 0xC0FFEE11;

// Machine memory is static: the object code sees only addresses inside its window.
alignas(16) uint8_t stack[1024];
uint32_t offsetCell;  // the gets' offset pointer points here
char source[8192];    // what a put copies from

class ScrapTraps : public ::testing::Test {
 protected:
  void SetUp() override {
    vm::ResetMachine();
    win::ResetClipboard();
    macshim::ResetScrapManager();
    bridge::ZeroPrivateScrap();
    std::memset(stack, 0xCC, sizeof stack);
    vm::SP = top = vm::HostAddress(stack + sizeof stack - 64);
    offsetCell = kCanary;
  }
  void TearDown() override {
    bridge::ZeroPrivateScrap();
    // A limit of 0 and a status of noErr switch the injected failures off, so that they cannot
    // reach the next test.
    ShimTest_SetMemoryLimit(0);
    ShimTest_FailScrapDataCopies(noErr);
  }

  // Each call checks the frame: 12 bytes popped, the result in the slot the caller reserved.
  int32_t Put(OSType type, const std::string& bytes) {
    // The trap needs an address in machine memory, hence the copy into static storage. Nothing
    // checks the length here: bytes must fit the 8192 of source, and the longest put below is
    // 4096.
    std::memcpy(source, bytes.data(), bytes.size());
    vm::SP -= 4;
    vm::Push32(uint32_t(bytes.size()));
    vm::Push32(type);
    vm::Push32(vm::HostAddress(source));
    return Finish(kPutScrap);
  }
  int32_t Get(OSType type, Handle destination) {
    vm::SP -= 4;
    vm::Push32(vm::HostAddress(destination));
    vm::Push32(type);
    vm::Push32(vm::HostAddress(&offsetCell));
    return Finish(kGetScrap);
  }
  int32_t Finish(int trap) {
    // With the result slot and three arguments pushed, entry is top - 16; popping 12 leaves SP on
    // the slot at top - 4, and dropping the slot returns it to top.
    uint32_t entry = vm::SP;
    bridge::TrapHandlers[trap]();
    EXPECT_EQ(vm::SP, entry + 12);
    int32_t result = int32_t(vm::Read32(vm::SP));
    vm::SP += 4;
    EXPECT_EQ(vm::SP, top);
    EXPECT_EQ(offsetCell, kCanary) << "the offset pointer is never written";
    return result;
  }
  // The length comes from the handle, as scrap data carries no terminator to stop at.
  static std::string Bytes(Handle h) { return std::string(*h, GetHandleSize(h)); }

  uint32_t top = 0;
};

TEST_F(ScrapTraps, TextGoesToTheSystemScrapAndANilHandleOnlyMeasures) {
  EXPECT_EQ(Put(kText, "hello\rworld"), 0);
  EXPECT_EQ(ShimTest_ScrapFlavors().size(), 1u);
  EXPECT_EQ(Get(kText, nullptr), 11);

  // Starting from an empty handle shows that the get itself grows it to the flavor's 11 bytes.
  Handle h = NewHandle(0);
  EXPECT_EQ(Get(kText, h), 11);
  EXPECT_EQ(Bytes(h), "hello\rworld");
  EXPECT_EQ(Get(kPicture, h), -102) << "only text is there";
  EXPECT_EQ(Bytes(h), "hello\rworld");
  EXPECT_EQ(Put(kText, "again"), -100) << "the system scrap holds a type once";
  DisposeHandle(h);
}

TEST_F(ScrapTraps, PrivateTypesFillFourSlotsInPutOrderAndAGetReadsTheFirst) {
  EXPECT_EQ(Put(kPrivate, "first"), 0);
  EXPECT_EQ(Put(kPrivate, "second"), 0);
  EXPECT_EQ(bridge::PrivateScrap[0].type, kPrivate);
  EXPECT_EQ(bridge::PrivateScrap[1].type, kPrivate);
  EXPECT_TRUE(ShimTest_ScrapFlavors().empty()) << "private flavors never reach the system scrap";

  Handle h = NewHandle(0);
  // The length tells the two entries apart: "first" has 5 bytes and "second" has 6.
  EXPECT_EQ(Get(kPrivate, h), 5);
  EXPECT_EQ(Bytes(h), "first");
  EXPECT_EQ(Get(kPrivate, nullptr), 5) << "a get does not consume";
  EXPECT_EQ(Get(FourCharCode("none"), h), -102);
  EXPECT_EQ(Get(0, h), -102) << "a free slot never matches";

  EXPECT_EQ(Put(FourCharCode("STLR"), "third"), 0);
  EXPECT_EQ(Put(FourCharCode("more"), ""), 0);
  bridge::PrivateScrapSlot before[bridge::kPrivateScrapSlots];
  // A raw copy of the slots lets memcmp notice a changed data pointer as well as a changed type.
  std::memcpy(before, bridge::PrivateScrap, sizeof before);
  EXPECT_EQ(Put(FourCharCode("five"), "fifth"), -100);
  EXPECT_EQ(std::memcmp(before, bridge::PrivateScrap, sizeof before), 0) << "the four stay as they were";
  // An empty flavor takes up a slot and answers 0, which differs from the -102 of a missing one;
  // the handle, last filled with "first", must shrink to nothing.
  EXPECT_EQ(Get(FourCharCode("more"), h), 0);
  EXPECT_EQ(Bytes(h), "");
  DisposeHandle(h);
}

TEST_F(ScrapTraps, ZeroScrapPopsNothingLeavesItsStatusAtSPAndEmptiesBothSides) {
  Put(kText, "text");
  for (const char* bytes : {"a", "b", "c", "d"}) Put(kPrivate, bytes);

  vm::SP -= 4;
  // The nonzero marker proves that the handler writes the 0 status rather than leaving the slot
  // alone.
  vm::Write32(vm::SP, 0xA5A5A5A5);
  uint32_t entry = vm::SP;
  bridge::TrapHandlers[kZeroScrap]();
  EXPECT_EQ(vm::SP, entry);
  EXPECT_EQ(vm::Read32(vm::SP), 0u);
  vm::SP += 4;

  for (const bridge::PrivateScrapSlot& slot : bridge::PrivateScrap) {
    EXPECT_EQ(slot.type, 0u);
    EXPECT_EQ(slot.data, nullptr);
  }
  EXPECT_EQ(Get(kPrivate, nullptr), -102);
  EXPECT_EQ(Get(kText, nullptr), -102);
  // Four successful puts are possible only if every slot was really released.
  for (const char* bytes : {"e", "f", "g", "h"}) EXPECT_EQ(Put(kPrivate, bytes), 0);
}

TEST_F(ScrapTraps, AFailedCopyIsNotReportedAsTheBytesBeingThere) {
  Put(kText, "text");
  Handle h = NewHandle(0);
  // The flavor stays present while its copying fails, so a handler that returned the known size of
  // 4 without checking the copy would be caught.
  ShimTest_FailScrapDataCopies(internalScrapErr);
  EXPECT_EQ(Get(kText, h), -102);
  EXPECT_EQ(Get(kText, nullptr), 4) << "measuring copies nothing, so it still works";
  ShimTest_FailScrapDataCopies(noErr);

  // The private side too: a destination that cannot grow to the flavor's size gives -102.
  Put(kPrivate, std::string(4096, 'p'));
  // The limit comes after the put, which needs room for its own 4096 bytes; only the growth of the
  // destination is meant to fail.
  ShimTest_SetMemoryLimit(1024);
  EXPECT_EQ(Get(kPrivate, h), -102);
  ShimTest_SetMemoryLimit(0);
  DisposeHandle(h);
}

TEST_F(ScrapTraps, APrivatePutThatCannotCopyLeavesItsSlotFree) {
  // Here the limit is set before the put, so the store's own copy fails and the caller gets
  // memFullErr.
  ShimTest_SetMemoryLimit(1024);
  EXPECT_EQ(Put(kPrivate, std::string(4096, 'x')), memFullErr);
  ShimTest_SetMemoryLimit(0);
  EXPECT_EQ(bridge::PrivateScrap[0].type, 0u);
  EXPECT_EQ(bridge::PrivateScrap[0].data, nullptr);
  EXPECT_EQ(Get(kPrivate, nullptr), -102);

  EXPECT_EQ(Put(0, "zero"), -100) << "type 0 marks a free slot, so it is not stored";
  EXPECT_EQ(bridge::PrivateScrap[0].data, nullptr);
  EXPECT_EQ(Put(kPrivate, "fits"), 0);
  EXPECT_EQ(bridge::PrivateScrap[0].type, kPrivate);
}

TEST_F(ScrapTraps, LoadScrapAndGetScrapSeeTextAnotherProgramCopied) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // Seven characters and the terminator fill the 8 bytes. The block is not freed here, because
  // SetClipboardData hands it over to the system.
  HGLOBAL block = GlobalAlloc(GHND, 8);
  std::memcpy(GlobalLock(block), "caf\xE9\r\nx", 8);
  GlobalUnlock(block);
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();

  vm::SP -= 4;
  bridge::TrapHandlers[507]();  // LoadScrap ()->L
  EXPECT_EQ(vm::SP, top - 4);
  EXPECT_EQ(vm::Read32(vm::SP), 0u);
  vm::SP += 4;

  Handle h = NewHandle(0);
  // The 7 Windows characters become 6: the CR LF pair shrinks to one CR, the terminator is not
  // counted, and the accented letter changes from 0xE9 to its Mac Roman code 0x8E.
  EXPECT_EQ(Get(kText, h), 6);
  EXPECT_EQ(Bytes(h), "caf\x8E\rx");
  DisposeHandle(h);
}

}  // namespace
