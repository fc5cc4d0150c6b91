// The link pass: one walk over the store that evaluates every non-universal file's postfix
// records into the image and writes the symbol map.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>
#include "assembler/internals.h"
#include "textkit/characters.h"

namespace assembler {

uint8_t* BinaryBuffer = nullptr;
uint32_t BinaryPos = 0;
uint8_t* MapBuffer = nullptr;
uint32_t MapPos = 0;
const uint8_t* OldImage = nullptr;
uint32_t OldImageLength = 0;
bool ReuseLinkedFile[kMaxFileIndex];
uint32_t FilesTakenFromOldImage = 0;

namespace {

bool NativeOrder = true;
bool BinaryFull = false, MapFull = false;

// Where each file's map lines are in the map being made and in the map last written (kept in MapRooms):
// a file linked as it was, whose records are those of the written store, has the same lines.
struct MapRange {
  uint32_t start = 0, end = 0;
  bool known = false;
};
MapRange MadeMapRange[kMaxFileIndex], WrittenMapRange[kMaxFileIndex];
int MapRangeFile = -1;  // the file whose lines are being written

void EndMapRange() {
  if (MapRangeFile >= 0) MadeMapRange[MapRangeFile] = MapRange{MadeMapRange[MapRangeFile].start, MapPos, !MapFull};
  MapRangeFile = -1;
}

void EmitImageByte(uint32_t value) {
  if (BinaryFull) return;
  if (BinaryPos >= kBinaryLimit) {
    BinaryFull = true;
    ReportFatalAssemblyError("Project.bin file is too large!");
    return;
  }
  BinaryBuffer[BinaryPos++] = uint8_t(value);
}

void EmitImageBytes(uint32_t value, int count) {
  if (!BinaryFull && BinaryPos + uint32_t(count) <= kBinaryLimit) {  // room for all: no check per byte
    uint8_t* out = BinaryBuffer + BinaryPos;
    for (int i = 0; i < count; i++) out[i] = uint8_t(value >> (8 * (NativeOrder ? i : count - 1 - i)));
    BinaryPos += uint32_t(count);
    return;
  }
  for (int i = 0; i < count; i++) {
    int shift = NativeOrder ? i : count - 1 - i;
    EmitImageByte(value >> (8 * shift));
  }
}

void EmitMapByte(uint8_t c) {
  if (MapFull) return;
  if (MapPos >= kMapLimit) {
    MapFull = true;
    ReportFatalAssemblyError("Project symbol file is too large!");
    return;
  }
  MapBuffer[MapPos++] = c;
}

uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

uint32_t BaseOfFile(uint32_t index) {
  FileRecord* file = FileRecordByIndex(index);
  return file ? file->base : 0;
}

bool Listed(const SymbolRecord* s) {
  int n = s->name[0];
  if (s->flags & kListed) return true;
  return (s->flags & (kRelocatable | kDefined | kLabel)) == (kRelocatable | kDefined | kLabel) &&
         !(n > 0 && s->name[n] == '$');
}

void WriteMapLine(const SymbolRecord* s) {
  uint32_t value = s->value + ((s->flags & kRelocatable) ? BaseOfFile(s->fileIndex) : 0);
  for (int i = 1; i <= s->name[0]; i++) EmitMapByte(s->name[i]);
  EmitMapByte('=');
  EmitMapByte('1');
  EmitMapByte(':');
  int shift = 28;
  while (shift > 0 && !(value >> shift)) shift -= 4;
  for (; shift >= 0; shift -= 4) EmitMapByte(textkit::kHexDigits[(value >> shift) & 15]);
  EmitMapByte('\r');
}

// The link's state as it walks the store: where it is, the file whose records it evaluates, and the
// evaluation stack of that file's postfix records.
struct Link {
  uint8_t* store;
  uint32_t pos = 0;
  FileRecord* file = nullptr;
  uint32_t stack[10] = {};
  int depth = 0;

  void Stop(const char* message) {
    if (file) memcpy(MessageFileName, file->name, file->name[0] + 1);
    ReportAssemblyError(message);
  }
  // Room on the stack for a record that pops and pushes so many values; a stack error is reported.
  bool Need(int pops, int pushes) {
    if (depth < pops || depth - pops + pushes > 10) {
      Stop("Object code stack error!");
      return false;
    }
    return true;
  }
};

// The commonest records inside a file, when they pass every check here, are done at once, with the image
// position, line count and stack depth in locals. Stops at any other record, or one that fails a check,
// for the record's own linker, which reports it.
void LinkCommonRecords(Link& link) {
  uint8_t* store = link.store;
  uint32_t pos = link.pos;
  int depth = link.depth;
  uint32_t* stack = link.stack;
  const uint32_t base = link.file->base, fileLength = link.file->length;
  const uint8_t* fileStart = reinterpret_cast<const uint8_t*>(link.file);
  uint32_t binaryPos = BinaryFull ? kBinaryLimit : BinaryPos, lines = LineNumber;
  uint8_t* image = BinaryBuffer;
  const uint32_t end = StorePos >= 6 ? StorePos - 6 : 0;
  while (pos <= end) {
    const uint8_t* q = store + pos;
    uint32_t value;
    switch (q[0]) {
      case kNextLineRecord:
        lines++;
        pos += 2;
        continue;
      case kConstantRecord:
      case kLocationRecord:
        if (depth == 10) break;
        value = Get32(q + 2) + (q[0] == kLocationRecord ? base : 0);
        // A value written at once, the commonest pair of records, goes past the stack.
        if (uint8_t next = q[6]; (next == kEmitWordRecord || next == kEmitByteRecord || next == kEmitLongRecord) &&
                                 pos + 8 <= StorePos && NativeOrder && binaryPos + 4 <= kBinaryLimit) {
          memcpy(image + binaryPos, &value, 4);
          binaryPos += next == kEmitByteRecord ? 1 : next == kEmitWordRecord ? 2 : 4;
          pos += 8;
          continue;
        }
        stack[depth++] = value;
        pos += 6;
        continue;
      case kSymbolReferenceRecord: {
        if (depth == 10) break;
        uint32_t offset = Get32(q + 2);
        if (offset >= fileLength) break;
        const SymbolRecord* s = reinterpret_cast<const SymbolRecord*>(fileStart + offset);
        if (s->tag != kSymbolRecord || !(s->flags & (kDefined | kImported))) break;
        value = s->value;
        if (s->flags & kRelocatable) value += BaseOfFile(s->fileIndex);
        stack[depth++] = value;
        pos += 6;
        continue;
      }
      case kAddRecord:
      case kSubtractRecord:
        if (depth < 2) break;
        value = stack[--depth];
        stack[depth - 1] = q[0] == kAddRecord ? stack[depth - 1] + value : stack[depth - 1] - value;
        pos += 2;
        continue;
      case kEmitByteRecord:
      case kEmitWordRecord:
      case kEmitLongRecord:
        if (depth < 1 || !NativeOrder || binaryPos + 4 > kBinaryLimit) break;
        value = stack[--depth];
        memcpy(image + binaryPos, &value, 4);  // the bytes past the value's are written over next
        binaryPos += q[0] == kEmitByteRecord ? 1 : q[0] == kEmitWordRecord ? 2 : 4;
        pos += 2;
        continue;
    }
    break;
  }
  if (!BinaryFull) BinaryPos = binaryPos;
  LineNumber = lines;
  link.pos = pos;
  link.depth = depth;
}

// ---- Each record's part of the link -------------------------------------------------------------------------
// A linker gets the record and its size and answers how far the walk moves on: the size, another step,
// or 0 when it has reported an error that ends the link.
using RecordLinker = uint32_t (*)(Link& link, const uint8_t* record, uint32_t size);

// The map lines of a file whose bytes are taken from the last image: its symbols in store order.
void WriteFileMapLines(const FileRecord* file) {
  static std::vector<const SymbolRecord*> symbols;  // kept, so that its room is reused from file to file
  symbols.clear();
  for (uint32_t offset = file->symbolOffset; offset;) {
    const SymbolRecord* s = reinterpret_cast<const SymbolRecord*>(reinterpret_cast<const uint8_t*>(file) + offset);
    symbols.push_back(s);
    offset = s->previousOffset;
  }
  for (auto s = symbols.rbegin(); s != symbols.rend(); ++s)
    if (Listed(*s)) WriteMapLine(*s);
}

uint32_t LinkProjectHeader(Link&, const uint8_t*, uint32_t size) { return size; }
uint32_t LinkImage(Link& link, const uint8_t*, uint32_t) {
  link.Stop("Damaged object code record!");
  return 0;
}
uint32_t LinkMacro(Link&, const uint8_t*, uint32_t size) { return size; }
uint32_t LinkDependency(Link&, const uint8_t*, uint32_t size) { return size; }

// A universal file is stepped over whole; any other file's records are evaluated from its base on.
uint32_t LinkFile(Link& link, const uint8_t* record, uint32_t size) {
  FileRecord* file = reinterpret_cast<FileRecord*>(const_cast<uint8_t*>(record));
  if (file->flags & kUniversalFile) {
    if (file->length == 0) {
      link.Stop("Damaged object code record!");
      return 0;
    }
    return file->length;
  }
  EndMapRange();
  if (file->fileIndex < kMaxFileIndex) {
    MapRangeFile = file->fileIndex;
    MadeMapRange[MapRangeFile] = MapRange{MapPos, MapPos, false};
  }
  link.file = file;
  memcpy(MessageFileName, file->name, file->name[0] + 1);
  SetLineNumber(0);
  NativeOrder = true;
  link.depth = 0;
  while (BinaryPos < file->base && !FatalErrorCount) EmitImageByte(0);  // a file's bytes begin at its base
  if (OldImage && file->fileIndex < kMaxFileIndex && ReuseLinkedFile[file->fileIndex] && !BinaryFull &&
      BinaryPos == file->base && file->codeSize <= OldImageLength && file->base <= OldImageLength - file->codeSize &&
      file->codeSize <= kBinaryLimit - BinaryPos) {
    memcpy(BinaryBuffer + BinaryPos, OldImage + file->base, file->codeSize);
    BinaryPos += file->codeSize;
    FilesTakenFromOldImage++;
    const MapRange& was = WrittenMapRange[file->fileIndex];
    const uint8_t* keptMap = MapRooms.kept();
    if (keptMap && was.known && FileUnchangedFromWritten(file->fileIndex) && was.end <= MapRooms.keptLength() &&
        !MapFull && was.end - was.start <= kMapLimit - MapPos) {
      memcpy(MapBuffer + MapPos, keptMap + was.start, was.end - was.start);
      MapPos += was.end - was.start;
    } else {
      WriteFileMapLines(file);
    }
    return file->length;
  }
  return size;
}

// The checksum follows the last file, where the walk never goes.
uint32_t LinkChecksum(Link& link, const uint8_t*, uint32_t) {
  link.Stop("Damaged object code record!");
  return 0;
}

uint32_t LinkSymbol(Link&, const uint8_t* record, uint32_t size) {
  const SymbolRecord* s = reinterpret_cast<const SymbolRecord*>(record);
  if (Listed(s)) WriteMapLine(s);
  return size;
}

uint32_t LinkData(Link&, const uint8_t* record, uint32_t size) {
  uint32_t n = record[2] | (record[3] << 8);
  for (uint32_t i = 0; i < n && !FatalErrorCount; i++) EmitImageByte(record[4 + i]);
  return size;
}

uint32_t LinkZeroFill(Link&, const uint8_t* record, uint32_t size) {
  for (int i = 0; i < record[1] && !FatalErrorCount; i++) EmitImageByte(0);
  return size;
}

uint32_t LinkByteOrder(Link&, const uint8_t* record, uint32_t size) {
  NativeOrder = record[1] != 0;
  return size;
}

uint32_t LinkNextLine(Link&, const uint8_t*, uint32_t size) {
  SetLineNumber(CurrentLineNumber() + 1);
  return size;
}

uint32_t LinkConstant(Link& link, const uint8_t* record, uint32_t size) {
  if (!link.Need(0, 1)) return 0;
  link.stack[link.depth++] = Get32(record + 2);
  return size;
}

uint32_t LinkLocation(Link& link, const uint8_t* record, uint32_t size) {
  if (!link.Need(0, 1)) return 0;
  link.stack[link.depth++] = Get32(record + 2) + link.file->base;
  return size;
}

// A symbol that is neither defined nor imported is reported and counts as 0; the link goes on.
uint32_t LinkSymbolReference(Link& link, const uint8_t* record, uint32_t size) {
  if (!link.Need(0, 1)) return 0;
  uint32_t offset = Get32(record + 2);
  const SymbolRecord* s = reinterpret_cast<const SymbolRecord*>(reinterpret_cast<uint8_t*>(link.file) + offset);
  if (offset >= link.file->length || s->tag != kSymbolRecord) {
    link.Stop("Damaged object code record!");
    return 0;
  }
  uint32_t value = s->value;
  if (!(s->flags & (kDefined | kImported))) {
    SetPendingSymbol(s->name);
    ReportAssemblyError("Undefined symbol: ");
    value = 0;
  } else if (s->flags & kRelocatable) {
    value += BaseOfFile(s->fileIndex);
  }
  link.stack[link.depth++] = value;
  return size;
}

template <int Bytes>
uint32_t LinkEmit(Link& link, const uint8_t*, uint32_t size) {
  if (!link.Need(1, 0)) return 0;
  EmitImageBytes(link.stack[--link.depth], Bytes);
  return size;
}
uint32_t LinkEmitByte(Link& link, const uint8_t* record, uint32_t size) { return LinkEmit<1>(link, record, size); }
uint32_t LinkEmitWord(Link& link, const uint8_t* record, uint32_t size) { return LinkEmit<2>(link, record, size); }
uint32_t LinkEmitLong(Link& link, const uint8_t* record, uint32_t size) { return LinkEmit<4>(link, record, size); }

uint32_t LinkUnary(Link& link, const uint8_t* record, uint32_t size) {
  if (!link.Need(1, 1)) return 0;
  link.stack[link.depth - 1] = ApplyUnary(record[0], link.stack[link.depth - 1]);
  return size;
}

uint32_t LinkOperator(Link& link, const uint8_t* record, uint32_t size) {
  if (!link.Need(2, 1)) return 0;
  --link.depth;
  link.stack[link.depth - 1] = ApplyOperator(record[0], link.stack[link.depth - 1], link.stack[link.depth]);
  return size;
}

// The linker of every tag, from store_records.def: a row without its linker does not build.
constexpr struct RecordLinkers {
  RecordLinker of[256];
  constexpr RecordLinkers() : of() {
#define FIXED_RECORD(tag, name, size) of[tag] = &Link##name;
#define SIZED_RECORD(tag, name) of[tag] = &Link##name;
#define OPERATOR_RECORD(tag, name) of[tag] = &LinkOperator;
#define UNARY_RECORD(tag, name) of[tag] = &LinkUnary;
#include "assembler/store_records.def"
  }
} kRecordLinkers;

}  // namespace

void LinkObjectCode(uint8_t* store) {
  if (!BinaryBuffer) BinaryBuffer = ImageRooms.Fresh();
  if (!MapBuffer) MapBuffer = MapRooms.Fresh();
  if (!BinaryBuffer || !MapBuffer || !store) {
    ReportFatalAssemblyError("LinkObjectCode memory allocation failed");
    return;
  }
  BinaryPos = MapPos = 0;
  BinaryFull = MapFull = false;
  FilesTakenFromOldImage = 0;
  MapRangeFile = -1;
  for (MapRange& range : MadeMapRange) range.known = false;
  struct EndLastRange {
    ~EndLastRange() { EndMapRange(); }
  } endLastRange;
  Link link{store};
  while (!FatalErrorCount) {
    if (link.file) LinkCommonRecords(link);
    const uint8_t* r = store + link.pos;
    const uint8_t tag = r[0];
    if (tag == 0) {
      if (link.pos != StorePos) {
        SetPendingSymbol(link.file ? link.file->name : reinterpret_cast<const unsigned char*>(""));
        link.Stop("Unexpected end of object code in: ");
      }
      return;
    }
    const uint32_t size = RecordSize(r);
    const RecordLinker linker = kRecordLinkers.of[tag];
    if (size == 0 || link.pos + size > StorePos || !linker ||
        (!link.file && tag != kFileRecord && tag != kProjectHeaderRecord)) {
      link.Stop("Damaged object code record!");
      return;
    }
    const uint32_t step = linker(link, r, size);
    if (step == 0) return;
    link.pos += step;
  }
}

void KeepMapRanges() { std::copy(std::begin(MadeMapRange), std::end(MadeMapRange), WrittenMapRange); }

void ForgetMapRanges() {
  for (MapRange& range : WrittenMapRange) range.known = false;
}

void ForgetLinkBuffers() {
  BinaryBuffer = MapBuffer = nullptr;
  BinaryPos = MapPos = 0;
  OldImage = nullptr;
  OldImageLength = 0;
  memset(ReuseLinkedFile, 0, sizeof ReuseLinkedFile);
}

}  // namespace assembler
