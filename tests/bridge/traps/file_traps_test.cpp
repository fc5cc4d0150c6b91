// The File Manager traps on the VM stack, over real files in a temporary folder: the parameter-block calls
// answer in R0 and pop only their block pointer, the others answer in their result slot, and nothing the
// object code names reaches outside the folder mounted for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bridge/traps/trap_table.h"
#include "macshim/files/Files.h"
#include "vm/machine_state.h"

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kFill = 0xCC;
constexpr uint32_t kStaleR0 = 0x0BAD0000;
constexpr size_t kCallerBytes = 16;  // the caller's stack above the frame, which no handler may touch
constexpr OSErr kUnimplemented = -4;

// Everything a handler gets the address of lies in static storage, as the object code's memory does.
alignas(16) uint8_t stack[256];
HParamBlockRec pb;
HParamBlockRec io;
CInfoPBRec catalog;
FCBPBRec fcb;
WDPBRec workingDirectory;
unsigned char volumeBlock[80];
FSSpec spec;
Str255 names[3];
char data[32];
SInt16 foundVolume;
SInt32 foundDirectory;
Boolean isFolder, wasAliased;

uint32_t Guest(const void* p) { return vm::HostAddress(p); }

StringPtr Pascal(int slot, const std::string& text) {
  names[slot][0] = uint8_t(text.size());
  std::memcpy(names[slot] + 1, text.data(), text.size());
  return names[slot];
}
std::string Text(const unsigned char* pascal) { return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]); }

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Slot {
  uint32_t value;
  int bytes;
};
Slot Word(uint16_t value) { return {value, 2}; }
Slot Long(uint32_t value) { return {value, 4}; }
Slot Address(const void* p) { return {Guest(p), 4}; }

uint32_t StartFrame() {
  std::memset(stack, kFill, sizeof stack);
  vm::SP = Guest(stack + sizeof stack - kCallerBytes);
  vm::RegisterFile[0] = kStaleR0;
  return vm::SP;
}

void ExpectCallerStackKept(uint32_t from) {
  for (uint32_t at = from; at < Guest(stack + sizeof stack); ++at)
    ASSERT_EQ(vm::Read8(at), kFill) << "stack byte written at caller offset " << at - from;
}

// A parameter-block trap: the block's address is its one slot, its status comes back in R0.
int32_t CallWithBlock(int trap, const void* block) {
  const uint32_t top = StartFrame();
  vm::Push32(Guest(block));
  bridge::TrapHandlers[trap]();
  EXPECT_EQ(vm::SP, top) << "trap " << trap << " pops its block pointer";
  ExpectCallerStackKept(top);
  return int32_t(vm::RegisterFile[0]);
}

// A parameter-block no-op: it pops nothing and leaves the block alone.
int32_t CallNoOp(int trap, const void* block) {
  const uint32_t top = StartFrame();
  vm::Push32(Guest(block));
  const uint32_t entry = vm::SP;
  bridge::TrapHandlers[trap]();
  EXPECT_EQ(vm::SP, entry) << "trap " << trap << " pops nothing";
  EXPECT_EQ(vm::Read32(entry), Guest(block));
  ExpectCallerStackKept(top);
  return int32_t(vm::RegisterFile[0]);
}

// A trap with a 16-bit result slot: the caller reserves it, pushes the slots; the result is read after the pop.
int16_t CallWithResult(int trap, std::initializer_list<Slot> slots) {
  const uint32_t top = StartFrame();
  vm::SP -= 2;
  const uint32_t resultSlot = vm::SP;
  for (Slot slot : slots) slot.bytes == 4 ? vm::Push32(slot.value) : vm::Push16(uint16_t(slot.value));
  bridge::TrapHandlers[trap]();
  EXPECT_EQ(vm::SP, resultSlot) << "trap " << trap << " pops its slots";
  EXPECT_EQ(vm::RegisterFile[0], kStaleR0) << "trap " << trap << " answers on the stack, not in R0";
  ExpectCallerStackKept(top);
  return int16_t(vm::Read16(resultSlot));
}

class FileTraps : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tembrel-file-traps-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    parent = pattern;
    root = parent / "volume";
    fs::create_directory(root);
    std::ofstream(parent / "outside") << "untouched";
    macshim::ResetFileManager();
    vm::ResetMachine();
    volume = macshim::MountFolder(root);
    ASSERT_LT(volume, 0);
    pb = io = HParamBlockRec{};
    catalog = CInfoPBRec{};
    fcb = FCBPBRec{};
    workingDirectory = WDPBRec{};
    spec = FSSpec{};
  }
  void TearDown() override {
    macshim::ResetFileManager();
    fs::remove_all(parent);
  }

  // Points pb at a name in the volume's root.
  void Name(const std::string& text) {
    pb.fileParam.ioNamePtr = Pascal(0, text);
    pb.fileParam.ioVRefNum = volume;
    pb.fileParam.ioDirID = fsRtDirID;
  }
  // Creates and opens a file through the traps; the open file's reference number goes into io.
  void CreateAndOpen(const std::string& text) {
    Name(text);
    ASSERT_EQ(CallWithBlock(450, &pb), noErr);  // PBHCreateSync
    pb.ioParam.ioPermssn = fsRdWrPerm;
    ASSERT_EQ(CallWithBlock(448, &pb), noErr);  // PBHOpenSync
    io.ioParam.ioRefNum = pb.ioParam.ioRefNum;
  }
  // Sets io up for a read or a write of `count` bytes through `data`, which starts out holding `bytes`.
  void Transfer(const char* bytes, SInt32 count, SInt16 mode, SInt32 offset) {
    std::memset(data, 0, sizeof data);
    std::strcpy(data, bytes);
    io.ioParam.ioBuffer = data;
    io.ioParam.ioReqCount = count;
    io.ioParam.ioPosMode = mode;
    io.ioParam.ioPosOffset = offset;
  }

  fs::path parent, root;
  SInt16 volume = 0;
};

TEST_F(FileTraps, CreateOpenWriteSeekReadRoundTripAndReadPastTheEnd) {
  CreateAndOpen("Ledger");
  EXPECT_EQ(CallWithBlock(450, &pb), dupFNErr);

  Transfer("0123456789", 10, fsFromStart, 0);
  ASSERT_EQ(CallWithBlock(419, &io), noErr);  // PBWriteSync
  EXPECT_EQ(+io.ioParam.ioActCount, 10);
  io.ioParam.ioPosMode = fsFromStart;
  io.ioParam.ioPosOffset = 4;
  ASSERT_EQ(CallWithBlock(423, &io), noErr);  // PBSetFPosSync

  Transfer("", 3, fsAtMark, 0);
  ASSERT_EQ(CallWithBlock(418, &io), noErr);  // PBReadSync
  EXPECT_EQ(std::string(data), "456");
  Transfer("", 10, fsAtMark, 0);
  const int32_t status = CallWithBlock(418, &io);
  EXPECT_EQ(uint32_t(status), 0xFFFFFFD9u) << "eofErr, sign-extended";
  EXPECT_EQ(+io.ioParam.ioActCount, 3);
  EXPECT_EQ(std::string(data), "789");

  // The twins of the read and write traps do nothing, and say so in R0.
  Transfer("xxxxxxxx", 8, fsFromStart, 0);
  EXPECT_EQ(CallNoOp(421, &io), kUnimplemented);
  Transfer("", 8, fsFromStart, 0);
  EXPECT_EQ(CallNoOp(420, &io), kUnimplemented);
  EXPECT_EQ(std::string(data), "");

  EXPECT_EQ(CallWithBlock(428, &io), noErr);  // PBCloseSync
  EXPECT_EQ(CallWithBlock(428, &io), rfNumErr);
  EXPECT_EQ(Slurp(root / "Ledger"), "0123456789");
}

TEST_F(FileTraps, WritesReachTheFileEvenWhenTheProcessEndsAtOnce) {
  CreateAndOpen("Journal");
  Transfer("kept", 4, fsFromStart, 0);
  EXPECT_EXIT(
      {
        CallWithBlock(419, &io);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Slurp(root / "Journal"), "kept");
}

TEST_F(FileTraps, OpenFileEndPositionAndControlBlock) {
  CreateAndOpen("Sheet");
  Transfer("abcdef", 6, fsFromStart, 0);
  ASSERT_EQ(CallWithBlock(419, &io), noErr);
  io.ioParam.ioMisc = GuestPtr<char>::FromBits(4);  // the end of the file travels in ioMisc
  ASSERT_EQ(CallWithBlock(425, &io), noErr);         // PBSetEOFSync
  io.ioParam.ioMisc = nullptr;
  ASSERT_EQ(CallWithBlock(424, &io), noErr);  // PBGetEOFSync
  EXPECT_EQ(io.ioParam.ioMisc.bits(), 4u);
  ASSERT_EQ(CallWithBlock(422, &io), noErr);  // PBGetFPosSync: the mark came back with the end
  EXPECT_EQ(+io.ioParam.ioPosOffset, 4);

  fcb.ioRefNum = io.ioParam.ioRefNum;
  fcb.ioNamePtr = names[1];
  ASSERT_EQ(CallWithBlock(442, &fcb), noErr);  // PBGetFCBInfoSync
  EXPECT_EQ(Text(names[1]), "Sheet");
  EXPECT_EQ(+fcb.ioFCBEOF, 4);
  EXPECT_EQ(+fcb.ioFCBParID, fsRtDirID);

  // The resource fork is the file itself; a second writer is refused while the first is open.
  pb.ioParam.ioPermssn = fsRdWrPerm;
  EXPECT_EQ(CallWithBlock(452, &pb), opWrErr);  // PBHOpenRFSync
  EXPECT_EQ(CallWithBlock(451, &pb), fBsyErr);  // PBHDeleteSync of an open file
  ASSERT_EQ(CallWithBlock(428, &io), noErr);
  EXPECT_EQ(CallWithBlock(451, &pb), noErr);
  EXPECT_FALSE(fs::exists(root / "Sheet"));
}

TEST_F(FileTraps, MakeFSSpecOfAMissingFileGivesFnfErrWithTheSpecFilled) {
  std::memset(&spec, 0xEE, sizeof spec);
  EXPECT_EQ(CallWithResult(462, {Word(uint16_t(volume)), Long(fsRtDirID), Address(Pascal(0, "Missing")),
                                 Address(&spec)}),
            fnfErr);
  EXPECT_EQ(+spec.vRefNum, volume);
  EXPECT_EQ(+spec.parID, fsRtDirID);
  EXPECT_EQ(Text(spec.name), "Missing");

  std::ofstream(root / "Present") << "";
  EXPECT_EQ(CallWithResult(462, {Word(uint16_t(volume)), Long(fsRtDirID), Address(Pascal(0, "present")),
                                 Address(&spec)}),
            noErr);
  EXPECT_EQ(Text(spec.name), "Present");
}

TEST_F(FileTraps, CatalogByIndexFoldersAndFinderInformation) {
  Name("Sub");
  ASSERT_EQ(CallWithBlock(440, &pb), noErr);  // PBDirCreateSync
  const SInt32 sub = pb.fileParam.ioDirID;
  EXPECT_GT(sub, fsRtDirID);
  std::ofstream(root / "b-file") << "12345";
  std::ofstream(root / "A-file") << "1";

  // Each call gives the item's own id back in ioDirID, so the folder is set again every time.
  std::vector<std::pair<std::string, bool>> listed;
  for (SInt16 index = 1;; ++index) {
    catalog.hFileInfo.ioNamePtr = names[1];
    catalog.hFileInfo.ioVRefNum = volume;
    catalog.hFileInfo.ioDirID = fsRtDirID;
    catalog.hFileInfo.ioFDirIndex = index;
    const int32_t status = CallWithBlock(443, &catalog);  // PBGetCatInfoSync
    if (status == fnfErr) break;
    ASSERT_EQ(status, noErr);
    ASSERT_LT(index, 10);
    listed.push_back({Text(names[1]), (catalog.hFileInfo.ioFlAttrib & kioFlAttribDirMask) != 0});
  }
  const std::vector<std::pair<std::string, bool>> expected = {{"A-file", false}, {"b-file", false}, {"Sub", true}};
  EXPECT_EQ(listed, expected);
  catalog.hFileInfo.ioDirID = sub;
  catalog.hFileInfo.ioFDirIndex = 1;
  EXPECT_EQ(CallWithBlock(443, &catalog), fnfErr) << "the new folder is empty";

  // Finder information: read, change, write back, read again.
  Name("b-file");
  ASSERT_EQ(CallWithBlock(454, &pb), noErr);  // PBHGetFInfoSync
  EXPECT_EQ(+pb.fileParam.ioFlFndrInfo.fdType, 0u);
  pb.fileParam.ioFlFndrInfo.fdType = FourCharCode("TEXT");
  pb.fileParam.ioFlFndrInfo.fdCreator = FourCharCode("Dvtx");
  pb.fileParam.ioDirID = fsRtDirID;  // the call gave the file's own id back
  ASSERT_EQ(CallWithBlock(455, &pb), noErr);  // PBHSetFInfoSync
  pb = HParamBlockRec{};
  Name("B-FILE");
  ASSERT_EQ(CallWithBlock(454, &pb), noErr);
  EXPECT_EQ(+pb.fileParam.ioFlFndrInfo.fdType, FourCharCode("TEXT"));
  EXPECT_EQ(+pb.fileParam.ioFlFndrInfo.fdCreator, FourCharCode("Dvtx"));
  EXPECT_EQ(+pb.fileParam.ioFlLgLen, 5);
}

TEST_F(FileTraps, HRenameRenamesWhileTheClassicRenameOnlySaysItDidNothing) {
  std::ofstream(root / "old") << "x";
  Name("old");
  pb.ioParam.ioMisc = reinterpret_cast<Ptr>(Pascal(1, "new"));
  const HParamBlockRec before = pb;
  EXPECT_EQ(CallNoOp(434, &pb), kUnimplemented);  // PBRenameSync
  EXPECT_EQ(std::memcmp(&pb, &before, sizeof pb), 0);
  EXPECT_TRUE(fs::exists(root / "old"));

  EXPECT_EQ(CallWithBlock(453, &pb), noErr);  // PBHRenameSync
  EXPECT_FALSE(fs::exists(root / "old"));
  EXPECT_EQ(Slurp(root / "new"), "x");
  EXPECT_EQ(CallWithBlock(453, &pb), fnfErr);
}

TEST_F(FileTraps, NamesFromTheObjectCodeNeverLeaveTheVolume) {
  const std::string passwd = Slurp("/etc/passwd");
  // An absolute path to a file beside the volume, given as a name.
  const std::string outsidePath = (parent / "outside").string();
  std::string outsideAsDiskName = outsidePath;
  std::replace(outsideAsDiskName.begin(), outsideAsDiskName.end(), '/', ':');
  // A '/' is part of a Mac name: it is kept on disk as ':', never as a separator. ':' separates Mac path
  // components, and no number of them climbs above the volume's root.
  struct Case {
    std::string name;
    OSErr created;
    std::string diskName;  // what lands in the root, when anything does
  };
  const Case cases[] = {
      {"a/b", noErr, "a:b"},
      {"..", bdNamErr, ""},
      {".", bdNamErr, ""},
      {"/etc/passwd", noErr, ":etc:passwd"},
      {outsidePath, noErr, outsideAsDiskName},
      {"../outside", noErr, "..:outside"},
      {"::outside", dirNFErr, ""},
      {":..:outside", bdNamErr, ""},
      {"volume:outside", noErr, "outside"},  // a full path starts at a volume's root, by the volume's name
  };
  std::set<std::string> expectedInRoot;
  for (const Case& c : cases) {
    Name(c.name);
    EXPECT_EQ(CallWithBlock(450, &pb), c.created) << c.name;  // PBHCreateSync
    if (c.created != noErr) continue;
    expectedInRoot.insert(c.diskName);
    pb.ioParam.ioPermssn = fsRdWrPerm;
    ASSERT_EQ(CallWithBlock(448, &pb), noErr) << c.name;
    io.ioParam.ioRefNum = pb.ioParam.ioRefNum;
    Transfer("overwritten", 11, fsFromStart, 0);
    EXPECT_EQ(CallWithBlock(419, &io), noErr) << c.name;
    EXPECT_EQ(CallWithBlock(428, &io), noErr) << c.name;
  }

  // Renames and deletes go by the same rules.
  Name("a/b");
  pb.ioParam.ioMisc = reinterpret_cast<Ptr>(Pascal(1, ".."));
  EXPECT_EQ(CallWithBlock(453, &pb), bdNamErr);
  pb.ioParam.ioMisc = reinterpret_cast<Ptr>(Pascal(1, "x:y"));
  EXPECT_EQ(CallWithBlock(453, &pb), bdNamErr);
  Name("::outside");
  EXPECT_EQ(CallWithBlock(451, &pb), dirNFErr);  // PBHDeleteSync

  std::set<std::string> inRoot;
  for (const auto& entry : fs::directory_iterator(root)) inRoot.insert(entry.path().filename().string());
  EXPECT_EQ(inRoot, expectedInRoot);
  std::set<std::string> inParent;
  for (const auto& entry : fs::directory_iterator(parent)) inParent.insert(entry.path().filename().string());
  EXPECT_EQ(inParent, (std::set<std::string>{"outside", "volume"}));
  EXPECT_EQ(Slurp(parent / "outside"), "untouched");
  EXPECT_EQ(Slurp("/etc/passwd"), passwd);
}

TEST_F(FileTraps, VolumeCalls) {
  std::ofstream(root / "one") << "1";
  fs::create_directory(root / "folder");

  // Trap 407 fills the classic 64-byte block and nothing past it.
  std::memset(volumeBlock, 0xAB, sizeof volumeBlock);
  auto* classic = reinterpret_cast<ParmBlkPtr>(volumeBlock);
  classic->volumeParam.ioNamePtr = names[1];
  classic->volumeParam.ioVRefNum = volume;
  classic->volumeParam.ioVolIndex = 0;
  ASSERT_EQ(CallWithBlock(407, volumeBlock), noErr);  // PBGetVInfoSync
  EXPECT_EQ(volumeBlock[64], 0xAB);
  EXPECT_EQ(+classic->volumeParam.ioVNmFls, 1);
  EXPECT_EQ(Text(names[1]), "volume");

  pb.volumeParam.ioVRefNum = volume;
  ASSERT_EQ(CallWithBlock(449, &pb), noErr);  // PBHGetVInfoSync
  EXPECT_EQ(+pb.volumeParam.ioVDirCnt, 1u);  // + reads the packed field by value
  EXPECT_EQ(CallWithBlock(411, &pb), noErr);  // PBFlushVolSync
  pb.volumeParam.ioVRefNum = -999;
  EXPECT_EQ(CallWithBlock(449, &pb), nsvErr);

  ASSERT_TRUE(macshim::SetDefaultFolder(root.string()));
  ASSERT_EQ(CallWithBlock(457, &workingDirectory), noErr);  // PBHGetVolSync
  EXPECT_EQ(+workingDirectory.ioVRefNum, volume);
  EXPECT_EQ(+workingDirectory.ioWDDirID, fsRtDirID);
}

TEST_F(FileTraps, FindFolderReadsTheLowerByteOfItsFlagAndAliasesResolveToThemselves) {
  const fs::path prefs = parent / "volume" / "prefs";
  macshim::SetSpecialFolder(FourCharCode("pref"), prefs.string());
  auto findPrefs = [&](uint16_t flagSlot) {
    return CallWithResult(463, {Word(0), Long(FourCharCode("pref")), Word(flagSlot), Address(&foundVolume),
                                Address(&foundDirectory)});
  };
  EXPECT_EQ(findPrefs(0x0100), fnfErr) << "the upper byte is not the flag";
  EXPECT_FALSE(fs::exists(prefs));
  EXPECT_EQ(findPrefs(0x0001), noErr);
  EXPECT_TRUE(fs::is_directory(prefs));
  EXPECT_EQ(foundDirectory, fsRtDirID);
  EXPECT_LT(foundVolume, 0);

  ASSERT_EQ(FSMakeFSSpec(volume, fsRtDirID, Pascal(0, "prefs"), &spec), noErr);
  isFolder = FALSE;
  wasAliased = TRUE;
  EXPECT_EQ(CallWithResult(461, {Address(&spec), Word(1), Address(&isFolder), Address(&wasAliased)}), noErr);
  EXPECT_TRUE(isFolder);
  EXPECT_FALSE(wasAliased);
  ASSERT_EQ(FSMakeFSSpec(volume, fsRtDirID, Pascal(0, "gone"), &spec), fnfErr);
  EXPECT_EQ(CallWithResult(461, {Address(&spec), Word(1), Address(&isFolder), Address(&wasAliased)}), fnfErr);
}

}  // namespace
