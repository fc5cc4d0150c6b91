// Undo and redo. The engine records nothing by itself: before an undoable action the application asks
// for an undo record with a verb naming the kind of action, and the record keeps what the action will
// destroy (a copy document of text, deleted characters one by one with their styles and paragraphs,
// the style tables, an area, the document information). sxUndo puts the document back and can answer
// the record that undoes the undo. A negative verb is the redo form of its positive partner.
#pragma once
#include <cstddef>
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

#pragma pack(push, 2)
struct UndoRecord {
  int16_t undo_verb;    // what sxUndoType reports
  int16_t action_verb;  // what sxUndo carries out
  RefField copy;        // a copy document of text the action replaced or removed; verb 6: the style tables
  GuestPtr<StylerGlobals> globals;
  RefField keys;        // deleted characters, one UndoKey per byte
  RefField key_styles;  // StyleInfo records of the deleted characters
  RefField key_pars;    // ParInfo records of their paragraphs
  RefField ranges;      // SelectPairs of the text concerned
  RefField saved_shape;
  RefField saved_refcons;
  RefField saved_doc_info;  // one DocInfo
  int32_t begin;
  int32_t end;
  int32_t refcon;
};
struct UndoKey {
  uint8_t byte;
  uint8_t unused[3];
  uint16_t style;  // index into key_styles
  uint16_t par;    // index into key_pars
};
#pragma pack(pop)
static_assert(sizeof(UndoRecord) == 52 && offsetof(UndoRecord, copy) == 4 && offsetof(UndoRecord, keys) == 12 &&
              offsetof(UndoRecord, ranges) == 24 && offsetof(UndoRecord, saved_doc_info) == 36 &&
              offsetof(UndoRecord, begin) == 40 && offsetof(UndoRecord, refcon) == 48);
static_assert(sizeof(UndoKey) == 8);

// The verbs.
enum : int16_t {
  kUndoNone = 0,
  kUndoTyping = 1,
  kUndoBackspace = 2,
  kUndoDelete = 3,
  kUndoForwardDelete = 4,
  kUndoPaste = 5,
  kUndoFormat = 6,
  kUndoInsert = 7,
  kUndoPageArea = 8,
  kUndoVisArea = 9,
  kUndoExcludeArea = 10,
  kUndoDocInfo = 11,
  kUndoInsertTwo = 12,
  kUndoInsertAt = 13,
};

MemoryRef sxPrepareUndo(StylerRef ref, int16_t verb, intptr_t data);
// A failed undo answers nil with the document and the record as they were and the error in the
// memory globals' last_error (0 after an undo that went through).
MemoryRef sxUndo(StylerRef ref, MemoryRef undo_ref, int16_t want_redo, int16_t draw_mode);
int16_t sxUndoType(MemoryRef undo_ref);
void sxSetUndoRefCon(MemoryRef undo_ref, int32_t refcon);
int32_t sxGetUndoRefCon(MemoryRef undo_ref);
void sxDisposeUndo(MemoryRef undo_ref);

// On the document record; raises failures.
MemoryRef PrepareUndoOf(StylerDocument* doc, int16_t verb, intptr_t data);

}  // namespace textengine
