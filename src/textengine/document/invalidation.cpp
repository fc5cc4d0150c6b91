/*
 * Marks text for layout and selection points for locating again. The document version of
 * sxInvalSelect works in order through the cached character locations, the text blocks from the
 * first one touched, and the selection points from that block's start on. The ref version adds
 * only the locking, and the two functions that flag the selection leave the blocks alone.
 */
#include "textengine/document/invalidation.h"

#include "textengine/core/hooks.h"
#include "textengine/document/areas.h"
#include "textengine/document/document_access.h"
#include "textengine/document/text_blocks.h"
#include "textengine/layout/block_layout.h"

namespace textengine {
namespace {

constexpr int32_t kCaretShown = 0x00040000;
constexpr int16_t kCaretOff = 4;

// The points in use: both ends of every range, or the insertion point.
int32_t PointsInUse(const StylerDocument* doc) { return doc->num_selections ? 2 * doc->num_selections : 1; }

}  // namespace

void EmptyCharLocCache(CharLocCache& entry) {
  entry.begin = -1;
  entry.end = -1;
}

void sxInvalSelect(StylerDocument* doc, int32_t begin, int32_t end) {
  begin = sxClampOffset(doc, begin);
  end = sxClampOffset(doc, end);
  doc->attributes |= kAttrChanged | kAttrRebuildRegions;
  // Both ranges leave out their end: an entry for 10 to 20 is emptied by a change to 19 to 25 but
  // not by one to 20 to 25. A begin of -1 marks an entry that is already empty.
  for (CharLocCache& entry : doc->char_loc_cache)
    if (entry.begin >= 0 && entry.begin < end && begin < entry.end) EmptyCharLocCache(entry);
  MemoryRef blocks = doc->textblocks.get();
  if (!blocks) return;
  int16_t index = 0;
  sxLocateTextblock(doc, begin, &index, 0, 0);
  UnuseMemory(blocks);
  Textblock* first = static_cast<Textblock*>(UseMemory(blocks));
  int32_t n = GetMemorySize(blocks);
  const int32_t from = first[index].begin;
  for (int32_t i = index; i < n; i++) {
    // The mask keeps the two bits of 0x180 and kNewBlockFlags replaces the rest. The block holding
    // begin is marked even when the range is empty, as the end is tested afterwards.
    first[i].block_flags = uint16_t((first[i].block_flags & 0x180) | kNewBlockFlags);
    if (first[i].end >= end) break;
  }
  UnuseMemory(blocks);
  MemoryRef points = doc->select_list.get();
  if (!points) return;
  SelectPoint* p = static_cast<SelectPoint*>(UseMemory(points));
  for (int32_t i = 0, n_points = PointsInUse(doc); i < n_points && i < GetMemorySize(points); i++)
    if (p[i].offset >= from) p[i].select_flags |= SELECT_STALE;
  if (doc->num_selections == 0 && p[0].offset >= from) doc->caret_memory = LongPoint{0, 0};
  UnuseMemory(points);
}

void sxInvalSelect(StylerRef ref, int32_t begin, int32_t end) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return;
  sxInvalSelect(doc, begin, end);
  UnuseDocument(ref);
}

void sxMarkSelectionStale(StylerDocument* doc, int16_t hide_caret) {
  MemoryRef points = doc->select_list.get();
  if (!points) return;
  SelectPoint* p = static_cast<SelectPoint*>(UseMemory(points));
  // The hook gets the point before it is flagged below; a point already stale is not passed to it.
  if (doc->num_selections == 0 && hide_caret && (doc->attributes & kCaretShown) && !(p[0].select_flags & SELECT_STALE))
    Hook<kCursorProc>(doc)(doc, p, kCaretOff);
  int32_t n = doc->num_selections ? 2 * doc->num_selections : 2;
  for (int32_t i = 0; i < n && i < GetMemorySize(points); i++) p[i].select_flags |= SELECT_STALE;
  UnuseMemory(points);
  doc->attributes |= kAttrChanged;
}

void sxFlagSelectionStale(StylerDocument* doc) {
  MemoryRef points = doc->select_list.get();
  if (!points) return;
  SelectPoint* p = static_cast<SelectPoint*>(UseMemory(points));
  for (int32_t i = 0, n = PointsInUse(doc); i < n && i < GetMemorySize(points); i++) p[i].select_flags |= SELECT_STALE;
  UnuseMemory(points);
}

int32_t sxSelectionStart(StylerDocument* doc) {
  MemoryRef points = doc->select_list.get();
  if (!points || GetMemorySize(points) == 0) return 0;
  SelectPoint first;
  GetMemoryRecord(points, 0, &first);
  return first.offset;
}

}  // namespace textengine
