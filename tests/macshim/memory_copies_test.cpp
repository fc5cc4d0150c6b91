/*
 * Exercises the calls that copy bytes into, out of and between handles, and the raw block moves.
 * The fixture makes each resize of an unlocked handle move its block, so a call that reads its
 * source after resizing the destination works on a dead address and the text comparison fails.
 * That is why several tests pass a source lying inside the destination itself. Handles are built
 * from text, changed, and read back as text with their exact size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "macshim/memory/Memory.h"

namespace {

// The size comes from the string, so no terminating zero is stored. The caller owns the handle and
// disposes it.
Handle Make(const std::string& text) {
  Handle h = nullptr;
  EXPECT_EQ(PtrToHand(text.data(), &h, Size(text.size())), noErr);
  return h;
}

std::string Text(Handle h) { return std::string(*h, GetHandleSize(h)); }

// Resizes move every unlocked handle, so a copy that kept a stale *h shows up.
struct CopiesTest : ::testing::Test {
  void SetUp() override {
    macshim::ResetMemoryManager();
    ShimTest_SetAlwaysRelocate(true);
  }
  void TearDown() override { macshim::ResetMemoryManager(); }
};

}  // namespace

TEST_F(CopiesTest, MungerFourUses) {
  // A null ptr1 skips the search and takes len1 bytes at offset as the target, with -1 meaning up
  // to the end. A null ptr2 only searches, while a non-null ptr2 with len2 0 deletes. For "replace
  // found" the match is at 10 and the new text has 5 bytes, so the result is 15.
  struct Case {
    const char* what;
    SInt32 offset;
    const char* ptr1;
    SInt32 len1;
    const char* ptr2;
    SInt32 len2;
    SInt32 result;
    const char* after;
  } cases[] = {
      // find: ptr2 nil returns the match's offset and changes nothing
      {"find", 0, "fox", 3, nullptr, 0, 10, "the quick fox, the lazy fox"},
      {"find from offset", 11, "fox", 3, nullptr, 0, 24, "the quick fox, the lazy fox"},
      {"find at the very end", 24, "fox", 3, nullptr, 0, 24, "the quick fox, the lazy fox"},
      {"find misses", 25, "fox", 3, nullptr, 0, -1, "the quick fox, the lazy fox"},
      {"find longer than the rest", 0, "the quick fox, the lazy fox!", 28, nullptr, 0, -1,
       "the quick fox, the lazy fox"},
      // replace the first match after offset; the result is the offset just past the new bytes
      {"replace found", 0, "fox", 3, "hound", 5, 15, "the quick hound, the lazy fox"},
      {"replace second", 11, "fox", 3, "cat", 3, 27, "the quick fox, the lazy cat"},
      {"replace not found", 0, "dog", 3, "cat", 3, -1, "the quick fox, the lazy fox"},
      {"replace at offset", 4, nullptr, 5, "slow", 4, 8, "the slow fox, the lazy fox"},
      {"replace to the end", 15, nullptr, -1, "END", 3, 18, "the quick fox, END"},
      {"replace length clipped to the end", 24, nullptr, 50, "owl", 3, 27, "the quick fox, the lazy owl"},
      // insert: an empty target
      {"insert", 4, nullptr, 0, "very ", 5, 9, "the very quick fox, the lazy fox"},
      {"insert with an empty pattern", 27, "x", 0, "!", 1, 28, "the quick fox, the lazy fox!"},
      // delete: an empty replacement
      {"delete found", 0, " lazy", 5, "", 0, 18, "the quick fox, the fox"},
      {"delete at offset", 0, nullptr, 4, "", 0, 0, "quick fox, the lazy fox"},
      {"delete the rest", 13, nullptr, -1, "", 0, 13, "the quick fox"},
      // bad offsets
      {"offset past the end", 28, nullptr, 0, "x", 1, -1, "the quick fox, the lazy fox"},
      {"negative offset", -1, "fox", 3, nullptr, 0, -1, "the quick fox, the lazy fox"},
  };
  // Each row gets a fresh handle, because the expected offsets count from the unedited 27-byte
  // text.
  for (const Case& c : cases) {
    Handle h = Make("the quick fox, the lazy fox");
    EXPECT_EQ(Munger(h, c.offset, c.ptr1, c.len1, c.ptr2, c.len2), c.result) << c.what;
    EXPECT_EQ(Text(h), c.after) << c.what;
    DisposeHandle(h);
  }
}

TEST_F(CopiesTest, MungerInsertsBytesFromItsOwnHandle) {
  Handle h = Make("abcdef");
  // The source "abc" sits in the block that must grow from 6 to 9 bytes and therefore moves.
  EXPECT_EQ(Munger(h, 3, nullptr, 0, *h, 3), 6);
  EXPECT_EQ(Text(h), "abcabcdef");
  // "bca" is found at 1 and replaced by "def" from offset 6, so the result is 1 + 3 = 4.
  EXPECT_EQ(Munger(h, 0, "bca", 3, *h + 6, 3), 4);
  EXPECT_EQ(Text(h), "adefbcdef");
  DisposeHandle(h);
}

TEST_F(CopiesTest, MungerOnALockedHandleThatCannotGrow) {
  Handle h = Make("abc");
  Handle blocker = NewHandle(16);
  HLock(h);
  ShimTest_SetMemoryLimit(16);
  EXPECT_LT(Munger(h, 0, nullptr, 0, std::string(5000, 'x').data(), 5000), 0);
  EXPECT_EQ(MemError(), memFullErr);
  EXPECT_EQ(Text(h), "abc");
  ShimTest_SetMemoryLimit(0);
  HUnlock(h);
  DisposeHandle(h);
  DisposeHandle(blocker);
}

TEST_F(CopiesTest, HandleCopiesAndConcatenation) {
  Handle a = Make("alpha");
  Handle b = Make("beta");

  Handle copy = a;
  // HandToHand overwrites the variable it is given with the new handle, so the old handle must
  // also be held elsewhere, here in a.
  EXPECT_EQ(HandToHand(&copy), noErr);
  EXPECT_NE(copy, a);
  EXPECT_EQ(Text(copy), "alpha");

  EXPECT_EQ(PtrToXHand("gamma-delta", copy, 11), noErr);
  EXPECT_EQ(Text(copy), "gamma-delta");
  EXPECT_EQ(PtrToXHand(*copy + 6, copy, 5), noErr) << "source inside the destination";
  EXPECT_EQ(Text(copy), "delta");

  EXPECT_EQ(PtrAndHand("!!", a, 2), noErr);
  EXPECT_EQ(Text(a), "alpha!!");
  // Growing from 7 to 10 bytes moves the block, so the address passed in is stale before the
  // append is done.
  EXPECT_EQ(PtrAndHand(*a, a, 3), noErr) << "appending part of itself";
  EXPECT_EQ(Text(a), "alpha!!alp");

  EXPECT_EQ(HandAndHand(b, a), noErr);
  EXPECT_EQ(Text(a), "alpha!!alpbeta");
  // Source and destination are one handle: the length to append is the 4 bytes held before
  // growing, not the 8 after.
  EXPECT_EQ(HandAndHand(b, b), noErr);
  EXPECT_EQ(Text(b), "betabeta");
  EXPECT_EQ(Text(copy), "delta");

  Handle empty = NewEmptyHandle();
  Handle null = nullptr;
  EXPECT_EQ(HandToHand(&null), nilHandleErr);
  EXPECT_EQ(HandToHand(&empty), nilHandleErr);
  EXPECT_EQ(HandAndHand(empty, a), nilHandleErr);
  EXPECT_EQ(PtrAndHand("x", nullptr, 1), nilHandleErr);
  EXPECT_EQ(PtrToHand("x", nullptr, 1), paramErr);
  EXPECT_EQ(PtrToHand("x", &null, -1), memSCErr);
  EXPECT_EQ(Text(a), "alpha!!alpbeta");
  for (Handle h : {a, b, copy, empty}) DisposeHandle(h);
}

TEST_F(CopiesTest, BlockMoveHandlesOverlap) {
  char bytes[] = "0123456789";
  // A plain ascending byte copy would reread bytes it had just written and give "0101010189".
  BlockMove(bytes, bytes + 2, 6);
  EXPECT_STREQ(bytes, "0101234589");
  BlockMove(bytes + 2, bytes, 6);
  EXPECT_STREQ(bytes, "0123454589");
  BlockMoveData(bytes, bytes + 5, 0);
  BlockMove(bytes, bytes + 5, -3);
  EXPECT_STREQ(bytes, "0123454589");
  EXPECT_EQ(MemError(), noErr);
}
