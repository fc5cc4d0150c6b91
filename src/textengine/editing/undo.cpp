/*
 * Saves what an edit is about to change in an undo record, and later plays that record back on the
 * document. PrepareUndoOf must run before the edit, because it copies the text, formats, style
 * tables or areas as they stand. UndoOf then switches on the record's action verb to put them back
 * and, when asked, uses PrepareUndoOf again to make the redo record, whose verb is usually the
 * negated one. Typing, backspace and forward delete can extend the record they are given while the
 * caret stays at its end. sxUndo wraps the playback in one journaled edit.
 */
#include "textengine/editing/undo.h"

#include <algorithm>
#include <cstring>

#include "textengine/core/failure.h"
#include "textengine/core/hooks.h"
#include "textengine/document/areas.h"
#include "textengine/document/document.h"
#include "textengine/document/document_access.h"
#include "textengine/document/invalidation.h"
#include "textengine/document/text_blocks.h"
#include "textengine/drawing/painting.h"
#include "textengine/drawing/regions.h"
#include "textengine/editing/clipboard.h"
#include "textengine/editing/edit_frame.h"
#include "textengine/editing/insertion.h"
#include "textengine/editing/selection.h"
#include "textengine/editing/typing.h"
#include "textengine/layout/char_locs.h"
#include "textengine/styles/char_styles.h"
#include "textengine/styles/paragraphs.h"
#include "textengine/styles/style_runs.h"

namespace textengine {

namespace {

// The first byte of a character among its keys (a byte of the keys' unused three).
constexpr uint8_t kKeyStartsChar = 1;
// Bytes that continue a character.
constexpr int32_t kTrailingByteClasses = 0x3000;

MemoryGlobals* Mem(StylerDocument* doc) { return doc->globals->mem_globals.get(); }

// The record's fields through its ref (the block may move between uses).
UndoRecord* R(MemoryRef rec) { return reinterpret_cast<UndoRecord*>(*rec + kMemoryHeaderSize); }

// The public calls below go through this test, so a nil ref or one that is not a live record of
// this size makes them do nothing or return 0 or nil.
bool IsUndoRecord(MemoryRef ref) { return ref && IsLiveRecordRef(ref, sizeof(UndoRecord)); }

// Gives a record or raises a failure through sxFailNIL, so callers do not test the result for nil.
MemoryRef NewRecord(MemoryGlobals* mem) {
  MemoryRef rec = sxAllocateNewRef(mem, sizeof(UndoRecord), 1, 0, 1);
  sxFailNIL(mem, rec);
  return rec;
}

// The keys are reported first because they need the style records, then the styles' and formats'
// own dispose procs run, and the memory goes last. A record that saved whole ranges has no keys or
// styles, and then the paragraph loop alone has work to do.
void DisposeKeys(UndoRecord* u) {
  MemoryRef keys = u->keys.get(), styles = u->key_styles.get(), pars = u->key_pars.get();
  if (keys && styles) {
    const int32_t n = GetMemorySize(keys), ns = GetMemorySize(styles);
    const UndoKey* k = static_cast<const UndoKey*>(UseMemory(keys));
    // One notification per run of keys of one style.
    uint8_t bytes[256];
    // A run ends where the style changes or the buffer fills: 300 keys of one style are reported
    // as 256 and then 44.
    for (int32_t i = 0; i < n;) {
      int32_t j = i;
      int32_t count = 0;
      while (j < n && k[j].style == k[i].style && count < int32_t(sizeof bytes)) bytes[count++] = k[j++].byte;
      // A key whose style index lies past the table is skipped, since there is no style record to
      // call.
      if (k[i].style < ns) {
        StyleInfo* style = static_cast<StyleInfo*>(UseMemoryRecordAt(styles, k[i].style, 0, 1));
        StyleProc<kStyleDeleteNotifyProc>(style)(nullptr, kReasonDisposeUndo, style, 0, 0, bytes, count);
        UnuseMemory(styles);
      }
      i = j;
    }
    UnuseMemory(keys);
  }
  if (styles) {
    for (int32_t i = 0, n = GetMemorySize(styles); i < n; i++) {
      StyleInfo* style = static_cast<StyleInfo*>(UseMemoryRecordAt(styles, i, 0, 1));
      StyleProc<kStyleDisposeProc>(style)(nullptr, u->globals.get(), kReasonDisposeUndo, styles, style);
      UnuseMemory(styles);
    }
  }
  if (pars) {
    for (int32_t i = 0, n = GetMemorySize(pars); i < n; i++) {
      ParInfo* par = static_cast<ParInfo*>(UseMemoryRecordAt(pars, i, 0, 1));
      ParProc<kParDisposeProc>(par)(nullptr, kReasonDisposeUndo, pars, par);
      UnuseMemory(pars);
    }
  }
  DisposeMemoryOrNil(keys);
  DisposeMemoryOrNil(styles);
  DisposeMemoryOrNil(pars);
}

// Frees everything the record holds and clears it (the record itself stays).
void FreeContents(MemoryRef rec) {
  // The fields are copied out first, so the refs stay at hand while the dispose calls run, during
  // which the record's block may move.
  UndoRecord u = *R(rec);
  if (u.copy.get() && IsDocumentRef(u.copy.get())) sxDispose(u.copy.get());
  DisposeMemoryOrNil(u.ranges.get());
  DisposeMemoryOrNil(u.saved_shape.get());
  DisposeMemoryOrNil(u.saved_doc_info.get());
  DisposeMemoryOrNil(u.saved_refcons.get());
  DisposeKeys(&u);
  // The caller's refcon outlives the clearing, so a typing record that is emptied and filled again
  // still carries it.
  const int32_t refcon = R(rec)->refcon;
  std::memset(R(rec), 0, sizeof(UndoRecord));
  R(rec)->refcon = refcon;
}

// With a range selected this is the start of the range.
int32_t Caret(StylerDocument* doc) { return sxSelectionStart(doc); }

// Counts typed bytes still held in the key buffer and not yet in the text. Added to the caret,
// they give the place the next key will take: caret 10 with 3 waiting bytes means 13.
int32_t PendingKeys(StylerDocument* doc) {
  return doc->pending_key_mode && doc->key_buffer ? GetMemorySize(doc->key_buffer.get()) : 0;
}

// ranges (nil or empty: an insertion point at caret) becomes the selection.
void SelectRanges(StylerDocument* doc, MemoryRef ranges, int32_t caret) {
  const int32_t n = ranges ? GetMemorySize(ranges) : 0;
  if (n == 0) {
    sxSetSelectionOf(doc, caret, caret, 0);
    return;
  }
  for (int32_t k = 0; k < n; k++) {
    SelectPair r;
    GetMemoryRecord(ranges, k, &r);
    // The first range replaces the old selection and the later ones are added to it, so the result
    // does not depend on what was selected before.
    sxSetSelectionOf(doc, r.begin, r.end, k == 0 ? 0 : ADD_SELECTION);
  }
}

// The copy's pair list moved to at, or its whole text there.
MemoryRef PlacedPairs(StylerDocument* doc, StylerRef copy_ref, int32_t at) {
  // The caller owns the returned list and must dispose it or store it in a record. Pairs {0,3} and
  // {3,5} placed at 10 become {10,13} and {13,15}.
  StylerDocument* copy = DocumentOf(copy_ref);
  MemoryRef pairs = sxCheckedPairList(copy);
  if (!pairs) {
    pairs = MemoryAlloc(Mem(doc), sizeof(SelectPair), 1, 4);
    *static_cast<SelectPair*>(UseMemoryRecordAt(pairs, 0, 0, 0)) = SelectPair{0, copy->text_size};
  }
  SelectPair* p = static_cast<SelectPair*>(UseMemory(pairs));
  for (int32_t k = 0, n = GetMemorySize(pairs); k < n; k++) {
    p[k].begin += at;
    p[k].end += at;
  }
  UnuseMemory(pairs);
  return pairs;
}

int32_t CopySize(MemoryRef copy) { return copy && IsDocumentRef(copy) ? DocumentOf(copy)->text_size : 0; }

// Callback for sxApplyToRuns: it ignores the run's old value and returns the index that extra
// points to, so that variable must live until the call is over.
uint16_t SetParIndex(RunChange* change, const StyleRun*) { return *static_cast<uint16_t*>(change->extra); }

// The paragraph format par over [begin, the end of the paragraph holding begin).
void SetParFrom(StylerDocument* doc, int32_t begin, ParInfo par, int16_t reason) {
  // At the end of the text no characters follow whose format could be set.
  if (begin >= doc->text_size) return;
  int32_t first = begin, last = doc->text_size;
  // Only the paragraph's end is used: the change starts at begin, so characters of the same
  // paragraph before it keep their format.
  Hook<kParBoundaryProc>(doc)(doc, begin, &first, &last);
  if (last <= begin) return;
  // The saved count belongs to the table the record came from. par is passed by value, so clearing
  // it here leaves the caller's record alone.
  par.use_count = 0;
  uint16_t index = uint16_t(sxAddParInfo(doc, nullptr, reason, &par));
  RunChange change;
  sxInitRunChange(&change, doc, nullptr, nullptr, 1);
  change.extra = &index;
  sxApplyToRuns(doc->par_runs.get(), &change, &SetParIndex, begin, last);
  sxInvalSelect(doc, begin, last);
}

// A copy of pair (or the selection) for the record, with the paragraph format in force just after
// each range: a deletion that joins paragraphs gives the rest of the later one the earlier one's
// format, and the undo gives it back.
MemoryRef CopyKeepingTails(StylerDocument* doc, MemoryRef rec, const SelectPair* pair) {
  MemoryRef copy = CopyOf(doc, pair);
  if (!copy) return nullptr;
  // Stored in the record at once, so that if a later step fails the copy is freed with the record.
  R(rec)->copy = copy;
  int32_t first = 0, last = 0;
  // The pair may be given backwards or reach outside the text, so its lower end is taken and held
  // within the text.
  if (pair) first = std::clamp(std::min(pair->begin, pair->end), 0, doc->text_size);
  else sxSelectionBounds(doc, &first, &last);
  MemoryRef pairs = DocumentOf(copy)->pair_list.get();
  MemoryRef pars = MemoryAlloc(Mem(doc), sizeof(ParInfo), 0, 1);
  R(rec)->key_pars = pars;
  for (int32_t k = 0, n = pairs ? GetMemorySize(pairs) : 0; k < n; k++) {
    SelectPair r;
    GetMemoryRecord(pairs, k, &r);
    // The copy's pairs count from its own start. A selection 5..9 gives the pair {0,4}, so end is
    // 9, the first character after the range.
    const int32_t end = first + r.end;
    // When the range reaches the end of the text, the last character's format is taken instead:
    // with a size of 9, end 9 is looked up at 8. An empty text is looked up at 0.
    const ParInfo par = *sxParAtOffset(doc, std::min(end, std::max(doc->text_size - 1, 0)));
    UnuseMemory(doc->pars.get());
    ParInfo* added = static_cast<ParInfo*>(AppendMemory(pars, 1, 0));
    *added = par;
    // Runs on the stored record, so that whatever the format holds stays alive for the undo; the
    // dispose proc in DisposeKeys is its counterpart. One format is added per pair in pair order,
    // and PasteCopy relies on that order.
    ParProc<kParDuplicateProc>(added)(doc, doc, kReasonTypingUndo, pars, added);
    UnuseMemory(pars);
  }
  return copy;
}

// Without a copy: the format in force at the caret, for the text after what the action will insert.
void KeepCaretPar(StylerDocument* doc, MemoryRef rec, int32_t caret) {
  // Formats already saved by CopyKeepingTails win, so this can be called after it without a test.
  // At the end of the text there is nothing after the caret to protect.
  if (R(rec)->key_pars || caret >= doc->text_size) return;
  const ParInfo par = *sxParAtOffset(doc, caret);
  UnuseMemory(doc->pars.get());
  MemoryRef pars = MemoryAlloc(Mem(doc), sizeof(ParInfo), 0, 1);
  R(rec)->key_pars = pars;
  ParInfo* added = static_cast<ParInfo*>(AppendMemory(pars, 1, 0));
  *added = par;
  ParProc<kParDuplicateProc>(added)(doc, doc, kReasonTypingUndo, pars, added);
  UnuseMemory(pars);
}

// Pastes the record's copy at position (-1: the selection, deleted first), then gives the text after
// each pasted piece the format it had when the copy was made.
void PasteCopy(StylerDocument* doc, const UndoRecord& u, int32_t position) {
  // The caret is read after the deletion, since the deletion decides where the insertion point
  // ends up.
  if (position == -1) {
    if (sxHasSelectedRange(doc)) DeleteOf(doc, nullptr, 0);
    position = Caret(doc);
  }
  StylerRef copy_ref = u.copy.get();
  StylerDocument* copy = UseDocument(copy_ref);
  PasteOf(doc, copy, position, 0, 0);
  UnuseDocument(copy_ref);
  // In a record with keys, key_pars is a table the keys index into, not one format per pasted
  // piece, so it must not be matched against the pieces here.
  if (!u.key_pars || u.keys) return;
  MemoryRef placed = PlacedPairs(doc, copy_ref, position);
  for (int32_t k = 0, n = std::min(GetMemorySize(placed), GetMemorySize(u.key_pars.get())); k < n; k++) {
    SelectPair r;
    GetMemoryRecord(placed, k, &r);
    ParInfo par;
    GetMemoryRecord(u.key_pars.get(), k, &par);
    // r.end is the first character after the pasted piece, so the piece keeps the formats it
    // brought along and the rest of that paragraph gets its old one back.
    SetParFrom(doc, r.end, par, kReasonUndoReinsert);
  }
  DisposeMemory(placed);
  sxNormalizeRuns(doc, 0, 1);
}

// The index of a record equal in its first `compare` bytes, or the record appended (its duplicate proc
// called with reason 2).
template <class Info>
uint16_t FindOrAddKeyRecord(StylerDocument* doc, MemoryRef table, const Info& info, size_t compare) {
  // Searching from the end meets the record added last first, which is the likely match when
  // neighbouring characters share a style. Differences past the first compare bytes do not count,
  // so such records share one entry.
  const int32_t n = GetMemorySize(table);
  const Info* records = static_cast<const Info*>(UseMemory(table));
  for (int32_t i = n - 1; i >= 0; i--)
    if (std::memcmp(&records[i], &info, compare) == 0) {
      UnuseMemory(table);
      return uint16_t(i);
    }
  UnuseMemory(table);
  Info* added = static_cast<Info*>(AppendMemory(table, 1, 0));
  *added = info;
  UnuseMemory(table);
  // The address is fetched again after the append is finished, so the duplicate proc works on the
  // record in its place in the table.
  added = static_cast<Info*>(UseMemoryRecordAt(table, n, 0, 1));
  // The kind of record is told by its size, so StyleInfo and ParInfo must differ in size.
  if constexpr (sizeof(Info) == sizeof(StyleInfo))
    StyleProc<kStyleDuplicateProc>(added)(doc, doc, kReasonTypingUndo, table, added);
  else
    ParProc<kParDuplicateProc>(added)(doc, doc, kReasonTypingUndo, table, added);
  UnuseMemory(table);
  return uint16_t(n);
}

// Saves the character ending at the record's end (verb 2), or after it (verb 4), into its keys.
void SaveCharacter(StylerDocument* doc, MemoryRef rec, int16_t verb) {
  // For a backspace, end already lies just past the character. For a forward delete it is first
  // moved over the character after the caret, so the rest of the method can treat both alike.
  int32_t end = R(rec)->end;
  if (verb == kUndoForwardDelete) {
    if (end >= doc->text_size) return;
    end++;
    while (end < doc->text_size && sxCharTypeAt(doc, end, kTrailingByteClasses)) end++;
  }
  if (end <= 0) return;
  // The character's first byte, not before its block.
  int16_t block_index = 0;
  Textblock* block = sxLocateTextblock(doc, end - 1, &block_index, 0, 0);
  const int32_t block_begin = block->begin;
  UnuseMemory(doc->textblocks.get());
  // Steps back over continuing bytes to the character's first byte. For a two-byte character at 5
  // and 6 with end 7, first goes from 6 to 5 and d is 2.
  int32_t first = end - 1;
  while (first > block_begin && sxCharTypeAt(doc, first, kTrailingByteClasses)) first--;
  const int32_t d = end - first;
  StyleInfo style = *sxStyleAtOffset(doc, first);
  UnuseMemory(doc->styles.get());
  // While hidden text is kept out of view, a hidden character is not saved, and the record's end
  // stays where it was.
  if ((doc->attributes & kAttrHideHidden) && style.styles[kHidden]) return;
  ParInfo par = *sxParAtOffset(doc, first);
  UnuseMemory(doc->pars.get());
  uint8_t bytes[8];
  const int32_t taken = std::min<int32_t>(d, sizeof bytes);
  sxReadText(doc, first, first + taken, bytes);
  StyleProc<kStyleCopyNotifyProc>(&style)(doc, nullptr, kReasonTypingUndo, &style, 0, 0, bytes, taken);
  const uint16_t s = FindOrAddKeyRecord(doc, R(rec)->key_styles.get(), style, kStyleCompareBytes);
  uint16_t p = FindOrAddKeyRecord(doc, R(rec)->key_pars.get(), par, kParCompareBytes);
  // Forward deletes take the characters after the caret one by one: a character kept after a
  // deleted break stood in the paragraph after it, whose format the deletion replaced.
  if (verb == kUndoForwardDelete) {
    // Finds the first key of the character saved last. If that was a break, this character takes
    // the format kept for the paragraph after it, otherwise that character's own. With formats A
    // at 0 and B at 1, deleting a break in A stores par 0 and next 2, so the next character gets 2
    // - 1 = 1, which is B, and later ones inherit it.
    MemoryRef keys = R(rec)->keys.get();
    for (int32_t i = GetMemorySize(keys) - 1; i >= 0; i--) {
      UndoKey prev;
      GetMemoryRecord(keys, i, &prev);
      if (!(prev.unused[0] & kKeyStartsChar)) continue;
      const uint16_t prev_next = uint16_t(prev.unused[1] | (prev.unused[2] << 8));
      p = prev_next ? uint16_t(prev_next - 1) : prev.par;
      break;
    }
  }
  // A paragraph break also keeps the format of the paragraph after it, which the deletion joins to
  // this one (kept as its index + 1 in the first key's spare bytes).
  uint16_t next = 0;
  if (bytes[0] == uint8_t(doc->globals->control_chars[kParBreakChar]) && end < doc->text_size) {
    const ParInfo after = *sxParAtOffset(doc, end);
    UnuseMemory(doc->pars.get());
    // The added 1 leaves 0 free to mean that no format was kept.
    next = uint16_t(FindOrAddKeyRecord(doc, R(rec)->key_pars.get(), after, kParCompareBytes) + 1);
  }
  MemoryRef keys = R(rec)->keys.get();
  UndoKey* k = static_cast<UndoKey*>(AppendMemory(keys, taken, 1));
  // There is one key per byte, and just the first carries the start mark and the next index, low
  // byte first: 258 is kept as 2 and 1. PutBackKeys depends on this layout to find where
  // characters begin.
  for (int32_t i = 0; i < taken; i++)
    k[i] = UndoKey{bytes[i], {uint8_t(i == 0 ? kKeyStartsChar : 0), uint8_t(i == 0 ? next & 0xFF : 0),
                              uint8_t(i == 0 ? next >> 8 : 0)}, s, p};
  UnuseMemory(keys);
  UndoRecord* u = R(rec);
  // For a backspace this moves the record's end down with the caret, from 7 to 5 for a two-byte
  // character, and begin follows. For a forward delete, end was raised by the same d, so it
  // returns to the caret. The next call compares its caret with this value to decide whether it
  // may extend the record.
  u->end = end - d;
  if (u->begin > u->end) u->begin = u->end;
}

void SaveArea(StylerDocument* doc, MemoryRef rec, int16_t verb) {
  // Undo and redo save the same fields, so the sign of the verb is dropped.
  const int16_t v = int16_t(verb < 0 ? -verb : verb);
  MemoryRef shape = nullptr, refcons = nullptr;
  // Document info is saved with the page area and its refcons, because restoring it brings all
  // three back.
  if (v == kUndoPageArea || v == kUndoDocInfo) {
    shape = doc->page_area.get();
    refcons = doc->container_refcons.get();
  } else if (v == kUndoVisArea) {
    shape = doc->vis_area.get();
  } else {
    shape = doc->exclude_area.get();
    refcons = doc->exclusion_refcons.get();
  }
  if (shape) {
    MemoryRef saved = MemoryDuplicate(shape);
    sxFailNIL(Mem(doc), saved);
    R(rec)->saved_shape = saved;
  }
  // Nil refcons stay nil in the record, which RestoreArea reads as there having been none.
  if (refcons) {
    MemoryRef saved = MemoryDuplicate(refcons);
    sxFailNIL(Mem(doc), saved);
    R(rec)->saved_refcons = saved;
  }
  if (v == kUndoDocInfo) {
    MemoryRef info = MemoryAlloc(Mem(doc), sizeof(DocInfo), 1, 0);
    *static_cast<DocInfo*>(UseMemoryRecordAt(info, 0, 0, 0)) = doc->doc_info;
    R(rec)->saved_doc_info = info;
  }
}

// The five style tables into a shell; the saved records' duplicate procs run (reason 1), so that what
// they hold (embeds) stays alive while the record keeps them.
void SaveStyleTables(StylerDocument* doc, MemoryRef rec) {
  StylerRef shell_ref = sxNewShell(doc->globals.get());
  sxFailNIL(Mem(doc), shell_ref);
  // The tables live in a document shell kept in the copy field, so FreeContents disposes them in
  // the same way as copied text.
  R(rec)->copy = shell_ref;
  StylerDocument* shell = DocumentOf(shell_ref);
  MemoryCopy(doc->styles.get(), shell->styles.get());
  MemoryCopy(doc->pars.get(), shell->pars.get());
  MemoryCopy(doc->fonts.get(), shell->fonts.get());
  MemoryCopy(doc->style_runs.get(), shell->style_runs.get());
  MemoryCopy(doc->par_runs.get(), shell->par_runs.get());
  shell->text_size = doc->text_size;
  // The tables were overwritten directly, so an index built for their former contents would no
  // longer match.
  sxForgetStyleIndex(shell->styles.get());
  sxForgetParIndex(shell->pars.get());
  for (int32_t i = 0, n = GetMemorySize(shell->styles.get()); i < n; i++) {
    StyleInfo* style = static_cast<StyleInfo*>(UseMemoryRecordAt(shell->styles.get(), i, 0, 1));
    StyleProc<kStyleDuplicateProc>(style)(doc, shell, kReasonFormatUndo, shell->styles.get(), style);
    UnuseMemory(shell->styles.get());
  }
  for (int32_t i = 0, n = GetMemorySize(shell->pars.get()); i < n; i++) {
    ParInfo* par = static_cast<ParInfo*>(UseMemoryRecordAt(shell->pars.get(), i, 0, 1));
    ParProc<kParDuplicateProc>(par)(doc, shell, kReasonFormatUndo, shell->pars.get(), par);
    UnuseMemory(shell->pars.get());
  }
}

void PrepareTyping(StylerDocument* doc, MemoryRef rec, int16_t verb, bool reused) {
  const bool range = sxHasSelectedRange(doc);
  const int32_t c = Caret(doc) + PendingKeys(doc);
  if (!reused && range) {
    // Typing or deleting over a range needs the replaced text as a whole, not key by key, along
    // with the ranges to select again.
    R(rec)->ranges = sxSelectionRanges(doc, nullptr, 0, 0);
    MemoryRef copy = CopyKeepingTails(doc, rec, nullptr);
    sxFailNIL(Mem(doc), copy);  // a record without the replaced text could not undo
    if (verb != kUndoTyping) {
      // The record is played back as a plain deletion, while undo_verb still tells the caller
      // which key was used. As the action verb then differs from the key's, the next backspace
      // starts afresh instead of extending this record.
      R(rec)->action_verb = kUndoDelete;
      R(rec)->undo_verb = verb;
      return;
    }
  }
  if (verb == kUndoTyping) {
    if (!reused) {
      R(rec)->undo_verb = R(rec)->action_verb = kUndoTyping;
      R(rec)->begin = Caret(doc);
      R(rec)->end = c;
    }
    // Makes room for the byte about to be typed. With the caret at 10 and 3 bytes waiting, begin
    // is 10 and end goes from 13 to 14; at the next key the caret plus waiting bytes is 14 again,
    // so the record is extended.
    R(rec)->end++;
    return;
  }
  if (!reused) {
    R(rec)->undo_verb = R(rec)->action_verb = verb;
    MemoryGlobals* mem = Mem(doc);
    // Each table is stored in the record as soon as it exists, so a failure in a later allocation
    // still leaves it where FreeContents finds it.
    MemoryRef keys = MemoryAlloc(mem, sizeof(UndoKey), 0, 16);
    R(rec)->keys = keys;
    MemoryRef styles = MemoryAlloc(mem, sizeof(StyleInfo), 0, 2);
    R(rec)->key_styles = styles;
    MemoryRef pars = MemoryAlloc(mem, sizeof(ParInfo), 0, 1);
    R(rec)->key_pars = pars;
    R(rec)->begin = R(rec)->end = c;
  }
  SaveCharacter(doc, rec, verb);
}

// The redo of a typing record, made before the typing record is undone.
void PrepareTypingRedo(StylerDocument* doc, MemoryRef rec, MemoryRef typing) {
  const UndoRecord t = *R(typing);
  R(rec)->undo_verb = kUndoNone;
  // Without keys the typed text is still in the document, between begin and end. It is selected
  // and copied so that the redo can paste it again.
  if (!t.keys) {
    R(rec)->action_verb = -kUndoPaste;
    R(rec)->begin = R(rec)->end = t.begin;
    sxSetSelectionOf(doc, t.begin, t.end, 0);
    if (t.end > t.begin) sxFailNIL(Mem(doc), CopyKeepingTails(doc, rec, nullptr));
    // These are the places the replaced text will have once the undo has put it back, and thus
    // what the redo must replace.
    if (t.copy) R(rec)->ranges = PlacedPairs(doc, t.copy.get(), t.begin);
    return;
  }
  R(rec)->action_verb = kUndoPaste;
  R(rec)->begin = t.begin;
  // The undo will put saved characters back, so the redo has to remove them. The record is shaped
  // like that of a paste over the returning text: begin 4 with 3 keys gives the range 4..7, as
  // each key is one byte.
  R(rec)->end = t.begin + GetMemorySize(t.keys.get()) + CopySize(t.copy.get());
  MemoryRef ranges = MemoryAlloc(Mem(doc), sizeof(SelectPair), 1, 4);
  *static_cast<SelectPair*>(UseMemoryRecordAt(ranges, 0, 0, 0)) = SelectPair{R(rec)->begin, R(rec)->end};
  R(rec)->ranges = ranges;
}

}  // namespace

// What data means depends on the verb: an earlier record for the typing verbs and their redo, a
// SelectPair for a deletion or kUndoInsertAt, a document to be pasted for kUndoPaste, a length for
// kUndoInsert and an offset for kUndoInsertTwo.
MemoryRef PrepareUndoOf(StylerDocument* doc, int16_t verb, intptr_t data) {
  MemoryGlobals* mem = Mem(doc);
  MemoryRef given = reinterpret_cast<MemoryRef>(data);
  const bool typing = verb == kUndoTyping || verb == kUndoBackspace || verb == kUndoForwardDelete;
  // A backspace at the start of the text removes nothing, so the given record comes back as it is,
  // still open to being extended.
  if (verb == kUndoBackspace && !sxHasSelectedRange(doc) && Caret(doc) + PendingKeys(doc) <= 0) return given;
  const int32_t flags2 = doc->attributes2;
  // Both are changed inside the protected part and read after a failure has brought control back
  // to the frame, so they must be volatile to hold their current values there.
  volatile MemoryRef rec = nullptr;
  volatile bool made = false;
  NativeFailureFrame frame;
  if (SX_PROTECT(mem, frame)) {
    doc->attributes2 |= kAttr2UndoCopy;
    if (typing) {
      const int32_t c = Caret(doc) + PendingKeys(doc);
      // A record is extended only by the same kind of key, with no range selected and the caret
      // plus waiting keys exactly at its end. Moving the caret elsewhere therefore starts a new
      // undo step.
      const bool reused = IsUndoRecord(given) && R(given)->action_verb == verb && R(given)->end == c &&
                          !sxHasSelectedRange(doc);
      if (IsUndoRecord(given)) {
        rec = given;
        // A record that cannot be extended is emptied and filled anew, so the caller's ref stays
        // valid.
        if (!reused) FreeContents(given);
      } else {
        rec = NewRecord(mem);
        made = true;
      }
      R(rec)->globals = doc->globals.get();
      PrepareTyping(doc, rec, verb, reused);
    } else {
      rec = NewRecord(mem);
      made = true;
      R(rec)->globals = doc->globals.get();
      R(rec)->undo_verb = R(rec)->action_verb = verb;
      // The redo of typing gets its ranges from PrepareTypingRedo instead, which would otherwise
      // overwrite this list without freeing it.
      if (verb != -kUndoTyping) R(rec)->ranges = sxSelectionRanges(doc, nullptr, 0, 0);
      const int32_t caret = Caret(doc);
      R(rec)->begin = R(rec)->end = caret;
      switch (verb) {
        case -kUndoTyping:
          if (IsUndoRecord(given)) PrepareTypingRedo(doc, rec, given);
          break;
        case kUndoDelete: {
          const SelectPair* pair = reinterpret_cast<const SelectPair*>(data);
          if (pair) {
            // An explicit pair takes the place of the selection, so the ranges saved above are
            // swapped for the pair's.
            DisposeMemoryOrNil(R(rec)->ranges.get());
            R(rec)->ranges = sxSelectionRanges(doc, pair, 0, 0);
          }
          CopyKeepingTails(doc, rec, pair);
          break;
        }
        case kUndoPaste: {
          if (sxHasSelectedRange(doc)) {
            CopyKeepingTails(doc, rec, nullptr);
          }
          KeepCaretPar(doc, rec, caret);
          // For a paste the ranges must name the text about to arrive, not what was selected,
          // because the undo selects them and deletes.
          DisposeMemoryOrNil(R(rec)->ranges.get());
          R(rec)->ranges = nullptr;
          R(rec)->begin = R(rec)->end = caret;
          if (given && IsDocumentRef(given)) {
            R(rec)->end = caret + DocumentOf(given)->text_size;
            MemoryRef placed = PlacedPairs(doc, given, caret);
            R(rec)->ranges = placed;
          }
          break;
        }
        case kUndoFormat:
        case -kUndoFormat:
          R(rec)->begin = caret;
          R(rec)->end = caret;
          SaveStyleTables(doc, rec);
          break;
        case kUndoInsert:
        case kUndoInsertTwo:
        case kUndoInsertAt: {
          int32_t at = caret, length = int32_t(data);
          // Here data is a position and the length is fixed: data 7 in a long enough text gives
          // the range 7..9.
          if (verb == kUndoInsertTwo) {
            at = sxClampOffset(doc, int32_t(data));
            length = 2;
          } else if (verb == kUndoInsertAt) {
            const SelectPair* pair = reinterpret_cast<const SelectPair*>(data);
            at = pair ? sxClampOffset(doc, pair->begin) : caret;
            // In this verb the pair's end field holds a length, not an offset: {5,3} gives begin 5
            // and end 8.
            length = pair ? pair->end : 0;
            R(rec)->action_verb = kUndoInsert;
          }
          if (sxHasSelectedRange(doc)) {
            CopyKeepingTails(doc, rec, nullptr);
          }
          KeepCaretPar(doc, rec, at);
          R(rec)->begin = at;
          R(rec)->end = at + std::max(length, 0);
          break;
        }
        case kUndoPageArea: case kUndoVisArea: case kUndoExcludeArea: case kUndoDocInfo:
        case -kUndoPageArea: case -kUndoVisArea: case -kUndoExcludeArea: case -kUndoDocInfo:
          SaveArea(doc, rec, verb);
          break;
        // UndoOf has selected the inserted text before it asks for this redo, so the copy holds
        // exactly what the undo is about to delete.
        case -kUndoPaste: case -kUndoInsert: case -kUndoInsertTwo: case -kUndoInsertAt:
          if (sxHasSelectedRange(doc)) {
            CopyKeepingTails(doc, rec, nullptr);
          }
          R(rec)->begin = R(rec)->end = caret;
          break;
        default:  // 0, -2, -3, -4: the verb and the ranges
          break;
      }
    }
    doc->attributes2 = flags2;
    sxSuccess(mem);
  } else {
    doc->attributes2 = flags2;
    // Read before the cleanup, whose calls could change last_error, and passed on at the end.
    const int16_t error = mem->last_error;
    // Inside an edit's journal, what was made goes with the edit's other new refs.
    if (rec && !JournalOpen()) {
      // A record that came from the caller is emptied but stays allocated, since the caller still
      // has its ref; one made here is disposed too.
      FreeContents(rec);
      if (made) DisposeMemory(rec);
    }
    sxFailure(mem, error, nullptr);
  }
  // The hook gets 0 after a record is prepared and 1 after one is played back in sxUndo.
  Hook<kUndoProc>(doc)(doc, 0, rec);
  return rec;
}

MemoryRef sxPrepareUndo(StylerRef ref, int16_t verb, intptr_t data) {
  return RunMakingCall(ref, false, [&](StylerDocument* doc) { return PrepareUndoOf(doc, verb, data); });
}

namespace {

// The record takes ownership of ranges, and the list it held is freed.
void SetRanges(MemoryRef rec, MemoryRef ranges) {
  DisposeMemoryOrNil(R(rec)->ranges.get());
  R(rec)->ranges = ranges;
}

MemoryRef Redo(StylerDocument* doc, int16_t verb, intptr_t data, bool want) {
  if (!want) return nullptr;
  MemoryRef redo = PrepareUndoOf(doc, verb, data);
  // An undo asked for a redo it cannot make fails here rather than going on without one.
  sxFailNIL(Mem(doc), redo);
  return redo;
}

void PutBackKeys(StylerDocument* doc, const UndoRecord& u) {
  const int32_t n = GetMemorySize(u.keys.get());
  int32_t caret = u.begin;
  sxSetSelectionOf(doc, caret, caret, 0);
  // Characters in text order: a backspace saved the later ones first.
  const bool reversed = u.action_verb == kUndoBackspace;
  // Backspacing c and then b from "abc" leaves the keys c, b, so they are read from the end to
  // give b, c. Bytes within one character were saved in text order, which is why whole characters
  // are stepped over, not single keys.
  int32_t i = reversed ? n - 1 : 0;
  while (reversed ? i >= 0 : i < n) {
    int32_t first = i;
    if (reversed) {
      while (first > 0) {
        UndoKey k;
        GetMemoryRecord(u.keys.get(), first, &k);
        if (k.unused[0] == kKeyStartsChar) break;
        first--;
      }
    }
    int32_t last = first;
    uint8_t bytes[8];
    int32_t d = 0;
    UndoKey head;
    GetMemoryRecord(u.keys.get(), first, &head);
    // Gathers the bytes up to the next start mark, so a character of several bytes is inserted in
    // one call and is not split.
    for (int32_t j = first; j < n && d < int32_t(sizeof bytes); j++) {
      UndoKey k;
      GetMemoryRecord(u.keys.get(), j, &k);
      if (j > first && k.unused[0] == kKeyStartsChar) break;
      bytes[d++] = k.byte;
      last = j;
    }
    StyleInfo style;
    GetMemoryRecord(u.key_styles.get(), head.style, &style);
    style.use_count = 0;
    // The insertion takes its style from insert_style, so the saved style is set there before each
    // character.
    doc->insert_style = int16_t(sxFindOrAddStyle(doc, &style, kReasonUndoReinsert));
    sxInsertBytes(doc, bytes, d, caret, nullptr, kInsertData);
    ParInfo par;
    GetMemoryRecord(u.key_pars.get(), head.par, &par);
    ParInfo* now = sxParAtOffset(doc, caret);
    // The inserted character takes on the format of the paragraph it lands in. Only when that
    // differs from the saved one is the whole paragraph given the saved format.
    const bool differs = std::memcmp(now, &par, kParCompareBytes) != 0;
    UnuseMemory(doc->pars.get());
    if (differs) {
      const SelectPair at{caret, caret};
      par.use_count = 0;
      const uint16_t index = uint16_t(sxAddParInfo(doc, nullptr, kReasonUndoReinsert, &par));
      struct Set {
        static uint16_t Index(RunChange* change, const StyleRun*) { return *static_cast<uint16_t*>(change->extra); }
      };
      int32_t pb = 0, pe = doc->text_size;
      Hook<kParBoundaryProc>(doc)(doc, caret, &pb, &pe);
      uint16_t value = index;
      RunChange change;
      sxInitRunChange(&change, doc, nullptr, nullptr, 1);
      change.extra = &value;
      // The upper limit keeps the changed span at least one character long.
      sxApplyToRuns(doc->par_runs.get(), &change, &Set::Index, pb, std::max(pe, pb + 1));
      sxInvalSelect(doc, at.begin, pe);
    }
    // The character was a break that a deletion had joined away. Now that it is back, the text
    // after it gets its own paragraph format again; the 1 added on saving is taken off.
    if (const uint16_t next = uint16_t(head.unused[1] | (head.unused[2] << 8))) {
      ParInfo after;
      GetMemoryRecord(u.key_pars.get(), next - 1, &after);
      SetParFrom(doc, caret + d, after, kReasonUndoReinsert);
    }
    StyleProc<kStyleCopyNotifyProc>(&style)(doc, doc, kReasonUndoReinsert, &style, caret, caret, bytes, d);
    caret += d;
    i = reversed ? first - 1 : last + 1;
  }
  sxNormalizeRuns(doc, 1, 1);
  if (u.copy) PasteCopy(doc, u, caret);
  // Leaves the restored characters selected, with the end held within the text.
  sxSetSelectionOf(doc, u.begin, doc->text_size < caret ? doc->text_size : caret, 0);
}

void RestoreArea(StylerRef ref, StylerDocument* doc, const UndoRecord& u) {
  const int16_t v = int16_t(u.action_verb < 0 ? -u.action_verb : u.action_verb);
  if (v == kUndoDocInfo && u.saved_doc_info) {
    DocInfo info;
    GetMemoryRecord(u.saved_doc_info.get(), 0, &info);
    sxSetDocInfo(ref, &info, 1, 0);
  }
  // Page area and document info share the page shape, so that is what remains when the verb names
  // neither of the other two areas.
  RefField* shape = v == kUndoVisArea ? &doc->vis_area : v == kUndoExcludeArea ? &doc->exclude_area : &doc->page_area;
  if (u.saved_shape) {
    // An existing shape is overwritten in place so that its ref stays the same. A new one must get
    // the document's memory id.
    if (shape->get()) MemoryCopy(u.saved_shape.get(), shape->get());
    else {
      MemoryRef made = MemoryDuplicate(u.saved_shape.get());
      sxFailNIL(Mem(doc), made);
      SetMemoryRefID(made, doc->memory_id);
      *shape = made;
    }
  }
  if (v != kUndoVisArea) {
    RefField* refcons = v == kUndoExcludeArea ? &doc->exclusion_refcons : &doc->container_refcons;
    if (!u.saved_refcons) {
      // Goes through the journal because sxUndo may still fail later and must then be able to put
      // the refcons back.
      JournalDispose(refcons->get());
      *refcons = nullptr;
    } else if (refcons->get()) {
      MemoryCopy(u.saved_refcons.get(), refcons->get());
    } else {
      MemoryRef made = MemoryDuplicate(u.saved_refcons.get());
      sxFailNIL(Mem(doc), made);
      SetMemoryRefID(made, doc->memory_id);
      *refcons = made;
    }
    // Page and exclusion areas decide where lines break, so the whole text is marked for new
    // layout. The visible area does not, and needs just the region update below.
    sxInvalSelect(doc, 0, doc->text_size);
    doc->attributes |= kAttrPaginationChanged;
    sxComputeDocBounds(doc);
  }
  sxUpdateVisRegion(doc, v == kUndoVisArea, v == kUndoPageArea || v == kUndoDocInfo, v == kUndoExcludeArea, 0);
}

void RestoreStyleTables(StylerDocument* doc, const UndoRecord& u) {
  StylerDocument* saved = DocumentOf(u.copy.get());
  // Must come before the copying: it releases what the present styles and formats hold, and their
  // records are overwritten next.
  sxDisposeStyleRecords(doc, doc->globals.get(), kReasonFormatUndoDropped, doc->styles.get(), doc->pars.get());
  MemoryCopy(saved->styles.get(), doc->styles.get());
  MemoryCopy(saved->pars.get(), doc->pars.get());
  MemoryCopy(saved->fonts.get(), doc->fonts.get());
  MemoryCopy(saved->style_runs.get(), doc->style_runs.get());
  // The runs hold text offsets, so the tables fit only while the text has the length it had when
  // they were saved.
  MemoryCopy(saved->par_runs.get(), doc->par_runs.get());
  sxForgetStyleIndex(doc->styles.get());
  sxForgetParIndex(doc->pars.get());
  // The record keeps its own tables and disposes them separately, so the document's new records
  // need their own hold on what they refer to.
  for (int32_t i = 0, n = GetMemorySize(doc->styles.get()); i < n; i++) {
    StyleInfo* style = static_cast<StyleInfo*>(UseMemoryRecordAt(doc->styles.get(), i, 0, 1));
    StyleProc<kStyleDuplicateProc>(style)(saved, doc, kReasonFormatUndo, doc->styles.get(), style);
    UnuseMemory(doc->styles.get());
  }
  for (int32_t i = 0, n = GetMemorySize(doc->pars.get()); i < n; i++) {
    ParInfo* par = static_cast<ParInfo*>(UseMemoryRecordAt(doc->pars.get(), i, 0, 1));
    ParProc<kParDuplicateProc>(par)(saved, doc, kReasonFormatUndo, doc->pars.get(), par);
    UnuseMemory(doc->pars.get());
  }
  sxInvalSelect(doc, 0, doc->text_size);
  sxInvalCharLocs(doc);
  sxSyncInsertionStyle(doc);
}

MemoryRef UndoOf(StylerRef ref, StylerDocument* doc, MemoryRef undo_ref, bool want) {
  // Works on a copy of the fields, since the record's block may move during the edits below.
  const UndoRecord u = *R(undo_ref);
  MemoryRef redo = nullptr;
  switch (u.action_verb) {
    case kUndoTyping:
    case kUndoBackspace:
    case kUndoForwardDelete:
      if (want) {
        // Has to come first: the typed text is still in the document here and the redo copies it.
        redo = Redo(doc, -kUndoTyping, reinterpret_cast<intptr_t>(undo_ref), true);
        R(redo)->undo_verb = int16_t(-u.action_verb);
      }
      if (!u.keys) {
        // Typing "do" over "cat" at 4..7 left begin 4, end 6 and the range 4..7. The undo deletes
        // 4..6, pastes "cat" at 4 and selects 4..7 again.
        if (u.end > u.begin) {
          const SelectPair pair{u.begin, u.end};
          DeleteOf(doc, &pair, 0);
        }
        int32_t at = u.begin;
        if (u.ranges && GetMemorySize(u.ranges.get()) > 0) {
          SelectPair first;
          GetMemoryRecord(u.ranges.get(), 0, &first);
          at = first.begin;
        }
        if (u.copy) {
          sxSetSelectionOf(doc, at, at, 0);
          PasteCopy(doc, u, at);
          SelectRanges(doc, u.ranges.get(), at);
        } else {
          sxSetSelectionOf(doc, u.begin, u.begin, 0);
        }
      } else {
        PutBackKeys(doc, u);
      }
      break;
    case kUndoDelete: {
      int32_t at = u.begin;
      if (u.ranges && GetMemorySize(u.ranges.get()) > 0) {
        SelectPair first;
        GetMemoryRecord(u.ranges.get(), 0, &first);
        at = first.begin;
      }
      sxSetSelectionOf(doc, at, at, 0);
      if (u.copy) PasteCopy(doc, u, at);
      SelectRanges(doc, u.ranges.get(), at);
      if (want) {
        // Made after the text is back and selected, because redoing a deletion needs no copy, just
        // the ranges that PrepareUndoOf reads from the selection.
        redo = Redo(doc, -kUndoDelete, 0, true);
        R(redo)->undo_verb = int16_t(-u.undo_verb);
      }
      break;
    }
    case kUndoPaste:
    case kUndoInsert:
    case kUndoInsertTwo:
    case kUndoInsertAt: {
      if (u.action_verb == kUndoPaste) SelectRanges(doc, u.ranges.get(), u.begin);
      else sxSetSelectionOf(doc, u.begin, u.end, 0);
      if (want) {
        // Made while the inserted text is still selected and before the deletion below, so that
        // the redo can copy it.
        redo = Redo(doc, int16_t(-u.action_verb), 0, true);
        R(redo)->undo_verb = int16_t(-u.undo_verb);
      }
      DeleteOf(doc, nullptr, 0);
      const int32_t at = Caret(doc);
      if (u.copy) {
        PasteCopy(doc, u, at);
        MemoryRef placed = PlacedPairs(doc, u.copy.get(), at);
        SelectRanges(doc, placed, at);
        DisposeMemory(placed);
      } else {
        // Nothing had been replaced, so the one saved format is that of the text after the
        // insertion, which the deletion may have joined to another paragraph.
        if (u.key_pars && GetMemorySize(u.key_pars.get()) > 0) {
          ParInfo par;
          GetMemoryRecord(u.key_pars.get(), 0, &par);
          SetParFrom(doc, at, par, kReasonUndoReinsert);
          sxNormalizeRuns(doc, 0, 1);
        }
        sxSetSelectionOf(doc, at, at, 0);
      }
      // Redo recorded the ranges of the text just deleted. The redo must instead replace what is
      // selected now, so its ranges are set again.
      if (redo) SetRanges(redo, sxSelectionRanges(doc, nullptr, 0, 0));
      break;
    }
    case kUndoFormat:
    case -kUndoFormat:
      if (u.ranges) SelectRanges(doc, u.ranges.get(), u.begin);
      else sxSetSelectionOf(doc, u.begin, u.end, 0);
      if (want) {
        // Saves the present tables before they are replaced, so undo and redo swap the two sets
        // back and forth.
        redo = Redo(doc, int16_t(-u.action_verb), 0, true);
        R(redo)->undo_verb = int16_t(-u.undo_verb);
      }
      if (u.copy && IsDocumentRef(u.copy.get())) RestoreStyleTables(doc, u);
      break;
    case kUndoPageArea: case kUndoVisArea: case kUndoExcludeArea: case kUndoDocInfo:
    case -kUndoPageArea: case -kUndoVisArea: case -kUndoExcludeArea: case -kUndoDocInfo:
      if (want) {
        redo = Redo(doc, int16_t(-u.action_verb), 0, true);
        R(redo)->undo_verb = int16_t(-u.undo_verb);
      }
      RestoreArea(ref, doc, u);
      break;
    case -kUndoInsertAt:
    case -kUndoInsertTwo:
    case -kUndoInsert: {
      SelectRanges(doc, u.ranges.get(), u.begin);
      if (want) {
        const int32_t length = u.action_verb == -kUndoInsertTwo ? 2 : CopySize(u.copy.get());
        // Prepared as kUndoInsert whatever the variant, because the other insert verbs would read
        // data as an offset or a pair instead of a length.
        redo = Redo(doc, kUndoInsert, length, true);
        R(redo)->undo_verb = int16_t(-u.undo_verb);
        // kUndoInsertTwo is kept as it is, while kUndoInsertAt becomes kUndoInsert, matching what
        // PrepareUndoOf stores for a first insertion.
        R(redo)->action_verb = int16_t(-u.action_verb == kUndoInsertAt ? kUndoInsert : -u.action_verb);
      }
      if (u.copy) PasteCopy(doc, u, -1);
      else DeleteOf(doc, nullptr, 0);
      break;
    }
    case -kUndoPaste:
      SelectRanges(doc, u.ranges.get(), u.begin);
      if (want) {
        // The copy is passed as the document to be pasted, so the new record's ranges cover where
        // its pieces will land.
        redo = Redo(doc, kUndoPaste, u.copy ? reinterpret_cast<intptr_t>(u.copy.get()) : 0, true);
        R(redo)->undo_verb = int16_t(-u.undo_verb);
      }
      if (u.copy) PasteCopy(doc, u, -1);
      else DeleteOf(doc, nullptr, 0);
      break;
    case -kUndoDelete:
      SelectRanges(doc, u.ranges.get(), u.begin);
      if (want) {
        // With no pair given, the new record copies the ranges just selected, so it must be made
        // before they are deleted.
        redo = Redo(doc, kUndoDelete, 0, true);
        R(redo)->undo_verb = int16_t(-u.undo_verb);
      }
      DeleteOf(doc, nullptr, 0);
      break;
    default:
      break;
  }
  return redo;
}

}  // namespace

// Returns nil when the ref is not an undo record, when no redo was wanted or made, and when the
// edit fails.
MemoryRef sxUndo(StylerRef ref, MemoryRef undo_ref, int16_t want_redo, int16_t draw_mode) {
  if (!IsUndoRecord(undo_ref)) return nullptr;
  MemoryRef redo = nullptr;
  const int32_t result = RunEditCall(ref, true, 0, [&](StylerDocument* doc) {
    // The whole undo is one edit: a failure part way puts the document back as it was.
    const bool journaled = BeginJournaledEdit(doc);
    const int32_t counter = doc->change_ctr;
    const int16_t mode = draw_mode == kDrawDefault ? int16_t(kDrawBanded) : draw_mode;
    // The highlight is taken off while the selection it was drawn for is still current.
    if (mode != 0 && !(doc->attributes & kAttrInactive)) sxTurnOffHilite(doc);
    redo = UndoOf(ref, doc, undo_ref, want_redo != 0);
    EndJournaledEdit(journaled);
    // The edits made during playback do not count one by one: from the counter's value at the
    // start, a positive action verb steps one down and a negative one steps one up.
    doc->change_ctr = counter + (R(undo_ref)->action_verb > 0 ? -1 : R(undo_ref)->action_verb < 0 ? 1 : 0);
    Hook<kUndoProc>(doc)(doc, 1, undo_ref);
    // Drawing waits until the edit is closed and the counter set; mode 0 leaves it out altogether.
    if (mode != 0) sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, mode, 1);
    doc->globals->mem_globals->last_error = 0;
    return 1;
  });
  return result == 1 ? redo : nullptr;
}

// Gives the verb as the caller knows it, not the one used for playback: a backspace over a range
// reports a backspace though it is undone as a deletion. Redo records made by sxUndo report the
// negated verb.
int16_t sxUndoType(MemoryRef undo_ref) { return IsUndoRecord(undo_ref) ? R(undo_ref)->undo_verb : 0; }

void sxSetUndoRefCon(MemoryRef undo_ref, int32_t refcon) {
  if (IsUndoRecord(undo_ref)) R(undo_ref)->refcon = refcon;
}

int32_t sxGetUndoRefCon(MemoryRef undo_ref) { return IsUndoRecord(undo_ref) ? R(undo_ref)->refcon : 0; }

// The contents go first, since the record's block holds the only refs this code has to them. The
// ref must not be used afterwards.
void sxDisposeUndo(MemoryRef undo_ref) {
  if (!IsUndoRecord(undo_ref)) return;
  FreeContents(undo_ref);
  DisposeMemory(undo_ref);
}

}  // namespace textengine
