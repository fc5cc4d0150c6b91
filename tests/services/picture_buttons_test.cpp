// Buttons from pictures and colour icons (layout, drawing with and without pictures, tracking with a
// scripted mouse and the hover pictures), nine-part pictures (corners kept, edges stretched, the
// half and full alignments) and the live window resizing loops.
#include <gtest/gtest.h>

#include <string>

#include "macshim/events/Events.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/quickdraw/Icons.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/resources_fixture.h"
#include "services/drawing_switches.h"
#include "services/picture_buttons.h"
#include "support/event_input.h"
#include "vm/layer_reset.h"
#include "vm/shared_variables.h"

using namespace restest;

namespace {

constexpr UInt32 kWhite = 0x00FFFFFF, kBlack = 0x00000000;
constexpr UInt32 kRed = 0x00FF0000, kGreen = 0x0000FF00, kBlue = 0x000000FF, kYellow = 0x00FFFF00, kMagenta = 0x00FF00FF;

RGBColor ColourOf(UInt32 pixel) {
  auto wide = [](UInt32 byte) { return UInt16(byte * 0x101); };
  return RGBColor{wide((pixel >> 16) & 0xFF), wide((pixel >> 8) & 0xFF), wide(pixel & 0xFF)};
}

// A picture of `frame`'s size whose rectangles are painted in their colours.
struct Patch {
  Rect r;
  UInt32 colour;
};
PicHandle RecordPicture(const Rect& frame, std::initializer_list<Patch> patches) {
  PicHandle picture = OpenPicture(&frame);
  for (const Patch& p : patches) {
    const RGBColor c = ColourOf(p.colour);
    RGBForeColor(&c);
    PaintRect(&p.r);
  }
  ClosePicture();
  ForeColor(blackColor);
  return picture;
}

class PictureButtons : public ResourceVolume {
 protected:
  static constexpr SInt16 kSide = 128;
  GuestPtr<CGrafPort> world = nullptr;

  void SetUp() override {
    ResourceVolume::SetUp();
    vm::ResetLayer();
    vm::InitSharedVariables();
    services::PicturesDisabled = 0;
    macshim::SetVirtualClock(true);
    macshim::SetVirtualTicks(100);
    Compile("Pictures", "");
    ASSERT_GT(Open("Pictures"), 0);
    // A port whose local coordinates are global ones: the scripted mouse lands where it says.
    Rect bounds{0, 0, kSide, kSide};
    ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world, nullptr);
  }
  void TearDown() override {
    services::PicturesDisabled = 0;
    DisposeGWorld(world);
    vm::ResetLayer();
    ResourceVolume::TearDown();
  }

  // 'PICT' id: a solid 20 x 10 picture.
  static void AddButtonPicture(SInt16 id, UInt32 colour) {
    const Rect frame{0, 0, 10, 20};
    PicHandle picture = RecordPicture(frame, {{frame, colour}});
    static const unsigned char noName[] = {0};
    AddResource(reinterpret_cast<Handle>(picture), FourCharCode("PICT"), id, noName);
    ASSERT_EQ(ResError(), noErr);
  }
  UInt32 At(int h, int v) const { return macshim::PortPixel(reinterpret_cast<GrafPtr>(world.get()), SInt16(h), SInt16(v)); }
  int Count(const Rect& r, UInt32 pixel) const {
    int n = 0;
    for (int v = r.top; v < r.bottom; ++v)
      for (int h = r.left; h < r.right; ++h) n += At(h, v) == pixel;
    return n;
  }
  int NotWhite(const Rect& r) const { return (r.bottom - r.top) * (r.right - r.left) - Count(r, kWhite); }
  void Clear() {
    const Rect all{0, 0, kSide, kSide};
    EraseRect(&all);
  }
  // The control of the button tests; a 20 x 10 face lies at {20, 10, 30, 30} in it.
  const Rect control{10, 10, 40, 100};
  const Rect face{20, 10, 30, 30};
  static constexpr Point kInside{25, 15}, kOutside{60, 120};  // v, h
};

TEST_F(PictureButtons, AButtonWithoutItsOnPictureDrawsNothingAndAnswersZero) {
  AddButtonPicture(300, kRed);
  Clear();
  for (uint16_t message : {1, 2, 3, 4}) EXPECT_EQ(HandlePictureButton(message, &control, 1, 300, nullptr), 0);
  EXPECT_EQ(NotWhite(Rect{0, 0, kSide, kSide}), 0);
}

TEST_F(PictureButtons, FaceAndTitleFollowTheLayout) {
  AddButtonPicture(300, kRed);
  AddButtonPicture(301, kBlue);
  static const unsigned char title[] = "\x03" "OK!";
  struct Case {
    uint16_t value;
    uint16_t id;
    UInt32 face;
  } cases[] = {{0, 300, kRed}, {1, 300, kBlue}, {5, 300, kBlue}, {0, 1, kRed}, {1, 2, kBlue}};
  vm::SetShared16(vm::kSubstitutePictureId1, 300);
  vm::SetShared16(vm::kSubstitutePictureId2, 300);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " value " + std::to_string(c.value));
    Clear();
    EXPECT_EQ(HandlePictureButton(1, &control, c.value, c.id, title), 0);
    EXPECT_EQ(Count(face, c.face), 200) << "the face centred at the control's left edge";
    EXPECT_EQ(NotWhite(control), 200) << "message 1 draws no title";
  }
  Clear();
  HandlePictureButton(2, &control, 0, 300, title);
  FontInfo font;
  GetFontInfo(&font);
  const int baseline = control.top + (30 - (font.ascent + font.descent)) / 2 + font.ascent;
  EXPECT_GT(NotWhite(Rect{SInt16(baseline - font.ascent), 32, SInt16(baseline + font.descent), 100}), 0)
      << "the title 2 pixels right of the face, on the centred baseline";
  EXPECT_EQ(NotWhite(Rect{10, 30, 40, 32}), 0);
  // A control that ends left of the title point gets no title.
  Clear();
  const Rect narrow{10, 10, 40, 32};
  HandlePictureButton(2, &narrow, 0, 300, title);
  EXPECT_EQ(NotWhite(Rect{0, 32, kSide, kSide}), 0);
}

TEST_F(PictureButtons, AScaleSizesTheFaceInSeventySeconds) {
  AddButtonPicture(300, kRed);
  AddButtonPicture(301, kBlue);
  vm::SetShared32(vm::kPictureButtonScale, 144);
  Clear();
  HandlePictureButton(1, &control, 0, 300, nullptr);
  EXPECT_EQ(Count(Rect{15, 10, 35, 50}, kRed), 800) << "40 x 20, centred";
  vm::SetShared32(vm::kPictureButtonScale, 36);
  Clear();
  HandlePictureButton(1, &control, 0, 300, nullptr);
  EXPECT_EQ(Count(Rect{22, 10, 27, 20}, kRed), 50) << "10 x 5, centred";
  EXPECT_EQ(NotWhite(control), 50);
}

TEST_F(PictureButtons, TrackingTogglesOnAReleaseInsideAndKeepsTheValueOutside) {
  AddButtonPicture(300, kRed);
  AddButtonPicture(301, kBlue);
  // The button already up: one turn still reads the mouse.
  macshim::MoveMouseTo(kInside);
  EXPECT_EQ(HandlePictureButton(3, &control, 0, 300, nullptr), 1);
  EXPECT_EQ(HandlePictureButton(3, &control, 1, 300, nullptr), 0);
  macshim::MoveMouseTo(kOutside);
  EXPECT_EQ(HandlePictureButton(3, &control, 3, 300, nullptr), 1);

  test::ScriptMousePress(kOutside, {kInside});
  EXPECT_EQ(HandlePictureButton(3, &control, 0, 300, nullptr), 1);
  test::ScriptMousePress(kInside, {kOutside});
  EXPECT_EQ(HandlePictureButton(3, &control, 0, 300, nullptr), 0);
  test::ScriptMousePress(kInside, {kOutside, kInside});
  EXPECT_EQ(HandlePictureButton(3, &control, 1, 300, nullptr), 0);
}

TEST_F(PictureButtons, HoverPicturesComeAndGoAboveId2200) {
  // Button 2200 would use 2200 to 2203, button 2201 uses 2201 (off), 2202 (on), 2203 and 2204 (hover).
  const UInt32 colours[] = {kRed, kBlue, kGreen, kYellow, kMagenta};
  for (SInt16 i = 0; i < 5; ++i) AddButtonPicture(SInt16(2200 + i), colours[i]);
  struct Case {
    uint16_t id, value;
    std::initializer_list<Point> path;
    UInt32 shown;  // at the end; white: nothing drawn
  } cases[] = {
      {2201, 0, {kInside}, kYellow},         // inside an off button: id + 2
      {2201, 1, {kInside}, kMagenta},        // inside an on button: id + 3
      {2201, 0, {kInside, kOutside}, kBlue}, // left again: the normal picture
      {2201, 1, {kInside, kOutside}, kGreen},
      {2200, 0, {kInside}, kWhite},         // ids up to 2200 draw nothing while tracking
      {2200, 0, {kInside, kOutside}, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " value " + std::to_string(c.value));
    Clear();
    test::ScriptMousePress(kOutside, c.path);
    HandlePictureButton(3, &control, c.value, c.id, nullptr);
    EXPECT_EQ(Count(face, c.shown), 200);
  }
}

TEST_F(PictureButtons, WithPicturesDisabledOnlyFramesAreDrawn) {
  AddButtonPicture(300, kRed);
  AddButtonPicture(301, kBlue);
  services::PicturesDisabled = 1;
  Clear();
  HandlePictureButton(1, &control, 0, 300, nullptr);
  EXPECT_EQ(Count(control, kRed), 0);
  EXPECT_EQ(Count(face, kBlack), 2 * 20 + 2 * 8) << "the face's frame";
}

// ---- Icon buttons ----

class IconButtons : public PictureButtons {
 protected:
  void SetUp() override {
    PictureButtons::SetUp();
    // 8 x 8 icons told apart by their first colour: face 400 red, 401 (on) green, 402 (frame) yellow,
    // 404 (pressed) white; marks 500 and 501 black and green.
    Compile("Icons", ColorIconSource(400) + ColorIconSource(401, "", "0 int16 0xFFFF int16 0") +
                         ColorIconSource(402, "", "0xFFFF int16 0xFFFF int16 0") +
                         ColorIconSource(404, "", "0xFFFF int16 0xFFFF int16 0xFFFF") +
                         ColorIconSource(500, "", "0 int16 0 int16 0") +
                         ColorIconSource(501, "", "0 int16 0xFFFF int16 0"));
    ASSERT_GT(Open("Icons"), 0);
  }
  const Rect iconFace{21, 10, 29, 18};  // 8 x 8 centred in the control
};

TEST_F(IconButtons, KindsDrawTheirIcons) {
  Clear();
  EXPECT_EQ(HandleIconButton(1, &control, 1, 516, 400, 500, nullptr), 0);
  EXPECT_EQ(At(iconFace.left, iconFace.top), kGreen) << "516: icon + 1 for the value";
  Clear();
  HandleIconButton(1, &control, 0, 514, 400, 500, nullptr);
  EXPECT_EQ(At(iconFace.left, iconFace.top), kRed) << "the face over the frame";
  EXPECT_EQ(At(iconFace.left + 1, iconFace.top + 1), kBlack) << "the mark inset by 1";
  Clear();
  HandleIconButton(1, &control, 1, 514, 400, 500, nullptr);
  EXPECT_EQ(At(iconFace.left + 1, iconFace.top + 1), kGreen) << "mark + 1 for an on button";
  Clear();
  EXPECT_EQ(HandleIconButton(1, &control, 1, 515, 400, 500, nullptr), 0);
  EXPECT_EQ(HandleIconButton(1, &control, 1, 516, 600, 500, nullptr), 0) << "no face icon";
  EXPECT_EQ(NotWhite(control), 0);
}

TEST_F(IconButtons, TrackingPressesTheFramedFaceAndReleasesIt) {
  Clear();
  test::ScriptMousePress(kOutside, {kInside});
  EXPECT_EQ(HandleIconButton(3, &control, 0, 514, 400, 500, nullptr), 1);
  EXPECT_EQ(At(iconFace.left, iconFace.top), kWhite) << "the pressed face";
  Clear();
  test::ScriptMousePress(kOutside, {kInside, kOutside});
  EXPECT_EQ(HandleIconButton(3, &control, 0, 514, 400, 500, nullptr), 0);
  EXPECT_EQ(At(iconFace.left, iconFace.top), kRed) << "the face alone after leaving";
  EXPECT_EQ(At(iconFace.left + 1, iconFace.top + 1), kBlue) << "no mark";
  Clear();
  test::ScriptMousePress(kOutside, {kInside});
  EXPECT_EQ(HandleIconButton(3, &control, 1, 516, 400, 500, nullptr), 0);
  EXPECT_EQ(NotWhite(control), 0) << "516 does not redraw while tracking";
}

// ---- Nine-part pictures ----

class NinePartPictures : public PictureButtons {
 protected:
  // 40 x 40: nine cells cut at 10 and 30 on each axis, each in its own colour.
  static constexpr UInt32 kCells[3][3] = {{0x110000, 0x220000, 0x330000},
                                          {0x001100, 0x002200, 0x003300},
                                          {0x000011, 0x000022, 0x000033}};
  void SetUp() override {
    PictureButtons::SetUp();
    const SInt16 cuts[4] = {0, 10, 30, 40};
    const Rect frame{0, 0, 40, 40};
    picture = OpenPicture(&frame);
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 3; ++column) {
        const RGBColor c = ColourOf(kCells[row][column]);
        RGBForeColor(&c);
        const Rect cell{cuts[row], cuts[column], cuts[row + 1], cuts[column + 1]};
        PaintRect(&cell);
      }
    ClosePicture();
    ForeColor(blackColor);
  }
  void TearDown() override {
    KillPicture(picture);
    PictureButtons::TearDown();
  }
  // Draws into 100 x 60 at the origin and checks the cell colours at points (h, v).
  struct Probe {
    int h, v, row, column;
  };
  void Expect(Rect inner, std::initializer_list<Probe> probes) {
    Clear();
    const Rect destination{0, 0, 60, 100};
    DrawNinePartPicture(reinterpret_cast<Handle>(picture), &inner, &destination);
    for (const Probe& p : probes)
      EXPECT_EQ(At(p.h, p.v), kCells[p.row][p.column]) << "at " << p.h << "," << p.v;
  }
  PicHandle picture = nullptr;
};

TEST_F(NinePartPictures, CornersKeepTheirSizeAndTheRestStretches) {
  Rect inner{10, 10, -10, -10};
  Clear();
  const Rect destination{0, 0, 60, 100};
  DrawNinePartPicture(reinterpret_cast<Handle>(picture), &inner, &destination);
  EXPECT_EQ(inner.bottom, 30);
  EXPECT_EQ(inner.right, 30) << "the inner rectangle comes back resolved";
  // Each cell's first and last pixel on both axes: corners 10 wide, edges and the centre stretched.
  const int edges[3][2] = {{0, 9}, {10, 49}, {50, 59}};
  const int across[3][2] = {{0, 9}, {10, 89}, {90, 99}};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      for (int v : edges[row])
        for (int h : across[column]) EXPECT_EQ(At(h, v), kCells[row][column]) << "at " << h << "," << v;
  EXPECT_EQ(At(100, 30), kWhite);
  EXPECT_EQ(At(50, 60), kWhite);
}

TEST_F(NinePartPictures, AnEmptyMiddleSplitsInHalvesOrStretchesTheWhole) {
  // Zero height at 20: the upper half shows rows 0-20 of the picture, the lower half rows 20-40.
  Expect(Rect{20, 10, 20, -10}, {{5, 5, 0, 0}, {5, 25, 1, 0}, {5, 35, 1, 0}, {5, 55, 2, 0}, {50, 55, 2, 1}});
  // Zero height at the bottom: the whole picture over the full height.
  Expect(Rect{40, 10, 40, -10}, {{5, 5, 0, 0}, {5, 30, 1, 0}, {5, 55, 2, 0}, {50, 30, 1, 1}});
  // The same across: halves at 20, the whole at 40.
  Expect(Rect{10, 20, -10, 20}, {{10, 5, 0, 0}, {40, 5, 0, 1}, {60, 5, 0, 1}, {95, 5, 0, 2}});
  Expect(Rect{10, 40, -10, 40}, {{10, 5, 0, 0}, {50, 5, 0, 1}, {95, 5, 0, 2}, {50, 30, 1, 1}});
}

TEST_F(NinePartPictures, WithPicturesDisabledEachScaledRectangleIsFramed) {
  services::PicturesDisabled = 1;
  Rect inner{10, 10, -10, -10};
  Clear();
  const Rect destination{0, 0, 60, 100};
  DrawNinePartPicture(reinterpret_cast<Handle>(picture), &inner, &destination);
  int coloured = 0, black = 0;
  for (int v = 0; v < kSide; ++v)
    for (int h = 0; h < kSide; ++h) {
      black += At(h, v) == kBlack;
      coloured += At(h, v) != kBlack && At(h, v) != kWhite;
    }
  EXPECT_EQ(coloured, 0);
  EXPECT_GT(black, 0);
  EXPECT_EQ(At(0, 0), kBlack) << "the top-left cell's scaled rectangle is the picture's own frame";
  EXPECT_EQ(At(5, 5), kWhite);
}

}  // namespace
