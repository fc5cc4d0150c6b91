// Cells: rows and columns added and deleted, each cell's bytes set, appended, read and located, the
// selection bits, walking and searching the cells.
//
// Layout reminder: cellArray[i] is the offset of cell i's bytes in the cells handle (0x8000: selected),
// cellArray[count] the end of the data; cells run row after row. A change of rows or columns builds
// the new offsets and data in one pass; a change of one cell's bytes moves the bytes after it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "macshim/lists/ListsInternal.h"
#include "macshim/memory/Memory.h"
#include "macshim/textutils/TextUtils.h"
#include "win/trace.h"

namespace macshim::lists {

Span CellSpan(ListHandle list, int index) {
  // Whatever the offsets say, the span stays inside the handle: with 10 bytes of data, offsets 8
  // and 14 give the span 8 to 10, and a backward pair gives an empty one.
  const ListRec& r = RecordOf(list);
  const int size = int(GetHandleSize(reinterpret_cast<Handle>(r.cells.get())));
  const int start = std::min(OffsetOf(r, index), size);
  const int end = std::clamp(OffsetOf(r, index + 1), start, size);
  return Span{start, end - start};
}

bool SetSelectedBit(ListHandle list, int index, bool selected) {
  UInt16& entry = RecordOf(list).cellArray[index];
  const UInt16 now = selected ? UInt16(entry | kSelectedBit) : UInt16(entry & ~kSelectedBit);
  if (now == entry) return false;
  entry = now;
  return true;
}

namespace {

// Gives the list new bounds; new cell (row, column), counted from the new bounds' top left, takes the
// bytes and selection of old cell source(row, column), or is empty for -1. False, nothing changed, when
// the cell limit or memory refuses.
template <class Source>
bool Reshape(ListHandle list, const ListBounds& bounds, Source source) {
  const int rows = bounds.bottom - bounds.top, columns = bounds.right - bounds.left;
  const int count = rows * columns;
  if (rows > 32767 || columns > 32767 || count > kMaxCells) {
    Trace(TraceChannel::windows, "List Manager: %d rows of %d columns are more than a list holds", rows, columns);
    return false;
  }
  // The new offsets and bytes are built beside the old ones, so a refusal further down still finds
  // the old list whole.
  std::vector<UInt16> offsets;
  std::vector<char> data;
  offsets.reserve(size_t(count) + 1);
  {
    const ListRec& r = RecordOf(list);
    // A bare pointer into the handle, good only while nothing resizes it; the block ends before
    // the first SetHandleSize.
    const char* bytes = reinterpret_cast<Handle>(r.cells.get())->get();
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < columns; ++column) {
        const int from = source(row, column);
        // A cell starts where the data ends so far. Putting an empty row between one-column cells
        // "ab" and "c" gives the offsets 0, 2, 2 and the end 3: the new cell has no length and
        // pushes nothing along.
        offsets.push_back(UInt16(data.size() | (from >= 0 && IsSelected(r, from) ? kSelectedBit : 0)));
        if (from < 0) continue;
        const Span span = CellSpan(list, from);
        data.insert(data.end(), bytes + span.offset, bytes + span.offset + span.length);
      }
  }
  offsets.push_back(UInt16(data.size()));  // removing and adding empty cells never grows the data
  Handle record = reinterpret_cast<Handle>(list);
  const Size oldSize = GetHandleSize(record);
  // The record grows before anything is written but shrinks only at the very end: cut down here,
  // it would lose old offsets that are still needed if the cells handle refuses its new size.
  if (RecordSize(count) > oldSize) {
    SetHandleSize(record, RecordSize(count));
    if (MemError() != noErr) return false;
  }
  Handle cells = Find(list)->cells;
  SetHandleSize(cells, Size(data.size()));
  if (MemError() != noErr) {
    SetHandleSize(record, oldSize);
    return false;
  }
  if (!data.empty()) std::memcpy(cells->get(), data.data(), data.size());
  std::memcpy(RecordOf(list).cellArray, offsets.data(), offsets.size() * 2);
  if (RecordSize(count) < oldSize) SetHandleSize(record, RecordSize(count));
  SetBounds(list, bounds);
  return true;
}

// After rows or columns changed: the visible cells and scroll bars follow, and the view is drawn again.
void ShapeChanged(ListHandle list) {
  FixVisible(RecordOf(list));
  AdjustScrollBars(list);
  if (CanDraw(list)) DrawCells(list, nullptr);
}

// Replaces (or appends to) cell `index`'s bytes.
void PutCellData(ListHandle list, Cell cell, const void* dataPtr, SInt16 dataLen, bool append) {
  if (!Find(list)) return;
  const int index = IndexOf(RecordOf(list), cell);
  if (index < 0) return;
  // A null pointer or negative length counts as no bytes: a set then empties the cell, an append
  // leaves its bytes alone.
  const int length = dataPtr ? std::max<int>(0, dataLen) : 0;
  // The bytes may lie in the cell data itself (an address from LGetCellDataLocation): copy them first.
  const std::vector<char> bytes(static_cast<const char*>(dataPtr), static_cast<const char*>(dataPtr) + length);
  Handle cells = Find(list)->cells;
  const int size = int(GetHandleSize(cells));
  const Span span = CellSpan(list, index);
  const int newLength = append ? span.length + length : length;
  const int delta = newLength - span.length;
  if (size + delta > kMaxDataBytes) {
    Trace(TraceChannel::windows, "List Manager: a list's cells hold at most %d bytes; cell %d,%d left as it was",
          kMaxDataBytes, cell.h, cell.v);
    return;
  }
  // Growing comes before the move and shrinking after it, so the tail is inside the handle both
  // where it was and where it goes.
  if (delta > 0) {
    SetHandleSize(cells, size + delta);
    if (MemError() != noErr) return;
  }
  char* base = cells->get();
  const int tail = span.offset + span.length;
  // Shifts everything behind the cell. With cells of 3, 2 and 4 bytes, setting the middle one to 5
  // bytes moves 4 bytes from 5 to 8, and the offsets 0, 3, 5, 9 become 0, 3, 8, 12.
  std::memmove(base + tail + delta, base + tail, size_t(size - tail));
  if (length) std::memcpy(base + (append ? tail : span.offset), bytes.data(), size_t(length));
  if (delta < 0) SetHandleSize(cells, size + delta);
  ListRec& r = RecordOf(list);
  const int count = CellCount(r);
  const int end = size + delta;
  // Starts behind the cell, whose own offset does not move; each later entry keeps its selected
  // bit, and the last is set to the exact end.
  for (int i = index + 1; i <= count; ++i) {  // in order and inside the data, whatever they said before
    const int moved = i == count ? end : std::clamp(OffsetOf(r, i) + delta, OffsetOf(r, i - 1), end);
    r.cellArray[i] = UInt16((r.cellArray[i] & kSelectedBit) | moved);
  }
  if (CanDraw(list)) DrawCell(list, cell);
}

// The index to start a walk at for a cell: its own, or the next one after it in row order when it lies
// outside the columns; the cell count when past the end.
int StartIndex(const ListRec& r, Cell c) {
  const int columns = Columns(r), count = CellCount(r);
  if (columns == 0 || c.v >= r.dataBounds.bottom) return count;
  if (c.v < r.dataBounds.top) return 0;
  const int row = c.v - r.dataBounds.top;
  // With 3 columns from 0, a cell in row 1 at column 5 gives 6, the start of row 2, and at column
  // -1 gives 3, the start of row 1. To the right of the last row this comes to the cell count,
  // which ends the walk.
  if (c.h < r.dataBounds.left) return row * columns;
  if (c.h >= r.dataBounds.right) return (row + 1) * columns;
  return row * columns + (c.h - r.dataBounds.left);
}

// Letters match whatever their case, and an empty wanted text matches every cell, so such a search
// stops at the cell it starts from.
bool PrefixMatch(const char* cell, int cellLength, const char* wanted, int wantedLength) {
  if (cellLength < wantedLength) return false;
  for (int i = 0; i < wantedLength; ++i)
    if (UpperMacRomanChar(UInt8(cell[i])) != UpperMacRomanChar(UInt8(wanted[i]))) return false;
  return true;
}

}  // namespace
}  // namespace macshim::lists

using namespace macshim;
using namespace macshim::lists;

// ---- Rows and columns ----

SInt16 LAddRow(SInt16 count, SInt16 rowNum, ListHandle lHandle) {
  if (!Find(lHandle)) return 0;
  ListBounds bounds = RecordOf(lHandle).dataBounds;
  // A row outside the list means append at the bottom. The adjusted number is what the caller gets
  // back, even when Reshape refuses.
  if (rowNum < bounds.top || rowNum > bounds.bottom) rowNum = bounds.bottom;
  if (count <= 0) return rowNum;
  const int at = rowNum - bounds.top, columns = Columns(RecordOf(lHandle));
  bounds.bottom = SInt16(std::min(32767, bounds.bottom + count));
  const int added = bounds.bottom - RecordOf(lHandle).dataBounds.bottom;
  const bool done = Reshape(lHandle, bounds, [&](int row, int column) {
    // Worked out from the new rows: with 2 rows added at row 1, new rows 1 and 2 are empty and new
    // row 3 takes old row 1.
    return row < at ? row * columns + column : row < at + added ? -1 : (row - added) * columns + column;
  });
  if (done) ShapeChanged(lHandle);
  return rowNum;
}

SInt16 LAddColumn(SInt16 count, SInt16 colNum, ListHandle lHandle) {
  if (!Find(lHandle)) return 0;
  ListBounds bounds = RecordOf(lHandle).dataBounds;
  if (colNum < bounds.left || colNum > bounds.right) colNum = bounds.right;
  if (count <= 0) return colNum;
  const int at = colNum - bounds.left, columns = Columns(RecordOf(lHandle));
  bounds.right = SInt16(std::min(32767, bounds.right + count));
  const int added = bounds.right - RecordOf(lHandle).dataBounds.right;
  const bool done = Reshape(lHandle, bounds, [&](int row, int column) {
    // columns is still the old count, the stride of the old cells: with 3 columns and one added at
    // 1, new column 2 of row 1 takes 1 * 3 + 2 - 1 = 4, which is old column 1 of that row.
    return column < at ? row * columns + column : column < at + added ? -1 : row * columns + column - added;
  });
  if (done) ShapeChanged(lHandle);
  return colNum;
}

void LDelRow(SInt16 count, SInt16 rowNum, ListHandle lHandle) {
  if (!Find(lHandle) || count < 0) return;
  ListBounds bounds = RecordOf(lHandle).dataBounds;
  // These starting values delete every row: a count of 0 keeps them, and rowNum is not looked at.
  int at = 0, removed = bounds.bottom - bounds.top;
  if (count > 0) {
    if (rowNum < bounds.top || rowNum >= bounds.bottom) return;
    at = rowNum - bounds.top;
    removed = std::min<int>(count, bounds.bottom - rowNum);
  }
  const int columns = Columns(RecordOf(lHandle));
  bounds.bottom = SInt16(bounds.bottom - removed);
  if (Reshape(lHandle, bounds, [&](int row, int column) {
        return (row < at ? row : row + removed) * columns + column;
      }))
    ShapeChanged(lHandle);
}

void LDelColumn(SInt16 count, SInt16 colNum, ListHandle lHandle) {
  if (!Find(lHandle) || count < 0) return;
  ListBounds bounds = RecordOf(lHandle).dataBounds;
  int at = 0, removed = bounds.right - bounds.left;
  if (count > 0) {
    if (colNum < bounds.left || colNum >= bounds.right) return;
    at = colNum - bounds.left;
    removed = std::min<int>(count, bounds.right - colNum);
  }
  const int columns = Columns(RecordOf(lHandle));
  bounds.right = SInt16(bounds.right - removed);
  if (Reshape(lHandle, bounds, [&](int row, int column) {
        return row * columns + (column < at ? column : column + removed);
      }))
    ShapeChanged(lHandle);
}

// ---- Cells ----

void LSetCell(const void* dataPtr, SInt16 dataLen, Cell theCell, ListHandle lHandle) {
  PutCellData(lHandle, theCell, dataPtr, dataLen, false);
}

void LAddToCell(const void* dataPtr, SInt16 dataLen, Cell theCell, ListHandle lHandle) {
  PutCellData(lHandle, theCell, dataPtr, dataLen, true);
}

// Replacing with no bytes empties the cell; its selected bit stays as it is.
void LClrCell(Cell theCell, ListHandle lHandle) { PutCellData(lHandle, theCell, nullptr, 0, false); }

void LGetCell(void* dataPtr, SInt16* dataLen, Cell theCell, ListHandle lHandle) {
  if (!dataLen) return;
  const int index = Find(lHandle) ? IndexOf(RecordOf(lHandle), theCell) : -1;
  if (index < 0 || !dataPtr) {
    *dataLen = 0;
    return;
  }
  const Span span = CellSpan(lHandle, index);
  // *dataLen comes in as the buffer's size and goes out as the bytes copied: a 12-byte cell read
  // into 8 bytes gives its first 8, with no sign that more was there.
  const int copied = std::clamp<int>(*dataLen, 0, span.length);
  if (copied) std::memcpy(dataPtr, Find(lHandle)->cells->get() + span.offset, size_t(copied));
  *dataLen = SInt16(copied);
}

void LGetCellDataLocation(SInt16* offset, SInt16* len, Cell theCell, ListHandle lHandle) {
  // The offset counts from the start of the cells handle and goes stale once an earlier cell's
  // length or the list's shape changes. A cell outside the list gives 0 and 0.
  const int index = Find(lHandle) ? IndexOf(RecordOf(lHandle), theCell) : -1;
  const Span span = index >= 0 ? CellSpan(lHandle, index) : Span{0, 0};
  if (offset) *offset = SInt16(span.offset);
  if (len) *len = SInt16(span.length);
}

// ---- Selection, walking, searching ----

void LSetSelect(Boolean setIt, Cell theCell, ListHandle lHandle) {
  if (!Find(lHandle)) return;
  const int index = IndexOf(RecordOf(lHandle), theCell);
  if (index >= 0 && SetSelectedBit(lHandle, index, setIt)) HiliteCell(lHandle, theCell);
}

Boolean LGetSelect(Boolean next, Cell* theCell, ListHandle lHandle) {
  if (!theCell || !Find(lHandle)) return false;
  const ListRec& r = RecordOf(lHandle);
  if (!next) {
    const int index = IndexOf(r, *theCell);
    return index >= 0 && IsSelected(r, index);
  }
  const int count = CellCount(r);
  // The walk includes the cell passed in, so a caller going through the selection must step on,
  // with LNextCell for example, or it gets the same cell again. *theCell is left alone when none
  // is found.
  for (int i = StartIndex(r, *theCell); i < count; ++i)
    if (IsSelected(r, i)) {
      *theCell = CellAt(r, i);
      return true;
    }
  return false;
}

Boolean LNextCell(Boolean hNext, Boolean vNext, Cell* theCell, ListHandle lHandle) {
  if (!theCell || !Find(lHandle)) return false;
  const ListRec& r = RecordOf(lHandle);
  if (!InBounds(r, *theCell)) return false;
  Cell c = *theCell;
  // Both flags together walk in row order: with 3 columns, column 2 of row 0 leads to column 0 of
  // row 1. hNext alone stops at the row's end, vNext alone stays in its column.
  if (hNext && c.h + 1 < r.dataBounds.right) {
    ++c.h;
  } else if (vNext && c.v + 1 < r.dataBounds.bottom) {
    ++c.v;
    if (hNext) c.h = r.dataBounds.left;
  } else {
    return false;
  }
  *theCell = c;
  return true;
}

Cell LLastClick(ListHandle lHandle) { return Find(lHandle) ? RecordOf(lHandle).lastClick : Cell{-1, -1}; }

Boolean LSearch(const void* dataPtr, SInt16 dataLen, ListSearchUPP searchProc, Cell* theCell, ListHandle lHandle) {
  if (!theCell || !Find(lHandle)) return false;
  ListSearchProcPtr match = nullptr;
  if (const uintptr_t bits = reinterpret_cast<uintptr_t>(searchProc); bits) {
    if (IsNativeSearchProc(bits)) match = searchProc;
    else TraceForeignProcedure("LSearch's match procedure", bits);
  }
  const int wantedLength = dataPtr ? std::max<int>(0, dataLen) : 0;
  const std::vector<char> wanted(static_cast<const char*>(dataPtr), static_cast<const char*>(dataPtr) + wantedLength);
  Handle cells = Find(lHandle)->cells;
  const SInt8 state = HGetState(cells);
  // The match procedure gets bare pointers into the cells, so the handle must not move while it
  // runs; the state from before is put back at the end.
  HLock(cells);
  bool found = false;
  const int count = CellCount(RecordOf(lHandle));
  for (int i = StartIndex(RecordOf(lHandle), *theCell); i < count && !found; ++i) {
    const Span span = CellSpan(lHandle, i);
    char* bytes = cells->get() + span.offset;
    found = match ? match(bytes, const_cast<char*>(wanted.data()), SInt16(span.length), SInt16(wantedLength)) == 0
                  : PrefixMatch(bytes, span.length, wanted.data(), wantedLength);
    // The match procedure may dispose of the list. A match is then still reported, but *theCell
    // keeps its old value.
    if (found && Find(lHandle)) *theCell = CellAt(RecordOf(lHandle), i);
    if (!Find(lHandle)) break;  // the match procedure disposed of the list
  }
  if (IsValidHandle(cells)) HSetState(cells, state);
  return found;
}
