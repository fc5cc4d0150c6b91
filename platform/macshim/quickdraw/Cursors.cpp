// Cursors as state: which cursor is set, how often it is hidden, whether it is obscured. Nothing is
// shown; a display back end or a test reads the state.
#include <cstring>

#include "macshim/quickdraw/QuickDrawInternal.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/resources/Resources.h"

namespace macshim::qd {
namespace {

Cursor currentCursor{};
SInt16 level = 0;
bool obscured = false;
bool color = false;
uint32_t setCalls = 0;

// A 'crsr' resource starts with the colour cursor record, whose 1-bit image, mask and hot spot are
// all a state-only cursor needs.
constexpr Size kCrsrRecordBytes = sizeof(CCrsr);

}  // namespace

void ResetCursors() {
  currentCursor = Globals().arrow;
  level = 0;
  obscured = false;
  color = false;
  setCalls = 0;
}

}  // namespace macshim::qd

using namespace macshim::qd;

namespace macshim {
CursorState CurrentCursorState() { return CursorState{currentCursor, level, obscured, color, setCalls}; }
}  // namespace macshim

void InitCursor() {
  ResetCursors();
}

void MacSetCursor(const Cursor* crsr) {
  ++setCalls;
  if (!crsr) return;
  currentCursor = *crsr;
  color = false;
}

void HideCursor() { --level; }

// Showing never goes past visible: extra calls are ignored, as the Toolbox does.
void MacShowCursor() {
  if (level < 0) ++level;
  obscured = false;
}

void ObscureCursor() { obscured = true; }

// The 'CURS' resource itself is the cursor record.
CursHandle MacGetCursor(SInt16 cursorID) {
  Handle resource = GetResource(FourCharCode("CURS"), cursorID);
  if (!resource || GetHandleSize(resource) < Size(sizeof(Cursor))) return nullptr;
  return reinterpret_cast<CursHandle>(resource);
}

// A new colour cursor from a 'crsr' resource: the record with its 1-bit image; the colour pixel map is
// not read (cursors are not drawn).
CCrsrHandle GetCCursor(SInt16 crsrID) {
  Handle resource = GetResource(FourCharCode("crsr"), crsrID);
  if (!resource || GetHandleSize(resource) < kCrsrRecordBytes) return nullptr;
  CCrsrHandle cursor = NewRecordHandle<CCrsr>();
  if (!cursor) return nullptr;
  CCrsr* record = cursor->get();
  std::memcpy(record, resource->get(), sizeof(CCrsr));
  record->crsrMap = nullptr;
  record->crsrData = nullptr;
  record->crsrXData = nullptr;
  record->crsrXHandle = nullptr;
  record->crsrID = crsrID;
  return cursor;
}

void SetCCursor(CCrsrHandle cCrsr) {
  CCrsr* record = Deref(cCrsr);
  if (!record) return;
  std::memcpy(currentCursor.data, record->crsr1Data, sizeof currentCursor.data);
  std::memcpy(currentCursor.mask, record->crsrMask, sizeof currentCursor.mask);
  currentCursor.hotSpot = record->crsrHotSpot;
  color = true;
}

// Only handles of the Memory Manager are given back; anything else is left alone.
void DisposeCCursor(CCrsrHandle cCrsr) {
  if (cCrsr && macshim::IsValidHandle(reinterpret_cast<Handle>(cCrsr))) DisposeRecordHandle(cCrsr);
}
