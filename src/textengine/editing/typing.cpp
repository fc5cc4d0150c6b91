/*
 * Turns typed bytes into changes of the document: text goes in at the insertion point, and edit
 * keys delete or move the caret. sxInsertKeys splits the input into runs of plain bytes, edit keys
 * and quotes, and hands them in order to sxInsertKeyRun and sxEditKey. The steps share the
 * document's selection and insertion style, so a pending run has to go in before the next key acts
 * on them. Where a character begins and ends is asked of the style's own procedure, which lets
 * deleting and moving treat characters of several bytes as one. Repainting is kept to the changed
 * part where the update information allows it.
 */
#include "textengine/editing/typing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "textengine/core/geometry.h"
#include "textengine/core/hooks.h"
#include "textengine/document/areas.h"
#include "textengine/document/containers.h"
#include "textengine/document/invalidation.h"
#include "textengine/document/text_blocks.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/painting.h"
#include "textengine/drawing/type_bits.h"
#include "textengine/editing/caret.h"
#include "textengine/editing/edit_frame.h"
#include "textengine/editing/insertion.h"
#include "textengine/editing/mouse_selection.h"
#include "textengine/editing/selection.h"
#include "textengine/layout/char_locs.h"
#include "textengine/layout/line_building.h"
#include "textengine/layout/page_repetition.h"
#include "textengine/styles/style_runs.h"
#include "textengine/styles/style_walk.h"

namespace textengine {
namespace {

// The key bytes come from a table in the globals, so they are looked up at run time and can't
// serve as case labels.
uint8_t Control(const StylerDocument* doc, int which) { return uint8_t(doc->globals->control_chars[which]); }

// A key added here also needs a branch in sxEditKey, whose last branch treats whatever is left and
// is not the up arrow as the down arrow.
constexpr int kEditKeys[] = {kBackspaceChar, kForwardDeleteChar, kLeftArrowChar, kRightArrowChar, kUpArrowChar,
                             kDownArrowChar};

bool HiddenAt(StylerDocument* doc, int32_t offset) {
  MemoryRef styles = doc->styles.get();
  // The index is held to the last style record before the copy.
  const int32_t index = std::min<int32_t>(sxStyleIndexAt(doc, offset), GetMemorySize(styles) - 1);
  StyleInfo style;
  GetMemoryRecord(styles, index, &style);
  return style.styles[kHidden] != 0;
}

bool SkipsHidden(const StylerDocument* doc) { return doc->attributes & kAttrHideHidden; }

// The insertion style record, through the substitute walker: a walk at the selection start whose style
// and font are the insertion style's.
void SetInsertionWalk(StylerDocument* doc, StyleWalk* walk) {
  // Opens a walk that the caller must close with sxEndStyleWalk.
  sxSetStyleWalk(doc, walk, std::clamp(sxSelectionStart(doc), 0, doc->text_size));
  const int32_t styles = GetMemorySize(doc->styles.get());
  // An index outside the table falls back to record 0: with 5 styles both -1 and 7 do. The font
  // index below is treated the same way.
  const int32_t index = doc->insert_style >= 0 && doc->insert_style < styles ? doc->insert_style : 0;
  StyleInfo* style = walk->style_base.get() + index;
  walk->cur_style = style;
  const int32_t fonts = GetMemorySize(doc->fonts.get());
  const int32_t font = style->font_index < 0 || style->font_index >= fonts ? 0 : style->font_index;
  walk->cur_font_index = font;
  walk->cur_font = walk->font_base.get() + font;
  // Without this copy work_style would still describe the text at the selection start instead of
  // the insertion style.
  std::memcpy(&walk->work_style, style, sizeof(StyleInfo));
}

// The type of typed byte i in the insertion style.
int32_t TypedCharType(StylerDocument* doc, const uint8_t* data, int32_t length, int32_t i, int32_t mask) {
  // The byte is not in the document yet, so the style's procedure gets the typed buffer and the
  // index in it, in place of a block's text.
  StyleWalk walk;
  SetInsertionWalk(doc, &walk);
  const int32_t bits = StyleProc<kStyleCharTypeProc>(walk.cur_style.get())(
      doc, &walk, const_cast<uint8_t*>(data), sxSelectionStart(doc), 0, length, i, mask);
  sxEndStyleWalk(doc, &walk);
  return bits;
}

// Hands back a copy, which stays usable while edits change the style table; an index outside the
// table gives record 0.
StyleInfo InsertionStyle(StylerDocument* doc) {
  MemoryRef styles = doc->styles.get();
  StyleInfo style;
  const int32_t n = GetMemorySize(styles);
  GetMemoryRecord(styles, doc->insert_style >= 0 && doc->insert_style < n ? doc->insert_style : 0, &style);
  return style;
}

// Deletes [b, e) block by block; the first changed offset, with the update of the first block.
// Blocks merged away afterwards are undone with the deletion when that fails.
int32_t DeleteRange(StylerDocument* doc, int32_t b, int32_t e, UpdateInfo* update) {
  // The journal is opened just for deletions that will merge blocks.
  const bool journaled = sxDeletionMergesBlocks(doc, b, e) && BeginJournaledEdit(doc);
  int32_t first = -1;
  // b stays put while e shrinks, because the text behind a deleted piece moves down to b. For
  // 90..130 with a block ending at 100, the first pass removes 10 and leaves 90..120, and the next
  // goes on at 90 in the following block. An empty range returns -1.
  while (e > b) {
    int32_t block_end = e;
    const int32_t changed = sxDeleteInBlock(doc, b, &block_end, first < 0 ? update : nullptr);
    if (first < 0) first = changed;
    const int32_t removed = block_end - b;
    // Without progress e would not shrink and the loop would not end.
    if (removed <= 0) break;
    e -= removed;
  }
  EndJournaledEdit(journaled);
  return first;
}

// The index found is also the number of real line records: three of them and a terminator give 3.
// Without a terminator every record counts.
int32_t Terminator(const LineStart* records, int32_t size) {
  for (int32_t k = 0; k < size; k++)
    if (records[k].line_flags == kLineTerminator) return k;
  return size;
}

}  // namespace

bool sxIsEditKey(const StylerDocument* doc, uint8_t byte) {
  for (int key : kEditKeys)
    if (byte == Control(doc, key)) return true;
  return false;
}

bool sxHasEditKey(const StylerDocument* doc, const uint8_t* data, int32_t length) {
  for (int32_t i = 0; i < length; i++)
    if (sxIsEditKey(doc, data[i])) return true;
  return false;
}

int32_t sxCharTypeAt(StylerDocument* doc, int32_t offset, int32_t mask) {
  // The end of the text has no type, so callers see it as a character boundary.
  if (offset < 0 || offset >= doc->text_size) return 0;
  // The block stays in use until the style's procedure is done with it, and is released last.
  Textblock* block = sxLocateTextblock(doc, offset, nullptr, 0, 0);
  StyleWalk walk;
  sxSetStyleWalk(doc, &walk, offset);
  MemoryRef text = block->text.get();
  uint8_t* bytes = static_cast<uint8_t*>(UseMemory(text));
  // The procedure gets both the document offset and the place in the block: offset 104 in a block
  // beginning at 100 is byte 4.
  const int32_t bits = StyleProc<kStyleCharTypeProc>(walk.cur_style.get())(
      doc, &walk, bytes, offset, 0, block->end - block->begin, offset - block->begin, mask);
  UnuseMemory(text);
  sxEndStyleWalk(doc, &walk);
  UnuseMemory(doc->textblocks.get());
  return bits;
}

// Finds the nearest place in the given direction where the caret may stand. For a two-byte
// character at 4 and 5, offset 5 becomes 6 going forward and 4 going back. Both ends of the text
// are accepted as they are.
int32_t sxSkipPartialChars(StylerDocument* doc, int32_t offset, int16_t direction) {
  const int32_t size = doc->text_size;
  const int32_t d = direction < 0 ? -1 : 1;
  offset = std::clamp(offset, 0, size);
  // Together with the step at the end, this keeps the caret from stopping right before a soft
  // hyphen. With a letter at 0 and the hyphen at 1, going forward from 1 gives 2 and going back
  // gives 0.
  if (d > 0 && (sxCharTypeAt(doc, offset, kTypeSoftHyphen) & kTypeSoftHyphen)) offset = std::min(offset + 1, size);
  const uint8_t line_break = Control(doc, kLineBreakChar);
  for (int32_t steps = 0; offset > 0 && offset < size && steps <= size; steps++) {
    const bool inside = sxCharTypeAt(doc, offset, kTypeLastByte | kTypeMiddleByte) & (kTypeLastByte | kTypeMiddleByte);
    const bool hidden = SkipsHidden(doc) && HiddenAt(doc, offset);
    // Under this attribute the place right before a line break byte is no stop, and the search
    // goes on past it.
    const bool before_break = (doc->attributes & kAttrLineBreakStops) && sxTextByteAt(doc, offset) == line_break;
    if (!inside && !hidden && !before_break) break;
    offset += d;
  }
  if (d < 0 && offset > 0 && (sxCharTypeAt(doc, offset, kTypeSoftHyphen) & kTypeSoftHyphen)) offset--;
  return offset;
}

int32_t sxMoveByChars(StylerDocument* doc, int32_t amount, int16_t modifiers, int16_t draw_mode) {
  (void)draw_mode;
  // When extending, the selection code moves the end, and the result is the bound on the side of
  // the movement.
  if (modifiers & EXTEND_SELECTION) {
    sxExtendSelectionOf(doc, amount, modifiers);
    int32_t begin = 0, end = 0;
    sxSelectionBounds(doc, &begin, &end);
    return amount < 0 ? begin : end;
  }
  int32_t start = sxSelectionStart(doc);
  // A range is left from its edge in the direction of travel, and amount still applies: 5..9 with
  // 1 starts from 9 and goes to 10, with -1 to 4.
  if (sxHasSelectedRange(doc)) {
    int32_t begin = 0, end = 0;
    sxSelectionBounds(doc, &begin, &end);
    start = amount < 0 ? begin : end;
  }
  const int32_t moved = sxSkipPartialChars(doc, std::clamp(start + amount, 0, doc->text_size), int16_t(amount < 0 ? -1 : 1));
  // The new offset becomes the insertion point also without drawing: a typed arrow is never lost.
  sxCollapseSelection(doc, moved);
  // Needed here because sxCollapseSelection leaves the insertion style alone.
  sxSyncInsertionStyle(doc);
  return moved;
}

// Moves the caret by a line by working out where a click at the same horizontal position in the
// neighbouring line would land, then performing that click through the mouse selection code.
// Finding the target takes three steps: locate the caret, walk to the edge of its line, and take
// the record beyond, if need be in the next block.
int32_t sxMoveByLines(StylerDocument* doc, int16_t modifiers, int16_t direction) {
  const bool extend = modifiers & EXTEND_SELECTION;
  const bool range = sxHasSelectedRange(doc);
  int32_t low = 0, high = 0;
  sxSelectionBounds(doc, &low, &high);
  const int32_t caret = sxSelectionStart(doc);
  // A range is left from its lower end going up and from its higher end going down.
  int32_t from = range ? (direction > 0 ? high : low) : caret;
  if (!extend && range) sxCollapseSelection(doc, from);
  // A point of its own, so that locating it does not alter the document's list.
  SelectPoint point{};
  point.offset = from;
  point.select_flags = SELECT_STALE;
  sxLocateSelectPoint(doc, &point);

  int16_t index = 0;
  Textblock* block = sxLocateTextblock(doc, from, &index, 1, 1);
  const int32_t num_blocks = GetMemorySize(doc->textblocks.get());
  MemoryRef lines = block->lines.get();
  const LineStart* rec = static_cast<const LineStart*>(UseMemory(lines));
  const int32_t t = Terminator(rec, GetMemorySize(lines));
  int32_t k = std::clamp<int32_t>(point.line_index, 0, std::max(t - 1, 0));
  // The caret's position is relative to its line record; adding the record's left edge makes it
  // comparable with other records.
  const int32_t h = (t > 0 ? rec[k].bounds.left : 0) + point.caret_h;
  const int32_t container = t > 0 ? rec[k].container : 0;
  // -1 means no line in that direction. INT16_MAX asks for the last record of the previous block
  // and is cut to the real count once that block has been laid out.
  int32_t target_block = -1, target_record = 0;
  // A line can consist of several records, so the walk first reaches the one that starts the line.
  // The record before it is the last of the line above. Going down mirrors this with the line's
  // end.
  if (direction < 0) {
    while (k > 0 && !(rec[k].line_flags & LINE_START)) k--;
    if (k > 0) target_block = index, target_record = k - 1;
    else if (index > 0) target_block = index - 1, target_record = INT16_MAX;
  } else {
    while (k + 1 < t && !(rec[k].line_flags & LINE_END)) k++;
    if (k + 1 < t) target_block = index, target_record = k + 1;
    else if (index + 1 < num_blocks) target_block = index + 1, target_record = 0;
  }
  UnuseMemory(lines);
  UnuseMemory(doc->textblocks.get());
  if (target_block < 0) {
    // The first line going up, the last going down: the caret stays.
    if (!extend) {
      // When extending, this step is left out and the selection stays as it was.
      sxCollapseSelection(doc, from);
      sxSyncInsertionStyle(doc);
    }
    return from;
  }
  // A click one unit below the target record's top at the caret's position, kept inside the target's
  // container when it lies in another one.
  Textblock* target = static_cast<Textblock*>(UseMemoryRecordAt(doc->textblocks.get(), target_block, 0, 1));
  // The line records are read only after the layout, which brings them up to date.
  sxLayOutTextblock(doc, target, nullptr, 1);
  MemoryRef target_lines = target->lines.get();
  const LineStart* t_rec = static_cast<const LineStart*>(UseMemory(target_lines));
  const int32_t t_count = Terminator(t_rec, GetMemorySize(target_lines));
  // Copied, so that the list and the block can be released before the click.
  const LineStart record = t_rec[std::clamp<int32_t>(target_record, 0, std::max(t_count - 1, 0))];
  UnuseMemory(target_lines);
  UnuseMemory(doc->textblocks.get());
  int32_t click_h = h;
  // With a container from 300 to 500, a caret at 120 clicks at 301 and one at 600 at 499. The
  // inner max keeps the upper limit from falling below the lower one in a very narrow container.
  if (record.container != container) {
    const Rectangle c = sxRepeatedContainerRect(doc, record.container);
    click_h = std::clamp(click_h, c.left + 1, std::max(c.left + 1, c.right - 1));
  }
  // From document to window coordinates: a top of 240 with a scroll of 200 and an origin of 10
  // gives 240 + 1 - 200 + 10 = 51, before the view scale is applied.
  LongPoint window{record.bounds.top + 1 - doc->logical_scroll.v + doc->device.origin.v,
                   click_h - doc->logical_scroll.h + doc->device.origin.h};
  sxScalePt(&doc->view_scale, nullptr, &window);
  // Begin and end at the same point make a complete click; the modifiers go along with both.
  sxDragSelectOf(doc, &window, DRAG_BEGIN, modifiers, 0, 0);
  sxDragSelectOf(doc, &window, DRAG_END, modifiers, 0, 0);
  SelectPoint* points = static_cast<SelectPoint*>(UseMemory(doc->select_list.get()));
  // The second point of the last range, or the insertion point when there is none.
  const int32_t last = doc->num_selections ? 2 * doc->num_selections - 1 : 0;
  const int32_t moved = points[std::min<int32_t>(last, GetMemorySize(doc->select_list.get()) - 1)].offset;
  UnuseMemory(doc->select_list.get());
  return moved;
}

// Carries out one edit key; data[index] must be one, since the last branch doesn't check.
// Deletions repaint here, while moves change only the selection and leave the caret to the final
// step.
void sxEditKey(StylerDocument* doc, const uint8_t* data, int32_t index, int16_t modifiers, int16_t draw_mode) {
  sxClearLineEnd(doc);
  const uint8_t key = data[index];
  const bool drawing = draw_mode != 0;
  const int16_t paint_mode = draw_mode == kDrawDefault ? kDrawBanded : draw_mode;
  const bool backspace = key == Control(doc, kBackspaceChar);
  if (backspace || key == Control(doc, kForwardDeleteChar)) {
    // A selected range goes as a whole, whichever of the two keys was typed, and the entire
    // document is repainted.
    if (sxHasSelectedRange(doc)) {
      DeleteOf(doc, nullptr, 0);
      if (drawing) sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, paint_mode, 1);
    } else {
      const int32_t s = sxSelectionStart(doc);
      const bool at_edge = backspace ? s <= 0 : s >= doc->text_size;
      // At the edge of the text, or next to a character hidden from view, the key deletes nothing
      // and the change counter stays as it is.
      if (!at_edge && !(SkipsHidden(doc) && HiddenAt(doc, backspace ? s - 1 : s))) {
        RaiseChangeCounter(doc);
        // Widens one byte to a whole character. With a two-byte character at 4 and 5, backspace at
        // 6 starts from 5, is moved to 4 and deletes 4..6; forward delete at 4 ends at 6.
        const int32_t b = backspace ? sxSkipPartialChars(doc, s - 1, -1) : s;
        const int32_t e = backspace ? s : sxSkipPartialChars(doc, s + 1, 1);
        UpdateInfo update{};
        const int32_t first = DeleteRange(doc, b, e, drawing ? &update : nullptr);
        // The text behind has moved down to b, so the caret belongs there after either key.
        sxCollapseSelection(doc, b);
        if (drawing && first >= 0)
          sxPaintDocument(doc, nullptr, first, update.num_lines < 0 ? -1 : update.end, nullptr, nullptr, kDrawBanded, 1);
      }
    }
  } else if (key == Control(doc, kLeftArrowChar) || key == Control(doc, kRightArrowChar)) {
    const bool left = key == Control(doc, kLeftArrowChar);
    int32_t begin = 0, end = 0;
    sxSelectionBounds(doc, &begin, &end);
    // The bound facing the movement counts: for 0..5 the left arrow is at the edge and collapses
    // the range to 0 instead of moving. With EXTEND_SELECTION nothing changes there.
    const bool at_edge = left ? begin <= 0 : end >= doc->text_size;
    if (at_edge) {
      if (sxHasSelectedRange(doc) && !(modifiers & EXTEND_SELECTION)) {
        sxCollapseSelection(doc, left ? 0 : doc->text_size);
        sxSyncInsertionStyle(doc);
      }
    } else {
      sxMoveByChars(doc, left ? -1 : 1, modifiers, draw_mode);
    }
  } else {
    sxMoveByLines(doc, modifiers, int16_t(key == Control(doc, kUpArrowChar) ? -1 : 1));
  }
  // Cleared after every edit key, also one that had no effect.
  doc->caret_memory = LongPoint{0, 0};
  if (drawing) sxCaretVerb(doc, kCaretDrawIfShown);
}

void sxInsertKeyRun(StylerDocument* doc, const StyleInfo* insert_style, const uint8_t* data, int32_t start,
                    int32_t count, int16_t draw_mode) {
  // sxInsertKeys passes empty runs, for instance when an edit key comes first. Returning here
  // leaves a selected range in place for that key to act on.
  if (count <= 0) return;
  RaiseChangeCounter(doc);
  // The blocks are normalised after the keys went in, and that can fail: a run that will normalise goes in
  // under the journal (once per few hundred typed bytes, so typing itself stays cheap).
  const bool journaled = doc->edit_bytes + count > kNormaliseAfterBytes && BeginJournaledEdit(doc);
  // Noted before the deletion, since afterwards there is no range left to ask about; it forces a
  // full repaint below.
  const bool deleted = sxHasSelectedRange(doc);
  if (deleted) DeleteOf(doc, nullptr, 0);
  // Read after the deletion, which can change where the insertion point lies.
  const int32_t s = sxSelectionStart(doc);
  const bool drawing = draw_mode != 0;
  UpdateInfo update{};
  int32_t inserted = 0;
  sxInsertBytes(doc, data + start, count, s, drawing ? &update : nullptr, kInsertKeysNow, &inserted);
  sxClearLineEnd(doc);
  bool whole = deleted;
  // Normalising can rearrange blocks, so the update gathered before it no longer suffices for a
  // partial repaint.
  if (doc->edit_bytes > kNormaliseAfterBytes && sxNormaliseTextblocks(doc)) whole = true;
  // Has to come before the return below, so that the journal is closed without drawing too.
  EndJournaledEdit(journaled);
  if (!drawing) return;
  int16_t mode = draw_mode;
  if (mode == kDrawDefault) {
    // The cheap way for ordinary typing: only the new characters are drawn, over what is there. It
    // needs a Roman style, an update that allows drawing in place, no visible invisibles and no
    // full repaint. Otherwise the lines are painted in bands.
    if (!(insert_style->class_bits & kClassScriptNonRoman) && (update.flags & kUpdateDrawInPlace) &&
        !(doc->attributes & kAttrShowInvisibles) && !whole) {
      sxDrawTypedChars(doc, s, inserted, kDrawTransparent);
      return;
    }
    mode = kDrawBanded;
  }
  // A full repaint is 0 to -1. A negative line count also opens the end, while begin still comes
  // from the update.
  const int32_t begin = whole ? 0 : update.begin, end = whole || update.num_lines < 0 ? -1 : update.end;
  sxPaintDocument(doc, nullptr, begin, end, nullptr, nullptr, mode, 1);
}

void sxInsertKeys(StylerDocument* doc, const uint8_t* data, int32_t length, int16_t modifiers, int16_t draw_mode) {
  // Comes before the first change, while the caret is still where it was drawn.
  if (doc->num_selections == 0 && (doc->attributes & kAttrCaretShown) && draw_mode != 0) sxTurnOffHilite(doc);
  const bool smart = doc->attributes & kAttrSmartQuotes;
  // A copy used for the runs to come, fetched again after each edit key because the key may change
  // the insertion style.
  StyleInfo style = InsertionStyle(doc);
  int32_t run_start = 0, i = 0;
  // Bytes from run_start up to i are pending. Two letters, a left arrow and a third letter become
  // a run of 2, the key, and a run of 1.
  while (i < length) {
    if (sxIsEditKey(doc, data[i])) {
      sxInsertKeyRun(doc, &style, data, run_start, i - run_start, draw_mode);
      sxEditKey(doc, data, i, modifiers, draw_mode);
      run_start = ++i;
      style = InsertionStyle(doc);
      continue;
    }
    if (smart) {
      const int32_t bits = TypedCharType(doc, data, length, i, int32_t(kTypeQuoteKinds | kTypeFirstByte));
      if (bits & int32_t(kTypeQuoteKinds)) {
        // The pending text goes in first, so that the quote procedure finds it in the document
        // before the insertion point.
        sxInsertKeyRun(doc, &style, data, run_start, i - run_start, draw_mode);
        uint8_t buffer[8] = {data[i]};
        int32_t n = 1;
        // A quote of two bytes is taken whole if its second byte is there.
        if ((bits & kTypeFirstByte) && i + 1 < length) buffer[n++] = data[i + 1];
        uint8_t replacement[8] = {};
        int16_t replaced = 0;
        Hook<kSmartQuoteProc>(doc)(doc, sxSelectionStart(doc), bits, replacement, &replaced);
        // i advances by the bytes read, before n becomes the replacement's length: one typed byte
        // replaced by three moves i by 1 and inserts 3.
        i += n;
        if (replaced > 0 && replaced <= 3) {  // the procedure's replacement, at most three bytes
          std::memcpy(buffer, replacement, size_t(replaced));
          n = replaced;
        }
        sxInsertKeyRun(doc, &style, buffer, 0, n, draw_mode);
        run_start = i;
        continue;
      }
    }
    i++;
  }
  // What is left after the last key or quote; if nothing is, the call returns at once.
  sxInsertKeyRun(doc, &style, data, run_start, length - run_start, draw_mode);
}

// Draws characters that are already inserted and laid out, using the positions of their line and
// without painting the rest of it. The part drawn is limited to the block in which offset lies.
void sxDrawTypedChars(StylerDocument* doc, int32_t offset, int32_t count, int16_t draw_mode) {
  if (count <= 0) return;
  StylerDevice* device = sxSetupDrawPort(doc, nullptr, doc->vis_area.get(), 1);
  Textblock* block = sxLocateTextblock(doc, offset, nullptr, 1, 1);
  MemoryRef lines = block->lines.get();
  LineStart* rec = static_cast<LineStart*>(UseMemory(lines));
  const int32_t t = Terminator(rec, GetMemorySize(lines));
  const int32_t length = block->end - block->begin;
  int32_t begin = offset - block->begin, end = std::min(begin + count, length);
  // Finds the last line record that starts at or before the first character: starts of 0, 40 and
  // 80 with begin at 52 give record 1.
  int32_t k = 0;
  while (k + 1 < t && rec[k + 1].offset <= begin) k++;
  MemoryRef locs = nullptr, types_ref = nullptr;
  const int32_t* positions = sxBlockCharLocs(doc, block, &locs, &types_ref);
  const int16_t* types = static_cast<const int16_t*>(UseMemory(types_ref));
  // Whole characters are drawn: a start on a last byte goes back to the first one, and a lone
  // first byte at the end is left for later.
  if (begin > 0 && (types[begin] & kTypeLastByte)) begin--;
  if (end > begin && (types[end - 1] & kTypeFirstByte)) end--;
  // With nothing to draw, the releases, the caret and the closing of the port below still take
  // place.
  if (end > begin && t > 0) {
    const LineStart& line = rec[k];
    // The record keeps the baseline as a distance from the bottom: bottom 120 and 4 give 116. With
    // a top of 100 the ascent is 16 and the descent 4.
    const int32_t baseline = line.bounds.bottom - line.baseline;
    const LongPoint shift{doc->device.origin.v - doc->logical_scroll.v, doc->device.origin.h - doc->logical_scroll.h};
    // Positions count within the block, so the line's own start is taken off: a left edge of 50
    // with positions 260 and 200 gives 110 before the shift.
    LongPoint from{baseline + shift.v, line.bounds.left + positions[begin] - positions[line.offset] + shift.h};
    LongPoint to{from.v, from.h + positions[end] - positions[begin]};
    // Both ends are computed unscaled and then scaled, so the width is scaled along with the
    // place.
    sxScalePt(&doc->scale, nullptr, &from);
    sxScalePt(&doc->scale, nullptr, &to);
    StyleWalk walk;
    sxSetStyleWalk(doc, &walk, block->begin + begin);
    // The style and font are installed in the port before the draw procedure runs.
    StyleProc<kStyleInstallProc>(walk.cur_style.get())(doc, &walk.work_style, walk.cur_font.get(), nullptr, 0);
    DrawPosition position;
    std::memset(&position, 0, sizeof position);
    position.from = from;
    position.to = to;
    position.text_offset = block->begin + begin;
    position.ascent = baseline - line.bounds.top;
    position.descent = line.baseline;
    position.piece = &rec[k];
    position.draw_offset = shift;
    position.block = block;
    MemoryRef text = block->text.get();
    uint8_t* bytes = static_cast<uint8_t*>(UseMemory(text));
    StyleProc<kStyleDrawProc>(walk.cur_style.get())(doc, &walk, bytes, int16_t(begin), int16_t(end - begin), &position,
                                                    0, draw_mode);
    UnuseMemory(text);
    sxEndStyleWalk(doc, &walk);
  }
  UnuseMemory(types_ref);
  UnuseMemory(types_ref);
  UnuseMemory(locs);
  UnuseMemory(lines);
  UnuseMemory(doc->textblocks.get());
  // The caret is drawn before the port is closed, as it needs the same drawing setup.
  sxCaretVerb(doc, kCaretDrawIfShown);
  Hook<kPortProc>(doc)(doc, kCloseBracket, device, &doc->page_color);
}

}  // namespace textengine
