/*
 * Compiles short text descriptions into resource files in a temporary volume, opens them through
 * the Resource Manager calls and compares handles, attributes and result codes with what is
 * expected. Most tests use the ResourceVolume fixture, which mounts a fresh folder and resets the
 * layer around each test. The calls share a chain of open files with one current file, so the
 * order of opening, UseResFile and closing decides what a lookup finds. Changes live in memory
 * until a write or a close, which is why tests reopen the file to see what was stored. ResError
 * reports on the latest call, so it is checked straight after the call in question.
 */
#include <cstdint>
#include <string>

#include "macshim/resources/ResourceFormat.h"
#include "resources_fixture.h"

using namespace restest;

namespace {

const ResType kSTRList = FourCharCode("STR#");
const ResType kALRT = FourCharCode("ALRT");
const ResType kDITL = FourCharCode("DITL");
const ResType kMENU = FourCharCode("MENU");
const ResType kDATA = FourCharCode("DATA");

// This is a raw string, so \xe9 reaches the resource compiler as four characters and is decoded
// there. In DATA 1 the fields before "align 4" take 1 + 2 + 4 + 2 + 3 = 12 bytes, so the alignment
// adds nothing there.
const char* kSource = R"(
# the alert the host shows for unimplemented traps
resource 'ALRT' 500 "Report" purgeable { alert 40 40 140 400 ditl 500 stages 0x5555 }
resource 'DITL' 500 {
  items {
    button 70 300 90 360 "OK"
    statictext 10 60 60 350 disabled "^0"
    icon 10 10 42 42 disabled 0
  }
}
resource 'STR#' 2000 locked { strings { "first" "second" "caf\xe9" } }
resource 'MENU' 128 { menu 128 "File" { item "New" key 'N' item "-" item "Quit" key 'Q' } }
resource 'DATA' 1 "Numbers" protected { int8 -1 int16 0x1234 int32 'ABCD' pstring "x" cstring "yz" align 4 hex "de ad" rect 1 2 3 4 }
resource 'DATA' 2 { }
)";

template <typename T>
std::string Host(T v) {
  // Takes the value's bytes in the machine's own order, because a loaded handle must hold numbers
  // as the program reads them. On a little-endian machine Host<int16_t>(40) is 28 00.
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

TEST_F(ResourceVolume, CompiledFileReadsBackEveryResourceNameAndAttribute) {
  Compile("app.rsrc", kSource);
  SInt16 ref = Open("app.rsrc");
  ASSERT_GT(ref, 0) << ResError();
  EXPECT_EQ(CurResFile(), ref);
  // Six resources but five types, since both DATA resources share one. Types are indexed in the
  // order the source first names them, from ALRT at 1 to DATA at 5.
  EXPECT_EQ(Count1Types(), 5);
  ResType type = 0;
  Get1IndType(&type, 1);
  EXPECT_EQ(type, kALRT);
  Get1IndType(&type, 5);
  EXPECT_EQ(type, kDATA);
  Get1IndType(&type, 6);
  EXPECT_EQ(ResError(), resNotFound);
  EXPECT_EQ(Count1Resources(kDATA), 2);

  // The bytes are those of the loaded handle. Strings with zeros inside are built with an explicit
  // length, or they would end at the first zero. Literals such as "\x04" "File" are split because
  // F is a hexadecimal digit and would join the escape. A disabled dialog item has 0x80 added to
  // its type, so static text 0x08 becomes 0x88 and an icon 0x20 becomes 0xA0.
  struct Expected {
    ResType type;
    SInt16 id;
    const char* name;
    SInt16 attrs;
    std::string bytes;
  } expected[] = {
      {kALRT, 500, "Report", resPurgeable,
       Host<int16_t>(40) + Host<int16_t>(40) + Host<int16_t>(140) + Host<int16_t>(400) + Host<int16_t>(500) +
           Host<int16_t>(0x5555)},
      {kDITL, 500, "", 0,
       Host<int16_t>(2) +                                                                           // count - 1
           Host<int32_t>(0) + Host<int16_t>(70) + Host<int16_t>(300) + Host<int16_t>(90) + Host<int16_t>(360) +
           "\x04\x02OK" +                                                                           // button
           Host<int32_t>(0) + Host<int16_t>(10) + Host<int16_t>(60) + Host<int16_t>(60) + Host<int16_t>(350) +
           "\x88\x02^0" +                                                                           // static text
           Host<int32_t>(0) + Host<int16_t>(10) + Host<int16_t>(10) + Host<int16_t>(42) + Host<int16_t>(42) +
           std::string("\xA0\x02\x00\x00", 4)},                                                     // icon 0
      {kSTRList, 2000, "", resLocked, Host<int16_t>(3) + "\x05" "first" "\x06" "second" "\x04" "caf\xE9"},
      {kMENU, 128, "", 0,
       Host<int16_t>(128) + std::string(8, '\0') + Host<uint32_t>(0xFFFFFFFF) + "\x04" "File" + "\x03New" +
           std::string("\0N\0\0", 4) + "\x01-" + std::string(4, '\0') + "\x04Quit" + std::string("\0Q\0\0", 4) +
           std::string(1, '\0')},
      {kDATA, 1, "Numbers", resProtected,
       "\xFF" + Host<uint16_t>(0x1234) + Host<uint32_t>(0x41424344) + "\x01x" + std::string("yz\0", 3) + "\xDE\xAD" + Host<int16_t>(1) + Host<int16_t>(2) + Host<int16_t>(3) +
           Host<int16_t>(4)},
      {kDATA, 2, "", 0, ""},
  };
  for (const Expected& e : expected) {
    Handle h = Get1Resource(e.type, e.id);
    ASSERT_NE(h, nullptr) << e.id;
    EXPECT_EQ(Bytes(h), e.bytes) << e.id;
    SInt16 id = 0;
    ResType t = 0;
    Str255 name;
    GetResInfo(h, &id, &t, name);
    EXPECT_EQ(id, e.id);
    EXPECT_EQ(t, e.type);
    // Names come back as Pascal strings: the length is in name[0] and the text starts at name[1].
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), e.name);
    // The comparison is exact, so it also shows that loading a resource does not mark it as
    // changed.
    EXPECT_EQ(GetResAttrs(h), e.attrs);
    EXPECT_EQ(GetResourceSizeOnDisk(h), SInt32(e.bytes.size()));
    EXPECT_EQ(HomeResFile(h), ref);
    EXPECT_EQ(Get1Resource(e.type, e.id), h) << "a loaded resource is the same handle";
  }
  Handle list = GetResource(kSTRList, 2000);
  EXPECT_TRUE(HGetState(list) & (1 << kHandleLockedBit)) << "locked attribute locks the handle";
  EXPECT_TRUE(HGetState(list) & (1 << kHandleIsResourceBit));

  std::string numbers = Pascal("NUMBERS");
  EXPECT_EQ(GetNamedResource(kDATA, P(numbers)), Get1Resource(kDATA, 1)) << "names match without regard to case";
  EXPECT_EQ(Get1IndResource(kDATA, 2), Get1Resource(kDATA, 2));
  // DATA has two resources, so index 3 is the first one past the end.
  EXPECT_EQ(Get1IndResource(kDATA, 3), nullptr);
  EXPECT_EQ(ResError(), resNotFound);
  EXPECT_EQ(Get1Resource(kDATA, 3), nullptr);
  EXPECT_EQ(ResError(), resNotFound);
  CloseResFile(ref);
  EXPECT_EQ(ResError(), noErr);
  // With the only opened file closed, the current file is 0, the number the system file's
  // resources report as their home.
  EXPECT_EQ(CurResFile(), 0);
}

TEST_F(ResourceVolume, ChainSearchesFromTheCurrentFileTowardTheOldest) {
  // DATA 1 is in both files, so the text a lookup returns tells which file answered. DATA 2 and
  // CODE 7 are in one file each.
  Compile("base.rsrc", "resource 'DATA' 1 { text \"base one\" } resource 'DATA' 2 { text \"base two\" }");
  Compile("top.rsrc", "resource 'DATA' 1 { text \"top one\" } resource 'CODE' 7 { int8 7 }");
  SInt16 base = Open("base.rsrc");
  SInt16 top = Open("top.rsrc");
  ASSERT_GT(base, 0);
  ASSERT_GT(top, 0);
  EXPECT_NE(base, top);
  EXPECT_EQ(CurResFile(), top);
  EXPECT_EQ(Open("base.rsrc"), base) << "opening an open file gives its reference number";
  // Sets the current file outright, so the checks below do not depend on which file the second
  // open left current.
  UseResFile(top);

  EXPECT_EQ(Bytes(GetResource(kDATA, 1)), "top one");
  EXPECT_EQ(Bytes(GetResource(kDATA, 2)), "base two") << "plain forms search down the chain";
  EXPECT_EQ(Get1Resource(kDATA, 2), nullptr) << "Get1 forms search the current file only";
  // One in top and two in base: DATA 1 is counted in both files, although top's copy hides base's
  // from a lookup by ID.
  EXPECT_EQ(CountResources(kDATA), 3);
  EXPECT_EQ(Count1Resources(kDATA), 1);
  // Indexes run on through the chain from the current file. Top's single DATA has index 1, so
  // base's first has index 2, and a resource hidden by ID can still be reached this way.
  EXPECT_EQ(Bytes(GetIndResource(kDATA, 2)), "base one");
  EXPECT_EQ(HomeResFile(GetResource(kDATA, 2)), base);
  EXPECT_GE(UniqueID(kDATA), 128);
  // ID 7 is the only CODE in use, and the search for a free ID starts at 128.
  EXPECT_EQ(Unique1ID(FourCharCode("CODE")), 128);

  UseResFile(base);
  EXPECT_EQ(Bytes(GetResource(kDATA, 1)), "base one") << "files above the current one are not searched";
  EXPECT_EQ(GetResource(FourCharCode("CODE"), 7), nullptr);
  // An unknown reference number is an error and leaves the current file as it was.
  UseResFile(12345);
  EXPECT_EQ(ResError(), resFNotFound);
  EXPECT_EQ(CurResFile(), base);

  UseResFile(top);
  CloseResFile(top);
  EXPECT_EQ(CurResFile(), base) << "closing the current file makes the one below current";
  EXPECT_EQ(Bytes(GetResource(kDATA, 1)), "base one");
}

TEST_F(ResourceVolume, ChangesReachTheDiskOnlyWhenWritten) {
  Compile("doc.rsrc", "resource 'DATA' 1 \"one\" { text \"alpha\" } resource 'DATA' 2 { text \"beta\" }");
  std::string original = ReadFile("doc.rsrc");
  SInt16 ref = Open("doc.rsrc");
  ASSERT_GT(ref, 0);

  Handle added = NewHandle(3);
  memcpy(*added, "new", 3);
  std::string name = Pascal("Added");
  // From here the handle belongs to the resource file, so the test does not dispose of it.
  AddResource(added, FourCharCode("NEW "), 300, P(name));
  EXPECT_EQ(ResError(), noErr);
  EXPECT_EQ(GetResAttrs(added), resChanged);
  RemoveResource(GetResource(kDATA, 2));
  EXPECT_EQ(ResError(), noErr);
  Handle one = GetResource(kDATA, 1);
  // The text grows from five bytes to eight, so the handle is resized before the copy. *one is
  // read again afterwards because resizing may move the block.
  SetHandleSize(one, 8);
  memcpy(*one, "ALPHA v2", 8);
  // Marks the resource for writing. The new bytes are in the handle already, but the file is only
  // told about them here.
  ChangedResource(one);
  EXPECT_EQ(ReadFile("doc.rsrc"), original) << "nothing is written before the program says so";
  // The removal shows in memory at once, while the file on disk still holds DATA 2.
  EXPECT_EQ(Count1Resources(kDATA), 1);

  UpdateResFile(ref);
  EXPECT_EQ(ResError(), noErr);
  EXPECT_NE(ReadFile("doc.rsrc"), original);
  EXPECT_EQ(GetResAttrs(one), 0) << "written resources are no longer changed";
  CloseResFile(ref);

  // Reopening after the close reads the map from disk again, so the checks below see what was
  // stored and not what was in memory.
  ref = Open("doc.rsrc");
  ASSERT_GT(ref, 0);
  EXPECT_EQ(Count1Types(), 2);
  EXPECT_EQ(Bytes(Get1Resource(kDATA, 1)), "ALPHA v2");
  EXPECT_EQ(Get1Resource(kDATA, 2), nullptr);
  Handle again = Get1Resource(FourCharCode("NEW "), 300);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Bytes(again), "new");
  Str255 got;
  GetResInfo(again, nullptr, nullptr, got);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got + 1), got[0]), "Added");

  // WriteResource and CloseResFile write too.
  SetResInfo(again, 301, nullptr);
  // The length stays at three bytes, so the handle needs no resizing this time.
  memcpy(*again, "NEW", 3);
  ChangedResource(again);
  WriteResource(again);
  EXPECT_EQ(ResError(), noErr);
  // This resource gets no write call of its own; closing the file has to store it.
  Handle extra = NewHandle(1);
  **extra = 'x';
  AddResource(extra, kDATA, 9, nullptr);
  CloseResFile(ref);
  ref = Open("doc.rsrc", fsRdPerm);
  EXPECT_EQ(Bytes(Get1Resource(FourCharCode("NEW "), 301)), "NEW");
  EXPECT_EQ(Bytes(Get1Resource(kDATA, 9)), "x");
  // The on-disk copy keeps every byte in step: a second reader sees the same.
  std::vector<macshim::ResourceEntry> entries;
  EXPECT_EQ(macshim::ParseResourceImage(ReadFile("doc.rsrc"), &entries, nullptr), noErr);
  // DATA 1, DATA 9 and the renumbered "NEW " 301. A fourth entry would mean that the old ID 300 or
  // the removed DATA 2 was still stored.
  EXPECT_EQ(entries.size(), 3u);
}

TEST_F(ResourceVolume, LoadingReleasingAndDetaching) {
  Compile("r.rsrc", "resource 'DATA' 1 purgeable { text \"purge me\" } resource 'DATA' 2 { text \"keep\" }");
  ASSERT_GT(Open("r.rsrc"), 0);

  // The setting is global and stays until changed, so it is switched back right after the one call
  // that needs it. Otherwise later lookups would return empty handles too.
  SetResLoad(false);
  Handle h = GetResource(kDATA, 1);
  SetResLoad(true);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(*h, nullptr) << "with loading off the handle comes back empty";
  MacLoadResource(h);
  EXPECT_EQ(Bytes(h), "purge me");
  EmptyHandle(h);  // as the Memory Manager does when it purges
  // The lookup must refill the same handle, because the program may still hold it from before the
  // purge.
  EXPECT_EQ(GetResource(kDATA, 1), h);
  EXPECT_EQ(Bytes(h), "purge me") << "a purged resource is read again in place";

  // The released handle is not used again; the resource is fetched anew below.
  ReleaseResource(h);
  EXPECT_EQ(ResError(), noErr);
  Handle fresh = GetResource(kDATA, 1);
  EXPECT_EQ(Bytes(fresh), "purge me");

  Handle kept = GetResource(kDATA, 2);
  // Detaching cuts the handle's tie to the file but keeps its contents. The program now has to
  // dispose of it, as it does below.
  DetachResource(kept);
  EXPECT_EQ(HomeResFile(kept), -1);
  EXPECT_EQ(ResError(), resNotFound);
  EXPECT_FALSE(HGetState(kept) & (1 << kHandleIsResourceBit));
  EXPECT_NE(GetResource(kDATA, 2), kept) << "a detached handle belongs to the program";
  DisposeHandle(kept);

  Handle disposed = GetResource(kDATA, 2);
  DisposeHandle(disposed);
  // Only the bytes are checked, since a new handle may get the address of the disposed one.
  Handle reloaded = GetResource(kDATA, 2);
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(Bytes(reloaded), "keep") << "a resource disposed by the program is read again";

  EXPECT_TRUE(HGetState(fresh) & (1 << kHandlePurgeableBit));
  // The handle starts out purgeable, and marking it changed must protect it. The purge below asks
  // for the largest amount, so whatever may be purged goes.
  ChangedResource(fresh);
  PurgeMem(0x7FFFFFFF);
  EXPECT_NE(*fresh, nullptr) << "a changed resource is no longer purged with its changes";
}

TEST_F(ResourceVolume, RefusalsAreResultCodes) {
  Compile("ro.rsrc", "resource 'DATA' 1 { text \"x\" } resource 'DATA' 2 protected { text \"y\" }");
  Compile("rw.rsrc", "resource 'DATA' 5 { text \"z\" }");
  std::string missing = Pascal("missing.rsrc");
  EXPECT_EQ(OpenRFPerm(P(missing), vRefNum, fsRdPerm), -1);
  EXPECT_EQ(ResError(), fnfErr);
  // In Mac paths a double colon means the parent folder, so this name points above the mounted
  // folder. Which error comes back is left open, but the file must not open.
  std::string escape = Pascal("::etc:passwd");
  EXPECT_EQ(OpenRFPerm(P(escape), vRefNum, fsRdPerm), -1);
  EXPECT_NE(ResError(), noErr);

  // The read-only file is opened last and so becomes current, which makes it the target of the
  // AddResource call below.
  SInt16 rw = Open("rw.rsrc");
  SInt16 ro = Open("ro.rsrc", fsRdPerm);
  ASSERT_GT(ro, 0);
  Handle x = GetResource(kDATA, 1);
  Handle data = NewHandle(1);
  AddResource(data, kDATA, 3, nullptr);
  EXPECT_EQ(ResError(), addResFailed) << "read-only file";
  ChangedResource(x);
  EXPECT_EQ(ResError(), resAttrErr);
  RemoveResource(x);
  EXPECT_EQ(ResError(), rmvResFailed);
  AddResource(x, kDATA, 4, nullptr);
  EXPECT_EQ(ResError(), addResFailed) << "already a resource";

  // The rest needs a writable file, because in a read-only one ChangedResource is refused with the
  // same resAttrErr that the release below must give.
  UseResFile(rw);
  Handle z = GetResource(kDATA, 5);
  ChangedResource(z);
  ReleaseResource(z);
  EXPECT_EQ(ResError(), resAttrErr) << "a changed resource is not released";
  AddResource(nullptr, kDATA, 6, nullptr);
  EXPECT_EQ(ResError(), addResFailed);
  // The earlier add was refused, so this handle never became a resource.
  ChangedResource(data);
  EXPECT_EQ(ResError(), resNotFound);
  UpdateResFile(777);
  EXPECT_EQ(ResError(), resFNotFound);
  // A refused add leaves the handle with the program, which has to free it.
  DisposeHandle(data);
}

TEST_F(ResourceVolume, CreatedFileStartsEmptyAndGrows) {
  std::string name = Pascal("new.rsrc");
  HCreateResFile(vRefNum, 0, P(name));
  ASSERT_EQ(ResError(), noErr);
  // Creating the same name again must report the existing file.
  HCreateResFile(vRefNum, 0, P(name));
  EXPECT_EQ(ResError(), dupFNErr);
  SInt16 ref = HOpenResFile(vRefNum, 0, P(name), fsRdWrPerm);
  ASSERT_GT(ref, 0);
  // A new file already has a valid map, one that lists no types.
  EXPECT_EQ(Count1Types(), 0);
  // The two bytes are left unset, as only the number of resources is checked. Closing the file is
  // what stores the new one.
  Handle h = NewHandle(2);
  AddResource(h, kDATA, 128, nullptr);
  CloseResFile(ref);
  ref = HOpenResFile(vRefNum, 0, P(name), fsRdPerm);
  EXPECT_EQ(Count1Resources(kDATA), 1);
}

TEST_F(ResourceVolume, InternationalTablesComeFromTheSystemFile) {
  // No file is opened in this test, so the tables have to come from the system file, whose
  // reference number is 0.
  Handle itl0 = GetIntlResource(0);
  ASSERT_NE(itl0, nullptr);
  EXPECT_EQ(GetHandleSize(itl0), 32);
  EXPECT_EQ((*itl0)[0], '.');
  EXPECT_EQ((*itl0)[1], ',');
  Handle itl1 = GetIntlResource(1);
  ASSERT_NE(itl1, nullptr);
  // Skips the first byte, where a Pascal string keeps its length.
  EXPECT_EQ(std::string(*itl1 + 1, 6), "Sunday");
  EXPECT_EQ(HomeResFile(itl1), 0);
  EXPECT_EQ(GetIntlResource(7), nullptr);
  EXPECT_EQ(ResError(), resNotFound);
}

TEST(ResourceCompiler, ErrorsNameTheLine) {
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {"resource 'DATA' 1 { int8 300 }", "line 1: 300 does not fit 8 bits"},
      {"resource 'DATA' 1 {}\nresource 'DATA' 1 {}", "line 2: duplicate resource"},
      {"resource DATA 1 {}", "line 1: expected a type such as 'STR#'"},
      {"\n\nresource 'DATA' 1 { pstring \"open }", "line 3: unclosed quote"},
      {"resource 'DATA' 1 { hex \"abc\" }", "line 1: odd number of hexadecimal digits"},
      {"resource 'DATA' 1 shiny { }", "line 1: unknown attribute `shiny`"},
      {"resource 'DATA' 1 { file \"no-such-file\" }", "line 1: cannot read /nonexistent/no-such-file (not a file)"},
      {"resource 'DATA' 1 { file \"/dev/zero\" }", "line 1: cannot read /dev/zero (not a file)"},  // would never end
      {"resource 'DATA' 1 { file \"/\" }", "line 1: cannot read / (not a file)"},
      {"resource 'DATA' 1 { frobnicate }", "line 1: unknown item `frobnicate`"},
  };
  for (const Case& c : cases) {
    std::string image, error;
    EXPECT_FALSE(macshim::CompileResources(c.source, "/nonexistent", &image, &error)) << c.source;
    EXPECT_EQ(error, c.error);
  }
}
