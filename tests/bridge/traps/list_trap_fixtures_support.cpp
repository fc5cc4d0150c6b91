// Arguments for the list traps in the frame conformance test: a live window and a list of four rows in
// it for each call (given back after it), so that every wrapper reaches a real list.
#include <cstring>

#include "bridge/traps/trap_fixtures.h"
#include "macshim/controls/Controls.h"
#include "macshim/lists/Lists.h"
#include "macshim/windows/Windows.h"
#include "vm/machine_state.h"

namespace bridge_test {
namespace {

// Registers one argument builder per List Manager trap number, with GiveBack as the clean-up.
// Registration happens at static initialisation, but a builder runs later, when its arguments are
// asked for, and calls List() or Window() at that moment, so no list handle is kept from one call
// to the next. The builders return 32-bit values in the trap's parameter order, and pass pointers
// as addresses of the statics here, which serve as input and output storage. List() also sets
// length and cell again, since an earlier call may have written through their addresses.
Rect view{10, 10, 110, 110};
// Bounds run top, left, bottom, right, so this is rows 0 to 3 of the single column 0.
ListBounds bounds{0, 0, 4, 1};
unsigned char title[] = "\x04List";
char text[] = "abc";
char buffer[16];
SInt16 length;
SInt16 offset;
Rect rectOut;
Point pointIn{4, 6};
Point pointOut;
Cell cell;
WindowPtr window = nullptr;

uint32_t Window() {
  static Rect content{100, 100, 300, 400};
  // The null storage leaves allocation to the Window Manager, and -1 as the window behind puts the
  // new one in front of the others.
  window = NewCWindow(nullptr, &content, title, true, documentProc, reinterpret_cast<WindowPtr>(-1L), false, 0);
  return vm::HostAddress(window);
}
uint32_t List() {
  Window();
  ListHandle list = LNew(&view, &bounds, Point{0, 0}, 0, window, true, false, false, true);
  LSetCell(text, 3, Cell{0, 0}, list);
  // Row 1 is selected so that LGetSelect, started from cell (0,0) with next true, has a row to
  // find.
  LSetSelect(true, Cell{1, 0}, list);
  // LGetCell takes the buffer's capacity here and replaces it with the count copied, so it must be
  // 16 again before another call.
  length = sizeof buffer;
  cell = Cell{0, 0};
  return vm::HostAddress(list);
}
uint32_t PointBits(SInt16 v, SInt16 h) {
  // A Point travels as one 4-byte argument; copying its bytes keeps v and h laid out as in memory,
  // whatever the byte order.
  Point p{v, h};
  uint32_t bits;
  std::memcpy(&bits, &p, 4);
  return bits;
}
void GiveBack() {
  // Lists go before controls and windows, the reverse of how they depend on each other: a list
  // uses its scroll bar and its window.
  macshim::ResetListManager();
  macshim::ResetControlManager();
  macshim::ResetWindowManager();
}

using Values = std::vector<uint32_t>;
TrapFixture On(std::function<Values()> arguments) { return TrapFixture{std::move(arguments), GiveBack, ""}; }
// The list first, then a value: the accessors.
TrapFixture ListAnd(uint32_t value) { return On([value] { return Values{List(), value}; }); }
TrapFixture ListOnly() { return On([] { return Values{List()}; }); }
// A value, then the list last: the classic calls.
TrapFixture ThenList(uint32_t value) { return On([value] { return Values{value, List()}; }); }
TrapFixture TwoThenList(uint32_t first, uint32_t second) {
  // The captures are copies because the builder runs long after this function has returned.
  return On([first, second] { return Values{first, second, List()}; });
}

// These constants must stay above the registrations: variables at namespace scope are initialised
// from top to bottom, and a registration placed earlier would capture 0 instead of the address.
const uint32_t kView = vm::HostAddress(&view);
const uint32_t kText = vm::HostAddress(text);
const uint32_t kCell = vm::HostAddress(&cell);
const uint32_t kRectOut = vm::HostAddress(&rectOut);
const uint32_t kPointOut = vm::HostAddress(&pointOut);
const uint32_t kFirstCell = PointBits(0, 0);

RegisterTrapFixture lActivate(477, ThenList(0));
RegisterTrapFixture lAddColumn(478, TwoThenList(1, 0));
RegisterTrapFixture lAddRow(479, TwoThenList(2, 1));
RegisterTrapFixture lAddToCell(480, On([] { return Values{kText, 3, kFirstCell, List()}; }));
RegisterTrapFixture lAutoScroll(481, ListOnly());
RegisterTrapFixture lCellSize(482, ThenList(PointBits(15, 50)));
// The point has v 15 and h 20, inside the view's 10 to 110 on both axes, and the modifiers are 0.
RegisterTrapFixture lClick(483, TwoThenList(PointBits(15, 20), 0));
RegisterTrapFixture lClrCell(484, ThenList(kFirstCell));
RegisterTrapFixture lDelRow(486, TwoThenList(1, 0));
// GiveBack resets whole managers and names no handle, so it also suits a call that has already
// disposed of its list.
RegisterTrapFixture lDispose(487, ListOnly());
RegisterTrapFixture lSetDrawingMode(488, ThenList(0));
RegisterTrapFixture lDraw(489, ThenList(kFirstCell));
RegisterTrapFixture lGetCell(491, On([] {
  const uint32_t list = List();
  return Values{vm::HostAddress(buffer), vm::HostAddress(&length), kFirstCell, list};
}));
RegisterTrapFixture lGetSelect(492, TwoThenList(1, kCell));
RegisterTrapFixture lNew(494, On([] {
  // LNew makes its own list, so it gets just a window; the closing 1, 0, 0, 1 ask for drawing and
  // a vertical scroll bar.
  return Values{kView, vm::HostAddress(&bounds), PointBits(0, 0), 0, Window(), 1, 0, 0, 1};
}));
RegisterTrapFixture lRect(496, TwoThenList(kRectOut, kFirstCell));
RegisterTrapFixture lScroll(497, TwoThenList(0, 1));
RegisterTrapFixture lSearch(498, On([] {
  const uint32_t list = List();
  // Searches for the single byte 'a', which begins the "abc" in row 0, with no search procedure.
  return Values{kText, 1, 0, kCell, list};
}));
RegisterTrapFixture lSetCell(499, On([] { return Values{kText, 3, PointBits(2, 0), List()}; }));
RegisterTrapFixture lSetSelect(500, TwoThenList(1, kFirstCell));
RegisterTrapFixture lSize(501, TwoThenList(80, 60));
RegisterTrapFixture lUpdate(502, ThenList(0));
RegisterTrapFixture lGetCellDataLocation(591, On([] {
  const uint32_t list = List();
  return Values{vm::HostAddress(&offset), vm::HostAddress(&length), kFirstCell, list};
}));

RegisterTrapFixture getListViewBounds(688, ListAnd(kRectOut));
RegisterTrapFixture getListPort(689, ListOnly());
RegisterTrapFixture getListCellIndent(690, ListAnd(kPointOut));
RegisterTrapFixture getListCellSize(691, ListAnd(kPointOut));
RegisterTrapFixture getListVisibleCells(692, ListAnd(kRectOut));
RegisterTrapFixture getListVerticalScrollBar(693, ListOnly());
RegisterTrapFixture getListHorizontalScrollBar(694, ListOnly());
RegisterTrapFixture getListActive(695, ListOnly());
RegisterTrapFixture getListClickTime(696, ListOnly());
RegisterTrapFixture getListClickLocation(697, ListAnd(kPointOut));
RegisterTrapFixture getListMouseLocation(698, ListAnd(kPointOut));
RegisterTrapFixture getListClickLoop(699, ListOnly());
RegisterTrapFixture getListRefCon(700, ListOnly());
RegisterTrapFixture getListUserHandle(701, ListOnly());
RegisterTrapFixture getListDataBounds(702, ListAnd(kRectOut));
RegisterTrapFixture getListDataHandle(703, ListOnly());
RegisterTrapFixture getListFlags(704, ListOnly());
RegisterTrapFixture getListSelectionFlags(705, ListOnly());
RegisterTrapFixture setListViewBounds(706, ListAnd(kView));
RegisterTrapFixture setListPort(707, On([] {
  const uint32_t list = List();
  // List() assigns window, so its address has to be read after that call.
  return Values{list, vm::HostAddress(window)};
}));
RegisterTrapFixture setListCellIndent(708, ListAnd(vm::HostAddress(&pointIn)));
RegisterTrapFixture setListClickTime(709, ListAnd(77));
RegisterTrapFixture setListClickLoop(710, ListAnd(0x00123456));
RegisterTrapFixture setListLastClick(711, ListAnd(kCell));
RegisterTrapFixture setListRefCon(712, ListAnd(5));
RegisterTrapFixture setListUserHandle(713, ListAnd(0));
RegisterTrapFixture setListFlags(714, ListAnd(lDrawingModeOff));
RegisterTrapFixture setListSelectionFlags(715, ListAnd(0x80));

}  // namespace
}  // namespace bridge_test
