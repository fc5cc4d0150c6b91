/*
 * Keeps host-memory copies of the refs an edit changes, with the disposals and shrinks it has put
 * off, in one journal shared by all callers. An edit calls OpenJournal, then JournalKeep before
 * each change, and ends with CommitJournal, which carries out what was put off, or
 * RollBackJournal, which writes the copies back. With no journal open, disposals and shrinks
 * happen at once and JournalKeep does nothing.
 */
#include "textengine/document/edit_journal.h"

#include <cstring>
#include <unordered_set>
#include <vector>

namespace textengine {
namespace {

struct KeptRef {
  MemoryRef ref;
  int32_t num_recs;
  std::vector<char> records;
};

struct Journal {
  int32_t owner = 0;
  std::vector<KeptRef> kept;
  std::unordered_set<MemoryRef> known;
  std::vector<MemoryRef> disposals;
  std::vector<MemoryRef> shrinks;
};

Journal gJournal;

char* Records(MemoryRef ref) { return ref->get() + kMemoryHeaderSize; }

void Clear() {
  gJournal.owner = 0;
  gJournal.kept.clear();
  gJournal.known.clear();
  gJournal.disposals.clear();
  gJournal.shrinks.clear();
}

}  // namespace

bool JournalOpen() { return gJournal.owner != 0; }
int32_t JournalOwner() { return gJournal.owner; }

void OpenJournal(int32_t owner) {
  Clear();
  // An owner of 0 means no journal is open, so 0 or less is stored as 1.
  gJournal.owner = owner > 0 ? owner : 1;
}

void JournalKeep(MemoryRef ref) {
  if (!JournalOpen() || !ref || gJournal.known.count(ref)) return;
  const char* from = static_cast<const char*>(UseMemory(ref));  // brings spilled records back first
  const MemoryHeader* hd = HeaderOf(ref);
  const size_t bytes = size_t(sxRecordOffset(hd->rec_size, hd->num_recs));
  gJournal.kept.push_back(KeptRef{ref, hd->num_recs, std::vector<char>(from, from + bytes)});
  gJournal.known.insert(ref);
  UnuseMemory(ref);
}

void JournalDispose(MemoryRef ref) {
  if (!ref) return;
  if (JournalOpen()) gJournal.disposals.push_back(ref);
  else DisposeMemory(ref);
}

void JournalShrink(MemoryRef ref) {
  if (!ref) return;
  if (JournalOpen()) gJournal.shrinks.push_back(ref);
  else ForceMinimumMemorySize(ref);
}

void CommitJournal() {
  std::vector<MemoryRef> disposals, shrinks;
  disposals.swap(gJournal.disposals);
  shrinks.swap(gJournal.shrinks);
  Clear();
  // A ref that is in both lists is only disposed, not shrunk first.
  std::unordered_set<MemoryRef> gone(disposals.begin(), disposals.end());
  for (MemoryRef ref : shrinks)
    if (!gone.count(ref)) ForceMinimumMemorySize(ref);
  for (MemoryRef ref : disposals) DisposeMemory(ref);
}

void RollBackJournal() {
  for (KeptRef& k : gJournal.kept) {
    MemoryHeader* hd = HeaderOf(k.ref);
    // With 10 records kept, a block whose alloc_recs is 8 is passed over, since the copy would run
    // past its end.
    if ((hd->mem_flags & kMemOut) || hd->alloc_recs < k.num_recs) continue;
    if (!k.records.empty()) std::memcpy(Records(k.ref), k.records.data(), k.records.size());
    hd->num_recs = k.num_recs;
  }
  Clear();
}

}  // namespace textengine
