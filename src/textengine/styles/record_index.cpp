#include "textengine/styles/record_index.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace textengine {
namespace {

// The index of one table: each indexed record's hash, and an open-addressed table of record indexes
// keyed by those hashes (-1 for an empty slot; equal hashes sit in the same probe sequence).
struct TableIndex {
  MemoryRef table = nullptr;
  int32_t record_size = 0;
  int32_t compare_bytes = 0;
  int32_t count = 0;                 // records indexed: 0 .. count - 1
  std::vector<uint8_t> first, last;  // the compared bytes of the first and last indexed records as indexed
  std::vector<uint64_t> hashes;
  std::vector<int32_t> slots;  // a power of two in size, never more than half full
  // The table as the last search left it: while its block, size and access counter stay so, no record
  // was changed through the memory calls, and the first and last records are not compared again.
  const char* seen_block = nullptr;
  int32_t seen_access = 0, seen_count = -1;
};

// A few tables at once (documents open together, each with a style and a paragraph table); the oldest
// entry makes room.
constexpr size_t kIndexedTables = 32;
std::vector<TableIndex>& Indexes() {
  static std::vector<TableIndex> indexes;
  return indexes;
}

TableIndex* Find(MemoryRef table) {
  for (TableIndex& index : Indexes())
    if (index.table == table) return &index;
  return nullptr;
}

// The records of a table read where they lie, without taking a use: nothing here allocates, so the block
// cannot move, and the table's access counter (which the unused-record watch reads) is left alone. A
// block out in the spill file is brought back through a use.
struct InPlace {
  explicit InPlace(MemoryRef t) : table(t), used((HeaderOf(t)->mem_flags & kMemOut) != 0) {
    records = used ? static_cast<const uint8_t*>(UseMemory(t)) : reinterpret_cast<const uint8_t*>(*t + kMemoryHeaderSize);
  }
  ~InPlace() {
    if (used) UnuseMemory(table);
  }
  InPlace(const InPlace&) = delete;
  InPlace& operator=(const InPlace&) = delete;
  MemoryRef table;
  bool used;
  const uint8_t* records;
};

void Clear(TableIndex& index) {
  index.count = 0;
  index.hashes.clear();
  std::fill(index.slots.begin(), index.slots.end(), -1);
}

void Place(TableIndex& index, int32_t i) {
  const size_t mask = index.slots.size() - 1;
  size_t p = size_t(index.hashes[size_t(i)]) & mask;
  while (index.slots[p] >= 0) p = (p + 1) & mask;
  index.slots[p] = i;
}

// Slots for `records` records: grown (and filled again from the kept hashes) when they would pass half.
void Reserve(TableIndex& index, int32_t records) {
  size_t size = std::max<size_t>(index.slots.size(), 64);
  while (size < 2 * size_t(records)) size *= 2;
  if (size == index.slots.size()) return;
  index.slots.assign(size, -1);
  for (int32_t i = 0; i < index.count; i++) Place(index, i);
}

void KeepEnds(TableIndex& index, const uint8_t* records, int32_t n) {
  const size_t bytes = size_t(index.compare_bytes);
  index.first.assign(records, records + bytes);
  const uint8_t* last = records + size_t(n - 1) * size_t(index.record_size);
  index.last.assign(last, last + bytes);
}

// The index of table brought up to its n records (built anew when rebuild is set, when the table shrank
// or when its first or last indexed record is no longer what was indexed).
TableIndex& IndexOf(MemoryRef table, const uint8_t* records, int32_t n, int32_t record_size, int32_t compare_bytes,
                    bool rebuild) {
  TableIndex* index = Find(table);
  if (!index || index->record_size != record_size || index->compare_bytes != compare_bytes) {
    auto& all = Indexes();
    if (!index) {
      if (all.size() >= kIndexedTables) all.erase(all.begin());
      all.emplace_back();
      index = &all.back();
    }
    index->table = table;
    index->record_size = record_size;
    index->compare_bytes = compare_bytes;
    Clear(*index);  // a ref used again for a table of other records: nothing kept is comparable
    rebuild = true;
  }
  const size_t bytes = size_t(compare_bytes);
  const MemoryHeader* hd = HeaderOf(table);
  const bool untouched =
      index->seen_block == *table && index->seen_access == hd->access_counter && index->seen_count == n;
  const bool moved =
      !untouched && index->count > 0 &&
      (index->count > n || std::memcmp(records, index->first.data(), bytes) != 0 ||
       std::memcmp(records + size_t(index->count - 1) * size_t(record_size), index->last.data(), bytes) != 0);
  if (rebuild || moved) Clear(*index);
  if (index->count < n) {
    Reserve(*index, n);
    for (int32_t i = index->count; i < n; i++) {
      index->hashes.push_back(sxHashRecordBytes(records + size_t(i) * size_t(record_size), compare_bytes));
      index->count = i + 1;
      Place(*index, i);
    }
    KeepEnds(*index, records, n);
  }
  index->seen_block = *table;
  index->seen_access = hd->access_counter;
  index->seen_count = n;
  return *index;
}

}  // namespace

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
bool CanHashWide() {
  static const bool can = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return can;
}

__attribute__((target("avx512f,avx512bw"))) inline void MixWide(__m512i& acc, __m512i& block_key, __m512i step,
                                                                 __m512i d) {
  const __m512i dk = _mm512_xor_si512(d, block_key);
  const __m512i product = _mm512_mul_epu32(dk, _mm512_shuffle_epi32(dk, _MM_PERM_ENUM(_MM_SHUFFLE(0, 3, 0, 1))));
  acc = _mm512_add_epi64(acc, _mm512_add_epi64(product, _mm512_shuffle_epi32(d, _MM_PERM_ENUM(_MM_SHUFFLE(1, 0, 3, 2)))));
  block_key = _mm512_add_epi32(block_key, step);
}

// sxHashRecordBytes on processors with 64-byte vectors: the same mixing, 64 bytes a step, the bytes after
// the last whole step read through a mask. (Every hash of a run of the program is made one way.)
__attribute__((target("avx512f,avx512bw"))) uint64_t HashWide(const uint8_t* p, int32_t n) {
  __m512i acc = _mm512_set_epi64(1, 2, 3, 4, 5, 6, 7, 8);
  const __m512i step = _mm512_set1_epi32(int32_t(0x9E3779B9));
  __m512i block_key = _mm512_set_epi32(0x7C01812C, int32_t(0xF721AD1C), int32_t(0xDED46DE9), int32_t(0x839097DB),
                                       0x1B873593, int32_t(0xCC9E2D51), 0x27D4EB2F, 0x165667B1, int32_t(0x85EBCA77),
                                       int32_t(0xC2B2AE3D), 0x61C88647, 0x7FEB352D, int32_t(0x846CA68B), 0x2545F491,
                                       int32_t(0x9E3779B1), 0x68E31DA4);
  int32_t at = 0;
  for (; at + 64 <= n; at += 64) MixWide(acc, block_key, step, _mm512_loadu_si512(p + at));
  if (at < n) MixWide(acc, block_key, step, _mm512_maskz_loadu_epi8(__mmask64(~0ull >> (64 - (n - at))), p + at));
  uint64_t lanes[8];
  _mm512_storeu_si512(lanes, acc);
  uint64_t h = uint64_t(n);
  for (uint64_t l : lanes) {
    h = (h ^ (l ^ (l >> 31))) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  return h;
}
#endif

}  // namespace

uint64_t sxHashRecordBytes(const void* data, int32_t n) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (CanHashWide()) return HashWide(static_cast<const uint8_t*>(data), n);
#endif
  // Four accumulators, each adding the block and the product of its keyed halves; the last sixteen
  // bytes are taken whole (overlapping the block before them when n is not a multiple of sixteen).
  const uint8_t* p = static_cast<const uint8_t*>(data);
  __m128i acc[4] = {_mm_set_epi64x(1, 2), _mm_set_epi64x(3, 4), _mm_set_epi64x(5, 6), _mm_set_epi64x(7, 8)};
  const __m128i step = _mm_set1_epi32(int32_t(0x9E3779B9));
  __m128i block_key = _mm_set_epi32(0x7C01812C, int32_t(0xF721AD1C), int32_t(0xDED46DE9), int32_t(0x839097DB));
  auto mix = [&](__m128i& into, const uint8_t* at) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i dk = _mm_xor_si128(d, block_key);
    const __m128i product = _mm_mul_epu32(dk, _mm_shuffle_epi32(dk, _MM_SHUFFLE(0, 3, 0, 1)));
    into = _mm_add_epi64(into, _mm_add_epi64(product, _mm_shuffle_epi32(d, _MM_SHUFFLE(1, 0, 3, 2))));
    block_key = _mm_add_epi32(block_key, step);
  };
  int32_t at = 0;
  for (; at + 64 <= n; at += 64) {
    mix(acc[0], p + at);
    mix(acc[1], p + at + 16);
    mix(acc[2], p + at + 32);
    mix(acc[3], p + at + 48);
  }
  for (int k = 0; at + 16 <= n; at += 16, k++) mix(acc[k], p + at);
  if (at < n) mix(acc[3], p + n - 16);
  uint64_t lanes[8];
  std::memcpy(lanes, acc, sizeof lanes);
  uint64_t h = uint64_t(n);
  for (uint64_t l : lanes) {
    h = (h ^ (l ^ (l >> 31))) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  return h;
}

int32_t sxFindEqualRecord(MemoryRef table, const void* record, int32_t record_size, int32_t compare_bytes) {
  const int32_t n = GetMemorySize(table);
  if (n <= 0) return -1;
  InPlace in_place(table);
  const uint8_t* records = in_place.records;
  const uint64_t h = sxHashRecordBytes(record, compare_bytes);
  int32_t found = -1;
  for (int pass = 0; pass < 2 && found < 0; pass++) {
    TableIndex& index = IndexOf(table, records, n, record_size, compare_bytes, pass == 1);
    const size_t mask = index.slots.size() - 1;
    bool stale = false;
    for (size_t p = size_t(h) & mask; index.slots[p] >= 0; p = (p + 1) & mask) {
      const int32_t i = index.slots[p];
      if (index.hashes[size_t(i)] != h) continue;
      if (i < n && std::memcmp(records + size_t(i) * size_t(record_size), record, size_t(compare_bytes)) == 0) {
        if (found < 0 || i < found) found = i;  // the first equal record
      } else {
        stale = true;  // a record changed in place since it was indexed
      }
    }
    if (!stale) break;
  }
  return found;
}

void sxForgetRecordIndex(MemoryRef table) {
  auto& all = Indexes();
  all.erase(std::remove_if(all.begin(), all.end(), [&](const TableIndex& e) { return e.table == table; }), all.end());
  sxForgetUnusedWatch(table);
}

void sxRecordIndexPurged(MemoryRef table, const char* purged, int32_t count) {
  TableIndex* index = Find(table);
  if (!index) return;
  const int32_t n = GetMemorySize(table);
  int32_t kept = 0;
  for (int32_t i = 0; i < count; i++) kept += !purged[i];
  if (index->count != count || kept != n || n == 0) {
    sxForgetRecordIndex(table);
    return;
  }
  // The kept records moved down in order: so do their hashes, and the slots are filled again.
  int32_t w = 0;
  for (int32_t i = 0; i < count; i++)
    if (!purged[i]) index->hashes[size_t(w++)] = index->hashes[size_t(i)];
  index->hashes.resize(size_t(n));
  index->count = n;
  std::fill(index->slots.begin(), index->slots.end(), -1);
  for (int32_t i = 0; i < n; i++) Place(*index, i);
  KeepEnds(*index, InPlace(table).records, n);
}

namespace {

// The watch of one table (see sxWatchUnused).
struct UnusedWatch {
  MemoryRef table = nullptr;
  const char* block = nullptr;  // where the records lay
  int32_t memory_id = 0, count = 0, access = 0;
  int32_t spared = -1;
  std::vector<int32_t> lowered;  // records whose count was lowered to 0 since the watch began
};

// Records noted past this many end the watch: a look over them all costs no more.
constexpr size_t kWatchedLowered = 64;

std::vector<UnusedWatch>& Watches() {
  static std::vector<UnusedWatch> watches;
  return watches;
}

UnusedWatch* WatchOf(MemoryRef table) {
  static size_t last = 0;  // most calls ask about the table asked about before
  auto& all = Watches();
  if (last < all.size() && all[last].table == table) return &all[last];
  for (size_t i = 0; i < all.size(); i++)
    if (all[i].table == table) {
      last = i;
      return &all[i];
    }
  return nullptr;
}

bool Holds(const UnusedWatch& w) {
  const MemoryHeader* hd = HeaderOf(w.table);
  return *w.table == w.block && hd->num_recs == w.count && hd->memory_id == w.memory_id &&
         hd->access_counter == w.access;
}

}  // namespace

void sxWatchUnused(MemoryRef table, int32_t spared) {
  UnusedWatch* w = WatchOf(table);
  if (!w) {
    auto& all = Watches();
    if (all.size() >= kIndexedTables) all.erase(all.begin());
    all.emplace_back();
    w = &all.back();
    w->table = table;
  }
  const MemoryHeader* hd = HeaderOf(table);
  w->block = *table;
  w->memory_id = hd->memory_id;
  w->count = hd->num_recs;
  w->access = hd->access_counter;
  w->spared = spared;
  w->lowered.clear();
}

bool sxUnusedCandidates(MemoryRef table, std::vector<int32_t>* out) {
  out->clear();
  UnusedWatch* w = WatchOf(table);
  if (!w || !Holds(*w)) return false;
  *out = w->lowered;
  if (w->spared >= 0) out->push_back(w->spared);
  return true;
}

void sxNoteUseLowered(MemoryRef table, int32_t index) {
  UnusedWatch* w = WatchOf(table);
  if (!w) return;
  if (w->lowered.size() < kWatchedLowered) w->lowered.push_back(index);
  else sxForgetUnusedWatch(table);
}

void sxForgetUnusedWatch(MemoryRef table) {
  auto& all = Watches();
  all.erase(std::remove_if(all.begin(), all.end(), [&](const UnusedWatch& e) { return e.table == table; }), all.end());
}

}  // namespace textengine
