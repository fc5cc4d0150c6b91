/*
 * Moves text with its styles and paragraph formats between documents. CopyOf appends the selected
 * ranges to a new shell document and stores their relative positions as its pair list; PasteOf
 * reads that list back and puts the pieces at the same spacing in the target. A styled range goes
 * the same way in both: text first, then sxCopyStyleRuns, sxCopyParFormats and sxNormalizeRuns,
 * since the run copiers need target offsets of text already there. sxCut and sxPaste wrap this in
 * edit calls that put the document back on failure, while sxCopyText yields plain bytes.
 */
#include "textengine/editing/clipboard.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "textengine/core/failure.h"
#include "textengine/core/hooks.h"
#include "textengine/document/document.h"
#include "textengine/document/areas.h"
#include "textengine/document/document_access.h"
#include "textengine/document/invalidation.h"
#include "textengine/document/text_blocks.h"
#include "textengine/drawing/painting.h"
#include "textengine/editing/edit_frame.h"
#include "textengine/editing/insertion.h"
#include "textengine/editing/selection.h"
#include "textengine/editing/typing.h"
#include "textengine/styles/char_styles.h"
#include "textengine/styles/paragraphs.h"
#include "textengine/styles/style_runs.h"

namespace textengine {

namespace {

MemoryGlobals* Mem(StylerDocument* doc) { return doc->globals->mem_globals.get(); }

void Wait(StylerDocument* doc, int16_t verb, int32_t done, int32_t total) {
  if (total > kWaitProgressBytes) Hook<kWaitProc>(doc)(doc, verb, done, total);
}

int32_t TotalLength(MemoryRef ranges) {
  int32_t total = 0;
  const SelectPair* r = static_cast<const SelectPair*>(UseMemory(ranges));
  for (int32_t k = 0, n = GetMemorySize(ranges); k < n; k++) total += r[k].end - r[k].begin;
  UnuseMemory(ranges);
  return total;
}

// The source index -> target index map of one sxCopyStyleRuns (kept between calls: a failure jumps
// past any destructor).
std::vector<int32_t> gStyleMap;

// Gives the target index for a source style, adding the style and its font to the target on first
// sight and answering from gStyleMap afterwards. sxCopyStyleRuns must have sized the map to this
// source's style table first.
uint16_t MapStyle(StylerDocument* source, StylerDocument* target, int16_t reason, uint16_t index) {
  const int32_t n = GetMemorySize(source->styles.get());
  if (n <= 0) return 0;
  if (index >= n) return MapStyle(source, target, reason, 0);  // a run naming no record: record 0's style
  if (gStyleMap[index] >= 0) return uint16_t(gStyleMap[index]);
  StyleInfo style;
  GetMemoryRecord(source->styles.get(), index, &style);
  // An index of -1 means no font record and is kept; one outside the table, such as 7 among 3
  // fonts, takes font 0.
  if (style.font_index != -1) {
    FontInfo font;
    const int32_t fonts = GetMemorySize(source->fonts.get());
    GetMemoryRecord(source->fonts.get(), style.font_index > 0 && style.font_index < fonts ? style.font_index : 0,
                    &font);
    style.font_index = sxAddFontInfo(target, &font);
  }
  // A sheet's definition arrives as text derived from the target's sheet of that id.
  style.style_flags &= ~kStyleSheetDefinition;
  // Uses belong to the source's runs; the target counts its own through AddStyleUse when the runs
  // go in.
  style.use_count = 0;
  const uint16_t mapped = uint16_t(sxAddStyleInfo(target, source, reason, &style));
  gStyleMap[index] = mapped;
  return mapped;
}

void AddStyleUse(StylerDocument* doc, uint16_t index, int32_t delta) {
  StyleInfo* style = static_cast<StyleInfo*>(UseMemoryRecordAt(doc->styles.get(), index, 0, 1));
  style->use_count += delta;
  const StyleInfo copy = *style;
  UnuseMemory(doc->styles.get());
  sxAdjustStyleUse(doc, &copy, delta);
}

struct ParSet {
  uint16_t index;
};
// Ignores the run's old index, so a changed range ends with the one in extra, which must point to
// a ParSet that outlives the sxApplyToRuns call.
uint16_t SetParIndex(RunChange* change, const StyleRun*) { return static_cast<ParSet*>(change->extra)->index; }

// The paragraph around offset in doc: [first, last).
void ParBounds(StylerDocument* doc, int32_t offset, int32_t* first, int32_t* last) {
  *first = 0;
  *last = doc->text_size;
  Hook<kParBoundaryProc>(doc)(doc, offset, first, last);
}

// The style index typing would use at offset: the character before, except at a paragraph's start.
uint16_t TypingStyleAt(StylerDocument* doc, int32_t offset) {
  // first stays equal to offset when offset is 0 and the hook isn't called. For a paragraph
  // starting at 20, offset 20 uses the style at 20 and offset 23 the style at 22.
  int32_t first = offset;
  if (offset > 0) Hook<kParBoundaryProc>(doc)(doc, offset, &first, nullptr);
  return sxStyleIndexAt(doc, offset <= 0 || first == offset ? offset : offset - 1);
}

bool IsHidden(StylerDocument* doc, const StyleInfo* style) {
  return (doc->attributes & kAttrHideHidden) && style->styles[kHidden];
}

}  // namespace

void sxReadText(StylerDocument* doc, int32_t begin, int32_t end, uint8_t* out) {
  ForEachTextPiece(doc, begin, end, [&](const uint8_t* bytes, int32_t length, int32_t offset) {
    std::memcpy(out + (offset - begin), bytes, size_t(length));
  });
}

// ---- style runs and paragraph formats between documents ----

void sxCopyStyleRuns(StylerDocument* source, StylerDocument* target, const StyleInfo* resume, int16_t reason,
                     int32_t sb, int32_t se, int32_t tb, int32_t te) {
  if (se <= sb || te <= tb || GetMemorySize(source->styles.get()) <= 0) return;
  // -1 marks a style not mapped yet. The map has to be reset here, as one left from an earlier
  // call would hold another target's indexes.
  gStyleMap.assign(size_t(GetMemorySize(source->styles.get())), -1);
  MemoryRef sruns = source->style_runs.get();
  int32_t first_run = 0;
  sxFindRun(sruns, sb, &first_run);
  UnuseMemory(sruns);
  const int32_t source_runs = GetMemorySize(sruns);
  int32_t count = 0;
  for (int32_t j = first_run; j < source_runs; j++) {
    StyleRun r;
    GetMemoryRecord(sruns, j, &r);
    // The first run counts even if it began before sb. With runs at 0, 5 and 12, copying [7, 12)
    // takes the run at 5 alone.
    if (j > first_run && r.offset >= se) break;
    count++;
  }
  // The target index of each source run, found or added before the target's runs are touched.
  for (int32_t j = first_run; j < first_run + count; j++) {
    StyleRun r;
    GetMemoryRecord(sruns, j, &r);
    // Adding can fail, and failing here leaves the target's run table as it was; from here on the
    // map is just read.
    MapStyle(source, target, reason, r.index);
  }
  MemoryRef truns = target->style_runs.get();
  int32_t held = 0;
  StyleRun holder = *sxFindRun(truns, tb, &held);
  UnuseMemory(truns);
  // The text after te returns to the style that held tb, unless resume names another.
  uint16_t remembered = holder.index;
  if (resume) {
    StyleInfo r = *resume;
    r.use_count = 0;
    remembered = sxFindOrAddStyle(target, &r, reason);
  }
  // The runs that began inside the inserted text give way to the copied ones.
  int32_t at = holder.offset == tb ? held : held + 1;
  // The loop stops short of the last record, which ends the table, and runs beginning at te or
  // later stay.
  while (at < GetMemorySize(truns) - 1) {
    StyleRun r;
    GetMemoryRecord(truns, at, &r);
    if (r.offset >= te) break;
    AddStyleUse(target, r.index, -1);
    DeleteMemory(truns, at, 1);
  }
  StyleRun* runs = static_cast<StyleRun*>(InsertMemory(truns, at, count + 1));
  for (int32_t k = 0; k < count; k++) {
    StyleRun r;
    GetMemoryRecord(sruns, first_run + k, &r);
    // The first run may begin before sb and is cut to it: with sb 7 and tb 100, runs at 5 and 9
    // land at 100 and 102.
    runs[k].offset = std::max(r.offset, sb) - sb + tb;
    runs[k].index = uint16_t(gStyleMap[r.index < gStyleMap.size() ? r.index : 0]);
  }
  runs[count] = StyleRun{te, remembered};
  UnuseMemory(truns);
  // The closing run is counted too, as it is one more user of its style.
  for (int32_t k = 0; k <= count; k++) {
    StyleRun r;
    GetMemoryRecord(truns, at + k, &r);
    AddStyleUse(target, r.index, 1);
  }
  // Styles that ask to hear of copies.
  for (int32_t k = 0; k < count; k++) {
    StyleRun r, next;
    GetMemoryRecord(truns, at + k, &r);
    GetMemoryRecord(truns, at + k + 1, &next);
    StyleInfo* style = static_cast<StyleInfo*>(UseMemoryRecordAt(target->styles.get(), r.index, 0, 1));
    if (style->class_bits & kClassWantsNotify) {
      ForEachTextPiece(target, r.offset, std::min(next.offset, te), [&](const uint8_t* bytes, int32_t length, int32_t) {
        StyleProc<kStyleCopyNotifyProc>(style)(source, target, reason, style, r.offset, r.offset,
                                               const_cast<uint8_t*>(bytes), length);
      });
    }
    UnuseMemory(target->styles.get());
  }
}

// Walks source and target in step, one source paragraph run at a time. pos and tpos stay the same
// distance apart, so the target text must already be there with the same length.
void sxCopyParFormats(StylerDocument* source, StylerDocument* target, int32_t sb, int32_t se, int32_t tb, int32_t te) {
  const bool undo_copy = source->attributes2 & kAttr2UndoCopy;
  int32_t pos = sb, tpos = tb;
  while (pos < se) {
    int32_t i = 0;
    StyleRun run = *sxFindRun(source->par_runs.get(), pos, &i);
    StyleRun next;
    GetMemoryRecord(source->par_runs.get(), std::min(i + 1, GetMemorySize(source->par_runs.get()) - 1), &next);
    UnuseMemory(source->par_runs.get());
    const int32_t piece_end = next.offset > pos ? std::min(next.offset, se) : se;
    const int32_t len = piece_end - pos;
    int32_t f1, l1, f2, l2;
    ParBounds(target, tpos, &f1, &l1);
    ParBounds(target, tpos + len - 1, &f2, &l2);
    // A paragraph begun before the paste is skipped. With target paragraphs [0, 12) and [12, 20)
    // and text pasted at [5, 20), begin is 12 and end 20. If the last paragraph ran on to 30, end
    // would pass te and nothing would be set for this piece.
    int32_t begin = f1 < tpos ? l1 : f1;
    int32_t end = l2;
    // Undo copies put back the formats exactly as they stood, character by character.
    if (undo_copy) {
      begin = tpos;
      end = tpos + len;
    }
    if (undo_copy || (begin <= end && end <= te)) {
      ParInfo par = sxParRecord(source, run.index);
      par.par_record_flags &= ~kParSheetDefinition;
      par.use_count = 0;
      ParSet set{uint16_t(sxAddParInfo(target, source, kReasonPaste, &par))};
      RunChange change;
      sxInitRunChange(&change, target, nullptr, nullptr, 1);
      change.extra = &set;
      sxApplyToRuns(target->par_runs.get(), &change, &SetParIndex, begin, std::max(end, begin));
    }
    pos = piece_end;
    tpos += len;
  }
}

// ---- copying ----

StylerRef CopyOf(StylerDocument* doc, const SelectPair* pair) {
  MemoryGlobals* mem = Mem(doc);
  MemoryRef ranges = sxSelectionRanges(doc, pair, 0, 0);
  if (!ranges) return nullptr;
  const int32_t total = TotalLength(ranges);
  // volatile keeps the value readable after a failure jumps back into the else branch.
  volatile StylerRef copy_ref = nullptr;
  NativeFailureFrame frame;
  if (SX_PROTECT(mem, frame)) {
    copy_ref = sxNewShell(doc->globals.get());
    sxFailNIL(mem, copy_ref);
    StylerDocument* copy = DocumentOf(copy_ref);
    // The bit has to travel: when the copy is put back later it is the source, and
    // sxCopyParFormats reads the bit there.
    copy->attributes2 = (copy->attributes2 & ~kAttr2UndoCopy) | (doc->attributes2 & kAttr2UndoCopy);
    const int32_t n = GetMemorySize(ranges);
    int32_t done = 0, first_begin = 0;
    for (int32_t k = 0; k < n; k++) {
      SelectPair r;
      GetMemoryRecord(ranges, k, &r);
      const int32_t tb = copy->text_size;
      ForEachTextPiece(doc, r.begin, r.end, [&](const uint8_t* bytes, int32_t length, int32_t) {
        Wait(doc, kWaitCopying, done, total);
        sxInsertInPieces(copy, bytes, length, copy->text_size, kInsertData);
        done += length;
      });
      const int32_t te = copy->text_size;
      sxCopyStyleRuns(doc, copy, nullptr, kReasonCopy, r.begin, r.end, tb, te);
      sxCopyParFormats(doc, copy, r.begin, r.end, tb, te);
      sxNormalizeRuns(copy, 1, 1);
      // Ranges [10, 14) and [20, 25) become [0, 4) and [10, 15), while their text lies joined in
      // the copy as 9 bytes.
      if (k == 0) first_begin = r.begin;
      r.begin -= first_begin;
      r.end -= first_begin;
      *static_cast<SelectPair*>(UseMemoryRecordAt(ranges, k, 0, 0)) = r;
    }
    Wait(doc, kWaitCopying, total, total);
    // The relative ranges become the copy's pair list, kept with the copy's memory.
    SetMemoryRefID(ranges, copy->memory_id);
    copy->pair_list = ranges;
    copy->change_ctr = 0;
    sxSuccess(mem);
  } else {
    // Saved first, because the disposals below could overwrite last_error.
    const int16_t error = mem->last_error;
    // Inside an edit's journal the refs made since its start are the edit's to dispose, after the
    // journal has put back the ones it kept.
    if (JournalOpen()) ranges = nullptr;
    else if (copy_ref && IsDocumentRef(copy_ref)) {
      StylerDocument* copy = DocumentOf(copy_ref);
      // Once handed over, the list goes with the copy and must not be disposed twice.
      if (copy->pair_list.get() == ranges) ranges = nullptr;
      sxFailureDispose(copy_ref);
    }
    DisposeMemoryOrNil(ranges);
    sxFailure(mem, error, nullptr);
  }
  return copy_ref;
}

StylerRef sxCopy(StylerRef ref, const SelectPair* pair) {
  return RunMakingCall(ref, true, [&](StylerDocument* doc) { return CopyOf(doc, pair); });
}

StylerRef sxCut(StylerRef ref, const SelectPair* pair, int16_t draw_mode) {
  StylerRef copy = nullptr;
  const int32_t result = RunEditCall(ref, true, 0, [&](StylerDocument* doc) {
    // The copy and the deletion are one edit: a failure in either leaves the text and the counter.
    const bool journaled = BeginJournaledEdit(doc);
    copy = CopyOf(doc, pair);
    if (!copy) return 0;
    const int32_t counter = doc->change_ctr;
    DeleteOf(doc, pair, draw_mode);
    EndJournaledEdit(journaled);
    // Whatever the deletion does to the counter, the cut as a whole counts as one change.
    doc->change_ctr = counter + 1;
    return 1;
  });
  // After a failure the copy went with the other refs the call made.
  return result == 1 ? copy : nullptr;
}

// Returns nil when nothing is selected or on failure, but an empty ref when ranges exist and every
// piece was filtered out. Unlike CopyOf it ends a failure here and doesn't pass it on.
MemoryRef sxCopyText(StylerRef ref, const SelectPair* pair, int16_t data_type) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return nullptr;
  MemoryGlobals* mem = Mem(doc);
  // Taken after UseDocument, so the failure path drops the uses left by the interrupted work and
  // keeps this call's own for UnuseDocument.
  const int32_t lock = HeaderOf(ref)->lock_count;
  volatile MemoryRef out = nullptr;
  volatile MemoryRef ranges = nullptr;
  NativeFailureFrame frame;
  if (SX_PROTECT(mem, frame)) {
    ranges = sxSelectionRanges(doc, pair, 0, 0);
    if (ranges) {
      out = MemoryAlloc(mem, 1, 0, 1024);
      const bool single_byte = data_type == kCopySingleByteText || data_type == kCopyVisibleSingleByteText;
      const bool no_double = data_type == kCopyWithoutDoubleByteChars || data_type == kCopyVisibleWithoutDoubleByteChars;
      const bool visible = data_type >= kCopyVisibleText && data_type <= kCopyVisibleWithoutDoubleByteChars;
      for (int32_t k = 0, n = GetMemorySize(ranges); k < n; k++) {
        SelectPair r;
        GetMemoryRecord(ranges, k, &r);
        int32_t pos = r.begin;
        while (pos < r.end) {
          // A piece ends at a block's end or a style run's end.
          int32_t i = 0;
          StyleRun run = *sxFindRun(doc->style_runs.get(), pos, &i);
          StyleRun next;
          GetMemoryRecord(doc->style_runs.get(), i + 1, &next);
          UnuseMemory(doc->style_runs.get());
          (void)run;
          const int32_t run_end = std::min(next.offset, r.end);
          StyleInfo style;
          GetMemoryRecord(doc->styles.get(), run.index, &style);
          int32_t piece_end = run_end;
          ForEachTextPiece(doc, pos, run_end, [&](const uint8_t* bytes, int32_t length, int32_t offset) {
            // ForEachTextPiece goes on to later blocks, but just the first piece is handled; the
            // outer loop looks up the style run again from its end.
            if (offset != pos) return;
            piece_end = offset + length;
            bool take = true;
            if (single_byte && style.char_bytes != 0) take = false;
            if (visible && IsHidden(doc, &style)) take = false;
            // A piece is taken or left whole: one character of these classes among 40 bytes leaves
            // out all 40.
            if (take && no_double)
              for (int32_t c = 0; c < length && take; c++)
                if (sxCharTypeAt(doc, offset + c, kDoubleByteCharClasses)) take = false;
            if (take) {
              uint8_t* at = static_cast<uint8_t*>(AppendMemory(out, length, 0));
              std::memcpy(at, bytes, size_t(length));
              UnuseMemory(out);
            }
          });
          // The fallback to run_end moves the loop on when no piece advanced it.
          pos = piece_end > pos ? piece_end : run_end;
        }
      }
      DisposeMemory(ranges);
      ranges = nullptr;
    }
    sxSuccess(mem);
  } else {
    DisposeMemoryOrNil(out);
    DisposeMemoryOrNil(ranges);
    out = nullptr;
    while (HeaderOf(ref)->lock_count > lock) UnuseMemory(ref);
  }
  UnuseDocument(ref);
  return out;
}

// ---- pasting ----

MemoryRef sxCheckedPairList(StylerDocument* source) {
  // Ranges may touch but not overlap or go back. The list [0, 4), [10, 15) fits a text of 9 bytes.
  // The result is a duplicate that the caller disposes, so the source keeps its own list.
  MemoryRef pairs = source->pair_list.get();
  if (!pairs || !IsLiveRecordRef(pairs, sizeof(SelectPair))) return nullptr;
  const int32_t n = GetMemorySize(pairs);
  if (n <= 0) return nullptr;
  const SelectPair* p = static_cast<const SelectPair*>(UseMemory(pairs));
  // 64 bits wide, as the lengths in a damaged list could add up past 32.
  int64_t sum = 0;
  bool good = true;
  for (int32_t k = 0; k < n && good; k++) {
    good = p[k].begin >= 0 && p[k].end >= p[k].begin && (k == 0 || p[k].begin >= p[k - 1].end);
    sum += int64_t(p[k].end) - p[k].begin;
  }
  UnuseMemory(pairs);
  if (!good || sum != source->text_size) return nullptr;
  return MemoryDuplicate(pairs);
}

void PasteOf(StylerDocument* target, StylerDocument* source, int32_t position, int16_t text_only, int16_t draw_mode) {
  if (draw_mode == kDrawDefault) draw_mode = kDrawBanded;
  const int32_t counter = target->change_ctr;
  const bool journaled = BeginJournaledEdit(target);
  if (draw_mode != 0 && !(target->attributes & kAttrInactive)) sxTurnOffHilite(target);
  InsertPendingKeysOf(target);
  if (sxHasSelectedRange(target)) {
    // An explicit position after a deleted range moves back with the text after it.
    if (position >= 0) {
      MemoryRef ranges = sxSelectionRanges(target, nullptr, 0, 0);
      if (ranges) {
        // With [2, 5) and [8, 10) deleted, position 9 loses 3 for the first range and 1 for the
        // part of the second before it, and becomes 5.
        int32_t shift = 0;
        const SelectPair* r = static_cast<const SelectPair*>(UseMemory(ranges));
        for (int32_t k = 0, n = GetMemorySize(ranges); k < n; k++) {
          if (position >= r[k].end) shift += r[k].end - r[k].begin;
          else if (position > r[k].begin) shift += position - r[k].begin;
        }
        UnuseMemory(ranges);
        DisposeMemory(ranges);
        position -= shift;
      }
    }
    DeleteOf(target, nullptr, 0);
  }
  position = sxClampOffset(target, position);
  sxSyncInsertionStyle(target);
  MemoryRef pairs = sxCheckedPairList(source);
  const int32_t total = source->text_size;
  const int32_t pieces = pairs ? GetMemorySize(pairs) : 1;
  int32_t taken = 0, done = 0;
  for (int32_t k = 0; k < pieces; k++) {
    SelectPair pair{0, total};
    if (pairs) GetMemoryRecord(pairs, k, &pair);
    const int32_t length = pair.end - pair.begin;
    // pair.begin spaces the pieces in the target while taken runs through the source without gaps.
    // With the list [0, 4), [10, 15) and position 100, source bytes [4, 9) go to 110, or to the
    // text's end if that comes first.
    const int32_t dest = std::min(position + pair.begin, target->text_size);
    const int32_t sb = taken, se = taken + length;
    taken = se;
    if (length <= 0) continue;
    StyleInfo resume;
    // The style at dest before the insertion, which sxCopyStyleRuns puts back after the pasted
    // piece.
    if (!text_only) GetMemoryRecord(target->styles.get(), sxStyleIndexAt(target, dest), &resume);
    // Set anew for each piece, as the pieces can land in differently styled text; with text_only
    // no style runs are copied over it.
    target->insert_style = int16_t(TypingStyleAt(target, dest));
    int32_t at = dest;
    ForEachTextPiece(source, sb, se, [&](const uint8_t* bytes, int32_t n, int32_t) {
      Wait(target, kWaitPasting, done, total);
      // at moves by what the insertion reports, so the runs laid over [dest, at) cover just the
      // text that went in.
      at += sxInsertInPieces(target, bytes, n, at, kInsertData);
      done += n;
    });
    if (!text_only) {
      sxCopyStyleRuns(source, target, &resume, kReasonPaste, sb, se, dest, at);
      sxCopyParFormats(source, target, sb, se, dest, at);
      sxNormalizeRuns(target, 1, 1);
    }
    sxInvalSelect(target, dest, at);
  }
  if (pairs) DisposeMemory(pairs);
  if (target->edit_bytes > kNormaliseAfterBytes && !(target->attributes2 & kAttr2NoTidyUp)) sxNormaliseTextblocks(target);
  sxSyncInsertionStyle(target);
  EndJournaledEdit(journaled);
  // One paste is one change, however many deletions and insertions it took.
  target->change_ctr = counter + 1;
  Wait(target, kWaitPasting, total, total);
  if (draw_mode != 0) sxPaintDocument(target, nullptr, 0, -1, nullptr, nullptr, draw_mode, 1);
}

void sxPaste(StylerRef target, StylerRef paste_ref, int32_t position, int16_t text_only, int16_t draw_mode) {
  if (!IsDocumentRef(paste_ref) || paste_ref == target || !IsDocumentRef(target)) {
    UseDocument(paste_ref ? paste_ref : target);  // traces a refused value
    // Reached when a document is pasted into itself or the target is refused: UseDocument took a
    // use of paste_ref, which is given back.
    if (paste_ref && IsDocumentRef(paste_ref)) UnuseDocument(paste_ref);
    return;
  }
  MemoryGlobals* mem = DocumentOf(target)->globals->mem_globals.get();
  StylerDocument* source = UseDocument(paste_ref);
  const int32_t failed = std::numeric_limits<int32_t>::min();
  const int32_t result = RunEditCall(target, true, failed, [&](StylerDocument* doc) {
    PasteOf(doc, source, position, text_only, draw_mode);
    return 0;
  });
  // Released before the failure is raised, since sxFailure jumps to the caller's frame and the use
  // would be left behind.
  UnuseDocument(paste_ref);
  // The target is as it was: the failure goes on to the caller.
  if (result == failed) sxFailure(mem, mem->last_error, nullptr);
}

}  // namespace textengine
