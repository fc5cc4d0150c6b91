// The Windows stand-in's clipboard: the open/empty/set rules, the blocks it owns, registered formats,
// the sequence number, and the text it exchanges with the desktop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "win/clipboard.h"

namespace {

// Copies exactly the given bytes and adds no terminator, so text that needs a closing NUL must
// carry it in `bytes`. The caller owns the handle until SetClipboardData accepts it.
HGLOBAL Block(const std::string& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

// Returns every byte up to GlobalSize, not just the text before a NUL, so expected strings that
// end in a NUL need an explicit length.
std::string Text(HANDLE block) {
  std::string out(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
  GlobalUnlock(block);
  return out;
}

class Clipboard : public ::testing::Test {
 protected:
  // The clipboard is shared by the whole process, so it is reset on both sides of a test. The
  // exact number 0xC000 expected for the first registered name depends on that.
  void SetUp() override { win::ResetClipboard(); }
  void TearDown() override { win::ResetClipboard(); }
};

TEST_F(Clipboard, ChangesNeedTheClipboardOpenAndEachOneCounts) {
  HGLOBAL text = Block("one");
  // A refused block stays with the caller, which is why `text` can be offered again once the
  // clipboard is open.
  EXPECT_EQ(SetClipboardData(CF_TEXT, text), nullptr) << "not open";
  EXPECT_FALSE(EmptyClipboard());
  DWORD start = GetClipboardSequenceNumber();

  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(OpenClipboard(nullptr)) << "one opener at a time";
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_EQ(SetClipboardData(CF_TEXT, text), text);
  EXPECT_EQ(SetClipboardData(CF_DIB, nullptr), nullptr) << "no delayed rendering";
  // The address of a local is no handle from GlobalAlloc, so it has to be told apart from a real
  // block and refused.
  int stray = 0;
  EXPECT_EQ(SetClipboardData(CF_DIB, &stray), nullptr) << "not a global block";
  HGLOBAL picture = Block("pict");
  UINT pictFormat = RegisterClipboardFormatA("Mac-PICT");
  SetClipboardData(pictFormat, picture);
  HGLOBAL replacement = Block("two");
  SetClipboardData(CF_TEXT, replacement);
  EXPECT_EQ(GlobalSize(text), 0u) << "the replaced block was freed";
  EXPECT_EQ(Text(GetClipboardData(CF_TEXT)), "two");
  // Enumeration starts at 0 and ends with 0. Replacing the text keeps its place ahead of the
  // picture format.
  EXPECT_EQ(EnumClipboardFormats(0), UINT(CF_TEXT));
  EXPECT_EQ(EnumClipboardFormats(CF_TEXT), pictFormat);
  EXPECT_EQ(EnumClipboardFormats(pictFormat), 0u);
  EXPECT_TRUE(CloseClipboard());

  // Four changes count: the emptying, the first text, the picture and the replacement text. The
  // two refused CF_DIB calls add nothing.
  EXPECT_EQ(GetClipboardSequenceNumber(), start + 4);
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr) << "reading needs it open too";
  EXPECT_TRUE(IsClipboardFormatAvailable(pictFormat));
  EXPECT_EQ(CountClipboardFormats(), 2);

  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(GlobalSize(picture), 0u);
  EXPECT_EQ(CountClipboardFormats(), 0);
}

TEST_F(Clipboard, RegisteredFormatsHaveOneNumberPerNameWhateverItsCase) {
  UINT first = RegisterClipboardFormatA("Mac-PICT");
  EXPECT_EQ(first, 0xC000u);
  // Names compare without regard to case, so this finds the first entry and uses up no number; the
  // next new name gets first + 1.
  EXPECT_EQ(RegisterClipboardFormatA("MAC-pict"), first);
  EXPECT_EQ(RegisterClipboardFormatA("Rich Text Format"), first + 1);
  EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
}

TEST_F(Clipboard, GlobalBlocksAreZeroedAndFreedHandlesRefused) {
  HGLOBAL block = GlobalAlloc(GHND, 16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 16u);
  EXPECT_EQ(std::string(static_cast<char*>(GlobalLock(block)), 16), std::string(16, '\0'));
  // FALSE here means the lock count has reached zero, not that the call failed.
  EXPECT_FALSE(GlobalUnlock(block)) << "the last unlock";
  // GlobalFree reports success with null and failure by handing the block back.
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GlobalFree(block), block) << "a second free fails";
}

// Shared by the tests that connect kDesktop, so each of them clears it first.
std::vector<std::string> published;
const win::DesktopClipboard kDesktop{[](const std::string& utf8) { published.push_back(utf8); }};

TEST_F(Clipboard, TextGoesToTheDesktopAsUtf8WithLineFeeds) {
  published.clear();
  win::ConnectDesktopClipboard(&kDesktop);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // The explicit length 14 keeps the bytes after the NUL in the block, to show that the published
  // text stops there. As Windows-1252, 0xE9 is e acute, 0x80 is the euro sign, and 0x81 has no
  // character and becomes U+FFFD.
  SetClipboardData(CF_TEXT, Block(std::string("caf\xE9\r\n\x80 \x81\0tail", 14)));
  EXPECT_TRUE(published.empty()) << "published when closed";
  CloseClipboard();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0], "caf\u00e9\n\u20ac \ufffd");

  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_DIB, Block("bitmap"));
  CloseClipboard();
  ASSERT_EQ(published.size(), 2u);
  EXPECT_EQ(published[1], "") << "a content without text clears the desktop's";

  ASSERT_TRUE(OpenClipboard(nullptr));
  CloseClipboard();
  EXPECT_EQ(published.size(), 2u) << "nothing changed, nothing published";
}

TEST_F(Clipboard, TheDesktopsTextReplacesTheContentUnlessItIsAnEcho) {
  published.clear();
  win::ConnectDesktopClipboard(&kDesktop);
  ASSERT_TRUE(OpenClipboard(nullptr));
  SetClipboardData(CF_DIB, Block("bitmap"));
  SetClipboardData(CF_TEXT, Block(std::string("mine\0", 5)));
  CloseClipboard();
  DWORD sequence = GetClipboardSequenceNumber();

  // Taking the echo as new text would throw away the DIB that was copied along with it.
  win::ReceiveDesktopText("mine");
  EXPECT_EQ(GetClipboardSequenceNumber(), sequence) << "the desktop echoing this program's copy";
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));

  ASSERT_TRUE(OpenClipboard(nullptr));
  win::ReceiveDesktopText("ignored while open");
  EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
  CloseClipboard();

  // Lone line feeds gain a carriage return while the existing CR LF stays single. The arrow, which
  // Windows-1252 lacks, and the invalid byte 0xFF each become a question mark.
  win::ReceiveDesktopText("na\u00efve\nline\r\nend \u2192 \u20ac\xFF");
  EXPECT_GT(GetClipboardSequenceNumber(), sequence);
  // Only the text is left: the incoming content replaces the bitmap too instead of joining it.
  EXPECT_EQ(CountClipboardFormats(), 1);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(Text(GetClipboardData(CF_TEXT)), std::string("na\xEFve\r\nline\r\nend ? \x80?\0", 22));
  CloseClipboard();
}

}  // namespace
