// Repeating pages: which repetition holds a point, where a container's repetition lies, and the visible
// region cut to the repetitions.
#include "../engine_test_support.h"
#include "textengine/document/areas.h"
#include "textengine/drawing/regions.h"
#include "textengine/layout/shapes.h"
#include "textengine/layout/page_repetition.h"

namespace {

using namespace enginetest;
using namespace textengine;

// Places repeating pages on a small document by setting the repeat flag, the gap and the document
// bounds by hand, then checks the arithmetic of the repetitions and the visible region cut from
// them. One repetition is a page's height plus the gap further down than the last. The two erasing
// tests use no repetition: they paint the port black first, so that a white pixel proves an erase
// and a black one proves the spot was left alone.
class PageRepetition : public EngineTest {};

// A page of 950 and a gap of 50 make a step of 1000, so a point at 2500 lies in repetition 2,
// counted from 0, at offset 2000. With three containers to a page, container 7 is 2 * 3 + 1:
// container 1 of repetition 2.
TEST_F(PageRepetition, PointsAndContainersFindTheirRepetition) {
  StylerDocument* doc = MakeDocument({0, 0, 500, 500}, {0, 0, 950, 280});
  const Rectangle second{0, 300, 950, 580}, third{0, 600, 950, 880};  // apart, so they stay three parts
  sxAddRectToShape(doc->page_area.get(), &second);
  sxAddRectToShape(doc->page_area.get(), &third);
  doc->doc_info.info_flags = kInfoRepeatDown;
  doc->doc_info.repeat_gap = LongPoint{50, 0};
  doc->doc_bounds = Rectangle{0, 0, 10000, 900};
  LongPoint offset{};
  // Starting at -1 shows that the 0 expected for the width is really written when pages repeat
  // only downward.
  int32_t width = -1, height = -1, bottom = 0;
  const LongPoint point{2500, 10};
  EXPECT_EQ(PageOfPoint(doc, &point, &offset, &width, &height, &bottom, 0), 2);
  EXPECT_EQ(offset.v, 2000);
  EXPECT_EQ(height, 1000);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(bottom, 10000 + 50 - 1);
  EXPECT_EQ(sxPageRepeatOffset(doc, 7, &offset), 1);
  EXPECT_EQ(offset.v, 2000);
  doc->doc_info.info_flags = 0;
  EXPECT_EQ(sxPageRepeatOffset(doc, 7, &offset), 7) << "no repetition: the container itself";
  EXPECT_EQ(offset.v, 0);
}

// Pages of 100 with a gap of 10 repeat every 110, so they cover 0 to 100, 110 to 210 and 220 to
// 320. The probes at 105 and 215 fall in the gaps.
TEST_F(PageRepetition, TheVisibleRegionKeepsToThePagesAndSkipsTheGaps) {
  StylerDocument* doc = MakeDocument({0, 0, 250, 50}, {0, 0, 100, 50});
  doc->doc_info.info_flags = kInfoRepeatDown;
  doc->doc_info.repeat_gap = LongPoint{10, 0};
  doc->doc_bounds = Rectangle{0, 0, 1000, 50};
  sxUpdateVisRegion(doc, 1, 1, 1, 0);
  EXPECT_EQ(doc->device.flags & kDeviceRepeatingPages, kDeviceRepeatingPages);
  RgnHandle vis = doc->device.vis_rgn.get();
  struct Row { int16_t v; bool visible; };
  for (const Row& row : {Row{50, true}, Row{105, false}, Row{150, true}, Row{215, false}, Row{240, true}})
    EXPECT_EQ(bool(PtInRgn(Point{row.v, 20}, vis)), row.visible) << "v " << row.v;
}

TEST_F(PageRepetition, TheContainerProcErasesOnlyForVerbTwo) {
  StylerDocument* doc = MakeDocument({0, 0, 100, 100}, {0, 0, 100, 100});
  const Rect all{0, 0, 100, 100};
  PaintRect(&all);
  Rectangle rect{10, 10, 20, 30};
  // The verb is the sixth argument. Verb 4 gives 4 back and leaves the pixels black.
  EXPECT_EQ(sxStandardContainerProc(doc, 1, &rect, nullptr, nullptr, 4, nullptr), 4);
  EXPECT_EQ(Pixel(15, 15), 0u);
  // Moves the rectangle to 15,15,25,35, so 20,20 is erased while 12,12, inside only the unmoved
  // rectangle, stays black.
  LongPoint offset{5, 5};
  EXPECT_EQ(sxStandardContainerProc(doc, 1, &rect, nullptr, &offset, kContainerErase, nullptr), 1);
  EXPECT_EQ(Pixel(20, 20), 0xFFFFFFu);
  EXPECT_EQ(Pixel(12, 12), 0u) << "moved by the offset";
  // A rectangle with no height still gets the erase verb's result of 1.
  Rectangle empty{10, 10, 10, 30};
  EXPECT_EQ(sxStandardContainerProc(doc, 1, &empty, nullptr, nullptr, kContainerErase, nullptr), 1);
}

// A shape is erased part by part through the container proc, clipped to the bounds given; an empty one
// erases nothing.
TEST_F(PageRepetition, AShapeIsErasedPartByPartInsideTheBoundsGiven) {
  StylerDocument* doc = MakeDocument({0, 0, 100, 100}, {0, 0, 100, 100});
  const Rect all{0, 0, 100, 100};
  PaintRect(&all);
  const Rectangle first{10, 10, 20, 30}, second{50, 50, 60, 90}, vis{0, 0, 100, 70}, none{0, 0, 0, 0};
  Shape shape = sxRectToShape(doc->globals->mem_globals.get(), &first);
  Shape empty = sxRectToShape(doc->globals->mem_globals.get(), &none);
  // Runs while the port is still all black, so a stray erase would show at the probe.
  sxEraseShape(doc->own_ref.get(), empty, nullptr, nullptr, nullptr);
  EXPECT_EQ(Pixel(15, 15), 0u);
  sxAddRectToShape(shape, &second);
  Rectangle bounds = vis;
  sxEraseShape(doc->own_ref.get(), shape, nullptr, nullptr, &bounds);
  // The bounds end at 70 across: 65,55 and 75,55 both lie in the second part, but only the first
  // is erased. 35,15 lies to the right of the first part, which ends at 30.
  struct Probe { int16_t h, v; uint32_t want; };
  for (const Probe& p : {Probe{15, 15, 0xFFFFFFu}, Probe{65, 55, 0xFFFFFFu}, Probe{75, 55, 0u}, Probe{35, 15, 0u}})
    EXPECT_EQ(Pixel(p.h, p.v), p.want) << p.h << "," << p.v;
  // The test made both shapes, so it disposes of them itself.
  sxDisposeShape(shape);
  sxDisposeShape(empty);
}

}  // namespace
