// The OpcodeSpace: one hash table holding the directives and every macro defined so far. A later
// entry goes to the head of its bucket, so it hides an earlier one of the same name.
#include <cstring>
#include "assembler/internals.h"
#include "macshim/textutils/TextUtils.h"

namespace assembler {

namespace {

#pragma pack(push, 1)
struct OpcodeEntry {
  uint8_t number;  // directive number, 0 for a macro
  uint8_t hash;
  uint16_t flags;  // kFromSearchedFile
  GuestPtr<OpcodeEntry> next;  // older entry of the same bucket
  unsigned char name[32];
  char body[1];  // from the 40th byte: the macro body, ended by a 0 byte
};
struct OpcodeSpaceHeader {
  GuestPtr<char> nextFree;
  GuestPtr<char> limit;
  GuestPtr<OpcodeEntry> buckets[256];
};
#pragma pack(pop)
static_assert(offsetof(OpcodeEntry, body) == 40);
static_assert(sizeof(OpcodeSpaceHeader) == 1032);

constexpr uint16_t kFromSearchedFile = 1;

const char* const kDirectiveNames[kDirectiveCount] = {
    "IF",        "IFF",       "ENDC",      "NEVAL",     "NTYPE",         "BYTE",          "WORD",
    "LWORD",     "BLKB",      "BLKW",      "BLKL",      "EVEN",          "LEVEN",         "S255",
    "ASCII",     "ASCIZ",     "NCHR",      "DEFINE",    "ENDM",          "ASMERROR",      "PSECT",
    "ASECT",     "RADIX",     "COPY",      "SEARCH",    "UNIVERSAL",     "AUTOEXTERN",    "INTERN",
    "EXTERN",    "END",       "PAGE",      "SYM",       "NOSYM",         "LIST",          "NOLIST",
    "ASMDEBUG",  "ALTERNATE", "ENDALTERNATES", "BIGENDIAN", "LITTLEENDIAN", "SYSTEMTIME",
    "STRINGCONSTANT", "NMODE"};

OpcodeSpaceHeader* Header() { return reinterpret_cast<OpcodeSpaceHeader*>(OpcodeSpace); }

// The byte hash gives only 256 buckets for thousands of macros, and the directives, entered
// first, sit behind every macro of their bucket. Lookups go through this wider index instead; the
// buckets are still kept, as they are part of the table's layout. Every entry takes at least 42 of
// the table's 500,000 bytes, so it never holds more than 12,000 names and stays under half full.
constexpr uint32_t kIndexSlots = 1u << 15;
struct IndexSlot {
  uint32_t hash;
  OpcodeEntry* entry;  // the newest entry of its name; nil when the slot is free
};
IndexSlot Index[kIndexSlots];

uint32_t IndexHash(const unsigned char* name) {
  uint32_t h = 2166136261u;
  for (int i = 0; i <= name[0]; i++) h = (h ^ name[i]) * 16777619u;
  return h;
}

bool SameName(const OpcodeEntry* entry, const unsigned char* name) {
  if (entry->name[0] != name[0]) return false;
  for (int i = 1; i <= name[0]; i++)  // exact, as EqualString; short names need no library call
    if (entry->name[i] != name[i]) return false;
  return true;
}

IndexSlot* IndexSlotFor(const unsigned char* name, uint32_t hash) {
  for (uint32_t i = hash;; i++) {
    IndexSlot* slot = &Index[i & (kIndexSlots - 1)];
    if (!slot->entry || (slot->hash == hash && SameName(slot->entry, name))) return slot;
  }
}

}  // namespace

char* OpcodeSpace = nullptr;
uint32_t OpcodeSpaceGeneration = 0;

uint8_t HashSymbolName(const unsigned char* name) {
  // The length byte is signed: a name of 128 characters or more hashes over no characters.
  int length = int8_t(name[0]);
  uint8_t h = 0;
  for (int i = 1; i <= length; i++) h = uint8_t((h << 1) ^ name[i]);
  return h;
}

void InitDirectiveTable() {
  if (!OpcodeSpace) {
    OpcodeSpace = static_cast<char*>(NewTempMemPtr(kOpcodeSpaceSize));
    if (!OpcodeSpace) return;
  }
  OpcodeSpaceGeneration++;
  OpcodeSpaceHeader* header = Header();
  header->nextFree = OpcodeSpace + sizeof(OpcodeSpaceHeader);
  header->limit = OpcodeSpace + kOpcodeSpaceSize;
  for (auto& bucket : header->buckets) bucket = nullptr;
  memset(Index, 0, sizeof Index);
  for (int n = 1; n <= kDirectiveCount; n++) {
    unsigned char name[32];
    name[0] = (unsigned char)strlen(kDirectiveNames[n - 1]);
    memcpy(name + 1, kDirectiveNames[n - 1], name[0]);
    EnterHashEntry(name, n, nullptr, 0);
  }
}

void EnterHashEntry(const unsigned char* name, int number, const char* body, uint32_t length) {
  if (name[0] > kMaxOpcodeName) {
    SetPendingSymbol(name);
    ReportAssemblyError("Macro name too long: ");
    return;
  }
  if (FileIsUniversal && CurrentFileOffset) AppendMacroRecord(name, number, body, length);
  if (!OpcodeSpace) return;
  OpcodeSpaceHeader* header = Header();
  if (header->limit.get() < header->nextFree.get() + name[0] + length + 88) {
    ReportFatalAssemblyError("Out of opcode space!");
    return;
  }
  OpcodeSpaceGeneration++;
  OpcodeEntry* entry = reinterpret_cast<OpcodeEntry*>(header->nextFree.get());
  uint8_t hash = HashSymbolName(name);
  entry->number = uint8_t(number);
  entry->hash = hash;
  entry->flags = 0;
  entry->next = header->buckets[hash];
  memset(entry->name, 0, sizeof entry->name);
  memcpy(entry->name, name, name[0] + 1);
  header->buckets[hash] = entry;
  uint32_t indexHash = IndexHash(name);
  IndexSlot* slot = IndexSlotFor(name, indexHash);
  *slot = {indexHash, entry};  // hides an older entry of the same name
  uint32_t copied = 0;
  if (body)
    while (copied < length && body[copied]) {
      entry->body[copied] = body[copied];
      copied++;
    }
  entry->body[copied] = 0;
  uintptr_t end = reinterpret_cast<uintptr_t>(entry->body + copied + 1);
  header->nextFree = reinterpret_cast<char*>((end + 1) & ~uintptr_t(1));
}

uintptr_t LookupOpcode(const unsigned char* name) {
  if (!OpcodeSpace) return 0;
  if (name[0] > kMaxOpcodeName) return 0;
  OpcodeEntry* entry = IndexSlotFor(name, IndexHash(name))->entry;
  if (!entry) return 0;
  return entry->number ? entry->number : reinterpret_cast<uintptr_t>(entry->body);
}

void MarkMacroFromSearchedFile(const unsigned char* name) {
  if (!OpcodeSpace || name[0] > kMaxOpcodeName) return;
  if (OpcodeEntry* entry = IndexSlotFor(name, IndexHash(name))->entry) entry->flags |= kFromSearchedFile;
}

bool MacroFromSearchedFile(const char* body) {
  const OpcodeEntry* entry = reinterpret_cast<const OpcodeEntry*>(body - offsetof(OpcodeEntry, body));
  return entry->flags & kFromSearchedFile;
}

void ForgetOpcodeSpace() {
  OpcodeSpace = nullptr;
  OpcodeSpaceGeneration++;
}

}  // namespace assembler
