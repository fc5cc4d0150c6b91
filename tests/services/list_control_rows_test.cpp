// The list control's record and rows: the record as NewListControl leaves it, inserting, deleting,
// setting and selecting rows against a model of texts and selection bits, searching, the row limits,
// a row height of 0, and a record whose index the object code broke.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "services/list_control_fixture.h"

namespace {

const Rect kView{0, 0, 100, 200};  // 10 rows of 10 pixels

class ListRows : public test::ListControlTest {
 protected:
  ListRows() : ListControlTest(kView) {}

  // Word 0 of the index is the guest address of the text handle, read again at each call.
  Handle Text() const { return HostPointer<GuestPtr<char>>(Words()[0]); }
  // A row that is missing or cannot be read gives "<nil>", which keeps it apart from an existing
  // row with an empty text.
  std::string Cell(int row) const {
    int16_t length = -1;
    const char* bytes = static_cast<const char*>(GetListCellData(list, int16_t(row), &length));
    return bytes ? std::string(bytes, size_t(length)) : "<nil>";
  }
  void Set(int row, const std::string& text) const {
    SetListCell(text.data(), int16_t(text.size()), Point{int16_t(row), 0}, list);
  }
  // The cell carries the starting row in and the found row out; -1 stands for no match.
  int16_t Search(const std::string& text, int from) const {
    Point cell{int16_t(from), 0};
    return SearchListRows(text.data(), int16_t(text.size()), 0, &cell, list) ? cell.v : -1;
  }
};

TEST_F(ListRows, ANewListIsTheRecordItsReadersExpect) {
  EXPECT_EQ(GetHandleSize(list), 92);
  const ListControlRecord& r = Record();
  EXPECT_EQ(r.viewRect.bottom, 100);
  EXPECT_EQ(r.port.get(), window);
  EXPECT_EQ(r.rowCount, 0);
  EXPECT_EQ(r.anchorRow, 0);
  EXPECT_EQ(r.drawingOn, 0) << "drawing, the flags and the click loop are the application's to write";
  const std::vector<uint32_t> words = Words();
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[1], 0u);
  ASSERT_EQ(GetHandleSize(Text()), 4);
  EXPECT_EQ(std::string(Text()->get(), 4), std::string(4, '\0'));
  ControlHandle bar = reinterpret_cast<ControlHandle>(r.scrollBar.get());
  ASSERT_TRUE(macshim::IsLiveControl(bar));
  Rect barRect;
  GetControlBounds(bar, &barRect);
  // The bar takes the last 16 pixels of the view's width: 200 - 16 = 184.
  EXPECT_EQ(barRect.left, 184);
  EXPECT_EQ(barRect.right, 200);
  EXPECT_EQ(barRect.bottom, 100);
  EXPECT_EQ(GetControlMaximum(bar), 1);
}

TEST_F(ListRows, TheRowCasesOfTheInterface) {
  // The answer is the number of the last row inserted, not how many there were.
  EXPECT_EQ(InsertListRows(3, 0, list), 2) << "3 rows before row 0 of an empty list";
  EXPECT_EQ(Record().rowCount, 3);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(Cell(row), "");

  // Row 1 is filled before row 0, so that the second call has to push the first text and its
  // offset along.
  Set(1, "abc");
  Set(0, "xy");
  EXPECT_EQ(Cell(0), "xy");
  EXPECT_EQ(Cell(1), "abc");
  EXPECT_EQ(Words()[2], 2u) << "row 1 starts at offset 2";
  EXPECT_EQ(Words()[4], 5u) << "the end offset";

  SelectListRow(1, Point{1, 0}, list);
  // A row's word holds both its start offset and its selection bit, so the bit must be masked off
  // before the offset is used.
  EXPECT_EQ(Words()[2], kListRowSelected | 2u) << "only the top bit";
  EXPECT_EQ(Cell(1), "abc");
  Point cell{0, 0};
  // With 1 the search runs on from the cell and moves it; with 0 the question is only whether that
  // very cell is selected.
  EXPECT_EQ(GetListSelection(1, &cell, list), 1);
  EXPECT_EQ(cell.v, 1);
  EXPECT_EQ(GetListSelection(0, &cell, list), 1);
  cell.v = 2;
  EXPECT_EQ(GetListSelection(1, &cell, list), 0);
  cell.v = -1;
  EXPECT_EQ(GetListSelection(0, &cell, list), 0);

  Set(2, "q");
  EXPECT_EQ(Search("", 0), 3) << "an empty text matches the row past the last";
  EXPECT_EQ(Search("abc", 0), 1);
  EXPECT_EQ(Search("ab", 0), -1) << "whole texts, not beginnings";
  EXPECT_EQ(Search("xy", -5), 0) << "a negative start counts as 0";
  EXPECT_EQ(Search("xy", 1), -1);

  DeleteListRows(1, 3, list);
  EXPECT_EQ(Record().rowCount, 3) << "count 1 at rowCount deletes nothing";
  DeleteListRows(1, -1, list);
  DeleteListRows(2, 4, list);
  EXPECT_EQ(Record().rowCount, 3);
  // The count comes first, then the row: five rows are asked for from row 1 and the two that exist
  // go.
  DeleteListRows(5, 1, list);
  EXPECT_EQ(Record().rowCount, 1) << "at most the rows to the end";
  EXPECT_EQ(Cell(0), "xy");

  InsertListRows(20, 1, list);
  Record().firstVisibleRow = 6;
  // A count of 0 deletes all the rows. The scroll position returns to 0, and lastVisibleRow
  // becomes 10 because ten rows fit the view.
  DeleteListRows(0, 0, list);
  EXPECT_EQ(Record().rowCount, 0);
  EXPECT_EQ(Record().firstVisibleRow, 0);
  EXPECT_EQ(Record().lastVisibleRow, 10);
  EXPECT_EQ(Words().size(), 2u);
  EXPECT_EQ(Words()[1], 0u);
  EXPECT_EQ(GetHandleSize(Text()), 4) << "the bytes went with their rows";
  EXPECT_EQ(Cell(0), "<nil>");
  EXPECT_EQ(Cell(-1), "<nil>");
}

TEST_F(ListRows, CountsAndLimits) {
  EXPECT_EQ(InsertListRows(0, 0, list), -1);
  EXPECT_EQ(InsertListRows(-4, 0, list), -1);
  EXPECT_EQ(Record().rowCount, 0);
  EXPECT_EQ(InsertListRows(2, 50, list), 1) << "past the last row: at the end";
  EXPECT_EQ(InsertListRows(1, -3, list), 2);
  // Three rows exist already, so 32,764 of the 32,767 asked for fit, and the last of them is row
  // 32,763.
  EXPECT_EQ(InsertListRows(kListMaxRows, 0, list), kListMaxRows - 4) << "rows 0 to 32,763, none past 32,767";
  EXPECT_EQ(Record().rowCount, kListMaxRows);
  EXPECT_EQ(InsertListRows(1, 0, list), kListMaxRows - 1) << "full: the last valid row";
  EXPECT_EQ(Record().rowCount, kListMaxRows);
  EXPECT_EQ(int(Words().size()), kListMaxRows + 2);
  Set(kListMaxRows - 1, "last");
  EXPECT_EQ(Search("last", 0), kListMaxRows - 1);
  // The last row holds a text here, so the empty search ends one past it, at 32,767, which an
  // int16_t can still hold.
  EXPECT_EQ(Search("", kListMaxRows - 1), kListMaxRows);
}

TEST_F(ListRows, RowsBeforeTheRowHeightIsSet) {
  Record().rowHeight = 0;
  EXPECT_EQ(InsertListRows(30, 0, list), 29);
  EXPECT_EQ(Record().lastVisibleRow, Record().firstVisibleRow) << "no row fits a view of rows 0 high";
  SetListDrawing(1, list);
  UpdateListControl(nullptr, list);
  ScrollListPart(list, kListPageDown);
  AutoScrollList(list);
  EXPECT_EQ(Record().firstVisibleRow, 0);
  EXPECT_EQ(services::ListRowAt(list, Point{5, 5}), -1);
  // A negative height must not scroll the list either, while deleting still works: 3 of the 30
  // rows go.
  Record().rowHeight = -10;
  ScrollListPart(list, kListDownArrow);
  DeleteListRows(3, 0, list);
  EXPECT_EQ(Record().rowCount, 27);
  EXPECT_EQ(Record().firstVisibleRow, 0);
}

// A run of random calls agrees with a model of the rows (text and selection), and the index stays whole:
// offsets in order from 0, the end offset at the text's length, the text 4 bytes longer.
TEST_F(ListRows, RandomCallsAgreeWithAModel) {
  struct Row {
    std::string text;
    bool selected;
  };
  std::vector<Row> model;
  // The fixed seed lets a failing step be reproduced.
  std::mt19937 random(78);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int step = 0; step < 1500; ++step) {
    const int n = int(model.size());
    // Rows up to two beyond either end are drawn as well, to reach the refused and the adjusted
    // positions.
    const int row = pick(-2, n + 2);
    SCOPED_TRACE("step " + std::to_string(step) + " row " + std::to_string(row));
    switch (pick(0, 3)) {
      case 0: {
        const int count = pick(-1, 4);
        const int16_t answer = InsertListRows(int16_t(count), int16_t(row), list);
        int last = -1;
        // The position is judged anew for each inserted row, and one outside the list means the
        // end. With 5 rows, row -1 and count 3, the first goes to 5, the second to 0 and the third
        // to 1, so the answer is 1.
        for (int i = 0; i < count; ++i) {
          const int size = int(model.size());
          int at = row + i;
          if (at < 0 || at > size) at = size;
          // A row put before an existing one starts with that row's selection bit; one added at
          // the end starts unselected.
          model.insert(model.begin() + at, Row{"", at < size && model[size_t(at)].selected});
          last = at;
        }
        EXPECT_EQ(answer, last);
        break;
      }
      case 1: {
        // A count of 0 empties the list, so it is drawn only about one time in four.
        const int count = pick(0, 3) == 0 ? 0 : pick(1, 3);
        DeleteListRows(int16_t(count), int16_t(row), list);
        // Outside 0 to n nothing happens, even for a count of 0. Row n itself passes: there a
        // count of 0 still clears the list, and other counts delete nothing.
        if (row < 0 || row > n) break;
        if (count == 0)
          model.clear();
        else if (row < n)
          model.erase(model.begin() + row, model.begin() + std::min(n, row + count));
        break;
      }
      case 2: {
        const std::string text(size_t(pick(0, 6)), char('a' + pick(0, 3)));
        Set(row, text);
        if (row >= 0 && row < n) model[size_t(row)].text = text;
        break;
      }
      default: {
        const bool on = pick(0, 1);
        SelectListRow(on, Point{int16_t(row), 0}, list);
        if (row >= 0 && row < n) model[size_t(row)].selected = on;
        break;
      }
    }
    ASSERT_EQ(Record().rowCount, int(model.size()));
    const std::vector<uint32_t> words = Words();
    ASSERT_EQ(words.size(), model.size() + 2);
    // The running sum of the text lengths is what each row's word must hold: "aa", "" and "bbb"
    // give 0, 2 and 2, with the end offset 5.
    uint32_t offset = 0;
    for (size_t i = 0; i < model.size(); ++i) {
      ASSERT_EQ(words[i + 1] & ~kListRowSelected, offset);
      ASSERT_EQ(bool(words[i + 1] & kListRowSelected), model[i].selected) << "row " << i;
      ASSERT_EQ(Cell(int(i)), model[i].text) << "row " << i;
      offset += uint32_t(model[i].text.size());
    }
    ASSERT_EQ(words.back(), offset);
    ASSERT_EQ(GetHandleSize(Text()), Size(offset + 4));
    if (!model.empty()) {
      const std::string& wanted = model[size_t(pick(0, int(model.size()) - 1))].text;
      int found = -1;
      // Several rows may share a text, so the model looks for the first, as a search from row 0
      // does.
      for (size_t i = 0; i < model.size() && found < 0; ++i)
        if (model[i].text == wanted) found = int(i);
      ASSERT_EQ(Search(wanted, 0), wanted.empty() && found < 0 ? int(model.size()) : found);
    }
  }
}

// The object code writes the record: an index that does not fit its handles reads as an empty list,
// is never changed, and says so in a trace; a row whose own offsets do not fit reads as empty.
TEST_F(ListRows, ABrokenIndexIsNeverFollowed) {
  InsertListRows(3, 0, list);
  Set(0, "one");
  Set(1, "two");
  const std::vector<uint32_t> whole = Words();
  // Taken while the index is whole, since some cases overwrite word 0 or the index handle.
  Handle text = Text();
  // Each case spoils the record or the index in one way; the same calls must then read no row and
  // change nothing.
  struct Case {
    const char* what;
    void (*breakIt)(ListControlRecord& r, uint32_t* words);
  } cases[] = {
      {"the end offset past the text",
       [](ListControlRecord&, uint32_t* words) { words[4] = 0x00100000; }},
      {"a row count past the index", [](ListControlRecord& r, uint32_t*) { r.rowCount = 40; }},
      {"a negative row count", [](ListControlRecord& r, uint32_t*) { r.rowCount = -2; }},
      {"word 0 not a handle", [](ListControlRecord&, uint32_t* words) { words[0] = 0x1234; }},
      {"word 0 the index itself",
       [](ListControlRecord& r, uint32_t* words) { words[0] = GuestAddress(r.cellData.get()); }},
      {"the index not a handle",
       [](ListControlRecord& r, uint32_t*) { r.cellData = GuestHandle::FromBits(0x2468); }},
  };
  win::RecordDebugOutput(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListControlRecord saved = Record();
    c.breakIt(Record(), reinterpret_cast<uint32_t*>(Index()->get()));
    win::ClearRecordedDebugOutput();
    EXPECT_EQ(Cell(0), "<nil>");
    EXPECT_EQ(InsertListRows(1, 0, list), -1);
    Set(1, "changed");
    SelectListRow(1, Point{0, 0}, list);
    DeleteListRows(1, 0, list);
    EXPECT_EQ(Search("", 0), -1);
    Point cell{0, 0};
    EXPECT_EQ(GetListSelection(1, &cell, list), 0);
    EXPECT_FALSE(win::RecordedDebugOutput().empty());
    EXPECT_EQ(std::string(text->get(), 6), "onetwo") << "the text is left alone";
    // The record goes back first: one case replaces cellData, and Index() would not lead to the
    // real index until that is restored.
    Record() = saved;
    std::memcpy(Index()->get(), whole.data(), whole.size() * 4);
  }
  // The record's own handle as the index: never followed, never resized.
  const GuestHandle cells = Record().cellData;
  // The record's handle is a live one, so being a handle is not enough to be accepted as the
  // index. An insertion that followed it would resize the record, which the 92 bytes below rule
  // out.
  Record().cellData = list;
  EXPECT_EQ(Cell(0), "<nil>");
  EXPECT_EQ(InsertListRows(1, 0, list), -1);
  EXPECT_EQ(GetHandleSize(list), 92);
  Record().cellData = cells;
  EXPECT_EQ(Cell(1), "two");
  // One row's offsets out of order: that row reads as empty, the others as they are.
  reinterpret_cast<uint32_t*>(Index()->get())[2] = 5;  // row 0 from 0 to 5, row 1 from 5 to 4
  reinterpret_cast<uint32_t*>(Index()->get())[3] = 4;  // row 2 from 4 to 6
  EXPECT_EQ(Cell(1), "<nil>");
  EXPECT_EQ(Cell(0), "onetw");
  // Row 1 runs backwards, from 5 to 4, so the call must leave it alone. Row 2 then still reads
  // bytes 4 and 5 of "onetwo".
  Set(1, "x");
  EXPECT_EQ(Cell(2), "wo") << "a row that does not read is not written";
}

}  // namespace
