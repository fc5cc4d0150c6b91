// The link pass: one walk over the store that evaluates every non-universal file's postfix
// records into the image and writes the symbol map.
#include <cstring>
#include "assembler/internals.h"
#include "textkit/characters.h"

namespace assembler {

uint8_t* BinaryBuffer = nullptr;
uint32_t BinaryPos = 0;
uint8_t* MapBuffer = nullptr;
uint32_t MapPos = 0;

namespace {

bool NativeOrder = true;
bool BinaryFull = false, MapFull = false;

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

}  // namespace

void LinkObjectCode(uint8_t* store) {
  if (!BinaryBuffer) BinaryBuffer = static_cast<uint8_t*>(NewTempMemPtr(kBinarySize));
  if (!MapBuffer) MapBuffer = static_cast<uint8_t*>(NewTempMemPtr(kMapSize));
  if (!BinaryBuffer || !MapBuffer || !store) return;
  BinaryPos = MapPos = 0;
  BinaryFull = MapFull = false;
  uint32_t stack[10];
  int depth = 0;
  FileRecord* file = nullptr;
  uint32_t pos = 0;
  auto stop = [&](const char* message) {
    if (file) memcpy(MessageFileName, file->name, file->name[0] + 1);
    ReportAssemblyError(message);
  };
  while (!FatalErrorCount) {
    uint8_t* r = store + pos;
    uint8_t tag = r[0];
    // The commonest records inside a file, when they pass every check below, are done here at
    // once, with the image position, line count and stack depth in locals; any other record, or one
    // that fails a check, leaves this loop for the general path below, which reports it.
    if (file) {
      const uint32_t base = file->base, fileLength = file->length;
      const uint8_t* fileStart = reinterpret_cast<const uint8_t*>(file);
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
      r = store + pos;
      tag = r[0];
    }
    if (tag == 0) {
      if (pos != StorePos) {
        SetPendingSymbol(file ? file->name : reinterpret_cast<const unsigned char*>(""));
        stop("Unexpected end of object code in: ");
      }
      return;
    }
    uint32_t size = RecordSize(r);
    if (size == 0 || pos + size > StorePos) {
      stop("Damaged object code record!");
      return;
    }
    if (tag == kFileRecord) {
      FileRecord* f = reinterpret_cast<FileRecord*>(r);
      if (f->flags & kUniversalFile) {
        if (f->length == 0) {
          stop("Damaged object code record!");
          return;
        }
        pos += f->length;
        continue;
      }
      file = f;
      memcpy(MessageFileName, file->name, file->name[0] + 1);
      SetLineNumber(0);
      NativeOrder = true;
      depth = 0;
      if (BinaryPos < file->base) {  // a file's bytes begin at its base
        while (BinaryPos < file->base && !FatalErrorCount) EmitImageByte(0);
      }
      pos += size;
      continue;
    }
    if (!file && tag != kProjectHeaderRecord) {
      stop("Damaged object code record!");
      return;
    }
    auto need = [&](int pops, int pushes) {
      if (depth < pops || depth - pops + pushes > 10) {
        stop("Object code stack error!");
        return false;
      }
      return true;
    };
    switch (tag) {
      case kProjectHeaderRecord: case kMacroRecord: case kDependencyRecord: break;
      case kByteOrderRecord: NativeOrder = r[1] != 0; break;
      case kNextLineRecord: SetLineNumber(CurrentLineNumber() + 1); break;
      case kDataRecord: {
        uint32_t n = r[2] | (r[3] << 8);
        for (uint32_t i = 0; i < n && !FatalErrorCount; i++) EmitImageByte(r[4 + i]);
        break;
      }
      case kZeroFillRecord:
        for (int i = 0; i < r[1] && !FatalErrorCount; i++) EmitImageByte(0);
        break;
      case kSymbolRecord: {
        const SymbolRecord* s = reinterpret_cast<const SymbolRecord*>(r);
        if (Listed(s)) WriteMapLine(s);
        break;
      }
      case kConstantRecord:
      case kLocationRecord:
        if (!need(0, 1)) return;
        stack[depth++] = Get32(r + 2) + (tag == kLocationRecord ? file->base : 0);
        break;
      case kSymbolReferenceRecord: {
        if (!need(0, 1)) return;
        uint32_t offset = Get32(r + 2);
        const SymbolRecord* s = reinterpret_cast<const SymbolRecord*>(reinterpret_cast<uint8_t*>(file) + offset);
        if (offset >= file->length || s->tag != kSymbolRecord) {
          stop("Damaged object code record!");
          return;
        }
        uint32_t value = s->value;
        if (!(s->flags & (kDefined | kImported))) {
          SetPendingSymbol(s->name);
          ReportAssemblyError("Undefined symbol: ");
          value = 0;
        } else if (s->flags & kRelocatable) {
          value += BaseOfFile(s->fileIndex);
        }
        stack[depth++] = value;
        break;
      }
      case kEmitByteRecord: case kEmitWordRecord: case kEmitLongRecord:
        if (!need(1, 0)) return;
        EmitImageBytes(stack[--depth], tag == kEmitByteRecord ? 1 : tag == kEmitWordRecord ? 2 : 4);
        break;
      case kNegateRecord: case kComplementRecord:
        if (!need(1, 1)) return;
        stack[depth - 1] = ApplyUnary(tag, stack[depth - 1]);
        break;
      default:
        if (!need(2, 1)) return;
        --depth;
        stack[depth - 1] = ApplyOperator(tag, stack[depth - 1], stack[depth]);
        break;
    }
    pos += size;
  }
}

void ForgetLinkBuffers() {
  BinaryBuffer = MapBuffer = nullptr;
  BinaryPos = MapPos = 0;
}

}  // namespace assembler
