// The host's custom list definitions drawn by the List Manager: icon cells (the picture a 'PCSI'
// resource names, else colour icon 500, and the name cut to 29 characters), button-sample rows and
// tab-separated columns, with the areas each highlight inverts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "macshim/fonts/Fonts.h"
#include "macshim/fonts/Glyphs.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/lists/Lists.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/resources_fixture.h"
#include "macshim/textedit/TextEdit.h"
#include "macshim/windows/Windows.h"
#include "services/drawing_switches.h"
#include "services/list_definitions.h"
#include "vm/layer_reset.h"
#include "vm/shared_variables.h"

using namespace restest;

namespace {

// Pixels read back with PortPixel are compared as 0x00RRGGBB words.
constexpr UInt32 kWhite = 0x00FFFFFF, kRed = 0x00FF0000;
constexpr SInt16 kAdvance = macshim::text::kBitmapAdvance;

// Lists are drawn into a window and judged by the pixels read back from it. The window uses the
// built-in bitmap font, whose characters share one advance, so the place of a character can be
// computed: character n (from 0) starts n * kAdvance pixels after the text's left edge.
class ListDefinitions : public ResourceVolume {
 protected:
  WindowPtr window = nullptr;

  void SetUp() override {
    ResourceVolume::SetUp();
    vm::ResetLayer();
    vm::InitSharedVariables();
    // These numbers are what the tests pass to MakeList, and LNew looks the definition up by them,
    // so registration has to come before a list is made.
    macshim::RegisterListDefinition(128, services::IconListProc);
    macshim::RegisterListDefinition(129, services::DrawButtonSampleCell);
    macshim::RegisterListDefinition(132, services::ColumnTextListProc);
    static unsigned char title[] = "\x05Lists";
    const Rect content{100, 100, 300, 500};
    window = NewCWindow(nullptr, &content, title, true, documentProc, reinterpret_cast<WindowPtr>(-1L), false, 0);
    ASSERT_NE(window, nullptr);
    MacSetPort(window);
    TextFont(macshim::kBitmapFontNumber);
    TextSize(macshim::text::kBitmapFontSize);
  }
  void TearDown() override {
    for (SInt16 id : {128, 129, 132}) macshim::RegisterListDefinition(id, nullptr);
    vm::ResetLayer();
    ResourceVolume::TearDown();
  }

  // Cells are 30 pixels high and 380 wide in a view 120 high, so four rows are visible. A test
  // that reads pixels of a fifth row would look outside the view.
  ListHandle MakeList(SInt16 definition, SInt16 rows) {
    const Rect view{10, 10, 130, 390};
    const ListBounds bounds{0, 0, rows, 1};
    return LNew(&view, &bounds, Point{30, 380}, definition, window, true, false, false, true);
  }
  static Rect CellRect(ListHandle list, SInt16 row) {
    Rect r;
    LRect(&r, Cell{row, 0}, list);
    return r;
  }
  UInt32 At(int h, int v) const { return macshim::PortPixel(window, SInt16(h), SInt16(v)); }
  // The right and bottom edges are left out, as in Area, so a completely filled rectangle gives
  // Count equal to Area.
  int Count(const Rect& r, bool (*wanted)(UInt32)) const {
    int n = 0;
    for (int v = r.top; v < r.bottom; ++v)
      for (int h = r.left; h < r.right; ++h) n += wanted(At(h, v));
    return n;
  }
  // Only green and blue are looked at, so pure red (0x00FF0000) passes as dark too. A rectangle
  // counted for text must therefore leave out the red test picture.
  static bool Dark(UInt32 p) { return (p & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80; }
  static bool NotWhite(UInt32 p) { return p != kWhite; }
  static bool Red(UInt32 p) { return p == kRed; }
  static int Area(const Rect& r) { return (r.bottom - r.top) * (r.right - r.left); }

  // 'PICT' id: a solid red 20 x 10 picture, in the open resource file.
  static void AddRedPicture(SInt16 id) {
    const Rect frame{0, 0, 10, 20};
    PicHandle picture = OpenPicture(&frame);
    const RGBColor red{0xFFFF, 0, 0};
    RGBForeColor(&red);
    PaintRect(&frame);
    ClosePicture();
    // The red set for the recording would otherwise stay the port's foreground colour and tint the
    // text drawn later.
    ForeColor(blackColor);
    static const unsigned char noName[] = {0};
    AddResource(reinterpret_cast<Handle>(picture), FourCharCode("PICT"), id, noName);
    ASSERT_EQ(ResError(), noErr);
  }
};

TEST_F(ListDefinitions, ColumnTextDrawsEachTabSeparatedPieceInItsColumn) {
  Ptr descriptors = NewPtrClear(6 * 3);
  const SInt16 columns[3][3] = {{0, 60, teJustLeft}, {60, 120, teJustLeft}, {120, 180, teJustLeft}};
  std::memcpy(descriptors, columns, sizeof columns);
  ListHandle list = MakeList(132, 2);
  // The column layout reaches the definition as a 32-bit guest address in the list's refCon. It is
  // set before LSetCell, because setting the text draws the cell.
  SetListRefCon(list, SInt32(GuestAddress(descriptors)));
  LSetCell("a\t\tb", 4, Cell{0, 0}, list);
  const Rect cell = CellRect(list, 0);
  auto column = [&](int k) {
    return Rect{cell.top, SInt16(cell.left + columns[k][0]), cell.bottom, SInt16(cell.left + columns[k][1])};
  };
  EXPECT_GT(Count(column(0), Dark), 0) << "a";
  EXPECT_EQ(Count(column(1), Dark), 0) << "the empty column between the tabs";
  EXPECT_GT(Count(column(2), Dark), 0) << "b";
  // Counted before the selection. Inverting black text on white swaps dark and light, so n dark
  // pixels become Area - n.
  const int text = Count(cell, Dark);
  LSetSelect(true, Cell{0, 0}, list);
  EXPECT_EQ(Count(cell, Dark), Area(cell) - text) << "the whole cell inverted";
  // The list goes first, since its refCon still points at the descriptors.
  LDispose(list);
  DisposePtr(descriptors);
}

TEST_F(ListDefinitions, IconCellsCutTheNameAndDrawTheNamedPictureOrTheIcon) {
  // 'PCSI' "Doc": 5 bytes, a length-prefixed string, padding to an even offset, 6 bytes, the id.
  Compile("Icons", ColorIconSource(500) +
                       "resource 'PCSI' 1 \"Doc\" { hex \"00 00 00 00 00\" pstring \"ab\" hex \"00 00 00 00 00 00 03 E9\" }\n"
                       "resource 'PCSI' 2 \"Short\" { hex \"00 00 00 00 00 05\" }\n");
  ASSERT_GT(Open("Icons"), 0);
  AddRedPicture(2001);  // 1001 + 1000
  ListHandle list = MakeList(128, 3);
  const std::string longName(40, 'W');
  LSetCell(longName.data(), SInt16(longName.size()), Cell{0, 0}, list);
  LSetCell("Doc", 3, Cell{1, 0}, list);
  LSetCell("Short", 5, Cell{2, 0}, list);

  const Rect first = CellRect(list, 0);
  const SInt16 textLeft = SInt16(first.left + 25);
  // The 29th character has index 28. With 6-pixel characters it spans 168 to 174 pixels from the
  // text's left edge. Forty characters would need 240 pixels and the cell has 355 there, so an
  // empty remainder comes from the cut and not from the cell's edge.
  const Rect kept{first.top, SInt16(textLeft + 28 * kAdvance), first.bottom, SInt16(textLeft + 29 * kAdvance)};
  const Rect past{first.top, SInt16(textLeft + 29 * kAdvance), first.bottom, first.right};
  EXPECT_GT(Count(kept, Dark), 0) << "the 29th character";
  EXPECT_EQ(Count(past, Dark), 0) << "nothing after it";

  // The icon area is 24 wide and 17 high, 408 pixels. The 20 x 10 picture must be stretched to
  // cover it completely.
  auto iconArea = [&](SInt16 row) {
    const Rect cell = CellRect(list, row);
    return Rect{cell.top, cell.left, SInt16(cell.top + 17), SInt16(cell.left + 24)};
  };
  EXPECT_GT(Count(iconArea(0), NotWhite), 0) << "no 'PCSI': colour icon 500";
  EXPECT_EQ(Count(iconArea(1), Red), Area(iconArea(1))) << "'PICT' 2001 fills the icon area";
  EXPECT_EQ(Count(iconArea(2), NotWhite), Count(iconArea(0), NotWhite)) << "a short 'PCSI' counts as none";

  const int iconPixels = Count(iconArea(0), NotWhite);
  LSetSelect(true, Cell{0, 0}, list);
  EXPECT_EQ(Count(iconArea(0), NotWhite), iconPixels) << "the icon is not inverted";
  const Rect text{first.top, textLeft, first.bottom, first.right};
  // Two thirds leaves room for the inverted letters: of 355 * 30 = 10650 pixels, 29 characters of
  // 6 x 11 can lighten at most 1914, and the limit is 7100.
  EXPECT_GT(Count(text, Dark), Area(text) * 2 / 3) << "the text area is";
  LDispose(list);
}

TEST_F(ListDefinitions, ButtonSampleRowsDrawTheirPictureAndLabelOrNothing) {
  Compile("Samples", "");
  ASSERT_GT(Open("Samples"), 0);
  AddRedPicture(601);
  AddRedPicture(301);
  Ptr ids = NewPtrClear(6);
  const UInt16 rows[3] = {600, 1, 700};  // 1 stands for SubstitutePictureId1; 'PICT' 701 is missing
  std::memcpy(ids, rows, sizeof rows);
  vm::SetShared32(vm::kButtonSampleIds, GuestAddress(ids));
  vm::SetShared16(vm::kSubstitutePictureId1, 300);
  ListHandle list = MakeList(129, 3);
  // No cell text is set in this test; the row number selects the id in the shared array. LUpdate
  // therefore asks for the drawing that LSetCell brings about elsewhere.
  LUpdate(nullptr, list);
  for (SInt16 row : {0, 1}) {
    const Rect cell = CellRect(list, row);
    // The picture keeps its 20 x 10 size: in a 30-pixel row, (30 - 10) / 2 puts its top at 10.
    const Rect face{SInt16(cell.top + 10), SInt16(cell.left + 10), SInt16(cell.top + 20), SInt16(cell.left + 30)};
    EXPECT_EQ(Count(face, Red), Area(face)) << row << ": the picture at the left, centred";
    // Starts two pixels past the picture, whose red would count as dark.
    const Rect label{cell.top, SInt16(cell.left + 32), cell.bottom, cell.right};
    EXPECT_GT(Count(label, Dark), 0) << row << ": the label right of it";
  }
  const Rect checkbox{CellRect(list, 0).top, SInt16(CellRect(list, 0).left + 32), CellRect(list, 0).bottom, CellRect(list, 0).right};
  const Rect radio{CellRect(list, 1).top, SInt16(CellRect(list, 1).left + 32), CellRect(list, 1).bottom, CellRect(list, 1).right};
  EXPECT_LT(Count(checkbox, Dark), Count(radio, Dark)) << "\"Standard Checkbox\" is the shorter label";
  EXPECT_EQ(Count(CellRect(list, 2), NotWhite), 0) << "a missing picture draws nothing";

  const Rect cell = CellRect(list, 0);
  LSetSelect(true, Cell{0, 0}, list);
  EXPECT_EQ(At(cell.left + 1, cell.top + 1), 0u) << "the whole cell inverted: its blank corner";
  EXPECT_EQ(At(cell.right - 1, cell.bottom - 1), 0u);
  // This point lies within the picture, and red 0xFF0000 inverted is 0x00FFFF.
  EXPECT_EQ(At(cell.left + 15, cell.top + 15), 0x0000FFFFu) << "and its picture";
  LDispose(list);
  DisposePtr(ids);
}

TEST(PcsiPictureId, ReadsStayInsideTheResource) {
  // Length 0x82 masked to 7 bits is 2, so the string ends at offset 8 and the id sits at 14 and
  // 15, high byte first. Taken whole, 0x82 would be 130 and lead far past the 16 bytes.
  const UInt8 whole[] = {0, 0, 0, 0, 0, 0x82, 'a', 'b', 0, 0, 0, 0, 0, 0, 0x12, 0x34};
  EXPECT_EQ(services::PcsiPictureId(whole, sizeof whole), 0x1234) << "the length byte's low 7 bits count";
  EXPECT_EQ(services::PcsiPictureId(whole, sizeof whole - 1), -1);
  // The string ends at 7. Without the rounding the id would be read at 13 and give 7; with it,
  // bytes 14 and 15 are needed and there are only 15 bytes.
  const UInt8 odd[] = {0, 0, 0, 0, 0, 1, 'a', 0, 0, 0, 0, 0, 0, 0x00, 0x07};
  EXPECT_EQ(services::PcsiPictureId(odd, sizeof odd), -1) << "7 rounds up to 8: the id would lie past the end";
  EXPECT_EQ(services::PcsiPictureId(nullptr, 0), -1);
}

}  // namespace
