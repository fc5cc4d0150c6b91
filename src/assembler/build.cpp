// The build driver: the project list, incremental reassembly against the last build's store,
// resolution, link and the three output files, and the error reporters every part uses.
#include <algorithm>
#include <cstring>
#include <new>
#include "assembler/internals.h"
#include "assembler/platform_glue.h"
#include "host/text_kit.h"
#include "macshim/MacTypes.h"
#include "macshim/textutils/TextUtils.h"
#include "textkit/characters.h"
#include "textkit/crc32.h"

namespace assembler {

int FatalErrorCount = 0;
int BuildErrorCount = 0;
int FileErrorCount = 0;
int ListingLevel = 0;
int SymbolDumpLevel = 0;
bool AlwaysTouch = false;
unsigned char UniversalPrefix[256];
unsigned char MessageFileName[256];
unsigned char PendingSymbolName[256];
uint32_t RunningImageSize = 0;

namespace {

struct Block {
  void* owner;
};
constexpr int kMaxBlocks = 32;
Block Blocks[kMaxBlocks];
int BlockCount = 0;

char* AliasNames = nullptr;
uint32_t AliasUsed = 0;
const unsigned char* AliasName[kMaxAliases + 1];
const unsigned char* AliasPath[kMaxAliases + 1];
int AliasCount = 0;

const char* ProjectListText = nullptr;  // the project list, 0-terminated
uint32_t ProjectListPosition = 0;
unsigned char ProjectListName[256];     // its name, for its own errors
uint32_t ProjectListLine = 0;           // the number of its line being read
bool Reassembled[kMaxFileIndex];
bool IndexUsed[kMaxFileIndex];

// Files copied from the last build, for taking their linked bytes from its image: the base each had
// there, and the signature of their symbols' values as that build linked them.
bool Copied[kMaxFileIndex];
uint32_t OldBase[kMaxFileIndex];
uint64_t OldSignature[kMaxFileIndex];
uint32_t OldBases[kMaxFileIndex];  // every file's base in the last image, 0 for none
// Copies from the store kept in memory: their records there, which stay put during the build, so that
// their signature is taken only when it is needed.
const FileRecord* OldRecord[kMaxFileIndex];

// What the link takes from a file's symbols: flags and values, relocatable ones with their file's base.
template <typename BaseOf>
uint64_t LinkSignature(const FileRecord* file, BaseOf baseOf) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint32_t offset = file->symbolOffset; offset;) {
    const SymbolRecord* s = reinterpret_cast<const SymbolRecord*>(reinterpret_cast<const uint8_t*>(file) + offset);
    uint32_t value = s->value;
    if (s->flags & kRelocatable)  // as the link and the map relocate it
      value += s->fileIndex < kMaxFileIndex ? baseOf(s->fileIndex) : 0;
    h = (h ^ s->flags) * 0x100000001b3ull;
    h = (h ^ value) * 0x100000001b3ull;
    offset = s->previousOffset;
  }
  return h;
}

// The store this program wrote last: a store read back with the same length and checksum is that
// store, which was sound when it was made, so it is checked by its checksum alone and its records
// are not walked again; the offsets of its dependency records are kept from when it was made.
// Its bytes, the image's and the map's stay in memory (StoreRooms, ImageRooms, MapRooms) with the
// identities of the three files as they were left: a file that still has its identity is not read back.
struct WrittenStore {
  bool known = false;
  uint32_t length = 0, crc = 0;
  std::vector<uint32_t> dependencies;
  StoredImage image;
  FileIdentity storeFile, imageFile, mapFile;
};
WrittenStore LastWritten;

void ForgetWrittenStore() {
  LastWritten.known = false;
  ForgetWrittenStoreFacts();
  ForgetMapRanges();
  StoreRooms.Forget();
  ImageRooms.Forget();
  MapRooms.Forget();
}

// The bytes kept of a file this program wrote, when the file on disk is still the one written.
const uint8_t* KeptWhileUnchanged(const KeptBuffers& rooms, const unsigned char* name, const FileIdentity& written) {
  FileIdentity now;
  return LastWritten.known && rooms.kept() && written.known && NamedFileIdentity(name, &now) && now == written
             ? rooms.kept()
             : nullptr;
}

uint32_t StoredChecksum(const uint8_t* store, uint32_t length) {
  const uint8_t* p = store + length - 4;
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// The old store as this program wrote it, with its image record; false when it is some other store.
bool WrittenHere(const uint8_t* store, uint32_t length, std::vector<uint32_t>* dependencies, StoredImage* image) {
  if (!LastWritten.known || length != LastWritten.length || length < sizeof(ProjectHeaderRecord) + kStoreChecksumSize)
    return false;
  const uint32_t records = length - kStoreChecksumSize;
  if (store[records] != kChecksumRecord || StoredChecksum(store, length) != LastWritten.crc ||
      textkit::Crc32(store, records) != LastWritten.crc)
    return false;
  *dependencies = LastWritten.dependencies;
  *image = StoredImage{};
  if (records >= sizeof(ProjectHeaderRecord) + kImageRecordSize && store[records - kImageRecordSize] == kImageRecord) {
    const uint8_t* r = store + records - kImageRecordSize;
    image->present = true;
    image->length = r[4] | (r[5] << 8) | (r[6] << 16) | (uint32_t(r[7]) << 24);
    image->crc = r[8] | (r[9] << 8) | (r[10] << 16) | (uint32_t(r[11]) << 24);
  }
  return true;
}

uint32_t NewBase(uint32_t index) {
  FileRecord* file = FileRecordByIndex(index);
  return file ? file->base : 0;
}

void ReportAtProjectList(const char* message);

void Pascal(unsigned char* out, const char* text, size_t n) {
  if (n > 255) n = 255;
  out[0] = (unsigned char)n;
  memcpy(out + 1, text, n);
}

void AppendSuffix(unsigned char* name, const char* suffix) {
  size_t extra = strlen(suffix);
  if (name[0] + extra > 255) return;
  memcpy(name + 1 + name[0], suffix, extra);
  name[0] = (unsigned char)(name[0] + extra);
}

bool HasDot(const unsigned char* name) { return memchr(name + 1, '.', name[0]) != nullptr; }

bool AddAlias(const unsigned char* name, const unsigned char* path) {
  uint32_t need = name[0] + 1u + path[0] + 1u;
  if (!AliasNames || AliasCount >= kMaxAliases || AliasUsed + need > kAliasSize) {
    ReportAtProjectList("Too many aliases!");
    return false;
  }
  unsigned char* n = reinterpret_cast<unsigned char*>(AliasNames + AliasUsed);
  memcpy(n, name, name[0] + 1);
  unsigned char* p = n + name[0] + 1;
  memcpy(p, path, path[0] + 1);
  AliasUsed += need;
  AliasName[AliasCount] = n;
  AliasPath[AliasCount] = p;
  AliasCount++;
  return true;
}

// A project directive line (after its "#").
void DoProjectDirective(const char* line) {
  char keyword[64];
  int n = 0;
  const char* p = line;
  for (;; p++) {
    char c = char(textkit::UpperAsciiChar(uint8_t(*p)));
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) break;
    if (n < 63) keyword[n++] = c;
  }
  keyword[n] = 0;
  auto restUpper = [](const char* from, unsigned char* out) {
    int k = 0;
    while ((unsigned char)*from >= 32 && k < 255) out[++k] = UpperMacRomanChar((unsigned char)*from++);
    out[0] = (unsigned char)k;
  };
  if (!strcmp(keyword, "ALIAS")) {
    while (IsBlank(*p)) p++;
    unsigned char name[256], path[256];
    int k = 0;
    for (;; p++) {
      unsigned char c = textkit::UpperAsciiChar(uint8_t(*p));
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '$' || c == '%')) break;
      if (k < 255) name[++k] = c;
    }
    name[0] = (unsigned char)k;
    if (*p == ',')
      p++;
    else
      ReportAtProjectList("Bad alias (missing comma)");
    while (*p == ' ') p++;
    restUpper(p, path);
    AddAlias(name, path);
  } else if (!strcmp(keyword, "UNIVERSALPREFIX")) {
    while (*p == ' ') p++;
    restUpper(p, UniversalPrefix);
  } else if (!strcmp(keyword, "LIST")) {
    ListingLevel++;
  } else if (!strcmp(keyword, "NOLIST")) {
    if (ListingLevel > 0) ListingLevel--;
  } else if (!strcmp(keyword, "LISTSYMBOLS")) {
    SymbolDumpLevel++;
  } else if (!strcmp(keyword, "NOSYMBOLS")) {
    if (SymbolDumpLevel > 0) SymbolDumpLevel--;
  } else if (!strcmp(keyword, "ALWAYSTOUCH")) {
    AlwaysTouch = true;
  } else if (!strcmp(keyword, "NORMALTOUCH")) {
    AlwaysTouch = false;
  } else {
    ReportAtProjectList("Bad Directive!");
  }
}

// Errors of the project list's own lines name the list and the line.
void ReportAtProjectList(const char* message) {
  memcpy(MessageFileName, ProjectListName, ProjectListName[0] + 1);
  SetLineNumber(ProjectListLine);
  ReportAssemblyError(message);
}

// The next source name of the project list, handling directive lines; false at the end.
bool NextProjectListLine(unsigned char* name) {
  while (ProjectListText && ProjectListText[ProjectListPosition]) {
    const char* line = ProjectListText + ProjectListPosition;
    size_t n = 0;
    while ((unsigned char)line[n] >= 32) n++;
    size_t lineEnd = line[n] == '\r' && line[n + 1] == '\n' ? 2 : line[n] ? 1 : 0;
    ProjectListPosition += uint32_t(n + lineEnd);
    ProjectListLine++;
    if (n == 0) continue;
    if (line[0] == '#') {
      char copy[1024];
      size_t k = n < sizeof copy - 1 ? n : sizeof copy - 1;
      memcpy(copy, line + 1, k - 1);
      copy[k - 1] = 0;
      DoProjectDirective(copy);
      continue;
    }
    if (n > 255) {
      ReportAtProjectList("File name too long!");
      continue;
    }
    Pascal(name, line, n);
    return true;
  }
  return false;
}

// Whether a COPY file or a searched universal file changed since the old record was made.
// The old store's dependency records are listed when it is validated, so that this need not walk
// every record of every file again.
bool DependenciesChanged(const FileRecord* old, const uint8_t* oldStore, const std::vector<uint32_t>& dependencies) {
  uint32_t start = uint32_t(reinterpret_cast<const uint8_t*>(old) - oldStore);
  for (auto at = std::lower_bound(dependencies.begin(), dependencies.end(), start);
       at != dependencies.end() && *at < start + old->length; ++at) {
    const uint8_t* record = oldStore + *at;
    const unsigned char* name = record + 4;
    if (record[1] == kCopyDependency) {
      uint32_t date;
      if (!FileModificationDate(name, &date) || date >= old->date) return true;
    } else {
      bool found = false;
      for (uint32_t pos = sizeof(ProjectHeaderRecord); pos < StorePos && Store[pos] == kFileRecord;) {
        const FileRecord* file = reinterpret_cast<const FileRecord*>(Store + pos);
        if (file->length == 0) break;
        if (EqualString(file->name, name, false, true)) {
          found = true;
          if (Reassembled[file->fileIndex] || file->date == 0 || file->date > old->date) return true;
        }
        pos += file->length;
      }
      if (!found) return true;
    }
  }
  return false;
}

bool ValidProjectName(const unsigned char* name) {
  if (name[0] == 0) return false;
  for (int i = 1; i <= name[0]; i++)
    if (name[i] == '.' || name[i] == '/' || name[i] == '\\' || name[i] == ':') return false;
  return true;
}

uint16_t FileCount() { return StoreHeader() ? StoreHeader()->fileCount : 0; }
void SetFileCount(uint16_t n) {
  if (StoreHeader()) StoreHeader()->fileCount = n;
}

}  // namespace

void* NewTempMemPtr(uint32_t size) {
  void* owner = nullptr;
  void* block = BlockCount < kMaxBlocks ? NewTempBlock(size, &owner) : nullptr;
  if (!block) {
    ReportFatalAssemblyError("NewTempMemPtr failed");
    return nullptr;
  }
  Blocks[BlockCount++].owner = owner;
  return block;
}

char* ReadWholeNamedFile(const unsigned char* name, uint32_t* size) {
  OpenedFile file;
  if (!OpenNamedFile(name, &file)) return nullptr;
  char* data = static_cast<char*>(NewTempMemPtr(file.size + 1));
  bool ok = data && ReadOpenedFile(&file, data);
  CloseOpenedFile(&file);
  if (!ok) return nullptr;
  data[file.size] = 0;
  *size = file.size;
  return data;
}

uint8_t* KeptBuffers::Fresh() {
  const int room = kept_ == 0 ? 1 : 0;
  if (!room_[room]) room_[room].reset(new (std::nothrow) uint8_t[size_]);
  return room_[room].get();
}

void KeptBuffers::Keep(const uint8_t* buffer, uint32_t length) {
  kept_ = -1;
  for (int room = 0; room < 2; room++)
    if (buffer && room_[room].get() == buffer) kept_ = room;
  length_ = length;
}

KeptBuffers StoreRooms{kStoreSize}, ImageRooms{kBinarySize}, MapRooms{kMapSize};

bool NamedFileHolds(const unsigned char* name, const void* data, uint32_t size) {
  OpenedFile file;
  if (!OpenNamedFile(name, &file)) return false;
  static std::vector<char> held;  // kept, so that its room is reused from build to build
  bool same = file.size == size;
  if (same && size > 0) {
    held.resize(size);
    same = ReadOpenedFile(&file, held.data()) && !memcmp(held.data(), data, size);
  }
  CloseOpenedFile(&file);
  return same;
}

void ReleaseBuildBlocks() {
  // Every buffer refuses writes before its end, so none can have overflowed here.
  for (int i = 0; i < BlockCount; i++) DisposeTempBlock(Blocks[i].owner);
  BlockCount = 0;
  ForgetObjectCode();
  ForgetOpcodeSpace();
  ForgetSourceBuffers();
  ForgetLinkBuffers();
  AliasNames = nullptr;
  AliasUsed = 0;
  AliasCount = 0;
  ProjectListText = nullptr;
}

void SetPendingSymbol(const unsigned char* name) { memcpy(PendingSymbolName, name, name[0] + 1); }

void ReportAssemblyError(const char* message) {
  uint32_t line = CurrentLineNumber();
  const unsigned char* file = CopyFileBeingRead(&line);
  LogClear();
  LogText("FILE \"");
  LogPascal(file ? file : MessageFileName);
  LogChar('"');
  if (line) {
    LogText("; LINE ");
    LogDecimal(line);
  }
  LogText(" # ");
  LogText(message);
  LogPascal(PendingSymbolName);
  PendingSymbolName[0] = 0;
  LogEnd();
  FileErrorCount++;
  BuildErrorCount++;
}

void ReportFatalAssemblyError(const char* message) {
  ReportAssemblyError(message);
  FatalErrorCount++;
}

const unsigned char* FindAliasPath(const unsigned char* name) {
  for (int i = 0; i < AliasCount; i++)
    if (EqualString(AliasName[i], name, true, true)) return AliasPath[i];
  return nullptr;
}

int AssembleSourceFile(const unsigned char* name, int fileIndex, const char* text) {
  FileIsUniversal = false;
  InitDirectiveTable();
  ResetSourceBuffers();
  if (FatalErrorCount) return -1;
  memcpy(MessageFileName, name, name[0] + 1);
  SetLineNumber(0);
  LogDriverLine("Assembling ", name);
  int inserted = text ? InsertMainSourceText(text, uint32_t(strlen(text))) : InsertSourceFile(name);
  if (inserted <= 0) {
    if (inserted == 0) ReportAssemblyError("Source file missing!");
    return -1;
  }
  BeginFileRecord(name, fileIndex);
  ResetStatementState();
  while (!FatalErrorCount) {
    if (QuitRequested()) {
      ReportFatalAssemblyError("Build stopped: the program was asked to quit");
      break;
    }
    char* line = ReadSourceLine();
    if (!line) break;
    AssembleLine(line);
  }
  if (ConditionalBlockOpen()) ReportAssemblyError("IF without ENDC!");
  if (SymbolDumpLevel > 0) DumpFileSymbols();
  EndFileRecord();
  if (fileIndex >= 0 && fileIndex < kMaxFileIndex) Reassembled[fileIndex] = true;
  return 0;
}

void StartBuild() {
  NoteBuildStart();
  FatalErrorCount = BuildErrorCount = FileErrorCount = 0;
  ListingLevel = SymbolDumpLevel = 0;
  AlwaysTouch = false;
  UniversalPrefix[0] = 0;
  PendingSymbolName[0] = 0;
  MessageFileName[0] = 0;
  SetLineNumber(0);
  AliasCount = 0;
  AliasUsed = 0;
  RunningImageSize = 0;
  memset(Reassembled, 0, sizeof Reassembled);
  memset(IndexUsed, 0, sizeof IndexUsed);
  memset(Copied, 0, sizeof Copied);
  memset(OldRecord, 0, sizeof OldRecord);
  StoreDependencies.clear();
  InitializeObjectCode();
  if (!FatalErrorCount) {
    BinaryBuffer = ImageRooms.Fresh();
    MapBuffer = MapRooms.Fresh();
    if (!BinaryBuffer || !MapBuffer) ReportFatalAssemblyError("StartBuild memory allocation failed");
  }
  if (!FatalErrorCount) AliasNames = static_cast<char*>(NewTempMemPtr(kAliasSize));
}

void LinkBuild() {
  if (FatalErrorCount) return;
  LogDriverLine("Resolving Externals.");
  ResolveExternals();
  // A copied file at its old base whose symbols link to the values they had is linked as it was.
  bool sameBases = true;
  for (uint32_t index = 0; OldImage && sameBases && index < kMaxFileIndex; index++)
    sameBases = NewBase(index) == OldBases[index];
  if (OldImage)
    for (uint32_t index = 0; index < kMaxFileIndex; index++) {
      FileRecord* file = Copied[index] ? FileRecordByIndex(index) : nullptr;
      if (!file || (file->flags & kUniversalFile) || file->base != OldBase[index]) {
        ReuseLinkedFile[index] = false;
      } else if (!OldRecord[index]) {
        ReuseLinkedFile[index] = LinkSignature(file, NewBase) == OldSignature[index];
      } else {
        // The signature is a function of the file's symbol records and of every file's base: records
        // unchanged since the kept store, with every base as it was, sign the same.
        ReuseLinkedFile[index] = (FileUnchangedFromWritten(index) && sameBases) ||
                                 LinkSignature(file, NewBase) ==
                                     LinkSignature(OldRecord[index], [](uint32_t i) { return OldBases[i]; });
      }
    }
  LogDriverLine("Writing output files.");
  LinkObjectCode(Store);
}

void EndBuild() {
  FlushDefaultVolume();
  ReleaseBuildBlocks();
}

namespace {

// The last line of every build: "Finished." after a build that wrote its files, else the count.
// Returns the count.
int FinishBuild() {
  if (FatalErrorCount || BuildErrorCount) {
    LogClear();
    LogText("Build failed: ");
    LogDecimal(uint32_t(BuildErrorCount));
    LogText(BuildErrorCount == 1 ? " error; no file written." : " errors; no file written.");
    LogEnd();
  } else {
    LogDriverLine("Finished.");
  }
  EndBuild();
  return BuildErrorCount;
}

void OutputName(unsigned char* out, const unsigned char* project, const char* extension) {
  memcpy(out, project, project[0] + 1);
  AppendSuffix(out, extension);
}

}  // namespace

int BuildProject() {
  StartBuild();
  unsigned char project[256];
  const char* text = host::SkipBlanks(host::ParseCursor ? host::ParseCursor : "");
  size_t n = strlen(text);
  while (n && (unsigned char)text[n - 1] <= 32) n--;  // the command line's trailing blanks
  Pascal(project, text, n);
  unsigned char listName[256];
  OutputName(listName, project, ".\xB5");
  memcpy(MessageFileName, listName, listName[0] + 1);
  if (FatalErrorCount) return FinishBuild();
  if (!ValidProjectName(project)) {
    ReportAssemblyError("Bad project name!");
    return FinishBuild();
  }
  uint32_t size = 0;
  ProjectListText = ReadWholeNamedFile(listName, &size);
  ProjectListPosition = 0;
  ProjectListLine = 0;
  memcpy(ProjectListName, listName, listName[0] + 1);
  if (!ProjectListText) {
    ReportAssemblyError("No project.\xB5 file!");
    return FinishBuild();
  }
  unsigned char storeName[256];
  OutputName(storeName, project, ".prj");
  static std::vector<uint32_t> dependencies;  // kept, so that its room is reused from build to build
  dependencies.clear();
  StoredImage oldImage;
  uint32_t oldLength = 0;
  // The store as this program wrote it, from memory while the file is the one written; else read back.
  const uint8_t* oldStore = KeptWhileUnchanged(StoreRooms, storeName, LastWritten.storeFile);
  const bool storeKept = oldStore != nullptr;
  if (storeKept) {
    oldLength = StoreRooms.keptLength();
    dependencies = LastWritten.dependencies;
    oldImage = LastWritten.image;
  } else {
    oldStore = reinterpret_cast<const uint8_t*>(ReadWholeNamedFile(storeName, &oldLength));
    if (!oldStore) oldLength = 0;
  }
  if (const char* why = !oldLength || storeKept || WrittenHere(oldStore, oldLength, &dependencies, &oldImage)
                            ? nullptr
                            : ValidateStore(oldStore, oldLength, &dependencies, &oldImage)) {
    LogClear();
    LogText("# ");
    LogPascal(storeName);
    LogText(" is damaged (");
    LogText(why);
    LogText("); every file is assembled again.");
    LogEnd();
    oldLength = 0;
  }
  if (oldLength) oldLength -= kStoreChecksumSize;
  // The last image, when it is the one linked from this store, and the bases its files had in it.
  unsigned char binName[256], mapName[256];
  OutputName(binName, project, ".bin");
  OutputName(mapName, project, ".map");
  if (oldLength && oldImage.present) {
    oldLength -= kImageRecordSize;
    // The image kept with that store while its file is the one left, else the file when it checks.
    uint32_t imageLength = ImageRooms.keptLength();
    const uint8_t* image = storeKept ? KeptWhileUnchanged(ImageRooms, binName, LastWritten.imageFile) : nullptr;
    if (!image || imageLength != oldImage.length) {
      image = reinterpret_cast<const uint8_t*>(ReadWholeNamedFile(binName, &imageLength));
      if (image && (imageLength != oldImage.length || textkit::Crc32(image, imageLength) != oldImage.crc)) image = nullptr;
    }
    if (image && imageLength == oldImage.length) {
      OldImage = image;
      OldImageLength = imageLength;
      memset(OldBases, 0, sizeof OldBases);
      for (uint32_t pos = sizeof(ProjectHeaderRecord); pos < oldLength && oldStore[pos] == kFileRecord;) {
        const FileRecord* file = reinterpret_cast<const FileRecord*>(oldStore + pos);
        OldBases[file->fileIndex] = file->base;
        pos += file->length;
      }
    }
  }
  BeginProjectHeader(oldLength && oldStore[0] == kProjectHeaderRecord ? uint16_t(oldStore[2] | (oldStore[3] << 8)) : 0);
  RunningImageSize = 0;
  unsigned char name[256];
  while (!FatalErrorCount && NextProjectListLine(name)) {
    if (!HasDot(name)) AppendSuffix(name, ".mac");
    FileRecord* old = oldLength ? FindOldFileRecord(oldStore, oldLength, name) : nullptr;
    if (old && IndexUsed[old->fileIndex]) old = nullptr;  // a file listed twice gets a second index
    int index;
    if (old) {
      index = old->fileIndex;
      uint32_t date = 0;
      // Dates are whole seconds: a file dated in the second its record was made may have changed
      // after the build read it, so only a file older than the record counts as unchanged.
      bool stale = AlwaysTouch || !FileModificationDate(name, &date) || date >= old->date ||
                   DependenciesChanged(old, oldStore, dependencies);
      IndexUsed[index] = true;
      if (!stale) {
        // The copy's dependency records, where they stand in the new store.
        const uint32_t from = uint32_t(reinterpret_cast<const uint8_t*>(old) - oldStore), to = StorePos;
        for (auto at = std::lower_bound(dependencies.begin(), dependencies.end(), from);
             at != dependencies.end() && *at < from + old->length; ++at)
          StoreDependencies.push_back(*at - from + to);
        CopyFileRecords(old);
        // A copy of the kept store at the same base is, so far, the bytes whose CRC-32 was kept.
        if (FileRecord* copy = storeKept ? FileRecordByIndex(uint32_t(index)) : nullptr)
          NoteFileCopiedFromWritten(uint32_t(index), copy->base == old->base);
        if (FileRecord* copy = OldImage ? FileRecordByIndex(uint32_t(index)) : nullptr) {
          Copied[index] = true;
          OldBase[index] = old->base;
          if (storeKept)
            OldRecord[index] = old;
          else
            OldSignature[index] = LinkSignature(copy, [](uint32_t i) { return OldBases[i]; });
        }
        continue;
      }
    } else {
      if (FileCount() >= kMaxFileIndex) {
        ReportFatalAssemblyError("Too many files in project!");
        break;
      }
      index = FileCount();
      SetFileCount(uint16_t(index + 1));
      IndexUsed[index] = true;
    }
    AssembleSourceFile(name, index);
  }
  LinkBuild();
  memcpy(MessageFileName, listName, listName[0] + 1);
  SetLineNumber(0);
  if (!FatalErrorCount && !BuildErrorCount) {
    // An image or map whose file already holds exactly these bytes is left in place: only what
    // changed is written again (the old image was checked against the old store when it was read).
    const bool sameImage = OldImage && BinaryPos == OldImageLength && !memcmp(BinaryBuffer, OldImage, BinaryPos);
    const uint8_t* keptMap = sameImage ? KeptWhileUnchanged(MapRooms, mapName, LastWritten.mapFile) : nullptr;
    const bool sameMap =
        sameImage && (keptMap ? MapRooms.keptLength() == MapPos && !memcmp(keptMap, MapBuffer, MapPos)
                              : NamedFileHolds(mapName, MapBuffer, MapPos));
    const uint32_t imageCrc = sameImage ? oldImage.crc : textkit::Crc32(BinaryBuffer, BinaryPos);
    AppendImageRecord(BinaryPos, imageCrc);
    AppendStoreChecksum();
    // All three or none: an image without its map or store would not match them.
    NamedOutput outputs[3];
    int count = 0;
    if (!sameImage) outputs[count++] = {binName, FourCharCode("Vokt"), FourCharCode("RSRC"), BinaryBuffer, BinaryPos};
    if (!sameMap) outputs[count++] = {mapName, FourCharCode("MPS "), FourCharCode("TEXT"), MapBuffer, MapPos};
    outputs[count++] = {storeName, FourCharCode("Vokt"), FourCharCode("RSRC"), Store, StorePos};
    ForgetWrittenStore();
    if (!ReplaceNamedFiles(outputs, count)) {
      ReportAssemblyError("Could not write output file");
    } else {
      LastWritten.known = true;
      LastWritten.length = StorePos;
      LastWritten.crc = StoredChecksum(Store, StorePos);
      LastWritten.dependencies = StoreDependencies;
      LastWritten.image = StoredImage{true, BinaryPos, imageCrc};
      StoreRooms.Keep(Store, StorePos);
      KeepWrittenStoreFacts();
      ImageRooms.Keep(BinaryBuffer, BinaryPos);
      MapRooms.Keep(MapBuffer, MapPos);
      KeepMapRanges();
      NamedFileIdentity(storeName, &LastWritten.storeFile);
      NamedFileIdentity(binName, &LastWritten.imageFile);
      NamedFileIdentity(mapName, &LastWritten.mapFile);
    }
  }
  return FinishBuild();
}

void ResetAssembler() {
  ReleaseBuildBlocks();
  ForgetWrittenStore();
  FatalErrorCount = BuildErrorCount = FileErrorCount = 0;
  ListingLevel = SymbolDumpLevel = 0;
  AlwaysTouch = false;
  UniversalPrefix[0] = PendingSymbolName[0] = MessageFileName[0] = 0;
  RunningImageSize = 0;
  ResetStatementState();
  SetScanLine("");
}

}  // namespace assembler
