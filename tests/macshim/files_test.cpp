// Large-file interfaces: a 32-bit readdir or stat fails outright on 64-bit inode numbers.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "macshim/LayerReset.h"
#include "support/files.h"
#include "support/guest_memory.h"
#include "support/temporary_folder.h"
#include "macshim/files/Files.h"
#include "macshim/textutils/MacRoman.h"
#include "macshim/osutils/OSUtils.h"

namespace {

namespace fs = std::filesystem;

// Runs the File Manager calls on a temporary folder mounted as a volume and checks the outcome
// both through the calls and on the real disk. SetUp mounts root and keeps the volume's reference
// number, which most lookups start from. Names go in as Pascal strings copied to guest memory and
// come back in an FSSpec with a volume and a directory id. An FSSpec returned along with fnfErr is
// still usable: it names a file that can then be created, which is how tests make new files.
std::string Pascal(const std::string& text) { return std::string(1, char(text.size())) + text; }
// Names in parameter blocks are guest pointers: they live in the arena.
const unsigned char* P(const std::string& pascal) { return test::GuestBytes(pascal); }
// The first byte is the length and the text has no terminating zero, so the length must be passed
// along.
std::string Name(const FSSpec& spec) { return std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]); }


class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    macshim::ResetLayer();
    volume = macshim::MountFolder(root);
    // Mounted volumes have negative numbers; 0 stands for the default volume.
    ASSERT_LT(volume, 0);
  }
  void TearDown() override { macshim::ResetLayer(); }
  // Returns the spec even when the lookup gives an error, so a test can expect fnfErr and go on to
  // create the file.
  FSSpec Spec(const std::string& name, OSErr expect = noErr) {
    FSSpec spec{};
    std::string p = Pascal(name);
    EXPECT_EQ(FSMakeFSSpec(volume, 0, P(p), &spec), expect) << name;
    return spec;
  }
  // Goes straight to the disk, so names are given in their UTF-8 disk form. The stream is a
  // temporary and closes at the end of the statement, before a File Manager call can look at the
  // file.
  void Write(const std::string& diskName, const std::string& data) { std::ofstream(root / diskName) << data; }

  testsupport::TemporaryFolder folder;
  // Built from folder, so it must stay declared after it.
  fs::path root = folder.path();
  SInt16 volume = 0;
};

TEST_F(FilesTest, CreateWriteReadRenameDelete) {
  FSSpec spec = Spec("Notes", fnfErr);
  // The unary plus passes the macro a plain integer instead of the struct field itself.
  EXPECT_EQ(+spec.vRefNum, volume);
  EXPECT_EQ(+spec.parID, fsRtDirID);
  EXPECT_EQ(Name(spec), "Notes");
  ASSERT_EQ(FSpCreate(&spec, FourCharCode("Vokt"), FourCharCode("TEXT"), smSystemScript), noErr);
  EXPECT_EQ(FSpCreate(&spec, 0, 0, 0), dupFNErr);

  SInt16 ref = 0;
  ASSERT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &ref), noErr);
  SInt32 count = 11;
  ASSERT_EQ(FSWrite(ref, &count, "hello world"), noErr);
  EXPECT_EQ(count, 11);
  SInt32 eof = 0, pos = 0;
  EXPECT_EQ(GetEOF(ref, &eof), noErr);
  EXPECT_EQ(eof, 11);
  EXPECT_EQ(SetFPos(ref, fsFromStart, 6), noErr);
  char buffer[32] = {};
  // From position 6 of 11 only five bytes remain. The count goes in as 20 and comes back as 5, and
  // the data is delivered despite the error.
  count = 20;
  EXPECT_EQ(FSRead(ref, &count, buffer), eofErr);  // a short read reports the end of the file
  EXPECT_EQ(count, 5);
  EXPECT_STREQ(buffer, "world");
  EXPECT_EQ(GetFPos(ref, &pos), noErr);
  EXPECT_EQ(pos, 11);
  // Offsets from the end are negative going back: 11 minus 5 is 6.
  EXPECT_EQ(SetFPos(ref, fsFromLEOF, -5), noErr);
  EXPECT_EQ(GetFPos(ref, &pos), noErr);
  EXPECT_EQ(pos, 6);
  // Before the start and past the end are different errors.
  EXPECT_EQ(SetFPos(ref, fsFromStart, -1), posErr);
  EXPECT_EQ(SetFPos(ref, fsFromStart, 12), eofErr);
  EXPECT_EQ(SetEOF(ref, 5), noErr);
  EXPECT_EQ(GetFPos(ref, &pos), noErr);
  EXPECT_EQ(pos, 5);  // the mark follows a shortened end
  // An open file cannot be deleted, so the close has to come first.
  EXPECT_EQ(FSpDelete(&spec), fBsyErr);
  EXPECT_EQ(FSClose(ref), noErr);
  EXPECT_EQ(FSClose(ref), rfNumErr);
  EXPECT_EQ(testsupport::ReadFileBytes(root / "Notes"), "hello");

  FInfo info{};
  EXPECT_EQ(FSpGetFInfo(&spec, &info), noErr);
  EXPECT_EQ(+info.fdType, FourCharCode("TEXT"));
  EXPECT_EQ(+info.fdCreator, FourCharCode("Vokt"));

  std::string newName = Pascal("Renamed");
  ASSERT_EQ(FSpRename(&spec, P(newName)), noErr);
  EXPECT_FALSE(fs::exists(root / "Notes"));
  EXPECT_TRUE(fs::exists(root / "Renamed"));
  // Looked up again because spec still holds the old name.
  FSSpec renamed = Spec("renamed");
  EXPECT_EQ(FSpGetFInfo(&renamed, &info), noErr);
  EXPECT_EQ(+info.fdType, FourCharCode("TEXT"));  // Finder information moves with the file
  EXPECT_EQ(FSpDelete(&renamed), noErr);
  EXPECT_EQ(FSpDelete(&renamed), fnfErr);
  // Failed and repeated calls above must not leave an open file behind.
  EXPECT_EQ(macshim::OpenFileCount(), 0);
}

TEST_F(FilesTest, LookUpIgnoresCaseAndKeepsTheDiskName) {
  Write("ReadMe.TXT", "abc");
  Write("caf\xC3\xA9", "x");  // "café" on disk in UTF-8
  FSSpec spec = Spec("README.txt");
  EXPECT_EQ(Name(spec), "ReadMe.TXT");
  // Case folding covers accented letters too, and the name returned is the one on disk, not the
  // one asked for.
  FSSpec accented = Spec("CAF\x83");  // "CAFÉ" in Mac Roman
  EXPECT_EQ(Name(accented), "caf\x8E");
  SInt16 ref = 0;
  ASSERT_EQ(FSpOpenDF(&spec, fsRdPerm, &ref), noErr);
  SInt32 count = 3;
  EXPECT_EQ(FSWrite(ref, &count, "zzz"), wrPermErr);
  EXPECT_EQ(FSClose(ref), noErr);

  // A file created under a Mac Roman name gets its UTF-8 form on disk.
  FSSpec created = Spec("R\x8Esum\x8E", fnfErr);
  ASSERT_EQ(FSpCreate(&created, 0, 0, 0), noErr);
  EXPECT_TRUE(fs::exists(root / "R\xC3\xA9sum\xC3\xA9"));
  // Renaming to a name that differs only in case is allowed; to another file's name is not.
  std::string upper = Pascal("README.TXT"), other = Pascal("caf\x8E");
  EXPECT_EQ(FSpRename(&spec, P(upper)), noErr);
  EXPECT_TRUE(fs::exists(root / "README.TXT"));
  // The new spec takes up the name as it now stands on disk.
  spec = Spec("readme.txt");
  EXPECT_EQ(FSpRename(&spec, P(other)), dupFNErr);
}

TEST_F(FilesTest, SlashesAndDotsInMacNamesStayInsideTheVolume) {
  fs::create_directory(root / "sub");
  Write("secret", "outside");
  // A '/' in a Mac name is part of the name: the file lands in the volume root as "a:b".
  FSSpec slash = Spec("a/b", fnfErr);
  ASSERT_EQ(FSpCreate(&slash, 0, 0, 0), noErr);
  // The separators trade places: ':' divides Mac paths and '/' divides disk paths, so a slash in a
  // Mac name is stored as a colon and turned back when read.
  EXPECT_TRUE(fs::exists(root / "a:b"));
  EXPECT_FALSE(fs::exists(root / "a"));
  FSSpec back = Spec("A/B");
  EXPECT_EQ(Name(back), "a/b");
  FSSpec escape = Spec("../secret", fnfErr);  // one name, not a step up
  EXPECT_EQ(+escape.parID, fsRtDirID);

  FSSpec spec{};
  // A component of one or two dots is refused, even within a path. A doubled colon goes up a
  // folder, so "::secret" and ":sub:::x" both climb above the root and fail. A zero byte would cut
  // the disk name short. Without a leading colon the first part names a volume, which is why
  // "missing:x" gives nsvErr while ":nosuch:x" gives dirNFErr.
  const std::pair<std::string, OSErr> cases[] = {
      {"..", bdNamErr},        {".", bdNamErr},          {":sub:..:x", bdNamErr},
      {"::secret", dirNFErr},  {":sub:::x", dirNFErr},   {std::string("a\0b", 3), bdNamErr},
      {"missing:x", nsvErr},   {":nosuch:x", dirNFErr},
  };
  for (const auto& [name, err] : cases) {
    std::string p = Pascal(name);
    EXPECT_EQ(FSMakeFSSpec(volume, 0, P(p), &spec), err) << name;
  }
  // Partial paths with ':' are Mac separators.
  Write("sub/inner", "in");
  FSSpec inner = Spec(":SUB:Inner");
  EXPECT_NE(+inner.parID, fsRtDirID);
  EXPECT_EQ(Name(inner), "inner");
  // Down into sub, up to the root and down again: a folder keeps one directory id whichever way it
  // is reached.
  FSSpec again = Spec(":sub::sub:inner");
  EXPECT_EQ(+again.parID, +inner.parID);
  std::string path;
  EXPECT_EQ(macshim::FSSpecToPath(&inner, &path), noErr);
  EXPECT_EQ(path, (root / "sub" / "inner").string());
}

TEST_F(FilesTest, DatesComeFromTheClockInSecondsSince1904) {
  macshim::SetVirtualClock(true);
  const UInt32 created = 3786825600u;  // 2024-01-01 in Toolbox seconds (local time)
  macshim::SetVirtualDateTime(created);
  FSSpec spec = Spec("dated", fnfErr);
  ASSERT_EQ(FSpCreate(&spec, 0, 0, 0), noErr);
  // An hour later, so that the creation and modification dates can be told apart.
  macshim::SetVirtualDateTime(created + 3600);
  SInt16 ref = 0;
  ASSERT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &ref), noErr);
  SInt32 count = 1;
  ASSERT_EQ(FSWrite(ref, &count, "x"), noErr);
  ASSERT_EQ(FSClose(ref), noErr);

  HParamBlockRec pb{};
  std::string name = Pascal("DATED");
  pb.fileParam.ioNamePtr = const_cast<unsigned char*>(P(name));
  pb.fileParam.ioVRefNum = volume;
  pb.fileParam.ioDirID = fsRtDirID;
  ASSERT_EQ(PBHGetFInfoSync(&pb), noErr);
  EXPECT_EQ(+pb.fileParam.ioFlCrDat, created);
  EXPECT_EQ(+pb.fileParam.ioFlMdDat, created + 3600);
  EXPECT_EQ(+pb.fileParam.ioFlLgLen, 1);
  // On disk the modification time is the same moment in Unix time.
  struct stat st;
  ASSERT_EQ(stat((root / "dated").c_str(), &st), 0);
  EXPECT_EQ(macshim::UnixToMacSeconds(st.st_mtime), created + 3600);
}

TEST_F(FilesTest, DefaultVolumeIsTheCurrentFolder) {
  // Drops the volume mounted by SetUp, so that volume 0 falls back to the current folder.
  macshim::ResetFileManager();
  fs::path old = fs::current_path();
  // The current folder belongs to the whole process. Only EXPECT is used until it is restored,
  // since a failing ASSERT would return early and leave later tests in a folder about to be
  // removed.
  fs::current_path(root);
  Write("here.txt", "1");
  FSSpec spec{};
  std::string name = Pascal("HERE.TXT");
  EXPECT_EQ(FSMakeFSSpec(0, 0, P(name), &spec), noErr);
  std::string path;
  EXPECT_EQ(macshim::FSSpecToPath(&spec, &path), noErr);
  // Canonical because the temporary path may lead through a symbolic link.
  EXPECT_EQ(fs::path(path), fs::canonical(root / "here.txt"));
  fs::current_path(old);
}

TEST_F(FilesTest, ErrorCodes) {
  FSSpec spec{};
  std::string name = Pascal("x");
  EXPECT_EQ(FSMakeFSSpec(-99, 0, P(name), &spec), nsvErr);
  // The volume is known here and only the directory id is not, hence a different error from the
  // line before.
  EXPECT_EQ(FSMakeFSSpec(volume, 12345, P(name), &spec), dirNFErr);
  SInt32 count = 1;
  char byte;
  EXPECT_EQ(FSRead(77, &count, &byte), rfNumErr);
  spec = Spec("missing", fnfErr);
  SInt16 ref = 0;
  EXPECT_EQ(FSpOpenDF(&spec, fsRdPerm, &ref), fnfErr);
  EXPECT_EQ(FSpDelete(&spec), fnfErr);
  FInfo info;
  EXPECT_EQ(FSpGetFInfo(&spec, &info), fnfErr);
  Write("two", "ab");
  spec = Spec("two");
  SInt16 first = 0, second = 0;
  ASSERT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &first), noErr);
  // A second open for writing fails but still hands back the reference number of the path already
  // open.
  EXPECT_EQ(FSpOpenDF(&spec, fsWrPerm, &second), opWrErr);
  EXPECT_EQ(second, first);
  count = -1;
  EXPECT_EQ(FSRead(first, &count, &byte), paramErr);
  EXPECT_EQ(FSClose(first), noErr);
  // 200 characters fit a Pascal string, but each takes two bytes in UTF-8, and the result is too
  // long for a disk file name.
  std::string longName = Pascal(std::string(200, '\x8E'));  // 400 bytes in UTF-8
  EXPECT_EQ(FSMakeFSSpec(volume, 0, P(longName), &spec), bdNamErr);
}

TEST_F(FilesTest, ParameterBlockCalls) {
  std::string dirName = Pascal("Folder"), fileName = Pascal("data"), newName = Pascal("moved");
  HParamBlockRec pb{};
  pb.fileParam.ioNamePtr = const_cast<unsigned char*>(P(dirName));
  pb.fileParam.ioVRefNum = volume;
  pb.fileParam.ioDirID = fsRtDirID;
  ASSERT_EQ(PBDirCreateSync(&pb), noErr);
  // The call writes the new folder's id over the parent id, so it is saved before the block is
  // cleared.
  const SInt32 folder = pb.fileParam.ioDirID;
  EXPECT_GT(folder, fsRtDirID);

  pb = HParamBlockRec{};
  pb.fileParam.ioNamePtr = const_cast<unsigned char*>(P(fileName));
  pb.fileParam.ioVRefNum = volume;
  pb.fileParam.ioDirID = folder;
  ASSERT_EQ(PBHCreateSync(&pb), noErr);
  EXPECT_EQ(PBHCreateSync(&pb), dupFNErr);
  // The error is both returned and stored in the block.
  EXPECT_EQ(pb.fileParam.ioResult, dupFNErr);
  // The block still holds the name, volume and folder from the create call; opening needs only the
  // permission added.
  pb.ioParam.ioPermssn = fsRdWrPerm;
  ASSERT_EQ(PBHOpenSync(&pb), noErr);
  const SInt16 ref = pb.ioParam.ioRefNum;

  ParamBlockRec io{};
  io.ioParam.ioRefNum = ref;
  static char buffer[16] = "0123456789";
  io.ioParam.ioBuffer = buffer;
  io.ioParam.ioReqCount = 10;
  io.ioParam.ioPosMode = fsFromStart;
  io.ioParam.ioPosOffset = 0;
  ASSERT_EQ(PBWriteSync(&io), noErr);
  EXPECT_EQ(+io.ioParam.ioActCount, 10);
  static char back[16];
  io.ioParam.ioBuffer = back;
  io.ioParam.ioReqCount = 8;
  // Four back from the end of ten bytes is position 6, so "6789" is read and the position ends at
  // 10.
  io.ioParam.ioPosMode = fsFromLEOF;
  io.ioParam.ioPosOffset = -4;
  EXPECT_EQ(PBReadSync(&io), eofErr);  // only four bytes remain
  EXPECT_EQ(+io.ioParam.ioActCount, 4);
  EXPECT_STREQ(back, "6789");
  EXPECT_EQ(+io.ioParam.ioPosOffset, 10);

  // Newline mode stops a read after the newline character given in the mode's high byte.
  std::memset(back, 0, sizeof back);
  io.ioParam.ioBuffer = back;
  io.ioParam.ioReqCount = 10;
  // The high byte is the newline character, 0x80 turns the mode on and the low bits give the
  // origin. From position 1 the read takes "1234", newline character included, and stops at 5
  // without an error.
  io.ioParam.ioPosMode = SInt16(('4' << 8) | 0x80 | fsFromStart);
  io.ioParam.ioPosOffset = 1;
  ASSERT_EQ(PBReadSync(&io), noErr);
  EXPECT_STREQ(back, "1234");
  EXPECT_EQ(+io.ioParam.ioPosOffset, 5);

  FCBPBRec fcb{};
  static Str255 openName;
  // An output buffer: the call looks the file up by reference number and writes its name here.
  fcb.ioNamePtr = openName;
  fcb.ioRefNum = ref;
  ASSERT_EQ(PBGetFCBInfoSync(&fcb), noErr);
  EXPECT_EQ(+fcb.ioFCBEOF, 10);
  EXPECT_EQ(+fcb.ioFCBParID, folder);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(openName + 1), openName[0]), "data");
  // This block still carries the reference number of the open file.
  ASSERT_EQ(PBCloseSync(&io), noErr);

  // The catalog by index lists the folder's entries in name order; index -1 is the folder itself.
  std::ofstream(root / "Folder" / "Apple") << "a";
  CInfoPBRec cat{};
  static Str255 found;
  cat.hFileInfo.ioNamePtr = found;
  cat.hFileInfo.ioVRefNum = volume;
  cat.hFileInfo.ioDirID = folder;
  // Indexes start at 1: Apple is first, data second.
  cat.hFileInfo.ioFDirIndex = 2;
  ASSERT_EQ(PBGetCatInfoSync(&cat), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(found + 1), found[0]), "data");
  EXPECT_EQ(+cat.hFileInfo.ioFlLgLen, 10);
  EXPECT_EQ(+cat.hFileInfo.ioFlParID, folder);
  // Set again because the call also uses this field for output; a leftover value would name the
  // wrong folder.
  cat.hFileInfo.ioDirID = folder;
  cat.hFileInfo.ioFDirIndex = 3;
  // Running past the last entry gives fnfErr, which is how a loop over a folder knows to stop.
  EXPECT_EQ(PBGetCatInfoSync(&cat), fnfErr);
  cat.dirInfo.ioDrDirID = folder;
  cat.hFileInfo.ioFDirIndex = -1;
  ASSERT_EQ(PBGetCatInfoSync(&cat), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(found + 1), found[0]), "Folder");
  EXPECT_TRUE(cat.dirInfo.ioFlAttrib & kioFlAttribDirMask);
  // Counts the entries of the folder, Apple and data.
  EXPECT_EQ(+cat.dirInfo.ioDrNmFls, 2);
  EXPECT_EQ(+cat.dirInfo.ioDrParID, fsRtDirID);

  pb = HParamBlockRec{};
  pb.ioParam.ioNamePtr = const_cast<unsigned char*>(P(fileName));
  pb.ioParam.ioVRefNum = volume;
  pb.fileParam.ioDirID = folder;
  // A rename passes the new name through this general-purpose field.
  pb.ioParam.ioMisc = reinterpret_cast<Ptr>(test::GuestBytes(newName));
  ASSERT_EQ(PBHRenameSync(&pb), noErr);
  EXPECT_TRUE(fs::exists(root / "Folder" / "moved"));
  // Renaming a folder keeps its directory id valid.
  FSSpec folderSpec = Spec("folder");
  std::string renamedFolder = Pascal("Box");
  ASSERT_EQ(FSpRename(&folderSpec, P(renamedFolder)), noErr);
  FSSpec moved{};
  // Uses the id saved when the folder was created, and finds the file although the folder is now
  // called Box.
  EXPECT_EQ(FSMakeFSSpec(volume, folder, P(newName), &moved), noErr);
  std::string path;
  EXPECT_EQ(macshim::FSSpecToPath(&moved, &path), noErr);
  EXPECT_EQ(path, (root / "Box" / "moved").string());

  // The classic volume block is filled only as far as its 64 bytes.
  Write("top", "1");
  unsigned char block[80];
  // The buffer is larger than the block and filled with a marker, so an intact byte 64 shows that
  // the call wrote nothing just past the end.
  std::memset(block, 0xAB, sizeof block);
  auto* volumeBlock = reinterpret_cast<ParmBlkPtr>(block);
  // A null pointer means that the volume's name is not wanted.
  volumeBlock->volumeParam.ioNamePtr = nullptr;
  volumeBlock->volumeParam.ioVRefNum = volume;
  // Index 0 selects the volume by its reference number.
  volumeBlock->volumeParam.ioVolIndex = 0;
  ASSERT_EQ(PBGetVInfoSync(volumeBlock), noErr);
  EXPECT_EQ(block[64], 0xAB);
  EXPECT_EQ(+volumeBlock->volumeParam.ioVNmFls, 1);  // files in the root; the folder "Box" is not one
}

TEST_F(FilesTest, SpecialFoldersAndAliases) {
  macshim::SetSpecialFolder(FourCharCode("pref"), (root / "prefs").string());
  SInt16 v = 0;
  SInt32 dir = 0;
  // Without permission to create it, a folder that does not exist is only reported.
  EXPECT_EQ(FindFolder(0, FourCharCode("pref"), FALSE, &v, &dir), fnfErr);
  ASSERT_EQ(FindFolder(0, FourCharCode("pref"), TRUE, &v, &dir), noErr);
  EXPECT_TRUE(fs::is_directory(root / "prefs"));
  // The special folder is the root of a volume of its own, so v differs from volume.
  EXPECT_EQ(dir, fsRtDirID);
  FSSpec spec{};
  std::string name = Pascal("settings");
  EXPECT_EQ(FSMakeFSSpec(v, dir, P(name), &spec), fnfErr);
  ASSERT_EQ(FSpCreate(&spec, 0, 0, 0), noErr);
  EXPECT_TRUE(fs::exists(root / "prefs" / "settings"));
  // A type without a registered folder fails even when creation is allowed.
  EXPECT_EQ(FindFolder(0, FourCharCode("zzzz"), TRUE, &v, &dir), fnfErr);

  // Both start as TRUE so that FALSE afterwards proves the call set them.
  Boolean isFolder = TRUE, aliased = TRUE;
  EXPECT_EQ(ResolveAliasFile(&spec, TRUE, &isFolder, &aliased), noErr);
  EXPECT_FALSE(isFolder);
  EXPECT_FALSE(aliased);
  FSSpec missing = Spec("gone", fnfErr);
  EXPECT_EQ(ResolveAliasFile(&missing, TRUE, &isFolder, &aliased), fnfErr);
}

TEST(MacRoman, RoundTripsEveryByteThroughUtf8) {
  std::string all;
  // Starts at 1, leaving out the zero byte.
  for (int c = 1; c < 256; ++c) all.push_back(char(c));
  std::string back;
  EXPECT_TRUE(macshim::Utf8ToMacRoman(macshim::MacRomanToUtf8(all), &back));
  EXPECT_EQ(back, all);
  EXPECT_EQ(macshim::MacRomanToUtf8("\xA5"), "\xE2\x80\xA2");  // bullet
  // The three-byte character and the stray byte become one question mark apiece. The result is
  // filled in even though the call returns false to report the loss.
  EXPECT_FALSE(macshim::Utf8ToMacRoman("\xE4\xB8\xAD\xFF", &back));  // no Mac Roman form; a stray byte
  EXPECT_EQ(back, "??");
  EXPECT_TRUE(macshim::EqualMacNames("caf\x8E", "CAF\x83"));
  // Case is ignored but accents are not.
  EXPECT_FALSE(macshim::EqualMacNames("cafe", "caf\x8E"));
}

}  // namespace
