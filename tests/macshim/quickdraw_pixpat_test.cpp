// Pixel patterns from 'ppat' resources: the pixels through their colour table, and damaged resources
// drawn as their bit pattern without reading past the resource.
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/Screen.h"
#include "resources_fixture.h"

using namespace restest;

namespace {

// An 8x8 pattern, 2 bits a pixel: even rows run through the colours 0 1 2 3 0 1 2 3, odd rows backwards.
// The record's patMap, patData and pmTable hold offsets within the resource.
std::string PatternSource(int dataOffset, int tableOffset, int lastColour) {
  // Offsets count from the start of the resource: the pattern record fills bytes 0 to 27, the
  // pixel map 28 to 77, the 16 pixel bytes 78 to 93, and the colour table runs from 94 to the end
  // at 134. So 78 and 94 are the sound arguments. lastColour is the highest index, one less than
  // the number of entries; four entries are written whatever it says.
  return "resource 'ppat' 128 {\n"
         "  int16 1 int32 28 int32 " + std::to_string(dataOffset) + " int32 0 int16 0 int32 0\n"
         "  hex \"AA 55 AA 55 AA 55 AA 55\"\n"
         "  int32 0 int16 0x8002 rect 0 0 8 8 int16 0 int16 0 int32 0 int32 0x480000 int32 0x480000\n"
         "  int16 0 int16 2 int16 1 int16 2 int32 0 int32 " + std::to_string(tableOffset) + " int32 0\n"
         "  hex \"1B 1B E4 E4 1B 1B E4 E4 1B 1B E4 E4 1B 1B E4 E4\"\n"
         "  int32 0 int16 0 int16 " + std::to_string(lastColour) + "\n"
         "  int16 0 int16 0xFFFF int16 0xFFFF int16 0xFFFF\n"
         "  int16 1 int16 0xFFFF int16 0 int16 0\n"
         "  int16 2 int16 0 int16 0xFFFF int16 0\n"
         "  int16 3 int16 0 int16 0 int16 0xFFFF\n"
         "}\n";
}

struct PixPatTest : ResourceVolume {
  GuestPtr<CGrafPort> world = nullptr;
  void SetUp() override {
    ResourceVolume::SetUp();
    macshim::ResetQuickDraw();
    Rect bounds{0, 0, 16, 16};
    ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    // Makes the world the current port, which BackPixPat and EraseRect act on.
    SetGWorld(world, nullptr);
  }
  void TearDown() override {
    DisposeGWorld(world);
    macshim::ResetQuickDraw();
    ResourceVolume::TearDown();
  }
  UInt32 Pixel(int h, int v) { return macshim::PortPixel(reinterpret_cast<GrafPtr>(world.get()), SInt16(h), SInt16(v)); }
  // Erasing paints with the background pattern, so the whole 16 by 16 port then shows pp.
  void EraseWith(PixPatHandle pp) {
    BackPixPat(pp);
    EraseRect(&world->portRect);
  }
};

}  // namespace

TEST_F(PixPatTest, PixelsComeThroughTheColourTable) {
  Compile("patterns.rsrc", PatternSource(78, 94, 3));
  ASSERT_GT(Open("patterns.rsrc"), 0);
  PixPatHandle pp = GetPixPat(128);
  ASSERT_NE(pp, nullptr);
  EXPECT_EQ(pp->get()->patType, 1);
  EraseWith(pp);
  const UInt32 colours[4] = {0x00FFFFFF, 0x00FF0000, 0x0000FF00, 0x000000FF};
  // The port is twice as wide and high as the pattern, so the loops also check that it repeats.
  for (int v = 0; v < 16; ++v)
    for (int h = 0; h < 16; ++h) {
      // At h = 5, v = 1 the odd row gives 3 - 1 = 2, which is green.
      const int index = v % 2 ? 3 - h % 4 : h % 4;
      EXPECT_EQ(Pixel(h, v), colours[index]) << h << "," << v;
    }
  EXPECT_EQ(GetPixPat(129), nullptr);
  DisposePixPat(pp);
}

TEST_F(PixPatTest, DamagedPatternsDrawTheirBitPattern) {
  struct Case {
    const char* what;
    int dataOffset, tableOffset, lastColour;
  } cases[] = {
      {"pixels past the end", 1000, 94, 3},
      {"colour table past the end", 78, 5000, 3},
      {"an index beyond the table", 78, 94, 1},
      {"a negative offset", -4, 94, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share a file name and resource ID 128, so the manager is reset before each
    // compile.
    macshim::ResetResourceManager();
    Compile("damaged.rsrc", PatternSource(c.dataOffset, c.tableOffset, c.lastColour));
    ASSERT_GT(Open("damaged.rsrc"), 0);
    PixPatHandle pp = GetPixPat(128);
    ASSERT_NE(pp, nullptr);
    EraseWith(pp);
    // Row 0 of the bit pattern is 0xAA: its set bits, at even h, draw black and its clear bits
    // white. Through the colour table pixel 0 would be white, so the two ways of drawing can't be
    // confused.
    for (int h = 0; h < 8; ++h) EXPECT_EQ(Pixel(h, 0), h % 2 ? 0x00FFFFFFu : 0x00000000u) << h;
    DisposePixPat(pp);
  }
}
