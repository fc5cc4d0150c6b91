// The first form of hit testing: a point to a selection point by the line under it and the nearest
// boundary (or the one at or left of it), across two columns and at a wrapped line's end; and window
// points to the part of a repeating page area that holds them.
#include "../editing/edit_support.h"
#include "textengine/document/containers.h"
#include "textengine/layout/hit_testing.h"
#include "textengine/layout/shapes.h"

namespace {

using namespace textengine;

class HitTesting : public enginetest::EditTest {
 protected:
  SelectPoint Hit(int32_t v, int32_t h, int16_t flags = 0) {
    LongPoint p{v, h};
    SelectPoint out{};
    sxStandardPointProc(doc, &p, flags, &out);
    return out;
  }
};

TEST_F(HitTesting, PointsFindTheLineUnderThemAndTheNearestBoundary) {
  // Two columns of 20 characters, three lines each.
  const Rectangle left{0, 0, 30, 120}, right{0, 150, 30, 270};
  sxReplaceContainer(ref, &left, 1, 0);
  sxInsertContainer(ref, &right, 1, 0, 0);
  std::string text;
  for (int i = 0; i < 24; i++) text += "abcd ";
  Put(text);  // 120 characters: lines of 20 at 0, 20, ..., 100
  struct Case {
    LongPoint point;
    int16_t flags;
    int32_t offset;
    bool line_end;
  };
  const Case cases[] = {
      {{5, 10}, 0, 2, false},                 // column 1, line 1: 10 lies nearer 12 than 6
      {{5, 10}, kPointWholeChars, 1, false},  // the boundary at or left of it
      {{15, 9}, 0, 22, false},                // a tie goes to the later boundary
      {{5, 160}, 0, 62, false},               // column 2, its first line starts at 60
      {{25, 265}, 0, 119, false},             // right of the last line: before its trailing blank's end
      {{5, 130}, 0, 20, true},                // in the gutter right of line 1: its end
      {{-20, 50}, 0, 8, false},               // above the text: the first line
      {{500, 50}, 0, 120, false},             // below: the text's end
  };
  for (const Case& c : cases) {
    const SelectPoint p = Hit(c.point.v, c.point.h, c.flags);
    EXPECT_EQ(p.offset, c.offset) << c.point.v << "," << c.point.h;
    EXPECT_EQ((p.select_flags & SELECT_LINE_END) != 0, c.line_end) << c.point.v << "," << c.point.h;
  }
}

TEST_F(HitTesting, AnEmptyDocumentGivesTheStartAndTheCallersPoint) {
  const SelectPoint p = Hit(40, 17);
  EXPECT_EQ(p.offset, 0);
  EXPECT_EQ(p.point_v, 40);
  EXPECT_EQ(p.point_h, 17);
}

TEST_F(HitTesting, WindowPointsInARepeatingPageArea) {
  const Rectangle page{0, 0, 950, 300};
  sxReplaceContainer(ref, &page, 1, 0);
  doc->doc_info.info_flags |= kInfoRepeatDown;
  doc->doc_info.repeat_gap = LongPoint{50, 0};
  doc->doc_bounds = Rectangle{0, 0, 5000, 300};
  struct Case {
    LongPoint point;
    int16_t part;
    int16_t view;
  };
  const Case cases[] = {{{2500, 10}, 1, 0}, {{2970, 10}, 0, 0x10}, {{2500, 400}, 0, 0}, {{10, 10}, 1, 0}};
  for (const Case& c : cases) {
    int16_t view = 0;
    EXPECT_EQ(sxPtInContainerPart(doc, &c.point, nullptr, &view), c.part) << c.point.v << "," << c.point.h;
    EXPECT_EQ(view, c.view) << c.point.v << "," << c.point.h;
  }
  doc->logical_scroll = LongPoint{500, 0};
  const LongPoint in_gap{2470, 10};  // 2970 in the document
  EXPECT_EQ(sxPtInContainerPart(doc, &in_gap, nullptr, nullptr), 0);
}

}  // namespace
