// The find-or-add index of a shared record table (the style table and the paragraph table): the hash of
// each record's compared bytes, kept beside the table so that finding an equal record does not compare it
// with every record. Every hit is checked against the record itself, so a stale index costs a rebuild,
// never a wrong answer.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// The first record of table (records of record_size bytes) whose first compare_bytes bytes equal those of
// record, or -1. The index is extended to records appended since it was built, and built anew when the
// table shrank, when its first or last indexed record is no longer what was indexed, or when a hit no
// longer matches its record.
int32_t sxFindEqualRecord(MemoryRef table, const void* record, int32_t record_size, int32_t compare_bytes);
// Forgets the index of table: whoever changes the compared bytes of its records in place (or puts other
// records in their place) calls it, and the index is built again when needed.
void sxForgetRecordIndex(MemoryRef table);
// The records of table marked in purged (count flags, the table's size before) were removed and the
// others moved down in order: the index follows them (or is forgotten when it did not cover the table).
void sxRecordIndexPurged(MemoryRef table, const char* purged, int32_t count);
// A hash of n bytes (n at least 16), sixteen bytes a step; equal bytes hash alike.
uint64_t sxHashRecordBytes(const void* data, int32_t n);

}  // namespace textengine
