// The standard cursor proc on the test's offscreen world: flipping twice gives the pixels back, a
// read-only document never draws, and the recorded caret point.
#include <vector>

#include "../layout/line_support.h"
#include "textengine/drawing/painting.h"
#include "textengine/editing/caret.h"

namespace {

using namespace textengine;

class Caret : public enginetest::LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    doc->doc_info.info_flags = kInfoPagesNeverClip;
    SetText("abc def");
    sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawOpaque, 0);  // lays the text out and draws it
  }
  SelectPoint* Point(int32_t offset) {
    SelectPoint* p = static_cast<SelectPoint*>(UseMemory(doc->select_list.get()));
    UnuseMemory(doc->select_list.get());
    p->offset = offset;
    p->select_flags |= 0x0001;  // stale: located again before drawing
    return p;
  }
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> out;
    for (int v = 0; v < 100; v++)
      for (int h = 0; h < 100; h++) out.push_back(Pixel(h, v));
    return out;
  }
};

TEST_F(Caret, FlippingTwiceGivesThePixelsAndTheShownBitBack) {
  SelectPoint* p = Point(2);
  const std::vector<uint32_t> before = Pixels();
  const int32_t shown = doc->attributes & kAttrCaretShown;
  sxStandardCursorProc(doc, p, kCaretFlip);
  EXPECT_NE(Pixels(), before);
  EXPECT_NE(doc->attributes & kAttrCaretShown, shown);
  // The caret is the column left of the third character, the line's full height.
  EXPECT_NE(Pixel(11, 3), before[3 * 100 + 11]);
  EXPECT_EQ(Pixel(14, 3), before[3 * 100 + 14]);
  sxStandardCursorProc(doc, p, kCaretFlip);
  EXPECT_EQ(Pixels(), before);
  EXPECT_EQ(doc->attributes & kAttrCaretShown, shown);
}

TEST_F(Caret, ShowAndHideDrawOnlyOnAChangeAndAReadOnlyDocumentNeverDraws) {
  SelectPoint* p = Point(0);
  const std::vector<uint32_t> before = Pixels();
  sxStandardCursorProc(doc, p, kCaretHide);  // already hidden
  EXPECT_EQ(Pixels(), before);
  sxStandardCursorProc(doc, p, kCaretShow);
  const std::vector<uint32_t> shown = Pixels();
  EXPECT_NE(shown, before);
  sxStandardCursorProc(doc, p, kCaretShow);  // already shown
  EXPECT_EQ(Pixels(), shown);
  sxStandardCursorProc(doc, p, kCaretHide);
  EXPECT_EQ(Pixels(), before);

  doc->attributes |= 0x8;
  for (int16_t verb : {kCaretFlip, kCaretShow, kCaretRedrawOr}) {
    sxStandardCursorProc(doc, p, verb);
    EXPECT_EQ(Pixels(), before) << verb;
    EXPECT_FALSE(doc->attributes & kAttrCaretShown) << verb;
  }
}

TEST_F(Caret, VerbNineRecordsTheCaretPointWithoutDrawing) {
  SelectPoint* p = Point(2);
  const std::vector<uint32_t> before = Pixels();
  sxStandardCursorProc(doc, p, kCaretRecordPoint);
  EXPECT_EQ(Pixels(), before);
  EXPECT_EQ(doc->caret_memory.h, 11);
  EXPECT_GT(doc->caret_memory.v, 0);
  sxStandardCursorProc(doc, Point(0), kCaretRecordPoint);
  EXPECT_EQ(doc->caret_memory.h, 1);  // h 0 is kept apart from "no point"
}

}  // namespace
