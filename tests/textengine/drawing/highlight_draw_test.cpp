// The standard highlight draw proc on a page of two side-by-side containers: which container proc calls
// frame the parts, which rectangles are inverted (narrowed to the visible area) and that they are
// hilited, not plainly inverted.
#include <string>
#include <vector>

#include "../layout/line_support.h"
#include "macshim/quickdraw/DrawTrace.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "textengine/document/areas.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/highlight_draw.h"
#include "textengine/drawing/painting.h"
#include "textengine/drawing/regions.h"
#include "textengine/layout/page_repetition.h"

namespace {

using namespace textengine;

std::vector<std::string> gCalls;

int16_t RecordContainer(StylerDocument* doc, int16_t container, Rectangle* rect, ScaleFactor* scale,
                        LongPoint* offset, int16_t verb, int32_t* refcon) {
  gCalls.push_back("container " + std::to_string(container) + " verb " + std::to_string(verb));
  return sxStandardContainerProc(doc, container, rect, scale, offset, verb, refcon);
}

class HighlightDraw : public enginetest::LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    gCalls.clear();
    doc->doc_info.info_flags = kInfoPagesNeverClip;
    doc->hooks.slot[kContainerProc] = ProcSlotOf(&RecordContainer);
    const Rectangle left{0, 0, 100, 45}, right{0, 55, 100, 100};
    sxSetShapeRect(doc->page_area.get(), &left);
    sxAddRectToShape(doc->page_area.get(), &right);
  }
  Shape MakeShape(const std::vector<Rectangle>& parts) {
    Shape s = sxRectToShape(g, &parts[0]);
    for (size_t i = 1; i < parts.size(); i++) sxAddRectToShape(s, &parts[i]);
    return s;
  }
  std::vector<std::string> Draw(Shape hilite) {
    macshim::BeginDrawTrace();
    sxSetupDrawPort(doc, nullptr, nullptr, 1);
    Hook<kHiliteDrawProc>(doc)(doc, hilite);
    Hook<kPortProc>(doc)(doc, kCloseBracket, &doc->device, &doc->page_color);
    return macshim::EndDrawTrace();
  }
};

TEST_F(HighlightDraw, EachPartIsHilitedInsideItsContainerAndNarrowedToTheVisibleArea) {
  const Rectangle vis{0, 0, 20, 100};
  sxSetShapeRect(doc->vis_area.get(), &vis);
  Shape hilite = MakeShape({{5, 10, 15, 40},    // the left container
                            {15, 0, 25, 30},    // still in it: no new container calls; cut at the vis bottom
                            {5, 60, 15, 90},    // the right container
                            {30, 0, 40, 30}});  // the left one again, below the visible area
  const uint32_t before = Pixel(20, 10);
  const UInt8 mode = LMGetHiliteMode();
  EXPECT_EQ(Draw(hilite), (std::vector<std::string>{"invert 5,10,15,40", "invert 15,0,20,30", "invert 5,60,15,90"}));
  EXPECT_EQ(gCalls, (std::vector<std::string>{"container 1 verb 0", "container 1 verb 3", "container 2 verb 0",
                                              "container 2 verb 3", "container 1 verb 0", "container 1 verb 3",
                                              "container 1 verb 1"}));
  EXPECT_EQ(before, 0xFFFFFFu);
  EXPECT_EQ(Pixel(20, 10), 0xFFFF00u);  // the port's hilite colour, not the inverse of white
  EXPECT_EQ(LMGetHiliteMode(), mode);
  DisposeMemory(hilite);
}

TEST_F(HighlightDraw, PartsFollowTheScrollAndFindTheirContainerOnARepeatedPage) {
  doc->doc_info.info_flags |= kInfoRepeatDown;
  doc->doc_info.page_extra = 1000;
  doc->logical_scroll = LongPoint{200, 0};
  Shape hilite = MakeShape({{210, 55, 220, 65}});  // the right container of the third page (from 0: 2)
  int16_t page = -1;
  LongPoint repeat{0, 0};
  const Rectangle part{210, 55, 220, 65};
  EXPECT_EQ(sxContainerOfRect(doc, &part, &page, &repeat), 1);
  EXPECT_EQ(page, 2);
  EXPECT_EQ(repeat.v, 200);
  EXPECT_EQ(Draw(hilite), std::vector<std::string>{"invert 10,55,20,65"});
  EXPECT_EQ(gCalls, (std::vector<std::string>{"container 6 verb 0", "container 6 verb 3", "container 6 verb 1"}));
  DisposeMemory(hilite);
}

}  // namespace
