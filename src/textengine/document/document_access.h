// Reaching a document from the StylerRef the object code holds. A ref that is not a live engine ref
// holding one document record (a stale, foreign or made-up value) is refused: the call does nothing and
// answers 0, and the value is traced once.
#pragma once
#include "textengine/core/records.h"

namespace textengine {

// True for a live ref whose one record is a document of this engine.
bool IsDocumentRef(StylerRef ref);
// True for a live engine ref of records of rec_size bytes (a list or shape handed in by the object code).
bool IsLiveRecordRef(MemoryRef ref, int16_t rec_size);
// The locked document record, or nil for a ref that is none. Typed keys still waiting in the document
// are inserted first (through gFlushPendingKeys), so every call sees the text as typed.
StylerDocument* UseDocument(StylerRef ref);
// The same without inserting waiting keys: for the calls that buffer and insert them.
StylerDocument* UseDocumentAsIs(StylerRef ref);
// Installed by the editing code when keys are first buffered.
extern void (*gFlushPendingKeys)(StylerRef ref);
inline void UnuseDocument(StylerRef ref) { UnuseMemory(ref); }

// The record of a ref already checked (it stays as locked as it was).
inline StylerDocument* DocumentOf(StylerRef ref) {
  return reinterpret_cast<StylerDocument*>(reinterpret_cast<char*>(ref->get()) + kMemoryHeaderSize);
}

// Forgets which refused values were traced (tests).
void ResetDocumentAccess();

}  // namespace textengine
