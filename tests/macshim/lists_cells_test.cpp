// The List Manager's cells: the record as the object code reads it, rows and columns added and deleted
// against a model (with handles that move on every resize), the cells' bytes, the selection walk,
// LSearch's default and registered matches, LNextCell, the data limit, and records written over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "macshim/controls/Controls.h"
#include "macshim/lists/Lists.h"
#include "macshim/memory/Memory.h"
#include "macshim/windows/Windows.h"
#include "support/event_input.h"
#include "support/toolbox_window.h"

namespace {

class ListCells : public test::ToolboxWindowTest {
 protected:
  // Relocation is a global switch. A failed ASSERT leaves a test early, so it is turned off here,
  // where it cannot carry over into the next test.
  void TearDown() override {
    ShimTest_SetAlwaysRelocate(false);
    ToolboxWindowTest::TearDown();
  }

  // The view is 100 by 100 and the bounds run top, left, bottom, right, so rows and columns come
  // last. A zero cell size leaves the size to LNew. Drawing is off and only the vertical scroll
  // bar is asked for.
  ListHandle Make(SInt16 rows, SInt16 columns, Point cellSize = {0, 0}) {
    const Rect view{10, 10, 110, 110};
    const ListBounds bounds{0, 0, rows, columns};
    return LNew(&view, &bounds, cellSize, 0, window, false, false, false, true);
  }
  static std::string Text(ListHandle list, SInt16 h, SInt16 v) {
    // The buffer has the largest length an SInt16 can state, which is also the limit on a list's
    // data, so no cell is cut short. It is shared by all calls, but each result is a copy.
    static char buffer[32767];
    SInt16 length = sizeof buffer;
    // A Cell is written row first, while these helpers take the column first; the swap happens
    // here and in Put. The length goes in as the room available and comes out as the bytes copied.
    LGetCell(buffer, &length, Cell{v, h}, list);
    return std::string(buffer, size_t(length));
  }
  static void Put(ListHandle list, SInt16 h, SInt16 v, const std::string& text) {
    LSetCell(text.data(), SInt16(text.size()), Cell{v, h}, list);
  }
  // The record's own bookkeeping: maxIndex, the offsets in order, the end at the data's size.
  static void ExpectConsistent(ListHandle list) {
    // This reference points into a relocatable block. It stays good because nothing below resizes
    // or moves the list.
    const ListRec& r = **list;
    const int cells = (r.dataBounds.bottom - r.dataBounds.top) * (r.dataBounds.right - r.dataBounds.left);
    // Entries are two bytes, so maxIndex is the byte offset of the entry after the last cell: 5
    // rows of 2 columns give 20. The unary plus hands the macro a plain value instead of the
    // record's field.
    ASSERT_EQ(+r.maxIndex, 2 * cells);
    // One entry more than there are cells, because the last one marks the end of the data.
    ASSERT_GE(GetHandleSize(reinterpret_cast<Handle>(list)), Size(offsetof(ListRec, cellArray) + 2 * (cells + 1)));
    for (int i = 0; i < cells; ++i)
      ASSERT_LE(r.cellArray[i] & 0x7FFF, r.cellArray[i + 1] & 0x7FFF) << "cell " << i;
    // Compared without the 0x7FFF mask, so the end entry must have its top bit clear as well as
    // the right offset.
    EXPECT_EQ(r.cellArray[cells], GetHandleSize(reinterpret_cast<Handle>(r.cells.get())));
  }

  test::VirtualEventClock clock{500};
};

// ---- The record ---------------------------------------------------------------------------------------------

TEST_F(ListCells, NewListRecordHoldsWhatTheObjectCodeReads) {
  // The view is 200 wide and 100 high; over two columns that makes the cell width of 100 expected
  // below.
  const Rect view{20, 30, 120, 230};
  const ListBounds bounds{0, 0, 5, 2};
  ListHandle list = LNew(&view, &bounds, Point{0, 0}, 0, window, true, true, true, true);
  ASSERT_TRUE(macshim::IsLiveList(list));
  const ListRec& r = **list;
  EXPECT_TRUE(MacEqualRect(&r.rView, &view));
  EXPECT_EQ(r.port.get(), window);
  EXPECT_TRUE(MacEqualRect(&r.dataBounds, &bounds));
  EXPECT_EQ(+r.cellSize.h, 100) << "the view's width over the columns";
  EXPECT_GT(+r.cellSize.v, 0) << "the font's line height";
  EXPECT_EQ(+r.visible.top, 0);
  // The division rounds up: a line height of 16 would give (100 + 15) / 16 = 7 rows, although 6
  // fit whole.
  EXPECT_EQ(+r.visible.bottom, (100 + r.cellSize.v - 1) / r.cellSize.v) << "partly shown rows count";
  EXPECT_EQ(+r.visible.right, 2);
  EXPECT_TRUE(r.lActive);
  EXPECT_EQ(+r.listFlags, lDoVAutoscroll | lDoHAutoscroll);
  EXPECT_EQ(+r.maxIndex, 20);
  EXPECT_GT(+r.indent.v, 0) << "the text definition's init message set the indent";

  ControlHandle vertical = GetListVerticalScrollBar(list), horizontal = GetListHorizontalScrollBar(list);
  ASSERT_TRUE(macshim::IsLiveControl(vertical));
  ASSERT_TRUE(macshim::IsLiveControl(horizontal));
  EXPECT_EQ(macshim::ControlProcID(vertical), scrollBarProc);
  EXPECT_EQ(reinterpret_cast<ControlHandle>(r.vScroll.get()), vertical);
  Rect place;
  GetControlBounds(vertical, &place);
  // The bar lies just right of the view, 16 wide and one pixel longer at each end: 230 to 246
  // across and 19 to 121 down.
  EXPECT_EQ(place.left, view.right);
  EXPECT_EQ(place.right, view.right + 16);
  EXPECT_EQ(place.top, view.top - 1);
  EXPECT_EQ(place.bottom, view.bottom + 1);
  EXPECT_EQ(macshim::CountControls(window), 2);

  // The record is gone after this, so r must not be used again; the checks below need just the
  // handle's value and the window.
  LDispose(list);
  EXPECT_FALSE(macshim::IsLiveList(list));
  EXPECT_EQ(macshim::CountControls(window), 0) << "the scroll bars go with the list";
}

TEST_F(ListCells, NewListRefusesWhatItCannotMake) {
  const Rect view{0, 0, 50, 50};
  // 20,000 cells at two bytes an entry need offsets up to 40,000, more than a signed 16-bit number
  // holds.
  const ListBounds huge{0, 0, 200, 100};
  EXPECT_EQ(LNew(&view, &huge, Point{0, 0}, 0, window, true, false, false, true), nullptr) << "too many cells";
  EXPECT_EQ(LNew(nullptr, nullptr, Point{0, 0}, 0, window, true, false, false, true), nullptr);
  // A real address that belongs to no window, so a test for null alone would let it through.
  static GrafPort notAWindow;
  EXPECT_EQ(LNew(&view, nullptr, Point{0, 0}, 0, &notAWindow, true, false, false, true), nullptr);
  EXPECT_EQ(macshim::CountLists(), 0);
  ListHandle list = LNew(&view, nullptr, Point{0, 0}, 0, window, true, false, false, false);
  ASSERT_NE(list, nullptr) << "nil data bounds: an empty list";
  EXPECT_EQ(+(**list).dataBounds.bottom, 0);
}

// ---- Rows, columns and cells against a model ----------------------------------------------------------------

struct Model {
  // A plain version of the list to compare with. Both vectors hold rows * columns entries, row by
  // row, and At gives the index: row 2, column 1 of 3 columns is 7. At does no range check, so
  // callers ask In first.
  int rows = 0, columns = 0;
  std::vector<std::string> text;
  std::vector<bool> selected;

  int At(int h, int v) const { return v * columns + h; }
  bool In(int h, int v) const { return h >= 0 && h < columns && v >= 0 && v < rows; }
  // Rebuilds with new dimensions; source(row, column) gives the old index, or -1 for an empty cell.
  template <class F>
  void Reshape(int newRows, int newColumns, F source) {
    // The new contents are built aside because source returns indexes into the old vectors; the
    // members are replaced after the last read.
    std::vector<std::string> t;
    std::vector<bool> s;
    for (int v = 0; v < newRows; ++v)
      for (int h = 0; h < newColumns; ++h) {
        const int from = source(v, h);
        t.push_back(from >= 0 ? text[size_t(from)] : "");
        s.push_back(from >= 0 && selected[size_t(from)]);
      }
    rows = newRows, columns = newColumns, text = t, selected = s;
  }
  // Gives the row where the new ones start, as LAddRow does. A position outside 0 to rows means
  // the end, and a count of 0 or less adds nothing but still returns the adjusted position.
  int AddRows(int count, int at) {
    if (at < 0 || at > rows) at = rows;
    if (count <= 0) return at;
    const int c = columns;
    // Adding 2 rows at 1 to 3 rows of one column: new row 0 takes old 0, rows 1 and 2 are empty,
    // and rows 3 and 4 take old 1 and 2.
    Reshape(rows + count, c, [&](int v, int h) { return v < at ? v * c + h : v < at + count ? -1 : (v - count) * c + h; });
    return at;
  }
  int AddColumns(int count, int at) {
    if (at < 0 || at > columns) at = columns;
    if (count <= 0) return at;
    const int c = columns;
    // c is the old width, which the old indexes need. With 2 columns and one added at 1, new row
    // 1, column 2 reads 1 * 2 + 2 - 1 = 3, the old row 1, column 1.
    Reshape(rows, c + count, [&](int v, int h) { return h < at ? v * c + h : h < at + count ? -1 : v * c + h - count; });
    return at;
  }
  // Unlike adding, a position outside the list does nothing here. A count of 0 removes every row
  // wherever at points, and a negative count removes none.
  void DeleteRows(int count, int at) {
    if (count < 0) return;
    int removed = rows;
    if (count > 0) {
      if (at < 0 || at >= rows) return;
      // Trims the count at the last row: 50 rows from row 5 of 7 removes 2.
      removed = std::min(count, rows - at);
    } else {
      at = 0;
    }
    const int c = columns;
    Reshape(rows - removed, c, [&](int v, int h) { return (v < at ? v : v + removed) * c + h; });
  }
  void DeleteColumns(int count, int at) {
    if (count < 0) return;
    int removed = columns;
    if (count > 0) {
      if (at < 0 || at >= columns) return;
      removed = std::min(count, columns - at);
    } else {
      at = 0;
    }
    const int c = columns;
    // Columns from the gap on read further right in the old row: with 3 columns and column 1
    // deleted, new row 1, column 1 reads 1 * 3 + 2 = 5.
    Reshape(rows, c - removed, [&](int v, int h) { return v * c + (h < at ? h : h + removed); });
  }
};

TEST_F(ListCells, RandomEditsMatchAModelWhileHandlesMove) {
  // Makes blocks move when they are resized, so a pointer kept across a resize inside the List
  // Manager shows up as wrong data instead of working by luck.
  ShimTest_SetAlwaysRelocate(true);
  // A fixed seed, so that a failing run and step come up again on the next run with the same
  // standard library.
  std::mt19937 random(42);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int run = 0; run < 20; ++run) {
    ListHandle list = Make(0, 1);
    ASSERT_NE(list, nullptr);
    Model model;
    model.columns = 1;
    for (int step = 0; step < 150; ++step) {
      // The ranges reach one below the first and one past the last, so edits also hit cells
      // outside the list, which must change nothing. The model skips these through In.
      const int h = pick(-1, model.columns), v = pick(-1, model.rows);
      std::string what;
      switch (pick(0, 9)) {
        case 0: {
          const int count = pick(-1, 3), at = pick(-1, model.rows + 1);
          what = "LAddRow " + std::to_string(count) + " at " + std::to_string(at);
          // Runs the edit on both sides and compares the returned row in one step; both calls must
          // stay, since the model's call also updates the model.
          ASSERT_EQ(LAddRow(SInt16(count), SInt16(at), list), model.AddRows(count, at)) << what;
          break;
        }
        case 1: {
          const int count = pick(-1, 2), at = pick(-1, model.columns + 1);
          what = "LAddColumn " + std::to_string(count) + " at " + std::to_string(at);
          ASSERT_EQ(LAddColumn(SInt16(count), SInt16(at), list), model.AddColumns(count, at)) << what;
          break;
        }
        case 2: {
          // Count 0 empties the list, so it comes up about once in 13 deletions; more often, and
          // the lists would seldom grow.
          const int count = pick(0, 12) == 0 ? 0 : pick(1, 3), at = pick(-1, model.rows);
          what = "LDelRow " + std::to_string(count) + " at " + std::to_string(at);
          LDelRow(SInt16(count), SInt16(at), list);
          model.DeleteRows(count, at);
          break;
        }
        case 3: {
          const int count = pick(0, 20) == 0 ? 0 : pick(1, 2), at = pick(-1, model.columns);
          what = "LDelColumn " + std::to_string(count) + " at " + std::to_string(at);
          LDelColumn(SInt16(count), SInt16(at), list);
          model.DeleteColumns(count, at);
          break;
        }
        case 4:
        case 5: {
          // Between 0 and 9 copies of one letter: empty cells occur, and differing lengths shift
          // the offsets of later cells.
          const std::string text(size_t(pick(0, 9)), char('a' + pick(0, 25)));
          what = "LSetCell " + text;
          Put(list, SInt16(h), SInt16(v), text);
          if (model.In(h, v)) model.text[size_t(model.At(h, v))] = text;
          break;
        }
        case 6: {
          const std::string text(size_t(pick(0, 4)), char('A' + pick(0, 25)));
          what = "LAddToCell " + text;
          LAddToCell(text.data(), SInt16(text.size()), Cell{SInt16(v), SInt16(h)}, list);
          if (model.In(h, v)) model.text[size_t(model.At(h, v))] += text;
          break;
        }
        case 7:
          what = "LClrCell";
          LClrCell(Cell{SInt16(v), SInt16(h)}, list);
          if (model.In(h, v)) model.text[size_t(model.At(h, v))].clear();
          break;
        default: {
          const bool on = pick(0, 2) != 0;
          what = "LSetSelect";
          LSetSelect(on, Cell{SInt16(v), SInt16(h)}, list);
          if (model.In(h, v)) model.selected[size_t(model.At(h, v))] = on;
          break;
        }
      }
      what += " (run " + std::to_string(run) + ", step " + std::to_string(step) + ")";
      // A copy, not a reference, because the record may move during the calls below.
      const ListBounds bounds = (**list).dataBounds;
      ASSERT_EQ(bounds.bottom, model.rows) << what;
      ASSERT_EQ(bounds.right, model.columns) << what;
      // An ASSERT inside the helper returns from the helper alone; this wrapper is what stops the
      // test too.
      ASSERT_NO_FATAL_FAILURE(ExpectConsistent(list)) << what;
      // Every cell is read back after every edit, so damage to a neighbouring cell is caught at
      // the step that caused it.
      for (int y = 0; y < model.rows; ++y)
        for (int x = 0; x < model.columns; ++x) {
          ASSERT_EQ(Text(list, SInt16(x), SInt16(y)), model.text[size_t(model.At(x, y))]) << what;
          Cell c{SInt16(y), SInt16(x)};
          ASSERT_EQ(bool(LGetSelect(false, &c, list)), bool(model.selected[size_t(model.At(x, y))])) << what;
        }
    }
    LDispose(list);
  }
}

TEST_F(ListCells, RowsGoInAndOutAsAsked) {
  ListHandle list = Make(0, 1);
  EXPECT_EQ(LAddRow(3, 0, list), 0) << "the first row added";
  for (SInt16 v = 0; v < 3; ++v) Put(list, 0, v, std::string(1, char('a' + v)));
  EXPECT_EQ(LAddRow(2, 1, list), 1);
  EXPECT_EQ(Text(list, 0, 0), "a");
  EXPECT_EQ(Text(list, 0, 1), "");
  EXPECT_EQ(Text(list, 0, 3), "b") << "rows after the insertion move down";
  // There are 5 rows by now, so the appended row is number 5, and the one after it, from a
  // negative position, is 6.
  EXPECT_EQ(LAddRow(1, 99, list), 5) << "a row number past the end appends";
  EXPECT_EQ(LAddRow(1, -4, list), 6);
  // The 7 rows are numbered 0 to 6, so 7 is the first one outside.
  LDelRow(1, 7, list);
  EXPECT_EQ(+(**list).dataBounds.bottom, 7) << "a row outside deletes nothing";
  LDelRow(50, 5, list);
  EXPECT_EQ(+(**list).dataBounds.bottom, 5) << "at most to the last row";
  LDelRow(0, 3, list);
  EXPECT_EQ(+(**list).dataBounds.bottom, 0) << "count 0 deletes every row";
  EXPECT_EQ(+(**list).dataBounds.right, 1) << "the columns stay";
  EXPECT_EQ(GetHandleSize(reinterpret_cast<Handle>((**list).cells.get())), 0);
  Cell c{0, 0};
  EXPECT_FALSE(LGetSelect(true, &c, list));
}

// ---- One cell's bytes -----------------------------------------------------------------------------------------

TEST_F(ListCells, CellBytesAreCopiedLocatedAndLimited) {
  ListHandle list = Make(3, 1);
  Put(list, 0, 0, "alpha");
  Put(list, 0, 1, "beta");
  char out[8];
  SInt16 length = 3;
  LGetCell(out, &length, Cell{1, 0}, list);
  EXPECT_EQ(length, 3) << "no more than asked";
  EXPECT_EQ(std::string(out, 3), "bet");
  length = 8;
  LGetCell(out, &length, Cell{7, 0}, list);
  EXPECT_EQ(length, 0) << "a cell outside has no bytes";

  SInt16 offset = -1;
  LGetCellDataLocation(&offset, &length, Cell{1, 0}, list);
  // "beta" starts after the five bytes of "alpha"; cells lie one after another without separators.
  EXPECT_EQ(offset, 5);
  EXPECT_EQ(length, 4);

  // Bytes that lie in the cell data itself: copied before the data moves.
  Handle data = GetListDataHandle(list);
  // The data is "alphabeta" and the source is its last four bytes. Shortening the first cell by
  // one moves "beta" from offset 5 to 4, so reading the source after the move would give the wrong
  // bytes.
  LSetCell(data->get() + offset, length, Cell{0, 0}, list);
  EXPECT_EQ(Text(list, 0, 0), "beta");
  EXPECT_EQ(Text(list, 0, 1), "beta");
  // The pointer is fetched again from the handle because the last change may have moved the data.
  // Its first two bytes are now "be".
  LAddToCell(data->get(), 2, Cell{1, 0}, list);
  EXPECT_EQ(Text(list, 0, 1), "betabe");
  LSetCell("x", -5, Cell{0, 0}, list);
  EXPECT_EQ(Text(list, 0, 0), "") << "a negative length counts as 0";

  // The data holds 32,767 bytes at most; a change past that leaves the cell as it was.
  const std::string big(16000, 'q');
  // With 16,000 bytes in rows 0 and 2, a row 1 of 1,000 would make 33,000 and is refused. Keeping
  // "betabe" and adding 700 makes 32,706, which fits.
  Put(list, 0, 0, big);
  Put(list, 0, 2, big);
  Put(list, 0, 1, std::string(1000, 'r'));
  EXPECT_EQ(Text(list, 0, 1), "betabe");
  LAddToCell(big.data(), 700, Cell{1, 0}, list);
  EXPECT_EQ(Text(list, 0, 1), "betabe" + std::string(700, 'q'));
  ExpectConsistent(list);
}

// ---- Selection walk, LNextCell, LSearch -------------------------------------------------------------------------

TEST_F(ListCells, SelectionWalkVisitsExactlyTheSelectedCells) {
  ListHandle list = Make(9, 3);
  std::mt19937 random(7);
  std::vector<std::pair<int, int>> chosen;
  for (SInt16 v = 0; v < 9; ++v)
    for (SInt16 h = 0; h < 3; ++h)
      if (random() % 3 == 0) {
        LSetSelect(true, Cell{v, h}, list);
        chosen.push_back({v, h});
      }
  std::vector<std::pair<int, int>> seen;
  Cell c{0, 0};
  while (LGetSelect(true, &c, list)) {
    seen.push_back({c.v, c.h});
    // LGetSelect starts with the given cell itself, so without this step it would find the same
    // cell again for ever. The step fails after the last cell, which ends the walk.
    if (!LNextCell(true, true, &c, list)) break;
  }
  EXPECT_EQ(seen, chosen) << "row by row, each row left to right";

  Cell past{0, 3};  // beyond the last column: the walk goes on at the next row
  // Makes sure that a selected cell exists after row 0, whatever the random choice was.
  LSetSelect(true, Cell{1, 0}, list);
  ASSERT_TRUE(LGetSelect(true, &past, list));
  EXPECT_GE(past.v, 1);
  Cell end{9, 0};
  EXPECT_FALSE(LGetSelect(true, &end, list));
  EXPECT_EQ(end.v, 9) << "unchanged when nothing is found";
}

TEST_F(ListCells, NextCellStepsAcrossAndDown) {
  ListHandle list = Make(2, 2);
  // Both directions walk row by row and wrap at the row's end; across alone stops there, and down
  // alone stays in its column. Where no step is possible, or the start lies outside, the cell must
  // come back unchanged.
  struct Case {
    bool across, down;
    Cell from;
    bool moves;
    Cell to;
  } cases[] = {
      {true, true, {0, 0}, true, {0, 1}},  {true, true, {0, 1}, true, {1, 0}},   {true, true, {1, 1}, false, {1, 1}},
      {true, false, {0, 1}, false, {0, 1}}, {false, true, {0, 1}, true, {1, 1}}, {false, false, {0, 0}, false, {0, 0}},
      {true, true, {5, 0}, false, {5, 0}},
  };
  for (const Case& k : cases) {
    Cell c = k.from;
    EXPECT_EQ(bool(LNextCell(k.across, k.down, &c, list)), k.moves) << k.from.v << "," << k.from.h;
    EXPECT_TRUE(c.v == k.to.v && c.h == k.to.h) << k.from.v << "," << k.from.h;
  }
}

SInt16 ExactMatch(Ptr cell, Ptr wanted, SInt16 cellLength, SInt16 wantedLength) {
  // Zero means a match. The lengths are compared first because std::equal reads cellLength bytes
  // from wanted as well.
  return cellLength == wantedLength && std::equal(cell, cell + cellLength, wanted) ? 0 : 1;
}
SInt16 NeverCalled(Ptr, Ptr, SInt16, SInt16) {
  ADD_FAILURE() << "an unregistered match procedure was called";
  // Zero would count as a match, so the search result alone could not show the wrong call; the
  // recorded failure does.
  return 0;
}

TEST_F(ListCells, SearchFindsByPrefixWithoutRegardToCase) {
  ListHandle list = Make(5, 1);
  // The literal is split after \x8E because the c of "clair" is a hex digit and would be read into
  // the escape. In Mac Roman 0x8E is é and 0x83, used below, is É.
  const char* rows[] = {"Apple", "apricot", "\x8E" "clair", "Banana", ""};
  for (SInt16 v = 0; v < 5; ++v) Put(list, 0, v, rows[v]);
  // The start cell is searched too, so "ap" from row 1 finds row 1, and an empty text matches
  // wherever it starts. "apple pie" fails because it is longer than the cell it begins like.
  struct Case {
    const char* wanted;
    SInt16 from;
    bool found;
    SInt16 row;
  } cases[] = {
      {"app", 0, true, 0},     {"APR", 0, true, 1},        {"ban", 0, true, 3},  {"ap", 1, true, 1},
      {"apple pie", 0, false, 0}, {"\x83" "CL", 0, true, 2}, {"", 0, true, 0},    {"", 4, true, 4},
      {"cherry", 0, false, 0},  {"a", 5, false, 5},
  };
  for (const Case& k : cases) {
    Cell c{k.from, 0};
    const Boolean found = LSearch(k.wanted, SInt16(std::strlen(k.wanted)), nullptr, &c, list);
    EXPECT_EQ(bool(found), k.found) << "\"" << k.wanted << "\" from " << k.from;
    EXPECT_EQ(c.v, k.found ? k.row : k.from) << "\"" << k.wanted << "\"";
  }

  // LSearch calls a match procedure only once it is registered; NeverCalled is left out on
  // purpose.
  macshim::RegisterListSearchProc(ExactMatch);
  Cell c{0, 0};
  EXPECT_FALSE(LSearch("app", 3, ExactMatch, &c, list)) << "the registered procedure decides";
  EXPECT_TRUE(LSearch("Banana", 6, ExactMatch, &c, list));
  EXPECT_EQ(c.v, 3);
  // The search before left c on row 3, and "app" has to be looked for from the top.
  c = Cell{0, 0};
  EXPECT_TRUE(LSearch("app", 3, NeverCalled, &c, list)) << "an unregistered procedure counts as none";
  EXPECT_EQ(c.v, 0);
}

// ---- Handles the List Manager did not make, records written over ---------------------------------------------------

TEST_F(ListCells, ForeignHandlesAndWrittenOverRecordsAreSafe) {
  // Large enough for a whole record, so the size does not give it away; the calls must know by
  // other means that it is no list.
  Handle foreign = NewHandleClear(sizeof(ListRec) + 64);
  ListHandle notAList = reinterpret_cast<ListHandle>(foreign);
  Put(notAList, 0, 0, "x");
  EXPECT_EQ(LAddRow(4, 0, notAList), 0);
  Cell c{0, 0};
  EXPECT_FALSE(LGetSelect(true, &c, notAList));
  EXPECT_EQ(GetListPort(notAList), nullptr);
  EXPECT_EQ(GetListRefCon(notAList), 0);
  LDispose(notAList);
  EXPECT_TRUE(macshim::IsValidHandle(foreign)) << "not the List Manager's to free";

  ListHandle list = Make(2, 1);
  Put(list, 0, 1, "kept");
  (**list).dataBounds.bottom = 500;  // the object code writes over the record
  (**list).maxIndex = 9999;
  // This read is what makes the List Manager restore the overwritten fields, so it has to come
  // before the two checks.
  EXPECT_EQ(Text(list, 0, 1), "kept");
  EXPECT_EQ(+(**list).dataBounds.bottom, 2) << "put back";
  EXPECT_EQ(+(**list).maxIndex, 4);
  (**list).cellArray[1] = 0x7F00;  // an offset past the data
  // 0x7F00 is 32,512, while the data is just the four bytes of "kept". The write has to work
  // despite the bad offset and leave a table that passes the consistency check.
  Put(list, 0, 0, "ok");
  EXPECT_EQ(Text(list, 0, 0), "ok");
  ExpectConsistent(list);
}

}  // namespace
