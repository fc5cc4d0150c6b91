/*
 * Lets an editing call fail without harm: global counters tell whether the call has changed
 * anything yet, a journal can take changes back, and the state of memory blocks is recorded and
 * restored. RunEditCall in the header drives this. It takes the ref states, runs the body and, on
 * failure, rolls back the call's journal if there is one, then restores the states, with undo set
 * when the journal took the changes back or no change was counted. The counters and the set of
 * busy documents are program-wide, not kept per document.
 */
#include "textengine/editing/edit_frame.h"

#include <algorithm>
#include <unordered_set>

#include "textengine/styles/char_styles.h"
#include "textengine/styles/paragraphs.h"

namespace textengine {

int32_t gEditChanges = 0;
int32_t gEditCallDepth = 0;
bool gChangeCounterRaised = false;
int32_t gEditChangesAtCallStart = 0;

namespace {
std::unordered_set<const StylerDocument*> gBusyDocuments;
}  // namespace

void SetDocumentBusy(const StylerDocument* doc, bool busy) {
  if (busy) gBusyDocuments.insert(doc);
  else gBusyDocuments.erase(doc);
}

bool DocumentBusy(const StylerDocument* doc) { return !gBusyDocuments.empty() && gBusyDocuments.count(doc) != 0; }

bool BeginJournaledEdit(StylerDocument* doc) {
  // Refused once this call has a counted change, since a rollback could then no longer bring back
  // the document as it was at the call's start.
  if (JournalOpen() || gEditCallDepth <= 0 || gEditChanges != gEditChangesAtCallStart) return false;
  OpenJournal(gEditCallDepth);
  for (MemoryRef ref : {doc->textblocks.get(), doc->style_runs.get(), doc->par_runs.get(), doc->styles.get(),
                        doc->pars.get(), doc->fonts.get(), doc->select_list.get(), doc->pair_list.get(),
                        doc->key_buffer.get(), doc->page_area.get()})
    JournalKeep(ref);
  for (CharLocCache& entry : doc->char_loc_cache) {
    JournalKeep(entry.positions.get());
    JournalKeep(entry.types.get());
  }
  return true;
}

void EndJournaledEdit(bool opened) {
  if (!opened) return;
  CommitJournal();
  // NoteEditChange counted nothing while this call's own journal was open, so the commit adds one
  // here. A later failure in the same call then sees a change and keeps the edit.
  gEditChanges++;
}

bool RollBackJournaledEdit(StylerDocument* doc, int32_t depth) {
  if (!JournalOpen() || JournalOwner() != depth) return false;
  RollBackJournal();
  // The find-or-add indexes of the style and paragraph tables are built again from the records as they are now.
  if (doc && doc->styles) sxForgetStyleIndex(doc->styles.get());
  if (doc && doc->pars) sxForgetParIndex(doc->pars.get());
  return true;
}

void EnsureRoom(MemoryRef ref, int32_t more) {
  MemoryHeader* hd = HeaderOf(ref);
  const int32_t n = hd->num_recs;
  if (more <= 0 || n + more <= hd->alloc_recs) return;
  // The resize raises the record count too, so the old one is put back: 10 records with 4 more
  // asked for leave room for 14 and a count of 10.
  SetMemorySize(ref, n + more);
  HeaderOf(ref)->num_recs = n;
}

void TakeRefStates(MemoryGlobals* mem, std::vector<RefState>* states) {
  states->clear();
  states->reserve(size_t(std::max(mem->master_list_slots, 0)));  // one allocation, not one per doubling
  const GuestHandle* slots = reinterpret_cast<const GuestHandle*>(mem->master_list->get());
  for (int32_t i = 0; i < mem->master_list_slots; i++) {
    MemoryRef ref = slots[i].get();
    if (!ref) continue;
    const MemoryHeader* hd = HeaderOf(ref);
    states->push_back(RefState{ref, int32_t(GetHandleSize(ref)), hd->num_recs, hd->alloc_recs, hd->lock_count});
  }
}

void RestoreRefStates(MemoryGlobals* mem, const std::vector<RefState>& states, bool undo) {
  std::unordered_set<MemoryRef> known, live;
  for (const RefState& s : states) known.insert(s.ref);
  // Refs made during the call: garbage when the call is undone, else unlocked.
  const GuestHandle* slots = reinterpret_cast<const GuestHandle*>(mem->master_list->get());
  std::vector<MemoryRef> made;
  for (int32_t i = 0; i < mem->master_list_slots; i++) {
    MemoryRef ref = slots[i].get();
    if (!ref) continue;
    live.insert(ref);
    if (!known.count(ref)) made.push_back(ref);
  }
  for (MemoryRef ref : made) {
    HeaderOf(ref)->lock_count = 0;
    HUnlock(ref);
    if (undo) DisposeMemory(ref);
  }
  for (const RefState& s : states) {
    if (!live.count(s.ref)) continue;  // disposed by the call (a merged block's text)
    MemoryHeader* hd = HeaderOf(s.ref);
    if (undo && !(hd->mem_flags & kMemOut)) {
      // A block that grew from 200 to 260 bytes goes back to 200, and total_allocated falls by 60.
      const int32_t size = int32_t(GetHandleSize(s.ref));
      if (size > s.handle_size) {
        const bool locked = hd->lock_count > 0;
        if (locked) HUnlock(s.ref);
        SetHandleSize(s.ref, s.handle_size);  // a shrink: it cannot fail
        if (locked) HLock(s.ref);
        mem->total_allocated -= size - s.handle_size;
        hd = HeaderOf(s.ref);
      }
      hd->alloc_recs = s.alloc_recs;
      hd->num_recs = s.num_recs;
    }
    hd->lock_count = s.lock_count;
    if (s.lock_count > 0) HLock(s.ref);
    else HUnlock(s.ref);
  }
}

}  // namespace textengine
