#include "textengine/editing/merge.h"

#include <algorithm>
#include <cstring>

#include "textengine/core/failure.h"
#include "textengine/core/hooks.h"
#include "textengine/document/document.h"
#include "textengine/document/document_access.h"
#include "textengine/document/text_blocks.h"
#include "textengine/drawing/painting.h"
#include "textengine/editing/clipboard.h"
#include "textengine/editing/edit_frame.h"
#include "textengine/editing/insertion.h"
#include "textengine/editing/selection.h"
#include "textengine/styles/char_styles.h"
#include "textengine/styles/style_runs.h"

namespace textengine {

namespace {

constexpr int32_t kMergeProcLengthLimit = 0xFFFF;  // the proc's length is 16 bits

MemoryRef RangesOf(StylerRef copy) { return copy ? sxGetExtraStruct(copy, kMergeRangesExtra) : nullptr; }

// Calls the merge proc of every run whose style matches; with a buffer, replaces each run that
// answers with the buffer's bytes. The ranges of the runs that answered go into list.
bool MergePass(StylerDocument* doc, const StyleInfo* match, const StyleInfo* mask, const StyleInfo* and_mask,
               MemoryRef buffer, MemoryRef list, int32_t ref_con) {
  SetMemorySize(list, 0);
  bool result = false;
  int32_t pos = 0;
  while (pos < doc->text_size) {
    int32_t i = 0;
    const StyleRun run = *sxFindRun(doc->style_runs.get(), pos, &i);
    StyleRun next;
    GetMemoryRecord(doc->style_runs.get(), std::min(i + 1, GetMemorySize(doc->style_runs.get()) - 1), &next);
    UnuseMemory(doc->style_runs.get());
    const int32_t begin = pos;
    int32_t end = std::min(next.offset, doc->text_size);
    if (end <= begin) end = doc->text_size;
    MemoryRef styles = doc->styles.get();
    StyleInfo* style = static_cast<StyleInfo*>(UseMemoryRecordAt(styles, run.index, 0, 1));
    if (!sxMatchMasked(style, match, mask, and_mask, kStyleMaskBytes)) {
      UnuseMemory(styles);
      pos = end;
      continue;
    }
    int16_t block_index = 0;
    Textblock* block = sxLocateTextblock(doc, begin, &block_index, 0, 0);
    MemoryRef text_ref = block->text.get();
    const int32_t length = std::min({end, block->end, begin + kMergeProcLengthLimit}) - begin;
    uint8_t* text = static_cast<uint8_t*>(UseMemory(text_ref)) + (begin - block->begin);
    UnuseMemory(doc->textblocks.get());
    if (buffer) SetMemorySize(buffer, 0);
    // The proc may run the application's code: the document takes no edits meanwhile.
    SetDocumentBusy(doc, true);
    const int32_t answer =
        StyleProc<kStyleMergeProc>(style)(doc, style, text, int16_t(uint16_t(length)), buffer, ref_con);
    SetDocumentBusy(doc, false);
    UnuseMemory(text_ref);
    if (!answer) {
      UnuseMemory(styles);
      pos = end;
      continue;
    }
    result = true;
    if (buffer) {
      style->class_bits |= kClassMergeReplaced;
      StyleInfo field = *style;
      UnuseMemory(styles);
      sxForgetStyleIndex(styles);
      doc->attributes |= kAttrMerged;
      const SelectPair pair{begin, end};
      DeleteOf(doc, &pair, 0);
      const int32_t n = GetMemorySize(buffer);
      end = begin;
      if (n > 0) {
        // The replacement keeps the field's style.
        field.use_count = 0;
        doc->insert_style = int16_t(sxFindOrAddStyle(doc, &field, kReasonPaste));
        const uint8_t* bytes = static_cast<const uint8_t*>(UseMemory(buffer));
        end = begin + sxInsertInPieces(doc, bytes, n, begin, kInsertData);
        UnuseMemory(buffer);
      }
    } else {
      UnuseMemory(styles);
    }
    SelectPair* added = static_cast<SelectPair*>(AppendMemory(list, 1, 0));
    *added = SelectPair{begin, end};
    UnuseMemory(list);
    // An emptied field: the run now at begin is examined next.
    pos = end;
  }
  return result;
}

// Puts the unmerged text back: the merged runs go, the copy is pasted with its pair list.
void RestoreOf(StylerDocument* doc, int16_t draw_mode) {
  StylerRef copy_ref = doc->merge_copy.get();
  MemoryRef list = RangesOf(copy_ref);
  const int32_t n = list ? GetMemorySize(list) : 0;
  SelectPair first{0, 0};
  if (n > 0) GetMemoryRecord(list, 0, &first);
  for (int32_t k = n - 1; k >= 0; k--) {
    SelectPair r;
    GetMemoryRecord(list, k, &r);
    if (r.end > r.begin) DeleteOf(doc, &r, 0);
  }
  MemoryRef styles = doc->styles.get();
  StyleInfo* records = static_cast<StyleInfo*>(UseMemory(styles));
  for (int32_t i = 0, m = GetMemorySize(styles); i < m; i++) records[i].class_bits &= ~kClassMergeReplaced;
  UnuseMemory(styles);
  sxForgetStyleIndex(styles);
  sxSetSelectionOf(doc, first.begin, first.begin, 0);
  StylerDocument* copy = UseDocument(copy_ref);
  PasteOf(doc, copy, first.begin, 0, draw_mode);
  UnuseDocument(copy_ref);
}

void DropMerge(StylerDocument* doc) {
  if (StylerRef copy = doc->merge_copy.get()) sxDispose(copy);  // its range list goes with it
  doc->merge_copy = nullptr;
  doc->attributes &= ~kAttrMerged;
}

}  // namespace

int16_t sxMergeText(StylerRef ref, StyleInfo* match, StyleInfo* mask, StyleInfo* and_mask, int32_t ref_con,
                    int16_t draw_mode) {
  if (!match) return 0;
  const int16_t result = int16_t(RunEditCall(ref, true, 0, [&](StylerDocument* doc) {
    MemoryGlobals* mem = doc->globals->mem_globals.get();
    // The merge is one edit: a failure leaves the document as it was and answers FALSE.
    const bool journaled = BeginJournaledEdit(doc);
    const int32_t kept = doc->change_ctr;
    MemoryRef list = nullptr;
    if (doc->merge_copy) {
      list = RangesOf(doc->merge_copy.get());
      RestoreOf(doc, 0);
    } else {
      list = MemoryAlloc(mem, sizeof(SelectPair), 0, 16);
      if (MergePass(doc, match, mask, and_mask, nullptr, list, ref_con)) {
        const int32_t n = GetMemorySize(list);
        for (int32_t k = 0; k < n; k++) {
          SelectPair r;
          GetMemoryRecord(list, k, &r);
          sxSetSelectionOf(doc, r.begin, r.end, k == 0 ? 0 : ADD_SELECTION);
        }
        StylerRef copy = CopyOf(doc, nullptr);
        if (!copy) {  // nothing to copy, nothing to merge
          DisposeMemory(list);
          list = nullptr;
        } else {
          doc->merge_copy = copy;
          sxSetExtraStruct(copy, list, kMergeRangesExtra);
          SetMemoryRefID(list, DocumentOf(copy)->memory_id);
        }
      } else {
        DisposeMemory(list);
        list = nullptr;
      }
    }
    bool merged = false;
    if (doc->merge_copy && list) {
      sxSetSelectionOf(doc, 0, 0, 0);
      MemoryRef buffer = MemoryAlloc(mem, 1, 0, 64);
      merged = MergePass(doc, match, mask, and_mask, buffer, list, ref_con);
      DisposeMemory(buffer);
      // Nothing replaced: the unmerged text stands, and there is nothing to restore.
      if (!merged) DropMerge(doc);
    }
    EndJournaledEdit(journaled);
    if (merged) {
      doc->change_ctr = kept + 1;
      int16_t mode = draw_mode;
      if (mode == kDrawDefault) mode = (doc->attributes & kAttrPrinting) ? kDrawTransparent : kDrawBanded;
      if (mode != 0) sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, mode, 1);
    } else {
      doc->change_ctr = kept;
    }
    return merged ? 1 : 0;
  }));
  // A merge proc that failed out of the pass left the mark behind.
  if (IsDocumentRef(ref)) SetDocumentBusy(DocumentOf(ref), false);
  return result;
}

void sxRestoreMerge(StylerRef ref, int16_t revert, int16_t draw_mode) {
  RunEditCall(ref, true, 0, [&](StylerDocument* doc) {
    if (!doc->merge_copy) return 0;
    const bool journaled = BeginJournaledEdit(doc);
    const int32_t counter = doc->change_ctr;
    if (revert) RestoreOf(doc, draw_mode);
    DropMerge(doc);
    EndJournaledEdit(journaled);
    doc->change_ctr = counter - 1;
    return 0;
  });
}

}  // namespace textengine
