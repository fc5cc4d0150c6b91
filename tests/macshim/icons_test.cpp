// Icons: a fixture 'cicn' drawn through its mask (at its size and scaled), damaged 'cicn' resources
// refused, 'ICN#' icons placed by their alignment and 'ICON' data copied in the port's colours.
#include "macshim/quickdraw/Icons.h"
#include "macshim/quickdraw/Screen.h"
#include "resources_fixture.h"

using namespace restest;

namespace {

constexpr UInt32 kWhite = 0x00FFFFFF;
constexpr UInt32 kBlack = 0x00000000;
constexpr UInt32 kRed = 0x00FF0000;
constexpr UInt32 kBlue = 0x000000FF;

struct IconsTest : ResourceVolume {
  GuestPtr<CGrafPort> world = nullptr;
  void SetUp() override {
    ResourceVolume::SetUp();
    std::string family = "resource 'ICN#' 200 { hex \"";
    for (int i = 0; i < 128; ++i) family += "FF ";
    for (int i = 0; i < 128; ++i) family += i < 64 ? "FF " : "00 ";  // the mask: the top 16 rows
    family += "\" }\n";
    Compile("Icons", ColorIconSource(128, "") + family + "resource 'cicn' 129 { hex \"00 01 02\" }\n");
    ASSERT_GT(Open("Icons"), 0);
    Rect bounds{0, 0, 64, 64};
    ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world, nullptr);
  }
  void TearDown() override {
    DisposeGWorld(world);
    ResourceVolume::TearDown();
  }
  UInt32 At(int h, int v) const { return macshim::PortPixel(reinterpret_cast<GrafPtr>(world.get()), SInt16(h), SInt16(v)); }
  void Clear() {
    const Rect r{0, 0, 64, 64};
    EraseRect(&r);
  }
  // The fixture icon's pixel at icon coordinates, or nothing where the mask is clear.
  static bool IconPixel(int x, int y, UInt32* pixel) {
    if (x >= 4 && y != 7) return false;
    *pixel = x & 1 ? kBlue : kRed;
    return true;
  }
};

}  // namespace

TEST_F(IconsTest, PlotCIconDrawsThroughItsMask) {
  CIconHandle icon = GetCIcon(128);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->get()->iconPMap.pixelSize, 32);
  const RGBColor green{0, 0xFFFF, 0};
  RGBForeColor(&green);  // the port's colours do not tint the icon
  struct Case {
    Rect r;
    int scale;
  } cases[] = {{{4, 4, 12, 12}, 1}, {{10, 20, 26, 36}, 2}};
  for (const Case& c : cases) {
    Clear();
    PlotCIcon(&c.r, icon);
    int misses = 0;
    for (int v = 0; v < 64; ++v)
      for (int h = 0; h < 64; ++h) {
        UInt32 pixel = kWhite;
        const bool inside = h >= c.r.left && h < c.r.right && v >= c.r.top && v < c.r.bottom;
        if (inside) IconPixel((h - c.r.left) / c.scale, (v - c.r.top) / c.scale, &pixel);
        if (At(h, v) != pixel && ++misses <= 3) ADD_FAILURE() << "scale " << c.scale << " at " << h << ", " << v;
      }
  }
  // PlotCIconHandle centres it at its size in a larger rectangle.
  Clear();
  const Rect large{0, 0, 20, 40};
  EXPECT_EQ(PlotCIconHandle(&large, kAlignNone, kTransformNone, icon), noErr);
  UInt32 pixel = 0;
  ASSERT_TRUE(IconPixel(0, 0, &pixel));
  EXPECT_EQ(At(16, 6), pixel);
  EXPECT_EQ(At(15, 6), kWhite);
  DisposeCIcon(icon);
}

TEST_F(IconsTest, DamagedColourIconsAreRefused) {
  EXPECT_EQ(GetCIcon(129), nullptr);  // three bytes
  EXPECT_EQ(GetCIcon(999), nullptr);  // missing
  Compile("Cut", ColorIconSource(130, "").substr(0, ColorIconSource(130, "").rfind("hex")) + "}\n");
  ASSERT_GT(Open("Cut"), 0);
  EXPECT_EQ(GetCIcon(130), nullptr) << "no pixel rows";
  // A colour index beyond the table.
  std::string bad = ColorIconSource(131, "");
  bad.replace(bad.rfind("00 01 00 01"), 2, "07");
  Compile("Bad", bad);
  ASSERT_GT(Open("Bad"), 0);
  EXPECT_EQ(GetCIcon(131), nullptr);
  // A handle that is no icon draws nothing and says so.
  Handle junk = NewHandleClear(20);
  const Rect r{0, 0, 8, 8};
  EXPECT_EQ(PlotCIconHandle(&r, kAlignNone, kTransformNone, reinterpret_cast<CIconHandle>(junk)), paramErr);
  PlotCIcon(&r, reinterpret_cast<CIconHandle>(junk));
  EXPECT_EQ(At(0, 0), kWhite);
  DisposeHandle(junk);
}

TEST_F(IconsTest, PlotIconIDAlignsTheFamilyIconThroughItsMask) {
  struct Case {
    IconAlignmentType align;
    int left, top;
  } cases[] = {{kAlignNone, 16, 4}, {kAlignTop | kAlignLeft, 0, 0}, {kAlignBottom | kAlignRight, 32, 8}};
  const Rect r{0, 0, 40, 64};
  ForeColor(redColor);
  for (const Case& c : cases) {
    Clear();
    EXPECT_EQ(PlotIconID(&r, c.align, kTransformNone, 200), noErr);
    int inked = 0;
    for (int v = 0; v < 64; ++v)
      for (int h = 0; h < 64; ++h) {
        const bool in = h >= c.left && h < c.left + 32 && v >= c.top && v < c.top + 16;
        inked += At(h, v) == kBlack;
        if (in) {
          ASSERT_EQ(At(h, v), kBlack) << "align " << c.align << " at " << h << ", " << v;
        }
      }
    EXPECT_EQ(inked, 32 * 16);
  }
  EXPECT_EQ(PlotIconID(&r, kAlignNone, kTransformNone, 4321), resNotFound);
  // Selected darkens: black stays black; the colour icon's red halves.
  Clear();
  EXPECT_EQ(PlotIconID(&r, kAlignTop | kAlignLeft, kTransformSelected, 128), noErr);
  EXPECT_EQ(At(0, 0), 0x007F0000u);
}

TEST_F(IconsTest, PlotIconCopiesInThePortsColours) {
  Handle icon = NewHandleClear(128);
  for (int v = 0; v < 32; ++v) icon->get()[v * 4] = char(0xFF);  // the left 8 columns
  ForeColor(blueColor);
  const Rect r{0, 0, 32, 32};
  PlotIcon(&r, icon);
  RGBColor blue;
  GetForeColor(&blue);
  const UInt32 bluePixel = UInt32(blue.red >> 8) << 16 | UInt32(blue.green >> 8) << 8 | (blue.blue >> 8);
  EXPECT_EQ(At(3, 3), bluePixel);
  EXPECT_EQ(At(8, 3), kWhite);
  // A handle shorter than an icon is not read.
  SetHandleSize(icon, 64);
  Clear();
  PlotIcon(&r, icon);
  EXPECT_EQ(At(3, 3), kWhite);
  DisposeHandle(icon);
}
