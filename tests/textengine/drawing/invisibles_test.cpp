// The standard invisibles proc, painted in the built-in bitmap font (6 pixels a character, baselines at
// 7, 17, 27, ...) and read back from the drawing trace: the symbols of the special slots and where
// they go.
#include <string>
#include <vector>

#include "../layout/line_support.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/quickdraw/DrawTrace.h"
#include "textengine/drawing/draw_procs.h"
#include "textengine/drawing/invisibles.h"
#include "textengine/drawing/painting.h"

namespace {

using namespace textengine;

std::vector<std::string> gFonts;

// The standard text proc, noting the font and size the piece is drawn in.
void FontNotingDraw(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int16_t offset, int16_t length,
                    DrawPosition* pos, int32_t extra, int16_t mode) {
  gFonts.push_back(std::to_string(GetPortTextFont(reinterpret_cast<CGrafPtr>(GetQDGlobalsThePort()))) + "/" +
                   std::to_string(GetPortTextSize(reinterpret_cast<CGrafPtr>(GetQDGlobalsThePort()))));
  sxStandardDrawTextProc(doc, walk, text, offset, length, pos, extra, mode);
}

class Invisibles : public enginetest::LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    doc->doc_info.info_flags = kInfoPagesNeverClip;
    doc->attributes |= kAttrShowInvisibles;
    gFonts.clear();
  }
  // The text lines of the trace of a full paint.
  std::vector<std::string> Paint() {
    macshim::BeginDrawTrace();
    sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawOpaque, 0);
    std::vector<std::string> texts;
    for (const std::string& t : macshim::EndDrawTrace())
      if (t.rfind("text ", 0) == 0) texts.push_back(t);
    return texts;
  }
  // The trace line of special slot `slot` drawn at (h, v).
  std::string Symbol(int h, int v, int slot) const {
    return "text " + std::to_string(h) + "," + std::to_string(v) + " " +
           std::string(1, char(globals->special_chars[slot - 1][1]));
  }
};

TEST_F(Invisibles, TheSymbolsOfBreaksTabsBlanksAndTheTextEndGoWhereTheAlgorithmSays) {
  ASSERT_EQ(Hook<kInvisiblesProc>(doc), &sxStandardInvisiblesProc);
  SetText("a b\rc\nd\te");
  Style()->procs.slot[kStyleDrawProc] = ProcSlotOf(&FontNotingDraw);
  const std::vector<std::string> expected = {
      "text 0,7 a b", Symbol(24, 7, 3), Symbol(6, 7, 9),  // ¶ after the paragraph break, then a blank
      "text 0,17 c", Symbol(12, 17, 4),                   // the line break mark
      "text 0,27 d", Symbol(6, 27, 5),                    // the tab mark at the pen
      "text 24,27 e", Symbol(30, 27, 6),                  // the text end
  };
  EXPECT_EQ(Paint(), expected);
  // Each piece after a symbol is drawn in its own style again: "e" follows the tab mark.
  EXPECT_EQ(gFonts, std::vector<std::string>(4, std::to_string(macshim::kBitmapFontNumber) + "/9"));
}

TEST_F(Invisibles, HiddenTextGetsNoMarks) {
  const uint16_t hidden = AddStyle([](StyleInfo& s) { s.styles[kHidden] = 1; });
  runs_ = {{0, 0}, {1, hidden}, {3, 0}};
  doc->attributes |= kAttrHideHidden;
  SetText("a b c");
  const std::vector<std::string> expected = {"text 0,7 a", "text 6,7  c", Symbol(18, 7, 6), Symbol(6, 7, 9)};
  EXPECT_EQ(Paint(), expected);
}

}  // namespace
