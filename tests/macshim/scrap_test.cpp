// The Scrap Manager stand-in: its flavors as Carbon keeps them, and the clipboard that follows the scrap
// ('TEXT' as converted CF_TEXT, 'PICT' as "Mac-PICT") and that the scrap follows when another program
// changed it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "macshim/scrap/Scrap.h"
#include "macshim/scrap/ScrapInternal.h"
#include "macshim/session/Session.h"
#include "win/clipboard.h"

namespace {

constexpr ScrapFlavorType kText = FourCharCode("TEXT"), kPicture = FourCharCode("PICT");
// A type with no clipboard format, used to show what stays inside the process.
constexpr ScrapFlavorType kPrivate = FourCharCode("zork");

class Scrap : public ::testing::Test {
 protected:
  // The clipboard, session and scrap outlive a single test, so each test starts by clearing them.
  void SetUp() override {
    win::ResetClipboard();
    macshim::ResetSession();
    macshim::ResetScrapManager();
  }
  void TearDown() override { macshim::ResetSession(); }

  // Asks for the reference anew each time, since clearing the scrap makes older ones invalid. The
  // call also takes in what another program copied, which the tests use as a trigger.
  static ScrapRef Current() {
    ScrapRef scrap = nullptr;
    EXPECT_EQ(GetCurrentScrap(&scrap), noErr);
    return scrap;
  }
  static OSStatus Put(ScrapRef scrap, ScrapFlavorType type, const std::string& bytes) {
    return PutScrapFlavor(scrap, type, kScrapFlavorMaskNone, Size(bytes.size()), bytes.data());
  }
  // What the clipboard holds for a format, as its whole block.
  static std::string Clipboard(UINT format) {
    // Failures come back as marker texts, so a failed comparison shows whether the clipboard could
    // not be opened or lacked the format.
    if (!OpenClipboard(nullptr)) return "(open)";
    std::string out = "(none)";
    if (HANDLE block = GetClipboardData(format)) {
      // Takes the block's full size, so a closing NUL is part of the result. The block still
      // belongs to the clipboard and is only unlocked, not freed.
      out.assign(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
      GlobalUnlock(block);
    }
    CloseClipboard();
    return out;
  }
  // Another program replaces the clipboard's content with one format.
  static void AnotherProgramCopies(UINT format, const std::string& bytes) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The clipboard requires movable memory. After SetClipboardData succeeds the system owns the
    // block, so it is not freed here.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    SetClipboardData(format, block);
    CloseClipboard();
  }
};

TEST_F(Scrap, FlavorsAreKeptOnceEachAndCopiedAsAsked) {
  ScrapRef scrap = Current();
  EXPECT_EQ(Put(scrap, kPrivate, "private bytes"), noErr);
  EXPECT_EQ(PutScrapFlavor(scrap, kText, 7, 5, "hello"), noErr);
  // The second put must leave the first in place: the data read below is still "hello".
  EXPECT_EQ(Put(scrap, kText, "again"), duplicateScrapFlavorErr);
  EXPECT_EQ(PutScrapFlavor(scrap, kPicture, 0, -1, "x"), illegalScrapFlavorSizeErr);
  EXPECT_EQ(PutScrapFlavor(scrap, kPicture, 0, 4, nullptr), paramErr) << "no promises";

  ScrapFlavorFlags flags = 0;
  Size size = 0;
  EXPECT_EQ(GetScrapFlavorFlags(scrap, kText, &flags), noErr);
  EXPECT_EQ(flags, 7u);
  EXPECT_EQ(GetScrapFlavorSize(scrap, kPrivate, &size), noErr);
  EXPECT_EQ(size, 13);
  EXPECT_EQ(GetScrapFlavorSize(scrap, kPicture, &size), noTypeErr);

  char buffer[8] = "-------";
  // The count works both ways: it goes in as the room available and comes out as the bytes copied.
  // Asking for 3 gives "hel" and leaves the rest of the buffer alone; asking for 8 gives 5, the
  // whole flavor.
  Size count = 3;
  EXPECT_EQ(GetScrapFlavorData(scrap, kText, &count, buffer), noErr);
  EXPECT_EQ(count, 3);
  EXPECT_STREQ(buffer, "hel----") << "at most the count asked for";
  count = 8;
  EXPECT_EQ(GetScrapFlavorData(scrap, kText, &count, buffer), noErr);
  EXPECT_EQ(count, 5);

  // Clearing starts a new scrap, so the old reference fails for reading and writing alike, while a
  // fresh one finds no flavors.
  EXPECT_EQ(ClearCurrentScrap(), noErr);
  EXPECT_EQ(GetScrapFlavorSize(scrap, kText, &size), badScrapRefErr) << "a reference to the old scrap";
  EXPECT_EQ(Put(scrap, kText, "late"), badScrapRefErr);
  EXPECT_EQ(GetScrapFlavorSize(Current(), kText, &size), noTypeErr);
  EXPECT_TRUE(ShimTest_ScrapFlavors().empty());
}

TEST_F(Scrap, TextAndPicturesGoToTheClipboardAndComeBackUnchanged) {
  ScrapRef scrap = Current();
  EXPECT_EQ(Put(scrap, kText, "caf\x8E\rline"), noErr);
  EXPECT_EQ(Put(scrap, kPicture, std::string("\0\x0A\0\0\0\0\0\x04\0\x0A", 10)), noErr);
  EXPECT_EQ(Put(scrap, kPrivate, "stays here"), noErr);

  // Nine Mac bytes become eleven: 0x8E turns into 0xE9, the single CR into CR LF, and a NUL is
  // added at the end.
  EXPECT_EQ(Clipboard(CF_TEXT), std::string("caf\xE9\r\nline\0", 11));
  // Registered format names ignore case, so this finds the format registered as "Mac-PICT". The
  // picture bytes pass through unchanged, with no NUL added.
  EXPECT_EQ(Clipboard(RegisterClipboardFormatA("mac-pict")), std::string("\0\x0A\0\0\0\0\0\x04\0\x0A", 10));
  EXPECT_EQ(CountClipboardFormats(), 2) << "private flavors stay in the process";

  // The scrap's own copy is not taken for another program's: nothing is lost.
  LoadScrap();
  EXPECT_EQ(GetCurrentScrap(&scrap), noErr);
  // Had the scrap been reloaded from the clipboard, the private flavor, which is not there, would
  // be gone and two would remain.
  EXPECT_EQ(ShimTest_ScrapFlavors().size(), 3u);

  EXPECT_EQ(ClearCurrentScrap(), noErr);
  EXPECT_EQ(CountClipboardFormats(), 0) << "a new scrap empties the clipboard";
}

TEST_F(Scrap, TheScrapFollowsWhatAnotherProgramCopied) {
  ScrapRef old = Current();
  Put(old, kPrivate, "mine");
  // The explicit length of 21 carries the NUL and the text after it into the block, which shows
  // that conversion stops at the NUL.
  AnotherProgramCopies(CF_TEXT, std::string("one\r\ntwo\nthree\r\x80\0junk", 21));

  // This call notices the change and replaces the scrap, so the private flavor put before is gone
  // as well.
  ScrapRef scrap = Current();
  EXPECT_NE(scrap, old);
  auto flavors = ShimTest_ScrapFlavors();
  ASSERT_EQ(flavors.size(), 1u);
  EXPECT_EQ(flavors[0].first, kText);
  EXPECT_EQ(flavors[0].second, "one\rtwo\nthree\r\xDB") << "CR LF is one CR, a lone LF stays, the NUL ends it";

  AnotherProgramCopies(RegisterClipboardFormatA("Mac-PICT"), "picture");
  // LoadScrap takes in the change by itself, with no call to GetCurrentScrap in between.
  LoadScrap();
  flavors = ShimTest_ScrapFlavors();
  ASSERT_EQ(flavors.size(), 1u);
  EXPECT_EQ(flavors[0], std::make_pair(kPicture, std::string("picture")));

  AnotherProgramCopies(CF_DIB, "bitmap");
  Current();
  // The earlier picture must go too, or the scrap would offer something the clipboard no longer
  // holds.
  EXPECT_TRUE(ShimTest_ScrapFlavors().empty()) << "a format the scrap does not read";
}

TEST_F(Scrap, TextConvertsBetweenMacRomanAndWindows1252) {
  struct Case {
    uint8_t mac;
    uint8_t windows;
  };
  // Characters both sets have (é, …, ™, €, ¬), and what the other side lacks: '?'.
  for (Case c : {Case{0x8E, 0xE9}, Case{0xC9, 0x85}, Case{0xAA, 0x99}, Case{0xDB, 0x80}, Case{0xC2, 0xAC},
                 Case{0xF0, '?'}, Case{0xB0, '?'}}) {
    std::string mac(1, char(c.mac));
    EXPECT_EQ(macshim::MacTextToClipboard(mac), std::string(1, char(c.windows)) + '\0') << int(c.mac);
    // The way back is tested only for real pairs, since several Mac characters end up as '?' and
    // it cannot tell which one was meant.
    if (c.windows != '?') {
      EXPECT_EQ(macshim::ClipboardTextToMac(std::string(1, char(c.windows))), mac);
    }
  }
  EXPECT_EQ(macshim::ClipboardTextToMac("\x81\xD7"), "??") << "unassigned in Windows-1252, and x without Mac form";

  // The host's own choices for characters without a counterpart hold both ways.
  Shim_ChangeMappedChar(0xB0, 0x9E);
  // Before these calls 0xB0 became '?', as the table above shows. Now it gives 0x9E, and 0x9E
  // leads back to 0xB0.
  Shim_ChangeMappedChar(0xB3, 0xB9);
  EXPECT_EQ(macshim::MacTextToClipboard("\xB0\xB3"), std::string("\x9E\xB9\0", 3));
  EXPECT_EQ(macshim::ClipboardTextToMac("\x9E\xB9"), "\xB0\xB3");
}

}  // namespace
