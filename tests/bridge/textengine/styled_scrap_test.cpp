// Documents through the scrap: what PutToScrap leaves on the two scraps, which flavor ScrapAvailable offers
// as the clipboard changes under it, and what ReturnCurrentScrap hands back.
#include "styled_text_fixture.h"

namespace {

using namespace styledtest;

constexpr OSType kText = FourCharCode("TEXT"), kPicture = FourCharCode("PICT");

class StyledScrap : public StyledTextTest {
 protected:
  // As the object code does before it puts: both scraps emptied.
  void ZeroScrap() {
    bridge::ZeroSystemScrap();
    bridge::ZeroPrivateScrap();
  }
  static void AnotherProgramCopies(UINT format, const std::string& bytes) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    SetClipboardData(format, block);
    CloseClipboard();
  }
  std::vector<OSType> PrivateTypes() {
    std::vector<OSType> out;
    for (const bridge::PrivateScrapSlot& slot : bridge::PrivateScrap)
      if (slot.type) out.push_back(slot.type);
    return out;
  }
  Handle HandleOf(const std::string& bytes) {
    Handle h = nullptr;
    EXPECT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
    return h;
  }
  // ReturnCurrentScrap's answer: the type stored, and the handle (or document) returned.
  std::pair<OSType, Handle> Current() {
    OSType type = 0xDEADBEEF;
    Handle h = bridge::ReturnCurrentScrap(globals, g, &type);
    return {type, h};
  }
};

TEST_F(StyledScrap, PutOfADocumentLeavesStyledFlavorAndTextAndPastesBackWithItsStyles) {
  StylerRef source = Built(3);
  ZeroScrap();
  bridge::PutToScrap(g, source, bridge::kStyledFlavor);
  EXPECT_EQ(PrivateTypes(), (std::vector<OSType>{bridge::kStyledFlavor, kText}));
  const auto flavors = ShimTest_ScrapFlavors();
  ASSERT_EQ(flavors.size(), 1u);
  EXPECT_EQ(flavors[0].first, kText);
  EXPECT_EQ(flavors[0].second, Text(source));
  EXPECT_EQ(bridge::ScrapAvailable(), bridge::kStyledFlavor);

  auto [type, document] = Current();
  EXPECT_EQ(type, bridge::kStyledFlavor);
  ASSERT_NE(document, nullptr);
  made_.push_back(document);
  EXPECT_EQ(Text(document), Text(source));
  EXPECT_EQ(Runs(document), Runs(source));
}

// After a put of 60 bytes of text, the clipboard as another program leaves it.
TEST_F(StyledScrap, StyledFlavorIsOfferedOnlyWhileTheClipboardHoldsItsText) {
  const std::string text = "alpha beta gamma\rdelta epsilon\rzeta eta theta iota kappa lam";
  const struct {
    std::string clipboard;  // CF_TEXT as another program copies it
    OSType offered;
    const char* why;
  } cases[] = {
      {"", bridge::kStyledFlavor, "the scrap this program wrote"},
      {"Alpha beta gamma\r\ndelta epsilon\r\nzeta eta theta iota kappa lam", kText, "other text of the same length"},
      {"alpha beta gamma\r\ndelta epsilon\r\nzeta eta theta iota kappa lam", bridge::kStyledFlavor,
       "the same text, line ends as the clipboard writes them"},
      {"alpha beta gamma\ndelta epsilon\nzeta eta theta iota kappa lam", bridge::kStyledFlavor, "LF line ends"},
      {text + "mbd", kText, "5 % longer"},
      {text + std::string(12, 'x'), kText, "20 % longer"},
      {std::string(1, '\0'), bridge::kStyledFlavor, "empty text"},
  };
  for (const auto& c : cases) {
    ZeroScrap();
    bridge::PutToScrap(g, WithText(text), bridge::kStyledFlavor);
    if (!c.clipboard.empty()) AnotherProgramCopies(CF_TEXT, c.clipboard);
    EXPECT_EQ(bridge::ScrapAvailable(), c.offered) << c.why;
  }
  // A picture another program copied, with the styled flavor still in the private store.
  ZeroScrap();
  bridge::PutToScrap(g, WithText(text), bridge::kStyledFlavor);
  AnotherProgramCopies(RegisterClipboardFormatA("Mac-PICT"), "picture");
  EXPECT_EQ(bridge::ScrapAvailable(), kPicture);
}

TEST_F(StyledScrap, PicturesGoOutAsPictWhateverTypeIsGiven) {
  ZeroScrap();
  Handle picture = HandleOf("picture bytes");
  HLock(picture);
  bridge::PutToScrap(g, picture, kText);
  EXPECT_TRUE(HGetState(picture) & 0x80) << "the caller's lock is left as it was";
  const auto flavors = ShimTest_ScrapFlavors();
  ASSERT_EQ(flavors.size(), 1u);
  EXPECT_EQ(flavors[0].first, kPicture);
  EXPECT_EQ(flavors[0].second, "picture bytes");

  auto [type, copy] = Current();
  EXPECT_EQ(type, kPicture);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(HandleBytes(copy), "picture bytes");
  DisposeHandle(copy);
  DisposeHandle(picture);
}

TEST_F(StyledScrap, WhatComesBackWhenTheStyledFlavorIsMissingOrBroken) {
  ZeroScrap();
  auto [none, nothing] = Current();
  EXPECT_EQ(none, 0u);
  EXPECT_EQ(nothing, nullptr);

  // A document without text: the styled flavor alone, no empty text on either scrap.
  bridge::PutToScrap(g, New(), bridge::kStyledFlavor);
  EXPECT_EQ(PrivateTypes(), std::vector<OSType>{bridge::kStyledFlavor});
  EXPECT_TRUE(ShimTest_ScrapFlavors().empty());
  EXPECT_EQ(bridge::ScrapAvailable(), bridge::kStyledFlavor);
  auto [empty_type, empty_document] = Current();
  EXPECT_EQ(empty_type, bridge::kStyledFlavor);
  ASSERT_NE(empty_document, nullptr);
  made_.push_back(empty_document);
  EXPECT_EQ(Text(empty_document), "");

  // A styled flavor that does not read gives way to the text on the system scrap.
  ZeroScrap();
  bridge::PutToScrap(g, WithText("plain words"), bridge::kStyledFlavor);
  Handle styled = bridge::PrivateScrap[0].data;
  SetHandleSize(styled, GetHandleSize(styled) / 2);
  const int32_t live = LiveRefs();
  auto [type, text] = Current();
  EXPECT_EQ(type, kText);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(HandleBytes(text), "plain words");
  DisposeHandle(text);
  EXPECT_EQ(LiveRefs(), live) << "the shell the broken flavor was read into is gone";
}

}  // namespace
