// The layout benchmark's two sides run small: both lay out the same 64 KB of styled text, paint a screen
// and take typed characters, and their line counts agree within 2% (the engine measures each character,
// Pango shapes with kerning, so they differ a little).
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/layout_sides/layout_sides.h"
#include "textengine/drawing/painting.h"

namespace {

using namespace testsupport;

TEST(LayoutComparison, BothSidesLayOutPaintAndTypeAndTheirLineCountsAgree) {
  const StyledText text = GenerateStyledText(64 * 1024, 7);
  ASSERT_GT(text.paragraphs.size(), 50u);
  EngineLayoutSide engine(text, 600, ScreenSize{800, 600});
  PangoLayoutSide pango(text, 600, ScreenSize{800, 600});
  engine.InsertText();
  engine.LayOut();
  pango.LayOutParagraphs();

  const int64_t engine_lines = engine.LineCount(), pango_lines = pango.LineCount();
  ASSERT_GT(pango_lines, int64_t(text.paragraphs.size()));
  EXPECT_LE(std::llabs(engine_lines - pango_lines) * 50, pango_lines)
      << "engine " << engine_lines << " lines, pango " << pango_lines;
  EXPECT_GT(engine.TextHeight(), 0);

  const size_t middle = text.paragraphs.size() / 2;
  const int32_t caret = text.paragraphs[middle] + 100;
  engine.PaintScreen(engine.LineTop(caret));
  pango.PaintScreen(pango.ParagraphTop(middle));
  engine.PlaceCaret(caret);
  pango.PlaceCaret(caret);
  for (uint8_t key : {'a', 'b', ' ', 'c'}) {
    engine.TypeKey(key, textengine::kDrawBanded);
    pango.TypeKey(key);
  }
  EXPECT_EQ(engine.LineCount() >= engine_lines, true);
  EXPECT_GT(engine.MemoryBytes(), int64_t(text.text.size()));
}

}  // namespace
