// The find-or-add index of a shared record table (the style table and the paragraph table): the hash of
// each record's compared bytes, kept beside the table so that finding an equal record does not compare it
// with every record. Every hit is checked against the record itself, so a stale index costs a rebuild,
// never a wrong answer.
#pragma once
#include <cstdint>
#include <vector>

#include "textengine/core/records.h"

namespace textengine {

// The first record of table (records of record_size bytes) whose first compare_bytes bytes equal those of
// record, or -1. The index is extended to records appended since it was built, and built anew when the
// table shrank, when its first or last indexed record is no longer what was indexed (looked at when the
// table was used through the memory calls, resized or moved since the last search), or when a hit no
// longer matches its record.
int32_t sxFindEqualRecord(MemoryRef table, const void* record, int32_t record_size, int32_t compare_bytes);
// Forgets the index of table: whoever changes the compared bytes of its records in place (or puts other
// records in their place) calls it, and the index is built again when needed.
void sxForgetRecordIndex(MemoryRef table);
// The records of table marked in purged (count flags, the table's size before) were removed and the
// others moved down in order: the index follows them (or is forgotten when it did not cover the table).
void sxRecordIndexPurged(MemoryRef table, const char* purged, int32_t count);
// The unused-record watch of a table. After a look over every record of table found none with no use
// (but `spared`, the insertion style, or -1), sxWatchUnused starts the watch; each record whose use count
// is lowered to 0 from then on is noted (sxNoteUseLowered), and sxUnusedCandidates gives the records that
// can have no use now: the noted ones and the spared one. The watch ends (sxUnusedCandidates says every
// record must be looked at) when the table's block, size, memory id or access counter is no longer what it was
// (any use of the table through the memory calls ends it), when more records were noted than it keeps,
// and at sxForgetRecordIndex: whoever lowers a use count by other means calls sxNoteUseLowered or
// sxForgetRecordIndex.
void sxWatchUnused(MemoryRef table, int32_t spared);
bool sxUnusedCandidates(MemoryRef table, std::vector<int32_t>* out);
void sxNoteUseLowered(MemoryRef table, int32_t index);
void sxForgetUnusedWatch(MemoryRef table);
// A hash of n bytes (n at least 16), sixteen bytes a step; equal bytes hash alike.
uint64_t sxHashRecordBytes(const void* data, int32_t n);

}  // namespace textengine
