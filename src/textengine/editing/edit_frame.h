// How the editing calls of the object code run: on the document record, under a failure frame of their
// own, so an engine failure (memory above all) becomes the call's result instead of ending the program.
//
// Every edit allocates what it needs (text, runs, caches) before it changes anything, and counts each
// change it makes (NoteEditChange). A failure before the first change puts everything back: the
// document record (change counter included), the size of every block that grew, and no block made
// during the call survives. A failure after it leaves the document consistent, with the change. Either
// way the refs that were in use at the call's start are in use exactly as before.
// An edit that cannot make its room first (pieces of a long insertion, blocks merged away after a
// deletion) runs under the journal of edit_journal.h while the call has changed nothing yet: its
// changes are then undone as well, and the call fails as if it had changed nothing.
// A call raises the change counter once however many edits it makes (RaiseChangeCounter).
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "textengine/core/failure.h"
#include "textengine/document/document_access.h"
#include "textengine/document/edit_journal.h"

namespace textengine {

extern int32_t gEditChanges;
extern int32_t gEditCallDepth;
extern bool gChangeCounterRaised;
// gEditChanges at the start of the innermost call.
extern int32_t gEditChangesAtCallStart;

// One more raise of change_ctr, unless this call already made one.
inline void RaiseChangeCounter(StylerDocument* doc) {
  if (gChangeCounterRaised) return;
  doc->change_ctr++;
  gChangeCounterRaised = true;
}
// A change a failure would keep; under the journal of this call a failure undoes it, so it does not
// count (a call made inside the journaled edit counts its own).
inline void NoteEditChange() {
  if (!JournalOpen() || JournalOwner() != gEditCallDepth) gEditChanges++;
}

// Opens the journal for the edit about to start, when the call has changed nothing a failure would
// keep and no journal is open; true when it opened it, and then EndJournaledEdit closes it. Keeps the
// document's tables, block list, selection, range list, key buffer and cached positions.
bool BeginJournaledEdit(StylerDocument* doc);
// The journaled edit went through (its changes now stand); nothing when opened is false.
void EndJournaledEdit(bool opened);
// After a failure in the call at depth: undoes the journaled edit when that call opened the journal;
// true then, and the call is undone whole.
bool RollBackJournaledEdit(StylerDocument* doc, int32_t depth);

// Room for `more` further records of ref, so that the edit's later inserts cannot fail.
void EnsureRoom(MemoryRef ref, int32_t more);

// Every live ref's lock count and size at a call's start.
struct RefState {
  MemoryRef ref;
  int32_t handle_size;
  int32_t num_recs;
  int32_t alloc_recs;
  int16_t lock_count;
};
void TakeRefStates(MemoryGlobals* mem, std::vector<RefState>* states);
// After a failure: locks as they were; with undo, sizes as they were and refs made since disposed.
void RestoreRefStates(MemoryGlobals* mem, const std::vector<RefState>& states, bool undo);

// A document whose merge pass is calling out: an editing call on it fails (kErrDocumentBusy) instead of
// editing under the pass.
constexpr int16_t kErrDocumentBusy = 523;
void SetDocumentBusy(const StylerDocument* doc, bool busy);
bool DocumentBusy(const StylerDocument* doc);

// Runs body(doc) for ref; failed_result when ref is no document or the body failed.
template <class Body>
int32_t RunEditCall(StylerRef ref, bool flush_keys, int32_t failed_result, Body&& body) {
  StylerDocument* doc = flush_keys ? UseDocument(ref) : UseDocumentAsIs(ref);
  if (!doc) return failed_result;
  MemoryGlobals* mem = doc->globals->mem_globals.get();
  StylerDocument saved;
  std::memcpy(static_cast<void*>(&saved), doc, sizeof saved);
  std::vector<RefState> states;
  TakeRefStates(mem, &states);
  const int32_t changes_before = gEditChanges;
  const int32_t outer_changes_at_start = gEditChangesAtCallStart;
  gEditChangesAtCallStart = changes_before;
  const bool outer = gEditCallDepth == 0;
  if (outer) gChangeCounterRaised = false;
  gEditCallDepth++;
  volatile int32_t result = failed_result;
  NativeFailureFrame frame;
  if (SX_PROTECT(mem, frame)) {
    if (DocumentBusy(doc)) sxFailure(mem, kErrDocumentBusy, nullptr);
    result = body(doc);
    if (JournalOpen() && JournalOwner() == gEditCallDepth) EndJournaledEdit(true);
    sxSuccess(mem);
  } else {
    const bool rolled_back = RollBackJournaledEdit(DocumentOf(ref), gEditCallDepth);
    const bool undo = rolled_back || gEditChanges == changes_before;
    RestoreRefStates(mem, states, undo);
    if (undo) std::memcpy(static_cast<void*>(DocumentOf(ref)), &saved, sizeof saved);
    result = failed_result;
  }
  gEditCallDepth--;
  gEditChangesAtCallStart = outer_changes_at_start;
  UnuseDocument(ref);
  return result;
}

// Runs body(doc) for a call that makes something (a copy, an undo record) and changes nothing in the
// document: nil when ref is no document or the body failed, and after a failure the document's memory
// is let go as it was at the call.
template <class Body>
auto RunMakingCall(StylerRef ref, bool flush_keys, Body&& body) -> decltype(body(static_cast<StylerDocument*>(nullptr))) {
  using Made = decltype(body(static_cast<StylerDocument*>(nullptr)));
  StylerDocument* doc = flush_keys ? UseDocument(ref) : UseDocumentAsIs(ref);
  if (!doc) return nullptr;
  MemoryGlobals* mem = doc->globals->mem_globals.get();
  const int32_t lock = HeaderOf(ref)->lock_count;
  volatile Made made = nullptr;
  NativeFailureFrame frame;
  if (SX_PROTECT(mem, frame)) {
    made = body(doc);
    sxSuccess(mem);
  } else {
    made = nullptr;
    while (HeaderOf(ref)->lock_count > lock) UnuseMemory(ref);
  }
  UnuseDocument(ref);
  return made;
}

}  // namespace textengine
