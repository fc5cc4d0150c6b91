/*
 * Decides whether a value passed as a ref really leads to a document or record list, and locks the
 * document record behind it. The checks run from the handle to the block's size and then to the
 * header, so that each read is covered by the test before it. UseDocument lets waiting keys be
 * inserted and then goes through UseDocumentAsIs, where a refused value is traced and answered
 * with nil.
 */
#include "textengine/document/document_access.h"

#include <unordered_set>

#include "macshim/memory/Memory.h"
#include "win/trace.h"

namespace textengine {
namespace {

std::unordered_set<uintptr_t>& Traced() {
  static std::unordered_set<uintptr_t> traced;
  return traced;
}

// The ref is in its globals' master list at the slot its header names.
bool Listed(StylerRef ref, const MemoryHeader* hd) {
  const MemoryGlobals* mem = hd->mem_globals.get();
  // The slot number comes from the block itself, so it is held against the master list's slot
  // count before it is used as an index.
  if (!mem || !mem->master_list || hd->master_slot < 0 || hd->master_slot >= mem->master_list_slots) return false;
  const GuestHandle* slots = reinterpret_cast<const GuestHandle*>(mem->master_list->get());
  return slots[hd->master_slot].get() == ref;
}

}  // namespace

bool IsDocumentRef(StylerRef ref) {
  if (!ref || !macshim::IsValidHandle(ref) || !ref->get()) return false;
  if (GetHandleSize(ref) < Size(kMemoryHeaderSize + sizeof(StylerDocument))) return false;
  const MemoryHeader* hd = HeaderOf(ref);
  if (hd->rec_size != int16_t(sizeof(StylerDocument)) || hd->num_recs != 1 || !Listed(ref, hd)) return false;
  const StylerDocument* doc = DocumentOf(ref);
  return doc->version == kDocumentVersion && doc->own_ref.get() == ref;
}

bool IsLiveRecordRef(MemoryRef ref, int16_t rec_size) {
  if (!ref || !macshim::IsValidHandle(ref) || !ref->get()) return false;
  if (GetHandleSize(ref) < Size(kMemoryHeaderSize)) return false;
  const MemoryHeader* hd = HeaderOf(ref);
  if (hd->rec_size != rec_size || hd->num_recs < 0 || !Listed(ref, hd)) return false;
  // The product is taken in 64 bits, because a large num_recs in a made-up header could overflow
  // 32 bits and pass the test.
  return int64_t(GetHandleSize(ref)) >= kMemoryHeaderSize + int64_t(hd->num_recs) * rec_size;
}

void (*gFlushPendingKeys)(StylerRef ref) = nullptr;

StylerDocument* UseDocument(StylerRef ref) {
  // DocumentOf checks nothing itself, so the ref must pass IsDocumentRef before pending_key_mode
  // is read.
  if (gFlushPendingKeys && IsDocumentRef(ref) && DocumentOf(ref)->pending_key_mode != 0) gFlushPendingKeys(ref);
  return UseDocumentAsIs(ref);
}

StylerDocument* UseDocumentAsIs(StylerRef ref) {
  if (!IsDocumentRef(ref)) {
    // Only traced, never handed to the object code: the whole value, whatever it is.
    const uintptr_t value = reinterpret_cast<uintptr_t>(ref);
    // insert reports true only for a value not yet in the set, so repeated calls with one bad ref
    // trace it once until ResetDocumentAccess.
    if (Traced().insert(value).second)
      Trace(TraceChannel::textengine, "Text engine: %08llX is no document; the call does nothing",
            static_cast<unsigned long long>(value));
    return nullptr;
  }
  return static_cast<StylerDocument*>(UseMemory(ref));
}

void ResetDocumentAccess() { Traced().clear(); }

}  // namespace textengine
