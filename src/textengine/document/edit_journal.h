// The journal of an edit that cannot make all its room before it changes anything: a long insertion
// that goes in pieces with blocks split between them, a deletion after which blocks are merged away.
// While the journal is open, each ref the edit changes in place is copied before its first change, and
// refs the edit gives up or shrinks are given up or shrunk only once the edit has gone through. A
// failure part way then puts every ref back as it was without allocating: the copies go back into the
// refs (whose blocks only ever grew), and the refs made since are the caller's to dispose.
//
// The copies live in host memory, outside the engine's totals.
#pragma once
#include <cstdint>

#include "textengine/core/memory.h"

namespace textengine {

bool JournalOpen();
// The call depth that opened the journal (0 when none is open).
int32_t JournalOwner();
void OpenJournal(int32_t owner);

// Copies ref's records before the edit's first change to it: once per ref; nothing when no journal is
// open or ref is nil. Every ref that existed before the edit is kept before it is changed, shrinking
// included.
void JournalKeep(MemoryRef ref);
// DisposeMemoryOrNil, left until the journal closes when one is open.
void JournalDispose(MemoryRef ref);
// ForceMinimumMemorySize, likewise.
void JournalShrink(MemoryRef ref);

// The edit went through: the copies go, and what was left until now is done.
void CommitJournal();
// After a failure: every kept ref holds its records as they were again; what was left is forgotten.
// A kept ref spilled to the virtual-memory file during the edit cannot be read back here (that would
// allocate) and keeps what was spilled.
void RollBackJournal();

}  // namespace textengine
