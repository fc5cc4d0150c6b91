// The object-code store: for every source file in project order a FileRecord and the file's
// records (postfix code, symbols, macros of universal files). It is also the .prj format, so a
// store read back from disk is checked record by record before anything walks it.
#include <algorithm>
#include <cstring>
#include <iterator>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <string_view>
#include <unordered_map>
#include <vector>
#include "assembler/internals.h"
#include "assembler/platform_glue.h"
#include "macshim/textutils/TextUtils.h"
#include "textkit/crc32.h"

namespace assembler {

uint8_t* Store = nullptr;
uint32_t StorePos = 0;
uint32_t CurrentFileOffset = 0;
bool FileIsUniversal = false;

namespace {

uint32_t Buckets[256];  // store offset of each hash value's newest symbol of the open file
uint32_t Searched[kMaxFileIndex];
int SearchedCount = 0;
bool StoreFull = false;

// The open file's symbols and those of the files it searched, by name: the byte hash of the
// records spreads a file's thousands of labels over only 256 chains, and a searched file's symbols
// are chained in one list. Each index maps a name (and scope) to a store offset; the records and
// their chains stay as they are, since they are the store's format.
class SymbolIndex {
 public:
  void Clear() {
    slots_.assign(1024, Slot{0, 0});
    used_ = 0;
  }
  // The offset kept for the key, or 0.
  template <typename Same>
  uint32_t Find(uint32_t hash, Same&& same) const {
    if (slots_.empty()) return 0;
    uint32_t mask = uint32_t(slots_.size()) - 1;
    for (uint32_t i = hash;; i++) {
      const Slot& slot = slots_[i & mask];
      if (!slot.offset) return 0;
      if (slot.hash == hash && same(slot.offset)) return slot.offset;
    }
  }
  // Keeps offset for the key: in place of an older one when replace is set, else only when new.
  template <typename Same>
  void Enter(uint32_t hash, uint32_t offset, bool replace, Same&& same) {
    if (slots_.empty()) Clear();
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    uint32_t mask = uint32_t(slots_.size()) - 1;
    for (uint32_t i = hash;; i++) {
      Slot& slot = slots_[i & mask];
      if (!slot.offset) {
        slot = {hash, offset};
        used_++;
        return;
      }
      if (slot.hash == hash && same(slot.offset)) {
        if (replace) slot.offset = offset;
        return;
      }
    }
  }

 private:
  struct Slot {
    uint32_t hash, offset;
  };
  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.size() * 2, Slot{0, 0});
    uint32_t mask = uint32_t(slots_.size()) - 1;
    for (const Slot& s : old) {
      if (!s.offset) continue;
      uint32_t i = s.hash;
      while (slots_[i & mask].offset) i++;
      slots_[i & mask] = s;
    }
  }
  std::vector<Slot> slots_;
  uint32_t used_ = 0;
};

SymbolIndex FileSymbols;      // offsets in the store, by scope and name
SymbolIndex SearchedSymbols;  // by name only: the first searched file that defines it wins

uint32_t NameHash(const unsigned char* name, uint32_t seed = 2166136261u) {
  uint32_t h = seed;
  for (int i = 0; i <= name[0]; i++) h = (h ^ name[i]) * 16777619u;
  return h;
}
uint32_t ScopedNameHash(const unsigned char* name, int32_t scope) {
  return NameHash(name, (2166136261u ^ uint32_t(scope)) * 16777619u);
}
bool NameAt(uint32_t offset, const unsigned char* name) {
  const SymbolRecord* symbol = reinterpret_cast<const SymbolRecord*>(Store + offset);
  if (symbol->name[0] != name[0]) return false;
  for (int i = 1; i <= name[0]; i++)  // short names need no library call
    if (symbol->name[i] != name[i]) return false;
  return true;
}

uint32_t Even(uint32_t n) { return (n + 1) & ~1u; }
uint32_t PascalRecordSize(uint32_t fixed, const unsigned char* name) { return Even(fixed + 1 + name[0]); }

// Room for size more bytes and the end byte, cleared unless the caller fills it whole; reports a
// full store once.
inline uint8_t* Reserve(uint32_t size, bool clear = true) {
  if (!Store || StoreFull) return nullptr;
  if (StorePos + size + 1 > kStoreSize) {
    StoreFull = true;
    ReportFatalAssemblyError("Object code store is full!");
    return nullptr;
  }
  uint8_t* record = Store + StorePos;
  if (!clear) {
  } else if (size == 2 || size == 6) {  // the code records, most of the store; no call for them
    for (uint32_t i = 0; i < size; i++) record[i] = 0;
  } else {
    memset(record, 0, size);
  }
  StorePos += size;
  return record;
}

void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}
uint32_t Get16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// Names compared up to their first "." without regard to case.
bool SameBaseName(const unsigned char* a, const unsigned char* b) {
  unsigned char x[256], y[256];
  auto cut = [](const unsigned char* s, unsigned char* out) {
    int n = 0;
    while (n < s[0] && s[n + 1] != '.') n++;
    out[0] = (unsigned char)n;
    memcpy(out + 1, s + 1, n);
  };
  cut(a, x);
  cut(b, y);
  return EqualString(x, y, false, true);
}

// ---- The store's checksum by parts --------------------------------------------------------------
// The checksum is one CRC-32 over the whole store, but it is made of each file's CRC-32 and the rest:
// a file copied from the store last written whose bytes did not change since keeps the CRC it had
// there, so an incremental build checksums the files it assembled, not every byte again.
struct PartCrc {
  uint32_t crc = 0, length = 0;
  bool known = false;
};
PartCrc WrittenFileCrc[kMaxFileIndex];  // of the store last written (kept while the build driver keeps it)
PartCrc MadeFileCrc[kMaxFileIndex];     // of the store being checksummed
PartCrc CopiedFileCrc[kMaxFileIndex];   // of the store being built: files copied unchanged so far
bool CopiedFromWritten[kMaxFileIndex];  // files of the store being built copied from the written store

// The symbols of each file that resolving externals has to look at (those imported, and those of the
// file's scope that are undefined or global), as offsets from the file's record in chain order. A file
// copied from the written store is looked at through its list there instead of its whole chain: the
// records are the same, and resolving changes only symbols of the list.
struct LookedAtSymbols {
  std::vector<uint32_t> offsets;  // file after file
  uint32_t start[kMaxFileIndex], count[kMaxFileIndex];
  bool known[kMaxFileIndex];
  void Clear() {
    offsets.clear();
    std::fill(std::begin(known), std::end(known), false);
  }
};
LookedAtSymbols WrittenLookedAt, MadeLookedAt;

constexpr uint32_t kCrcPolynomial = 0xEDB88320u;  // bit-reflected: x^0 is the top bit

// The product of two polynomials modulo the CRC's, both bit-reflected.
uint32_t MultiplyModP(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (uint32_t m = 1u << 31; m; m >>= 1) {
    if (a & m) product ^= b;
    b = b & 1 ? (b >> 1) ^ kCrcPolynomial : b >> 1;
  }
  return product;
}

// x^(8 n) modulo the CRC's polynomial: what a CRC register is multiplied by when n bytes follow.
uint32_t PowerForBytes(uint64_t n) {
  static const struct Powers {
    uint32_t of[64];  // x^(8 * 2^k)
    Powers() {
      of[0] = 1u << 23;  // x^8
      for (int k = 1; k < 64; k++) of[k] = MultiplyModP(of[k - 1], of[k - 1]);
    }
  } powers;
  uint32_t p = 1u << 31;  // x^0
  for (int k = 0; n; n >>= 1, k++)
    if (n & 1) p = MultiplyModP(powers.of[k], p);
  return p;
}

FileRecord* FileAt(uint32_t offset) { return reinterpret_cast<FileRecord*>(Store + offset); }
SymbolRecord* SymbolAt(FileRecord* file, uint32_t offset) {
  return reinterpret_cast<SymbolRecord*>(reinterpret_cast<uint8_t*>(file) + offset);
}

}  // namespace

void InitializeObjectCode() {
  if (!Store) {
    Store = StoreRooms.Fresh();
    if (!Store) {
      ReportFatalAssemblyError("InitializeObjectCode memory allocation failed (objectcode)");
      return;
    }
  }
  StorePos = 0;
  CurrentFileOffset = 0;
  StoreFull = false;
  Store[0] = 0;
  for (PartCrc& part : CopiedFileCrc) part.known = false;
  std::fill(std::begin(CopiedFromWritten), std::end(CopiedFromWritten), false);
}

void BeginProjectHeader(uint16_t fileCount) {
  uint8_t* r = Reserve(sizeof(ProjectHeaderRecord));
  if (!r) return;
  r[0] = kProjectHeaderRecord;
  Put16(r + 2, fileCount);
  Store[StorePos] = 0;
}

ProjectHeaderRecord* StoreHeader() {
  return Store && Store[0] == kProjectHeaderRecord ? reinterpret_cast<ProjectHeaderRecord*>(Store) : nullptr;
}

FileRecord* CurrentFile() { return Store && CurrentFileOffset ? FileAt(CurrentFileOffset) : nullptr; }

void BeginFileRecord(const unsigned char* name, int fileIndex) {
  FileErrorCount = 0;
  SearchedCount = 0;
  memset(Buckets, 0, sizeof Buckets);
  FileSymbols.Clear();
  SearchedSymbols.Clear();
  uint32_t offset = StorePos;
  uint8_t* r = Reserve(PascalRecordSize(24, name));
  if (!r) return;
  FileRecord* file = reinterpret_cast<FileRecord*>(r);
  file->tag = kFileRecord;
  file->flags = kAssembledNow;
  file->fileIndex = uint16_t(fileIndex);
  file->base = RunningImageSize;
  memcpy(file->name, name, name[0] + 1);
  if (ProjectHeaderRecord* header = StoreHeader(); header && fileIndex < kMaxFileIndex)
    header->offsets[fileIndex] = offset;
  CurrentFileOffset = offset;
}

void EndFileRecord() {
  FileRecord* file = CurrentFile();
  if (!file) return;
  uint32_t codeSize = CloseCodeSection();
  file = CurrentFile();  // the padding record may not move the store, but stay safe
  file->length = StorePos - CurrentFileOffset;
  file->codeSize = codeSize;
  if (FileIsUniversal) file->flags = kUniversalFile;
  // The build's own start: a source saved while the build ran is then newer than its record.
  file->date = FileErrorCount ? 0 : BuildStartDate();
  FileErrorCount = 0;
  if (!FileIsUniversal) RunningImageSize += codeSize;
  Store[StorePos] = 0;
  CurrentFileOffset = 0;
}

void CopyFileRecords(const FileRecord* old) {
  uint32_t offset = StorePos;
  uint8_t* r = Reserve(old->length, false);
  if (!r) return;
  memcpy(r, old, old->length);
  FileRecord* file = reinterpret_cast<FileRecord*>(r);
  if (ProjectHeaderRecord* header = StoreHeader(); header && file->fileIndex < kMaxFileIndex)
    header->offsets[file->fileIndex] = offset;
  file->base = RunningImageSize;
  if (!(file->flags & kUniversalFile)) RunningImageSize += file->codeSize;
  Store[StorePos] = 0;
}

FileRecord* FileRecordByIndex(uint32_t index) {
  ProjectHeaderRecord* header = StoreHeader();
  if (!header || index >= kMaxFileIndex || !header->offsets[index]) return nullptr;
  return FileAt(header->offsets[index]);
}

FileRecord* FindOldFileRecord(const uint8_t* oldStore, uint32_t oldLength, const unsigned char* name) {
  uint32_t pos = oldLength && oldStore[0] == kProjectHeaderRecord ? sizeof(ProjectHeaderRecord) : 0;
  while (pos < oldLength && oldStore[pos] == kFileRecord) {
    const FileRecord* file = reinterpret_cast<const FileRecord*>(oldStore + pos);
    if (EqualString(file->name, name, false, true)) return const_cast<FileRecord*>(file);
    if (file->length == 0) break;
    pos += file->length;
  }
  return nullptr;
}

// FixedRecordSize by tag as a table: the validator asks it of nearly every record.
constexpr struct FixedRecordSizes {
  uint8_t size[256];
  constexpr FixedRecordSizes() : size() {
    for (int tag = 0; tag < 256; ++tag) size[tag] = uint8_t(FixedRecordSize(uint8_t(tag)));
  }
  uint32_t operator[](uint8_t tag) const { return size[tag]; }
} kFixedRecordSize;

// The same sizes for the records that need no more checking than their size (every fixed record but
// the symbol reference); 0 for the others.
constexpr struct PlainRecordSizes {
  uint8_t size[256];
  constexpr PlainRecordSizes() : size() {
    for (int tag = 0; tag < 256; ++tag) size[tag] = tag == kSymbolReferenceRecord ? 0 : uint8_t(FixedRecordSize(uint8_t(tag)));
  }
  uint32_t operator[](uint64_t tag) const { return size[tag]; }
} kPlainRecordSize;

// Steps over the plain records from r, two at a time, while 12 bytes remain before end. The walk is a
// chain of loads (tag, size, next tag); the tags of both places the second record can start (2 or 6
// bytes on) are in the first eight bytes, so their sizes are looked up beside the first's and each
// step waits on one chain for two records. Returns where the first other record, or the tail, begins.
uint32_t SkipPlainRecords(const uint8_t* s, uint32_t r, uint32_t end) {
  while (end - r >= 12) {
    uint64_t w;
    memcpy(&w, s + r, 8);
    uint32_t a = kPlainRecordSize[w & 0xFF];
    uint32_t afterShort = kPlainRecordSize[(w >> 16) & 0xFF], afterLong = kPlainRecordSize[(w >> 48) & 0xFF];
    uint32_t b = a == 2 ? afterShort : afterLong;
    if (!a) break;
    r += a;
    if (!b) break;
    r += b;
  }
  return r;
}

uint32_t CombineCrc32(uint32_t first, uint32_t second, uint64_t secondLength) {
  return MultiplyModP(PowerForBytes(secondLength), first) ^ second;
}

void AppendStoreChecksum() {
  const uint32_t covered = StorePos;
  if (!Store || covered < sizeof(ProjectHeaderRecord)) {
    if (uint8_t* r = Reserve(kStoreChecksumSize)) {
      r[0] = kChecksumRecord;
      Put32(r + 4, textkit::Crc32(Store, covered));
      Store[StorePos] = 0;
    }
    return;
  }
  // The header, each file (its CRC kept when it was copied unchanged), then the rest as it comes.
  for (PartCrc& part : MadeFileCrc) part.known = false;
  uint32_t crc = textkit::Crc32(Store, sizeof(ProjectHeaderRecord));
  uint32_t pos = sizeof(ProjectHeaderRecord);
  while (pos < covered && Store[pos] == kFileRecord) {
    const FileRecord* file = FileAt(pos);
    const uint32_t length = file->length;
    if (length == 0 || length > covered - pos) break;
    const uint32_t index = file->fileIndex;
    const PartCrc* copied = index < kMaxFileIndex ? &CopiedFileCrc[index] : nullptr;
    const uint32_t part = copied && copied->known && copied->length == length ? copied->crc
                                                                              : textkit::Crc32(Store + pos, length);
    if (index < kMaxFileIndex) MadeFileCrc[index] = PartCrc{part, length, true};
    crc = CombineCrc32(crc, part, length);
    pos += length;
  }
  crc = textkit::Crc32(Store + pos, covered - pos, crc);
  if (uint8_t* r = Reserve(kStoreChecksumSize)) {
    r[0] = kChecksumRecord;
    Put32(r + 4, crc);
    Store[StorePos] = 0;
  }
}

void KeepWrittenStoreFacts() {
  std::copy(std::begin(MadeFileCrc), std::end(MadeFileCrc), WrittenFileCrc);
  std::swap(WrittenLookedAt, MadeLookedAt);
  MadeLookedAt.Clear();
}

void ForgetWrittenStoreFacts() {
  for (PartCrc& part : WrittenFileCrc) part.known = false;
  WrittenLookedAt.Clear();
}

void NoteFileCopiedFromWritten(uint32_t index, bool sameBase) {
  if (index >= kMaxFileIndex) return;
  CopiedFromWritten[index] = true;
  if (sameBase) CopiedFileCrc[index] = WrittenFileCrc[index];
}

bool FileUnchangedFromWritten(uint32_t index) { return index < kMaxFileIndex && CopiedFileCrc[index].known; }

void NoteFileChanged(uint32_t index) {
  if (index < kMaxFileIndex) CopiedFileCrc[index].known = false;
}

void AppendImageRecord(uint32_t length, uint32_t crc) {
  if (uint8_t* r = Reserve(kImageRecordSize)) {
    r[0] = kImageRecord;
    Put32(r + 4, length);
    Put32(r + 8, crc);
    Store[StorePos] = 0;
  }
}

const char* ValidateStore(const uint8_t* s, uint32_t whole, std::vector<uint32_t>* dependencies, StoredImage* image) {
  if (dependencies) dependencies->clear();
  if (image) *image = StoredImage{};
  if (whole == 0) return nullptr;
  if (whole < sizeof(ProjectHeaderRecord) + kStoreChecksumSize || s[0] != kProjectHeaderRecord) return "no project header";
  const uint32_t length = whole - kStoreChecksumSize;
  if (s[length] != kChecksumRecord || s[length + 1] || s[length + 2] || s[length + 3]) return "no checksum";
  if (Get32(s + length + 4) != textkit::Crc32(s, length)) return "checksum mismatch";
  uint32_t fileCount = Get16(s + 2);
  if (fileCount > kMaxFileIndex) return "file count above 1000";
  // Symbol record starts, a bit per even offset; kept, so that its room is reused from build to build.
  static std::vector<uint64_t> symbolStarts;
  symbolStarts.assign(length / 128 + 1, 0);
  auto isSymbolStart = [](uint32_t at) { return (symbolStarts[at / 128] >> (at / 2 % 64)) & 1; };
  static std::vector<uint32_t> references;  // offsets from the FileRecord that must name symbols
  std::vector<bool> indexUsed(kMaxFileIndex, false);
  uint32_t pos = sizeof(ProjectHeaderRecord);
  while (pos < length) {
    if (length - pos == kImageRecordSize && s[pos] == kImageRecord && !s[pos + 1] && !s[pos + 2] && !s[pos + 3]) {
      if (image) *image = StoredImage{true, Get32(s + pos + 4), Get32(s + pos + 8)};
      break;
    }
    if (length - pos < 26 || s[pos] != kFileRecord) return "file record expected";
    const FileRecord* file = reinterpret_cast<const FileRecord*>(s + pos);
    uint32_t headerSize = PascalRecordSize(24, file->name);
    if (file->length < headerSize || (file->length & 1) || file->length > length - pos)
      return "bad file record length";
    if (file->fileIndex >= fileCount || indexUsed[file->fileIndex]) return "bad file index";
    if (file->flags > kUniversalFile || (file->codeSize & 1)) return "bad file record";
    indexUsed[file->fileIndex] = true;
    uint32_t end = pos + file->length;
    references.clear();
    if (file->symbolOffset) references.push_back(uint32_t(file->symbolOffset));
    for (uint32_t r = pos + headerSize; r < end;) {
      r = SkipPlainRecords(s, r, end);
      if (r >= end) break;
      const uint8_t* record = s + r;
      // Most records are the fixed code records of two or six bytes: checked first and quickly.
      if (uint32_t fixed = kFixedRecordSize[record[0]]; fixed && end - r >= fixed) {
        if (record[0] == kSymbolReferenceRecord) references.push_back(Get32(record + 2));
        r += fixed;
        continue;
      }
      if (end - r < 2) return "truncated record";
      uint8_t tag = record[0];
      if (tag == kFileRecord || tag == kProjectHeaderRecord) return "misplaced record";
      uint32_t minimum = tag == kSymbolRecord ? 25 : tag == kMacroRecord || tag == kDataRecord || tag == kDependencyRecord ? 4 : 2;
      if (end - r < minimum) return "truncated record";
      uint32_t size = RecordSize(record);
      if (size == 0 || (size & 1) || size > end - r) return "bad record";
      if (tag == kSymbolRecord) {
        const SymbolRecord* symbol = reinterpret_cast<const SymbolRecord*>(record);
        if (symbol->previousOffset && symbol->previousOffset >= r - pos) return "bad symbol chain";
        if (symbol->previousOffset) references.push_back(uint32_t(symbol->previousOffset));
      } else if (tag == kMacroRecord) {
        uint32_t body = Get16(record + 2);
        uint32_t bodyStart = PascalRecordSize(4, record + 4);
        if (body == 0 || record[1] > kDirectiveCount || record[bodyStart + body - 1] != 0) return "bad macro";
      } else if (tag == kDependencyRecord) {
        if (size < 6 || record[1] < kCopyDependency || record[1] > kSearchDependency ||
            PascalRecordSize(4, record + 4) > size)
          return "bad dependency";
        if (dependencies) dependencies->push_back(r);
      } else if (tag == kSymbolReferenceRecord) {
        references.push_back(Get32(record + 2));
      }
      if (tag == kSymbolRecord) symbolStarts[r / 128] |= uint64_t(1) << (r / 2 % 64);  // references name these only
      r += size;
    }
    for (uint32_t offset : references)
      if ((offset & 1) || offset >= file->length || !isSymbolStart(pos + offset) || s[pos + offset] != kSymbolRecord)
        return "reference to a missing symbol";
    pos = end;
  }
  return nullptr;
}

void AppendRecord(uint8_t tag, uint8_t byte) {
  if (uint8_t* r = Reserve(2)) {
    r[0] = tag;
    r[1] = byte;
  }
}

void AppendConstantRecord(uint32_t value) {
  if (uint8_t* r = Reserve(6)) {
    r[0] = kConstantRecord;
    Put32(r + 2, value);
  }
}

void AppendRelocatableRecord(uint32_t offset) {
  if (uint8_t* r = Reserve(6)) {
    r[0] = kLocationRecord;
    Put32(r + 2, offset);
  }
}

void AppendSymbolReference(const SymbolRecord* symbol) {
  uint32_t offset = uint32_t(reinterpret_cast<const uint8_t*>(symbol) - Store) - CurrentFileOffset;
  if (uint8_t* r = Reserve(6)) {
    r[0] = kSymbolReferenceRecord;
    Put32(r + 2, offset);
  }
}

void AppendDataRecord(const void* bytes, uint32_t count) {
  const uint8_t* data = static_cast<const uint8_t*>(bytes);
  do {  // one record holds at most 65,534 bytes
    uint32_t n = count > 65534 ? 65534 : count;
    uint8_t* r = Reserve(Even(4 + n));
    if (!r) return;
    r[0] = kDataRecord;
    Put16(r + 2, n);
    memcpy(r + 4, data, n);
    data += n;
    count -= n;
  } while (count);
}

void AppendZeroFill(uint32_t count) {
  while (count >= 256) {
    AppendRecord(kZeroFillRecord, 255);
    count -= 255;
  }
  AppendRecord(kZeroFillRecord, uint8_t(count));
}

void AppendMacroRecord(const unsigned char* name, int number, const char* body, uint32_t length) {
  uint32_t nameSize = PascalRecordSize(4, name);
  uint8_t* r = Reserve(nameSize + Even(length));
  if (!r) return;
  r[0] = kMacroRecord;
  r[1] = uint8_t(number);
  Put16(r + 2, length);
  memcpy(r + 4, name, name[0] + 1);
  if (length) {
    memcpy(r + nameSize, body, length - 1);
    r[nameSize + length - 1] = 0;
  }
}

std::vector<uint32_t> StoreDependencies;

void AppendDependencyRecord(uint8_t kind, const unsigned char* name) {
  if (!CurrentFileOffset) return;
  uint32_t size = PascalRecordSize(4, name);
  uint32_t offset = StorePos;
  if (uint8_t* r = Reserve(size)) {
    StoreDependencies.push_back(offset);
    r[0] = kDependencyRecord;
    r[1] = kind;
    Put16(r + 2, size);
    memcpy(r + 4, name, name[0] + 1);
  }
}

int32_t SymbolScope(const unsigned char* name) {
  int n = name[0];
  if (n > 2 && name[n] == '$' && name[n - 1] == '$') {
    if (MacroDepth() > 0) return CurrentExpansionNumber();
    ReportAssemblyError("nnn$$ symbols may only be used inside a macro");
    return 0;
  }
  if (n > 1 && name[n] == '$') return LocalBlockNumber();
  return 0;
}

uint32_t ModeTableSymbolsMade = 0;

SymbolRecord* NewSymbolRecord(const unsigned char* name) {
  FileRecord* file = CurrentFile();
  if (!file) return nullptr;
  if (name[0] >= 3 && name[3] == '.' && ((name[1] == 'M' && name[2] == 'B') || (name[1] == 'E' && name[2] == 'X')))
    ModeTableSymbolsMade++;
  int32_t scope = SymbolScope(name);
  uint32_t offset = StorePos;
  uint8_t* r = Reserve(PascalRecordSize(24, name));
  if (!r) return nullptr;
  file = CurrentFile();
  SymbolRecord* symbol = reinterpret_cast<SymbolRecord*>(r);
  symbol->tag = kSymbolRecord;
  symbol->hash = HashSymbolName(name);
  symbol->scope = scope;
  symbol->previousOffset = file->symbolOffset;
  symbol->bucketLink = Buckets[symbol->hash];
  memcpy(symbol->name, name, name[0] + 1);
  file->symbolOffset = offset - CurrentFileOffset;
  Buckets[symbol->hash] = offset;
  // A newer record of the same scope and name hides the older one, as in its bucket's chain.
  FileSymbols.Enter(ScopedNameHash(name, scope), offset, true, [&](uint32_t at) {
    return reinterpret_cast<SymbolRecord*>(Store + at)->scope == scope && NameAt(at, name);
  });
  return symbol;
}

SymbolRecord* FindFileSymbol(const unsigned char* name) {
  if (!CurrentFile()) return nullptr;
  int32_t scope = SymbolScope(name);
  // Case- and diacritical-sensitive: the bytes are equal.
  uint32_t offset = FileSymbols.Find(ScopedNameHash(name, scope), [&](uint32_t at) {
    return reinterpret_cast<SymbolRecord*>(Store + at)->scope == scope && NameAt(at, name);
  });
  return offset ? reinterpret_cast<SymbolRecord*>(Store + offset) : nullptr;
}

SymbolRecord* FindSearchedSymbol(const unsigned char* name) {
  if (!CurrentFile()) return nullptr;
  uint32_t offset = SearchedSymbols.Find(NameHash(name), [&](uint32_t at) { return NameAt(at, name); });
  return offset ? reinterpret_cast<SymbolRecord*>(Store + offset) : nullptr;
}

int SearchUniversalFile(const unsigned char* name) {
  if (!CurrentFile()) return 0;
  for (uint32_t pos = sizeof(ProjectHeaderRecord); pos < CurrentFileOffset;) {
    FileRecord* file = FileAt(pos);
    if (file->length == 0) break;
    if ((file->flags & kUniversalFile) && SameBaseName(file->name, name)) {
      bool already = false;
      for (int i = 0; i < SearchedCount; i++) already |= Searched[i] == pos;
      if (!already && SearchedCount < kMaxFileIndex) {
        Searched[SearchedCount++] = pos;
        // Searched files are read in the order they were searched, each from its newest symbol,
        // so a name already indexed keeps its first symbol.
        for (uint32_t offset = file->symbolOffset; offset;) {
          SymbolRecord* symbol = SymbolAt(file, offset);
          uint32_t at = pos + offset;
          // A record whose hash byte does not match its name was never found by name.
          if (symbol->hash == HashSymbolName(symbol->name))
            SearchedSymbols.Enter(NameHash(symbol->name), at, false, [&](uint32_t other) {
            return NameAt(other, symbol->name);
          });
          offset = symbol->previousOffset;
        }
      }
      AppendDependencyRecord(kSearchDependency, file->name);
      uint32_t end = pos + file->length;
      for (uint32_t r = pos + PascalRecordSize(24, file->name); r < end && !FatalErrorCount;) {
        const uint8_t* record = Store + r;
        uint32_t size = RecordSize(record);
        if (size == 0) break;
        if (record[0] == kMacroRecord) {
          const unsigned char* macroName = record + 4;
          const char* body = reinterpret_cast<const char*>(record + PascalRecordSize(4, macroName));
          // The body is copied before the table grows, and a universal searcher records it again.
          unsigned char nameCopy[256];
          memcpy(nameCopy, macroName, macroName[0] + 1);
          EnterHashEntry(nameCopy, record[1], body, Get16(record + 2));
          MarkMacroFromSearchedFile(nameCopy);
          end = pos + FileAt(pos)->length;
        }
        r += size;
      }
      return 1;
    }
    pos += file->length;
  }
  return 0;
}

bool SymbolIsInSearchedFile(const SymbolRecord* symbol) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(symbol);
  for (int i = 0; i < SearchedCount; i++)
    if (p > Store + Searched[i] && p < Store + Searched[i] + FileAt(Searched[i])->length) return true;
  return false;
}

void ResolveExternals() {
  if (!StoreHeader()) return;
  struct Offer {
    SymbolRecord* symbol;
    FileRecord* file;
  };
  std::unordered_map<std::string_view, Offer> offers;
  auto key = [](SymbolRecord* s) { return std::string_view(reinterpret_cast<char*>(s->name + 1), s->name[0]); };
  auto eachFile = [](auto&& visit) {
    for (uint32_t pos = sizeof(ProjectHeaderRecord); pos < StorePos && Store[pos] == kFileRecord;) {
      FileRecord* file = FileAt(pos);
      if (file->length == 0) break;
      if (!(file->flags & kUniversalFile)) visit(file);
      pos += file->length;
    }
  };
  auto eachSymbol = [](FileRecord* file, auto&& visit) {
    for (uint32_t offset = file->symbolOffset; offset;) {
      SymbolRecord* symbol = SymbolAt(file, offset);
      visit(symbol);
      offset = symbol->previousOffset;
    }
  };
  struct Wanted {
    SymbolRecord* symbol;
    FileRecord* file;
  };
  static std::vector<Wanted> wanted;  // kept, so that its room is reused from build to build
  wanted.clear();
  // The symbols whose value this may change, as they were, so that a file whose bytes change is known.
  struct Before {
    SymbolRecord* symbol;
    FileRecord* file;
    uint8_t flags;
    uint16_t fileIndex;
    uint32_t value;
  };
  static std::vector<Before> before;
  before.clear();
  // One walk over every symbol (the chains are scattered through the store, so each walk costs a
  // cache miss per symbol): it collects the global definitions, in store order, and the symbols
  // that want a value from another file. Values taken from other files are taken again, so that a
  // file copied from the last build never keeps the value of a definition that has since moved or gone.
  MadeLookedAt.Clear();
  eachFile([&](FileRecord* file) {
    const uint32_t index = file->fileIndex;
    const bool listed = index < kMaxFileIndex && CopiedFromWritten[index] && WrittenLookedAt.known[index];
    const uint32_t start = uint32_t(MadeLookedAt.offsets.size());
    auto visit = [&](SymbolRecord* s) {
      const bool imported = s->flags & kImported;
      if (imported || (s->scope == 0 && (!(s->flags & kDefined) || (s->flags & kGlobal))))
        MadeLookedAt.offsets.push_back(uint32_t(reinterpret_cast<uint8_t*>(s) - reinterpret_cast<uint8_t*>(file)));
      if (imported || !(s->flags & kDefined)) before.push_back(Before{s, file, s->flags, s->fileIndex, s->value});
      if (imported) s->flags = 0, s->value = 0, s->fileIndex = 0;
      if (s->scope != 0) return;
      if (!(s->flags & kDefined)) {
        wanted.push_back(Wanted{s, file});
        return;
      }
      if (!(s->flags & kGlobal)) return;
      auto [it, inserted] = offers.try_emplace(key(s), Offer{s, file});
      if (inserted || it->second.file == file) return;
      LogClear();
      LogText("# External symbol defined twice: ");
      LogPascal(s->name);
      LogText(" File1: ");
      LogPascal(it->second.file->name);
      LogText(" File2: ");
      LogPascal(file->name);
      LogEnd();
      BuildErrorCount++;
      it->second = Offer{s, file};  // the last definition in store order wins
    };
    if (listed) {
      for (uint32_t i = 0; i < WrittenLookedAt.count[index]; i++)
        visit(SymbolAt(file, WrittenLookedAt.offsets[WrittenLookedAt.start[index] + i]));
    } else {
      eachSymbol(file, visit);
    }
    if (index < kMaxFileIndex) {
      MadeLookedAt.start[index] = start;
      MadeLookedAt.count[index] = uint32_t(MadeLookedAt.offsets.size()) - start;
      MadeLookedAt.known[index] = true;
    }
    if (file->flags & kAssembledNow) NoteFileChanged(file->fileIndex);
    file->flags &= uint8_t(~kAssembledNow);
  });
  for (const Wanted& w : wanted) {
    auto it = offers.find(key(w.symbol));
    if (it == offers.end() || it->second.file == w.file) continue;
    w.symbol->value = it->second.symbol->value;
    w.symbol->fileIndex = it->second.symbol->fileIndex;
    w.symbol->flags = uint8_t((it->second.symbol->flags & kRelocatable) | kImported);
  }
  for (const Before& b : before)
    if (b.symbol->flags != b.flags || b.symbol->fileIndex != b.fileIndex || b.symbol->value != b.value)
      NoteFileChanged(b.file->fileIndex);
}

void DumpFileSymbols() {
  FileRecord* file = CurrentFile();
  if (!file) return;
  LogClear();
  LogText("--- Symbol Table Dump ------------------------------------------------");
  LogEnd();
  for (uint32_t offset = file->symbolOffset; offset;) {
    SymbolRecord* symbol = SymbolAt(file, offset);
    LogClear();
    LogPascal(symbol->name);
    LogChar(' ');
    LogHex(symbol->value, 4);
    LogChar(':');
    LogHex(symbol->flags, 1);
    LogEnd();
    offset = symbol->previousOffset;
  }
}

void ForgetObjectCode() {
  Store = nullptr;
  StorePos = CurrentFileOffset = 0;
  FileIsUniversal = false;
  SearchedCount = 0;
  StoreFull = false;
  memset(Buckets, 0, sizeof Buckets);
  FileSymbols.Clear();
  SearchedSymbols.Clear();
}

}  // namespace assembler
