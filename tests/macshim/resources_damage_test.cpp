// Damaged resource files: every answer is a result code, and nothing is read outside the file (the
// sanitizer build checks the reads).
#include <random>
#include <string>

#include "macshim/resources/ResourceFormat.h"
#include "resources_fixture.h"

using namespace restest;

namespace {

// The image lists types in the order they first appear here, so it has three types (STR#, DITL,
// DATA) and four resources. The patch offsets in DamagedHeadersAndMapsAreRefused count on three
// types and on the first resource having a name.
const char* kSource = R"(
resource 'STR#' 2000 "Strings" { strings { "one" "two" } }
resource 'DITL' 500 { items { button 1 2 3 4 "OK" } }
resource 'DATA' 1 "a" { hex "0102030405060708" }
resource 'DATA' 2 "bb" purgeable { text "second" }
)";

std::string Image() {
  std::string image, error;
  EXPECT_TRUE(macshim::CompileResources(kSource, "", &image, &error)) << error;
  return image;
}

// Reads every resource of the current file through the public calls.
void ReadEverything() {
  // Type and resource indexes start at 1, so both loops run up to and including the count. The
  // bounds are asked for again on each pass and come from the damaged map itself.
  for (SInt16 t = 1; t <= Count1Types(); ++t) {
    ResType type = 0;
    Get1IndType(&type, t);
    for (SInt16 i = 1; i <= Count1Resources(type); ++i) {
      Handle h = Get1IndResource(type, i);
      // A damaged entry may yield no handle, and the lines below would then dereference null.
      if (!h) continue;
      Str255 name;
      GetResInfo(h, nullptr, nullptr, name);
      // Being volatile, the sink keeps the compiler from dropping the byte reads, which the
      // sanitizer must see happen.
      volatile char sink = 0;
      for (Size k = 0; k < GetHandleSize(h); ++k) sink = sink + (*h)[k];
    }
  }
}

}  // namespace

TEST_F(ResourceVolume, EveryTruncationIsRefused) {
  const std::string image = Image();
  // The loop stops one byte short of the full size. The complete image is opened afterwards, which
  // shows that the cut caused the refusals and not the image.
  for (size_t length = 0; length < image.size(); ++length) {
    WriteFile("cut.rsrc", image.substr(0, length));
    SInt16 ref = Open("cut.rsrc", fsRdPerm);
    EXPECT_EQ(ref, -1) << "length " << length;
    EXPECT_EQ(ResError(), length == 0 ? OSErr(eofErr) : OSErr(mapReadErr)) << "length " << length;
  }
  WriteFile("whole.rsrc", image);
  EXPECT_GT(Open("whole.rsrc", fsRdPerm), 0);
}

TEST(ResourceImage, DamagedHeadersAndMapsAreRefused) {
  const std::string image = Image();
  // Works on a copy, so each case damages a fresh image in one place only. The position is taken
  // by value and moves on with each byte written.
  auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    std::string s = image;
    for (uint8_t b : bytes) s[at++] = char(b);
    return s;
  };
  // Header bytes 4 to 7 hold the map's offset, high byte first. The casts to uint8_t stop a byte
  // of 0x80 or more from being sign-extended into the other bits.
  const uint32_t mapOffset = (uint8_t(image[4]) << 24) | (uint8_t(image[5]) << 16) | (uint8_t(image[6]) << 8) |
                             uint8_t(image[7]);
  // The type list starts with a two-byte count less one, then eight bytes per type: the code, the
  // count less one at +4 and the reference list offset at +6. With three types the first reference
  // therefore sits at typeList + 2 + 24, with its name offset at +2 and its three-byte data offset
  // at +5.
  const size_t typeList = mapOffset + 28;
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"data area past the end", patched(8, {0x7F, 0xFF, 0xFF, 0xFF})},
      {"map past the end", patched(4, {0xFF, 0xFF, 0xFF, 0x00})},
      {"map too short", patched(12, {0, 0, 0, 4})},
      {"type list offset past the map", patched(mapOffset + 24, {0xFF, 0xF0})},
      {"name list offset past the map", patched(mapOffset + 26, {0xFF, 0xF0})},
      {"type count too large", patched(typeList, {0x20, 0x00})},
      {"reference count too large", patched(typeList + 2 + 4, {0x0F, 0xFF})},
      {"reference list past the map", patched(typeList + 2 + 6, {0xFF, 0x00})},
      {"data offset past the data", patched(typeList + 2 + 3 * 8 + 5, {0xFF, 0xFF, 0xF0})},
      {"name offset past the names", patched(typeList + 2 + 3 * 8 + 2, {0x7F, 0x00})},
      {"resource length past the data", patched(256, {0x00, 0xFF, 0xFF, 0xFF})},
  };
  for (const Case& c : cases) {
    std::vector<macshim::ResourceEntry> entries;
    EXPECT_EQ(macshim::ParseResourceImage(c.bytes, &entries, nullptr), mapReadErr) << c.what;
    EXPECT_TRUE(entries.empty()) << c.what;
  }
  // The undamaged image must parse to its four entries, or the refusals above would prove nothing.
  std::vector<macshim::ResourceEntry> entries;
  EXPECT_EQ(macshim::ParseResourceImage(image, &entries, nullptr), noErr);
  EXPECT_EQ(entries.size(), 4u);
}

// Many types pointing at one long reference list must not multiply into a huge map.
TEST(ResourceImage, OverlappingReferenceListsAreRefused) {
  std::vector<macshim::ResourceSource> sources(1000);
  for (size_t i = 0; i < sources.size(); ++i) {
    // Sources 0 to 499 share one type and the other 500 get a type each, which makes 501 types.
    sources[i].type = i < 500 ? FourCharCode("AAAA") : FourCharCode("BBBB") + UInt32(i);
    sources[i].id = SInt16(i);
  }
  std::string image;
  ASSERT_EQ(macshim::BuildResourceImage(sources, 0, &image), noErr);
  // Make every one of the 501 types claim the 500-entry list of the first.
  const uint32_t mapOffset = (uint8_t(image[4]) << 24) | (uint8_t(image[5]) << 16) | (uint8_t(image[6]) << 8) |
                             uint8_t(image[7]);
  const size_t typeList = mapOffset + 28;
  // Copies the count and list offset of type 0 over those of the others. Each reference stays
  // inside the map, yet the types now claim 501 * 500 = 250500 references from a map built for
  // 1000.
  for (size_t t = 1; t < 501; ++t) {
    size_t at = typeList + 2 + t * 8;
    image[at + 4] = image[typeList + 2 + 4];
    image[at + 5] = image[typeList + 2 + 5];
    image[at + 6] = image[typeList + 2 + 6];
    image[at + 7] = image[typeList + 2 + 7];
  }
  std::vector<macshim::ResourceEntry> entries;
  EXPECT_EQ(macshim::ParseResourceImage(image, &entries, nullptr), mapReadErr);
}

TEST_F(ResourceVolume, RandomCorruptionNeverReadsOutsideTheFile) {
  const std::string image = Image();
  // The fixed seed gives the same damage on each run, so a failing round can be repeated.
  std::mt19937 rng(2024);
  int opened = 0;
  for (int round = 0; round < 300; ++round) {
    std::string damaged = image;
    int flips = 1 + int(rng() % 4);
    for (int f = 0; f < flips; ++f) damaged[rng() % damaged.size()] = char(rng());
    WriteFile("bad.rsrc", damaged);
    SInt16 ref = Open("bad.rsrc", fsRdPerm);
    if (ref < 0) {
      EXPECT_NE(ResError(), noErr);
      continue;
    }
    ++opened;
    ReadEverything();
    // Opening a file that is already open gives back its old reference number, so without this
    // close the next round's bytes would not be read.
    CloseResFile(ref);
  }
  // Without this check the test would also pass if each round were refused and ReadEverything
  // never ran.
  EXPECT_GT(opened, 0) << "flips inside resource data leave a readable file";
}
