// Devices and drawing brackets: a fresh device, nested brackets on two devices, the background colour
// rule, the measuring bracket, and closing.
#include "../engine_test_support.h"
#include "macshim/fonts/QuickDrawText.h"

namespace {

using namespace enginetest;
using namespace textengine;

// Sets a port to known values, opens a bracket on a device, changes the port and checks that
// closing puts the values back. An open bracket keeps its saved state on the device's own
// port_stack and makes that device globals->current_device; closing brings back the port and
// device that were current before, so nested brackets close in reverse order. The measuring
// bracket keeps its saved port in globals->default_device instead.
class Devices : public EngineTest {};

GrafPtr Current() {
  GuestPtr<GrafPort> port;
  GetPort(&port);
  return port.get();
}
CGrafPtr C(GrafPtr p) { return reinterpret_cast<CGrafPtr>(p); }

TEST_F(Devices, AFreshDeviceHasItsDefaults) {
  StylerDevice device;
  // The filler makes a field that sxInitDevice leaves unset show up, where zeroed memory could
  // pass by chance.
  std::memset(&device, 0xEE, sizeof device);
  sxInitDevice(globals, int32_t(GuestAddress(WorldPort())), 0x1234, &device);
  EXPECT_EQ(device.resolution, 0x00480048);
  EXPECT_EQ(device.machine_ref, GuestAddress(WorldPort()));
  EXPECT_EQ(GetMemorySize(device.port_stack.get()), 0);
  EXPECT_EQ(device.origin.v | device.origin.h | device.built_scroll.v | device.built_scroll.h, 0);
  // The six region fields are walked as an array from vis_rgn, so they must stay next to each
  // other in StylerDevice.
  RgnField* regions = &device.vis_rgn;
  for (int i = 0; i < 6; i++) {
    ASSERT_TRUE(regions[i]);
    EXPECT_TRUE(EmptyRgn(regions[i].get()));
    for (int j = 0; j < i; j++) EXPECT_NE(regions[i].bits(), regions[j].bits());
  }
  EXPECT_EQ(device.bk_color.red, 0xFFFF);
  sxCloseDevice(globals, &device);
  for (int i = 0; i < 6; i++) EXPECT_FALSE(regions[i]);
  EXPECT_FALSE(device.port_stack);
  sxCloseDevice(globals, &device);  // a second close frees nothing
}

TEST_F(Devices, NestedBracketsRestoreEachDeviceInTurn) {
  StylerDocument* outer_doc = MakeDocument({0, 0, 50, 50}, {0, 0, 50, 50});
  GuestPtr<CGrafPort> other;
  const Rect bounds{0, 0, 20, 20};
  ASSERT_EQ(NewGWorld(&other, 32, &bounds, nullptr, nullptr, 0), noErr);
  StylerDocument* inner_doc = MakeDocument({0, 0, 20, 20}, {0, 0, 20, 20}, nullptr, reinterpret_cast<GrafPtr>(other.get()));
  GrafPtr outer_port = WorldPort(), inner_port = reinterpret_cast<GrafPtr>(other.get());
  // Known states before the brackets.
  MacSetPort(inner_port);
  TextFont(3);
  TextSize(9);
  MacSetPort(outer_port);
  TextFont(4);
  TextSize(10);
  PenSize(2, 2);
  RgnHandle outer_clip = NewRgn();
  const Rect small{1, 1, 30, 30};
  ClipRect(&small);
  // GetClip copies the region, so outer_clip keeps the clip from before the bracket for the
  // comparison at the end.
  GetClip(outer_clip);

  sxStandardPortProc(outer_doc, kOpenBracket, &outer_doc->device, nullptr);
  EXPECT_EQ(globals->current_device.get(), &outer_doc->device);
  // These changes go to the outer port while its bracket is open; its close must bring back font 4
  // and a pen of 2.
  TextFont(20);
  PenSize(5, 5);
  sxStandardPortProc(inner_doc, kOpenBracket, &inner_doc->device, nullptr);
  EXPECT_EQ(Current(), inner_port);
  EXPECT_EQ(globals->current_device.get(), &inner_doc->device);
  TextSize(30);
  RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(&red);

  sxStandardPortProc(inner_doc, kCloseBracket, &inner_doc->device, nullptr);
  EXPECT_EQ(GetPortTextSize(C(inner_port)), 9);
  RGBColor fore;
  GetPortForeColor(C(inner_port), &fore);
  EXPECT_EQ(fore.red, 0);
  EXPECT_EQ(Current(), outer_port) << "the port current at the inner open";
  EXPECT_EQ(globals->current_device.get(), &outer_doc->device);

  sxStandardPortProc(outer_doc, kCloseBracket, &outer_doc->device, nullptr);
  EXPECT_EQ(Current(), outer_port);
  EXPECT_EQ(GetPortTextFont(C(outer_port)), 4);
  EXPECT_EQ(GetPortTextSize(C(outer_port)), 10);
  Point pen;
  GetPortPenSize(C(outer_port), &pen);
  EXPECT_EQ(pen.h, 2);
  RgnHandle now = NewRgn();
  GetClip(now);
  EXPECT_TRUE(MacEqualRgn(now, outer_clip));
  EXPECT_EQ(globals->current_device.get(), nullptr);
  EXPECT_EQ(GetMemorySize(outer_doc->device.port_stack.get()), 0);

  // A close with nothing open changes nothing.
  sxStandardPortProc(outer_doc, kCloseBracket, &outer_doc->device, nullptr);
  EXPECT_EQ(Current(), outer_port);
  DisposeRgn(now);
  DisposeRgn(outer_clip);
  // The world port is made current first so that the GWorld being disposed of is not the current
  // port.
  MacSetPort(outer_port);
  DisposeGWorld(other.get());
}

TEST_F(Devices, BackgroundFollowsThePageColourRule) {
  StylerDocument* doc = MakeDocument({0, 0, 50, 50}, {0, 0, 50, 50});
  const RGBColor grey{0x8000, 0x8000, 0x8000}, white{0xFFFF, 0xFFFF, 0xFFFF}, blue{0, 0, 0xFFFF};
  RGBColor back;
  struct Case { int32_t flags; const RGBColor* given; RGBColor page; RGBColor expected; };
  // A given colour wins over the page colour, and with none given the page colour applies only
  // under kInfoOwnsPageColor. Otherwise the port's grey stays, and a given white without the flag
  // counts as none.
  const Case cases[] = {
      {kInfoOwnsPageColor, nullptr, blue, blue},  // the document's page colour
      {kInfoOwnsPageColor, &grey, blue, grey},
      {0, &white, blue, grey},                   // the default white leaves the port's colour alone
      {0, &blue, grey, blue},
      {0, nullptr, blue, grey},
  };
  for (const Case& c : cases) {
    RGBBackColor(&grey);
    doc->doc_info.info_flags = c.flags;
    doc->page_color = c.page;
    sxStandardPortProc(doc, kOpenBracket, &doc->device, c.given);
    GetBackColor(&back);
    // Blue and red are enough to tell the colours apart: grey is 0x8000 in both, white 0xFFFF in
    // both, and blue has no red.
    EXPECT_EQ(back.blue, c.expected.blue);
    EXPECT_EQ(back.red, c.expected.red);
    sxStandardPortProc(doc, kCloseBracket, &doc->device, nullptr);
    GetBackColor(&back);
    EXPECT_EQ(back.red, grey.red) << "closing restores the colour";
  }
}

TEST_F(Devices, TheMeasuringBracketNests) {
  StylerDocument* doc = MakeDocument({0, 0, 50, 50}, {0, 0, 50, 50});
  GrafPtr before = Current();
  sxUseMeasurePort(doc);
  sxUseMeasurePort(doc);
  // Two begins need two ends: the first end leaves the measuring port current, and the second
  // restores the earlier port and clears saved_port.
  sxEndMeasurePort(doc);
  EXPECT_EQ(Current(), globals->measure_port.get());
  sxEndMeasurePort(doc);
  EXPECT_EQ(Current(), before);
  EXPECT_FALSE(globals->default_device.saved_port);
  sxEndMeasurePort(doc);  // unbalanced: nothing
  EXPECT_EQ(Current(), before);
}

TEST_F(Devices, PrintingGivesATargetWithoutResolutionTheDocuments) {
  StylerDocument* doc = MakeDocument({0, 0, 50, 50}, {0, 0, 50, 50});
  doc->resolution = 0x012C012C;
  StylerDevice target{};
  sxMachinePrintBegin(doc, &target, 0, nullptr);
  EXPECT_EQ(target.resolution, 0x012C012C);
  // Zero counted as no resolution and took the document's, 0x012C or 300 in each half; a nonzero
  // value is kept, even one as small as 5.
  target.resolution = 5;
  sxMachinePrintBegin(doc, &target, 0, nullptr);
  EXPECT_EQ(target.resolution, 5);
}

}  // namespace
