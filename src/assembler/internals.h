// State and routines that the assembler's files share. Everything a build allocates lives in
// temporary memory taken at the build's start and released together at its end, but for the store,
// image and map buffers, which are kept from build to build (KeptBuffers).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>
#include "assembler/assembler.h"

namespace assembler {

// ---- Block sizes -------------------------------------------------------------------------------
constexpr uint32_t kStoreSize = 18000000;
constexpr uint32_t kBinarySize = 1500000;
constexpr uint32_t kBinaryLimit = 1499900;
constexpr uint32_t kMapSize = 350000;
constexpr uint32_t kMapLimit = 349900;
constexpr uint32_t kAliasSize = 10000;
constexpr int kMaxAliases = 255;
constexpr uint32_t kOpcodeSpaceSize = 501032;
constexpr uint32_t kSourceSize = 600000;
constexpr uint32_t kLiteralSize = 50000;
constexpr int kMaxFileIndex = 1000;

// ---- Build driver (build.cpp) ------------------------------------------------------------------
extern int FatalErrorCount;
extern int BuildErrorCount;  // every reported error of this build, link included
extern int FileErrorCount;   // errors of the file being assembled
extern int ListingLevel;
extern int SymbolDumpLevel;
extern bool AlwaysTouch;
extern unsigned char UniversalPrefix[256];
extern unsigned char MessageFileName[256];
extern unsigned char PendingSymbolName[256];
extern uint32_t RunningImageSize;

void* NewTempMemPtr(uint32_t size);
void ReleaseBuildBlocks();

// Two buffers of one size that outlive the builds: a build fills one while the other may hold the
// bytes the last build wrote to its file, so that the next build can take them from memory instead of
// reading the file back (when the file is still the one written). Memory is taken when first asked for.
class KeptBuffers {
 public:
  explicit KeptBuffers(uint32_t size) : size_(size) {}
  // The buffer that does not hold the kept bytes; nil when it cannot be had.
  uint8_t* Fresh();
  // The buffer now holds, in its first length bytes, what is on disk.
  void Keep(const uint8_t* buffer, uint32_t length);
  void Forget() { kept_ = -1; }
  const uint8_t* kept() const { return kept_ < 0 ? nullptr : room_[kept_].get(); }
  uint32_t keptLength() const { return kept_ < 0 ? 0 : length_; }

 private:
  uint32_t size_;
  std::unique_ptr<uint8_t[]> room_[2];
  int kept_ = -1;
  uint32_t length_ = 0;
};
extern KeptBuffers StoreRooms, ImageRooms, MapRooms;
void ReportAssemblyError(const char* message);
void ReportFatalAssemblyError(const char* message);
void SetPendingSymbol(const unsigned char* name);
void AppendBuildLogLine();
// The path of an alias name (both length-prefixed), or nil.
const unsigned char* FindAliasPath(const unsigned char* name);
// Assembles one source into the store; the text comes from the named file, or from text when given.
int AssembleSourceFile(const unsigned char* name, int fileIndex, const char* text = nullptr);
// The steps of a build that BuildProject strings together; tests call them on in-memory sources.
void StartBuild();  // allocations, counts and the store's header
void LinkBuild();   // resolution and link, unless a fatal error was counted
void EndBuild();    // releases every block of the build

// ---- Build log (build_log.cpp): lines built in the host's TypeLine -------------------------------
void LogClear();
void LogChar(unsigned char c);
void LogText(const char* text);
void LogPascal(const unsigned char* text);
void LogHex(uint32_t value, int bytes);
void LogDecimal(uint32_t value);
void LogEnd();  // appends the line to the build log
void LogDriverLine(const char* text, const unsigned char* name = nullptr);
uint32_t BuildStartTick();
// The date (seconds since 1904) at which the build began: the date of every record it assembles.
uint32_t BuildStartDate();
void NoteBuildStart();

// ---- Directive and macro table (hashtable.cpp) -------------------------------------------------
enum Directive {
  kIF = 1, kIFF, kENDC, kNEVAL, kNTYPE, kBYTE, kWORD, kLWORD, kBLKB, kBLKW, kBLKL, kEVEN, kLEVEN,
  kS255, kASCII, kASCIZ, kNCHR, kDEFINE, kENDM, kASMERROR, kPSECT, kASECT, kRADIX, kCOPY, kSEARCH,
  kUNIVERSAL, kAUTOEXTERN, kINTERN, kEXTERN, kEND, kPAGE, kSYM, kNOSYM, kLIST, kNOLIST, kASMDEBUG,
  kALTERNATE, kENDALTERNATES, kBIGENDIAN, kLITTLEENDIAN, kSYSTEMTIME, kSTRINGCONSTANT, kNMODE,
  kDirectiveCount = kNMODE
};
constexpr int kMaxOpcodeName = 31;
extern char* OpcodeSpace;
// Goes up whenever the table changes (an entry made, the table emptied), so that what was found in
// it can be kept until then.
extern uint32_t OpcodeSpaceGeneration;
void EnterHashEntry(const unsigned char* name, int number, const char* body, uint32_t length);
// Macros taken from a searched universal file are marked, so that calls of the machine's
// instructions can be checked for their operands.
void MarkMacroFromSearchedFile(const unsigned char* name);
bool MacroFromSearchedFile(const char* body);
uintptr_t LookupOpcode(const unsigned char* name);
void ForgetOpcodeSpace();

// ---- Source reading (sourcefileio.cpp) ---------------------------------------------------------
extern char* SourceBuffer;
extern char* LiteralBuffer;
void ResetSourceBuffers();
int InsertSourceFile(const unsigned char* name);
// A COPY file: refused (error reported, -1) when it is being read already or COPY files are nested
// 16 deep; else as InsertSourceFile.
int InsertCopyFile(const unsigned char* name);
// The innermost COPY file whose text or expansions are being read, and its line; nil when none.
const unsigned char* CopyFileBeingRead(uint32_t* line);
int InsertSourceText(const char* text);
int InsertSourceBytes(const char* text, uint32_t length);  // text need not be 0-terminated
int InsertMainSourceText(const char* text, uint32_t length);  // in place of the main file
// Room for length bytes of inserted text ending in a CR, read next; nil (error reported) when full.
char* ReserveSourceText(uint32_t length);
char* ReadSourceLine();
void EndSourceText();
void AppendLiteralText(const char* text, uint32_t length);
extern uint32_t LineNumber;  // of the file being read, or of the file being linked
inline uint32_t CurrentLineNumber() { return LineNumber; }
inline void SetLineNumber(uint32_t number) { LineNumber = number; }
void ForgetSourceBuffers();

// ---- Object-code store (objectcode.cpp) --------------------------------------------------------
#pragma pack(push, 1)
struct ProjectHeaderRecord {
  uint8_t tag, zero;
  uint16_t fileCount;
  uint32_t offsets[kMaxFileIndex];
};
struct FileRecord {
  uint8_t tag, flags;
  uint16_t fileIndex;
  uint32_t length, base, codeSize, symbolOffset, date;
  unsigned char name[1];
};
struct SymbolRecord {
  uint8_t tag, hash, flags, unused;
  int32_t scope;
  uint16_t fileIndex, unused2;
  uint32_t value;
  uint32_t previousOffset;  // from the FileRecord, 0 = none
  uint32_t bucketLink;      // store offset of the bucket's previous symbol, this file only
  unsigned char name[1];
};
struct MacroRecord {
  uint8_t tag, number;
  uint16_t bodyLength;
  unsigned char name[1];
};
#pragma pack(pop)
static_assert(sizeof(ProjectHeaderRecord) == 4004);
static_assert(offsetof(FileRecord, name) == 24);
static_assert(offsetof(SymbolRecord, name) == 24);
static_assert(offsetof(MacroRecord, name) == 4);

enum SymbolFlag : uint8_t {
  kRelocatable = 0x01, kDefined = 0x02, kGlobal = 0x04, kLabel = 0x08, kListed = 0x10, kImported = 0x80
};
enum FileFlag : uint8_t { kAssembledNow = 1, kUniversalFile = 2 };
// Dependency records ("C"): a COPY file or a searched universal file, for incremental builds.
enum DependencyKind : uint8_t { kCopyDependency = 1, kSearchDependency = 2 };

extern uint8_t* Store;
extern uint32_t StorePos;
extern uint32_t CurrentFileOffset;  // of the open FileRecord, 0 when none
extern bool FileIsUniversal;

void InitializeObjectCode();
void BeginProjectHeader(uint16_t fileCount);
ProjectHeaderRecord* StoreHeader();
FileRecord* CurrentFile();
void BeginFileRecord(const unsigned char* name, int fileIndex);
void EndFileRecord();
void CopyFileRecords(const FileRecord* old);
FileRecord* FileRecordByIndex(uint32_t index);
FileRecord* FindOldFileRecord(const uint8_t* oldStore, uint32_t oldLength, const unsigned char* name);
// A store on disk ends in a checksum record: "K", 0, two zero bytes and the CRC-32 of every byte
// before it, so that damage which keeps the records' structure (a changed name, a patched macro
// body) is caught too. AppendStoreChecksum adds it just before the store is written.
constexpr uint32_t kStoreChecksumSize = 8;
void AppendStoreChecksum();
// The CRC-32 of a followed by b, from the CRC-32s of both and b's length.
uint32_t CombineCrc32(uint32_t first, uint32_t second, uint64_t secondLength);
// The checksum is made from each file's CRC-32: those of the store just checksummed are kept as the
// written store's (KeepWrittenStoreFacts, once it is on disk, with what resolving externals looked at
// in each file) or forgotten; a file the build copies from the written store (NoteFileCopiedFromWritten)
// at the same base and leaves as it was takes its CRC-32 from there. A copied file whose bytes the build
// changes (a value it imports) is noted as changed.
void KeepWrittenStoreFacts();
void ForgetWrittenStoreFacts();
void NoteFileCopiedFromWritten(uint32_t index, bool sameBase);
void NoteFileChanged(uint32_t index);
// Whether the file was copied from the written store at the same base and its bytes are still those.
bool FileUnchangedFromWritten(uint32_t index);
// Checks a store read back from disk, its checksum and then record by record; 0 when sound, else a
// description. The records end kStoreChecksumSize bytes before length. When given, dependencies
// receives the offsets of its dependency records in ascending order.
// The image record ("I", three zero bytes, the image's length and CRC-32) comes just before the
// checksum when the store was written with its image, so that the next build can take the linked bytes
// of the files it copies from that image.
constexpr uint32_t kImageRecordSize = 12;
void AppendImageRecord(uint32_t length, uint32_t crc);
struct StoredImage {
  bool present = false;
  uint32_t length = 0, crc = 0;
};
const char* ValidateStore(const uint8_t* store, uint32_t length, std::vector<uint32_t>* dependencies = nullptr,
                          StoredImage* image = nullptr);

// The records' tags, from store_records.def: kConstantRecord is '0', kAddRecord '+', ...
enum RecordTag : uint8_t {
#define STORE_RECORD(tag, name) k##name##Record = tag,
#include "assembler/store_records.def"
};

// The size of a record of fixed size by its tag; 0 for the others.
constexpr uint32_t FixedRecordSize(uint8_t tag) {
  switch (tag) {
#define FIXED_RECORD(tag, name, size) case tag: return size;
#define OPERATOR_RECORD(tag, name) case tag: return 2;
#define UNARY_RECORD(tag, name) case tag: return 2;
#include "assembler/store_records.def"
    default: return 0;
  }
}

constexpr bool IsOperatorRecord(uint8_t tag) {
  switch (tag) {
#define OPERATOR_RECORD(tag, name) case tag: return true;
#include "assembler/store_records.def"
    default: return false;
  }
}

// The size of a record from its tag and length fields; 0 for an unknown tag.
inline uint32_t RecordSize(const uint8_t* r) {
  auto even = [](uint32_t n) { return (n + 1) & ~1u; };
  auto length16 = [](const uint8_t* p) { return uint32_t(p[0] | (p[1] << 8)); };
  switch (r[0]) {
    case kProjectHeaderRecord: return sizeof(ProjectHeaderRecord);
    case kFileRecord: case kSymbolRecord: return even(24 + 1 + r[24]);
    case kMacroRecord: return even(4 + 1 + r[4]) + even(length16(r + 2));
    case kDataRecord: return even(4 + length16(r + 2));
    case kDependencyRecord: return length16(r + 2);
    default: return FixedRecordSize(r[0]);
  }
}

// What an operator record does to the two values below it (a the deeper), for the expression
// evaluation and the link pass alike. Division by zero is reported and gives 0; a shift goes left by a
// positive count and right by a negative one.
inline uint32_t ApplyOperator(uint8_t tag, uint32_t a, uint32_t b) {
  switch (tag) {
    case kOrRecord: return a | b;
    case kAndRecord: return a & b;
    case kMultiplyRecord: return a * b;
    case kAddRecord: return a + b;
    case kSubtractRecord: return a - b;
    case kDivideRecord:
      if (b != 0) return a / b;
      ReportAssemblyError("Division by zero!");
      return 0;
    case kShiftRecord: {
      const int32_t count = int32_t(b);
      if (count > 0) return a << (uint32_t(count) & 31);
      if (count < 0) return a >> ((0u - uint32_t(count)) & 31);
      return a;
    }
    default: return a;
  }
}
// What a unary record does to the value on top.
inline uint32_t ApplyUnary(uint8_t tag, uint32_t a) { return tag == kNegateRecord ? 0u - a : ~a; }

void AppendRecord(uint8_t tag, uint8_t byte);
void AppendConstantRecord(uint32_t value);
void AppendRelocatableRecord(uint32_t offset);
void AppendSymbolReference(const SymbolRecord* symbol);
void AppendDataRecord(const void* bytes, uint32_t count);
void AppendZeroFill(uint32_t count);
void AppendMacroRecord(const unsigned char* name, int number, const char* body, uint32_t length);
void AppendDependencyRecord(uint8_t kind, const unsigned char* name);
// The offsets of the dependency records of the store being built, ascending (the build driver adds
// those of the files it copies).
extern std::vector<uint32_t> StoreDependencies;

SymbolRecord* NewSymbolRecord(const unsigned char* name);
int32_t SymbolScope(const unsigned char* name);
SymbolRecord* FindFileSymbol(const unsigned char* name);
SymbolRecord* FindSearchedSymbol(const unsigned char* name);
bool SymbolIsInSearchedFile(const SymbolRecord* symbol);
int SearchUniversalFile(const unsigned char* name);
void ResolveExternals();
void DumpFileSymbols();
void ForgetObjectCode();

// ---- Expressions and operands (expressions.cpp) ------------------------------------------------
constexpr int kPlainMode = 56;
constexpr int kImmediateMode = 60;
extern const char* ScanLine;
extern int ScanPos;
extern bool LinesSkipped;  // set by statement assembly: backslashes end expressions while skipping
inline bool IsBlank(unsigned char c) { return c >= 1 && c <= 32; }
inline void SkipScanBlanks() {
  while (IsBlank(ScanLine[ScanPos])) ScanPos++;
}
inline unsigned char ScanChar() { return ScanLine[ScanPos]; }
// Reads a run of symbol characters (upper-cased); false when longer than 255 (error reported).
bool ReadSymbolWord(unsigned char* word);
bool IsSymbolChar(unsigned char c);
int RegisterNumber(const unsigned char* word);  // 0-7, or -1
uint32_t ExpressionIsRelocatable();
bool ExpressionHasUndefined();  // the last evaluation met a symbol not defined yet
void SuppressUndefinedSymbols();
void SetOperandMode(int mode);
void SetRadix(int radix);
int GetRadix();
void EmitExpressionRecords();
// ParseExpression that reports nothing: -1 for an operand that ParseExpression would refuse.
int ParseExpressionQuietly();

// ---- Statement assembly (statements.cpp) -------------------------------------------------------
void ResetStatementState();
int MacroDepth();
int32_t CurrentExpansionNumber();
int32_t LocalBlockNumber();
bool ConditionalBlockOpen();
bool SectionIsCode();
uint32_t CodeLocationCounter();
uint32_t LocationCounter();
uint32_t CloseCodeSection();  // makes the code section current and even; its size
extern uint32_t LineSerial;
// Whether a call of a machine instruction's macro is encoded at once from the opcode table while the
// macros in effect are exactly the generated ones (the same records, symbols and errors as the
// expansion would make); off, every call is expanded.
extern bool NativeInstructions;
extern uint32_t NativeInstructionCalls;  // calls encoded natively, for the tests
// Goes up whenever the current file makes a symbol of the generated macros' mode tables (MB.n, EX.n).
extern uint32_t ModeTableSymbolsMade;

// ---- Link pass (binarywriter.cpp) --------------------------------------------------------------
extern uint8_t* BinaryBuffer;
extern uint32_t BinaryPos;
extern uint8_t* MapBuffer;
extern uint32_t MapPos;
// The last build's image, when it matches its store, and the files whose linked bytes are taken from it:
// their records were copied, and they stand at the same base with every symbol of the same value.
extern const uint8_t* OldImage;
extern uint32_t OldImageLength;
extern bool ReuseLinkedFile[kMaxFileIndex];
extern uint32_t FilesTakenFromOldImage;  // by the last link, for the tests
// Where the last link put each file's map lines: kept with the map once it is written, or forgotten.
void KeepMapRanges();
void ForgetMapRanges();
void LinkObjectCode(uint8_t* storeStart);
void ForgetLinkBuffers();

}  // namespace assembler
