// Embeds drawn on the test's 32-bit world with sxDrawEmbed, compared pixel by pixel: shapes with their
// pens and corners, polygons scaled to the frame, 1-bit and 8-bit bitmaps, pictures, drawing lists with
// pen items and placement bits, labels for what cannot be drawn, and decorations.
#include <string>
#include <vector>

#include "../files/embed_support.h"
#include "macshim/quickdraw/Screen.h"
#include "textengine/drawing/embed_drawing.h"
#include "textengine/drawing/painting.h"

namespace {

using namespace textengine;

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0;

class EmbedDrawing : public enginetest::EmbedTest {
 protected:
  void SetUp() override {
    EmbedTest::SetUp();
    Clear();
  }
  void Clear() {
    const Rect all{0, 0, 100, 100};
    EraseRect(&all);
  }
  void Draw(MemoryRef embed, const Rectangle& frame) {
    EmbedRecord* e = static_cast<EmbedRecord*>(UseMemory(embed));
    sxDrawEmbed(doc, e, &frame, 0, 0);
    UnuseMemory(embed);
  }
  // Row v from h0 to h1 (excluded): '#' black, '.' white, '?' any other colour.
  std::string Row(int v, int h0, int h1) {
    std::string out;
    for (int h = h0; h < h1; h++) out += Pixel(h, v) == kBlack ? '#' : Pixel(h, v) == kWhite ? '.' : '?';
    return out;
  }
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> out;
    for (int v = 0; v < 100; v++)
      for (int h = 0; h < 100; h++) out.push_back(Pixel(h, v));
    return out;
  }
  int BlackIn(const Rectangle& r) {
    int n = 0;
    for (int v = r.top; v < r.bottom; v++)
      for (int h = r.left; h < r.right; h++) n += Pixel(h, v) == kBlack;
    return n;
  }
  void Dispose(MemoryRef embed) { sxDisposeEmbed(embed); }
};

TEST_F(EmbedDrawing, ShapesTakeTheirPenAndCornerFromParam) {
  const Rectangle size{0, 0, 10, 20};
  MemoryRef rect = Create(kEmbedRect, &size);
  Draw(rect, Rectangle{10, 10, 20, 30});
  EXPECT_EQ(Row(10, 9, 31), ".####################.");
  EXPECT_EQ(Row(11, 9, 31), ".#..................#.");
  EXPECT_EQ(Row(19, 9, 31), ".####################.");
  Dispose(rect);

  Clear();
  MemoryRef round = Create(kEmbedRoundRect, &size, (16 << 16) | 3);
  Draw(round, Rectangle{40, 10, 80, 60});
  EXPECT_EQ(Pixel(10, 40), kWhite);  // the corner is cut
  for (int v = 40; v < 43; v++) EXPECT_EQ(Pixel(35, v), kBlack) << v;  // a 3-pixel top edge
  EXPECT_EQ(Pixel(35, 43), kWhite);
  EXPECT_EQ(Row(60, 9, 14), ".###.");  // and a 3-pixel left edge
  Dispose(round);

  // A round rectangle made with param 0 gets 16-pixel corners and a 1-pixel pen.
  MemoryRef plain = Create(kEmbedRoundRect, &size);
  EXPECT_EQ(Record(plain).param, 16 << 16);
  Dispose(plain);
}

TEST_F(EmbedDrawing, APolygonIsScaledToItsFrameAndOnePointDrawsNothing) {
  MemoryRef wide = Create(kEmbedPolygon, Polygon(100, 10, {{0, 0}, {100, 0}, {0, 10}, {100, 10}, {50, 5}}));
  Draw(wide, Rectangle{40, 20, 50, 70});
  EXPECT_EQ(Row(40, 19, 72), "." + std::string(51, '#') + ".");
  EXPECT_EQ(Row(50, 19, 72), "." + std::string(51, '#') + ".");
  EXPECT_EQ(BlackIn(Rectangle{41, 0, 50, 100}), 0);  // the odd last point is left out
  Dispose(wide);

  Clear();
  MemoryRef lone = Create(kEmbedPolygon, Polygon(10, 10, {{0, 0}}));
  Draw(lone, Rectangle{0, 0, 20, 20});
  EXPECT_EQ(BlackIn(Rectangle{0, 0, 40, 40}), 0);
  Dispose(lone);
}

TEST_F(EmbedDrawing, BitmapsOfOneAndEightBitsGiveTheirPixels) {
  // 1 bit: 16 pixels a row, rows 4 bytes apart (more than the pixels need).
  const std::vector<uint8_t> one = Bitmap(16, 2, 1, 4, {0xF0, 0x0F, 0xAA, 0xAA, 0x80, 0x01, 0, 0});
  MemoryRef mono = Create(kEmbedBitmap, one.data());
  EXPECT_EQ(Record(mono).width, 16);
  EXPECT_EQ(Record(mono).height, 2);
  Draw(mono, Rectangle{10, 10, 12, 26});
  EXPECT_EQ(Row(10, 9, 27), ".####........####.");
  EXPECT_EQ(Row(11, 9, 27), ".#..............#.");
  Dispose(mono);

  // 8 bits through a colour table, rows 6 bytes apart: the world's rows are 4 bytes a pixel.
  Clear();
  const std::vector<uint8_t> eight =
      Bitmap(4, 2, 8, 6, {0, 1, 2, 1, 9, 9, 2, 2, 0, 0, 9, 9}, {0xFF0000, 0x00FF00, 0x0000FF});
  MemoryRef color = Create(kEmbedBitmap, eight.data());
  Draw(color, Rectangle{30, 40, 32, 44});
  const std::vector<uint32_t> want = {0xFF0000, 0x00FF00, 0x0000FF, 0x00FF00, 0x0000FF, 0x0000FF, 0xFF0000, 0xFF0000};
  std::vector<uint32_t> got;
  for (int v = 30; v < 32; v++)
    for (int h = 40; h < 44; h++) got.push_back(Pixel(h, v));
  EXPECT_EQ(got, want);
  EXPECT_EQ(Pixel(44, 30), kWhite);
  Dispose(color);

  // Rows the record does not hold: drawn as the label, nothing read past the record.
  Clear();
  std::vector<uint8_t> short_rows = Bitmap(4, 2, 8, 6, {0, 1, 2, 1});
  short_rows.resize(kBitmapRows + 12);  // whole as made; cut below
  MemoryRef cut = Create(kEmbedBitmap, short_rows.data());
  {
    EmbedRecord* e = static_cast<EmbedRecord*>(UseMemory(cut));
    SetMemorySize(e->data_ref.get(), kBitmapRows + 4);
    UnuseMemory(cut);
  }
  const Rectangle frame{20, 20, 40, 80};
  Draw(cut, frame);
  const std::vector<uint32_t> label = Pixels();
  Clear();
  MemoryRef unknown = Create(99, nullptr);
  Draw(unknown, frame);
  EXPECT_EQ(Pixels(), label);
  Dispose(cut);
  Dispose(unknown);
}

TEST_F(EmbedDrawing, PicturesDrawAsDrawPictureDoesAndATypeTwentyKeepsItsBytes) {
  PicHandle pic = Picture(20, 10);
  const Rect at{10, 10, 30, 50};
  DrawPicture(pic, &at);
  const std::vector<uint32_t> direct = Pixels();
  Clear();
  MemoryRef picture = Create(kEmbedPicture, pic);
  EXPECT_EQ(Record(picture).width, 20);
  EXPECT_EQ(Record(picture).height, 10);
  Draw(picture, Rectangle{10, 10, 30, 50});
  EXPECT_EQ(Pixels(), direct);
  Dispose(picture);  // frees the picture

  Clear();
  MemoryRef bytes = PictureRef(20, 10);
  const std::string before = enginetest::RefBytes(bytes);
  MemoryRef ref_picture = Create(kEmbedPictureRef, bytes);
  for (int i = 0; i < 2; i++) {
    Clear();
    Draw(ref_picture, Rectangle{10, 10, 30, 50});
    EXPECT_EQ(Pixels(), direct);
    EXPECT_EQ(Record(ref_picture).data_ref.get(), bytes);
    EXPECT_EQ(enginetest::RefBytes(bytes), before);
  }
  Dispose(ref_picture);
}

TEST_F(EmbedDrawing, DrawingListsFollowPenItemsAndPlacementBits) {
  // A pen item of 3 makes the line after it 3 pixels wide; the list is drawn at its own size.
  MemoryRef list = Create(kEmbedDrawingList,
                          DrawingList(50, 50, {Item(10, 0, 0, Rectangle{3, 0, 0, 0}), Item(5, 0, 0, Rectangle{10, 5, 10, 40})}));
  Draw(list, Rectangle{0, 0, 50, 50});
  EXPECT_EQ(Row(9, 20, 21) + Row(10, 20, 21) + Row(12, 20, 21) + Row(13, 20, 21), ".##.");
  EXPECT_EQ(Row(10, 4, 6), ".#");
  Dispose(list);

  // Scaled twice over: a framed rectangle; with 0x1000 its right edge is the frame's.
  Clear();
  MemoryRef scaled = Create(kEmbedDrawingList, DrawingList(25, 25, {Item(0, 1, 0, Rectangle{0, 0, 5, 5}),
                                                                     Item(0, 0x1001, 0, Rectangle{10, 0, 15, 5})}));
  Draw(scaled, Rectangle{0, 0, 50, 50});
  EXPECT_EQ(Row(0, 0, 12), "##########..");
  EXPECT_EQ(Row(20, 0, 52), std::string(50, '#') + "..");
  Dispose(scaled);

  // A reference size of 0 draws unscaled.
  Clear();
  MemoryRef unscaled = Create(kEmbedDrawingList, DrawingList(0, 0, {Item(0, 0, 0, Rectangle{0, 0, 4, 4})}));
  Draw(unscaled, Rectangle{10, 10, 90, 90});
  EXPECT_EQ(Row(10, 9, 16), ".####..");
  Dispose(unscaled);
}

TEST_F(EmbedDrawing, MalformedDrawingListsAndEmbedsWithoutDataDrawTheLabel) {
  const Rectangle frame{20, 10, 40, 90};
  MemoryRef unknown = Create(99, nullptr);
  Draw(unknown, frame);
  const std::vector<uint32_t> label = Pixels();
  EXPECT_GT(BlackIn(frame), 0);
  Dispose(unknown);
  const Rectangle r{0, 0, 5, 5};
  struct Case {
    const char* name;
    int32_t type;
    MemoryRef data;
  } cases[] = {
      {"item size 0", kEmbedDrawingList, DrawingList(10, 10, {Item(0, 0, 0, r, "", 0)})},
      {"item size 27", kEmbedDrawingList, DrawingList(10, 10, {Item(0, 0, 0, r, "", 27)})},
      {"item past the end", kEmbedDrawingList, DrawingList(10, 10, {Item(0, 0, 0, r, "", 40)})},
      {"more items than bytes", kEmbedDrawingList, DrawingList(10, 10, {Item(0, 0, 0, r)}, 2)},
      {"polygon points past the end", kEmbedPolygon, Polygon(10, 10, {{0, 0}, {5, 5}}, 9)},
      {"polygon item points past the end", kEmbedDrawingList,
       DrawingList(10, 10, {Item(4, 0, 0, r, std::string("\x0a\0\x0a\0\0\0\x09\0", 8))})},
      {"no data", kEmbedPolygon, nullptr},
  };
  for (const Case& c : cases) {
    Clear();
    MemoryRef e = Create(c.type, c.data);
    Draw(e, frame);
    EXPECT_EQ(Pixels(), label) << c.name;
    Dispose(e);
  }
}

TEST_F(EmbedDrawing, DecorationsLineTheFrame) {
  const Rectangle frame{20, 20, 40, 60};
  struct Case {
    uint8_t kind, variant;
    int16_t pen;
    std::vector<std::pair<int, int>> black, white;  // (h, v)
  } cases[] = {
      {0, 0, 0, {}, {{20, 20}, {40, 39}}},
      {1, 0, 0, {{20, 20}, {59, 39}, {40, 20}}, {{21, 21}, {60, 40}}},
      {1, 4, 0, {{21, 18}, {18, 41}, {60, 41}}, {{17, 41}}},
      {2, 0, 2, {{20, 20}, {60, 21}}, {{40, 22}, {40, 40}}},
      {3, 0, 0, {{20, 40}, {60, 40}}, {{40, 20}, {40, 39}}},
      {4, 0, 0, {{20, 20}, {20, 40}}, {{21, 30}, {60, 30}}},
      {5, 0, 0, {{40, 40}}, {{40, 20}}},
  };
  for (const Case& c : cases) {
    Clear();
    MemoryRef e = Create(32, nullptr);  // draws nothing of its own
    {
      EmbedRecord* r = static_cast<EmbedRecord*>(UseMemory(e));
      r->inline_data_2[0] = c.kind;
      r->inline_data_2[1] = c.variant;
      std::memcpy(&r->inline_data_2[2], &c.pen, 2);
      UnuseMemory(e);
    }
    Draw(e, frame);
    for (auto [h, v] : c.black) EXPECT_EQ(Pixel(h, v), kBlack) << int(c.kind) << "/" << int(c.variant) << " at " << h << "," << v;
    for (auto [h, v] : c.white) EXPECT_EQ(Pixel(h, v), kWhite) << int(c.kind) << "/" << int(c.variant) << " at " << h << "," << v;
    Dispose(e);
  }
}

TEST_F(EmbedDrawing, AnEmbedInTheTextIsMeasuredAndDrawnInItsLine) {
  using enginetest::EditTest;
  Put("ab");
  const Rectangle size{0, 0, 12, 20};
  sxInsertEmbed(ref, Create(kEmbedRect, &size, 0, 0, 25 << 16), 1, 0, nullptr, 0, 0);
  Clear();
  sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawOpaque, 0);
  // "a" is 6 pixels wide; the frame starts after the left inset and "b" after the right one.
  int top = -1;
  for (int v = 0; v < 30 && top < 0; v++)
    if (Row(v, 6, 29) == ".####################..") top = v;
  ASSERT_GE(top, 0);
  EXPECT_EQ(Row(top + 11, 6, 29), ".####################..");
  EXPECT_EQ(Row(top + 5, 6, 28), ".#..................#.");
  // The frame's bottom stands a quarter of its height below the baseline of "b".
  int b_bottom = -1;
  for (int v = 0; v < 30; v++)
    if (Row(v, 28, 34).find('#') != std::string::npos) b_bottom = v;
  EXPECT_EQ(top + 12 - 3, b_bottom + 1);
}

// A page with one embed of each kind the engine draws, written as a PNG for people to look at.
TEST_F(EmbedDrawing, APageOfEveryDrawableKindIsWrittenForPeopleToLookAt) {
  const Rectangle size{0, 0, 12, 20};
  const std::vector<uint8_t> one = Bitmap(16, 2, 1, 2, {0xF0, 0x0F, 0x0F, 0xF0});
  const std::vector<uint8_t> eight = Bitmap(4, 2, 8, 4, {0, 1, 2, 1, 2, 2, 0, 0}, {0xFF0000, 0x00FF00, 0x0000FF});
  std::vector<MemoryRef> embeds = {
      Create(kEmbedRect, &size, 2), Create(kEmbedOval, &size), Create(kEmbedRoundRect, &size, (6 << 16) | 1),
      Create(kEmbedBitmap, one.data()), Create(kEmbedBitmap, eight.data()),
      Create(kEmbedPolygon, Polygon(10, 10, {{0, 0}, {10, 10}, {0, 10}, {10, 0}})),
      Create(kEmbedPicture, Picture(20, 12)), Create(kEmbedWinMeta, nullptr),
      Create(kEmbedDrawingList, DrawingList(20, 12, {Item(1, 1, 0, Rectangle{0, 0, 12, 20}), Item(5, 0, 0, Rectangle{0, 0, 12, 20})})),
      Create(kEmbedPictureRef, PictureRef(20, 12)), Create(kEmbedData, nullptr)};
  int i = 0;
  for (MemoryRef e : embeds) {
    const int32_t h = 4 + (i % 4) * 24, v = 4 + (i / 4) * 24;
    Draw(e, Rectangle{v, h, v + 16, h + 22});
    Dispose(e);
    i++;
  }
  const std::string path = std::string(TEMBREL_BINARY_DIR) + "/embed_page.png";
  std::string error;
  EXPECT_TRUE(macshim::WritePortPng(WorldPort(), path.c_str(), &error)) << error;
}

}  // namespace
