// String-list resources through the one-entry resource cache (lib 48-51, 126) and counted lists in the
// object code's data (lib 44).
#include <cstring>
#include <string>

#include "macshim/files/Files.h"
#include "macshim/memory/Memory.h"
#include "macshim/resources/ResourceCompiler.h"
#include "macshim/resources/Resources.h"
#include "support/library_harness.h"
#include "support/temporary_folder.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace test {
namespace {

// Builds a small resource file in a temporary folder and checks what the string-list routines
// answer when called through frames on the VM stack. SetUp compiles and opens the file; the
// helpers push result slots and arguments, call a routine by number and pop what it left. Lookups
// by number, by value and by leading keyword are compared with those resources, and shared
// variables show which handle is cached. The last test lays out its list in image memory instead
// and uses none of the resources.
constexpr uint32_t kStrList = 0x53545223;  // 'STR#'
constexpr uint32_t kList = 0x4C495354;     // 'LIST'

class StringListsTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    macshim::ResetResourceManager();
    macshim::ResetFileManager();
    const SInt16 volume = macshim::MountFolder(folder_.path().string());
    std::string image, error;
    ASSERT_TRUE(macshim::CompileResources(
        "resource 'STR#' 300 { strings { \"JAN\" \"JANUARY\" \"FEB\" } }\n"
        "resource 'STR#' 301 { strings { \"alpha\" \"beta\" \"gamma\" } }\n"
        "resource 'LIST' 5 { strings { \"one\" \"two\" } }\n"
        "resource 'STR#' 302 { int16 5 pstring \"a\" pstring \"b\" }  # claims 5 strings, holds 2\n",
        folder_.path().string(), &image, &error))
        << error;
    folder_.Write("Lists.rsrc", image);
    // The prefix \x0a is the length of Lists.rsrc, 10 bytes. A reference number above 0 means the
    // file opened, and GetResource can then find its resources.
    ASSERT_GT(OpenRFPerm(reinterpret_cast<ConstStr255Param>("\x0aLists.rsrc"), volume, fsRdPerm), 0);
  }
  void TearDown() override {
    macshim::ResetResourceManager();
    macshim::ResetFileManager();
    LibraryTest::TearDown();
  }

  // The length-prefixed string at `address` (empty for 0).
  static std::string Counted(uint32_t address) {
    if (address == 0) return "";
    return std::string(reinterpret_cast<const char*>(vm::HostPtr(address + 1)), vm::Read8(address));
  }
  uint32_t Text(const std::string& bytes) {
    const uint32_t address = Alloc(uint32_t(bytes.size()) + 1);
    std::memcpy(vm::HostPtr(address), bytes.data(), bytes.size());
    return address;
  }

  uint32_t ListString(uint32_t type, uint32_t n, uint16_t id) {
    const uint32_t sp = vm::SP;
    push32(0);
    push32(id);
    push32(n);
    push32(type);
    call(49);
    // The routine drops its three arguments, 12 bytes, and leaves the 4-byte result slot for the
    // caller to pop.
    EXPECT_EQ(vm::SP, sp - 4);
    return pop32();
  }
  uint32_t StrListString(uint32_t n, uint16_t id) {
    push32(0);
    push32(id);
    push32(n);
    call(50);
    return pop32();
  }
  // Unlike the lookups by number, which count from 0, the answer here counts from 1, so that 0 can
  // mean not found.
  uint32_t FindString(const std::string& pascal, uint32_t type, uint16_t id) {
    push32(0);
    push32(id);
    push32(type);
    push32(Text(pascal));
    call(51);
    return pop32();
  }
  struct Keyword {
    int32_t index;
    uint32_t offset;  // position - start
  };
  Keyword MatchKeyword(const std::string& text, uint32_t room, uint16_t id) {
    const uint32_t start = Text(text);
    const uint32_t sp = vm::SP;
    // Two result slots: the index ends up on top and the position under it. The limit passed is
    // start + room, so a small room cuts the text short.
    push32(0);
    push32(0);
    push32(id);
    push32(start);
    push32(start + room);
    call(126);
    EXPECT_EQ(vm::SP, sp - 8);
    const int32_t index = int32_t(pop32());
    return {index, pop32() - start};
  }

  testsupport::TemporaryFolder folder_;
};

TEST_F(StringListsTest, TheCacheLoadsAResourceOnceForRepeatedCalls) {
  const UInt32 before = macshim::ShimTest_GetResourceCalls();
  EXPECT_EQ(Counted(ListString(kStrList, 1, 300)), "JANUARY");
  EXPECT_EQ(Counted(ListString(kStrList, 2, 300)), "FEB");
  EXPECT_EQ(macshim::ShimTest_GetResourceCalls(), before + 1) << "two calls, one GetResource";
  const uint32_t handle = vm::GetShared32(vm::kLastStringList);
  EXPECT_EQ(handle, vm::GetShared32(vm::kCachedResource));
  // This GetResource is the test's own and counts too: before + 2 here, + 3 once 301 is loaded and
  // + 4 once 300 is loaded again.
  EXPECT_EQ(handle, vm::HostAddress(GetResource(kStrList, 300)));

  EXPECT_EQ(Counted(ListString(kStrList, 0, 301)), "alpha");
  EXPECT_EQ(Counted(ListString(kStrList, 0, 300)), "JAN");
  EXPECT_EQ(macshim::ShimTest_GetResourceCalls(), before + 4) << "one entry: another id loads again";

  // Lib 48 answers the cached handle itself.
  push32(0);
  push32(kStrList);
  push32(300);
  call(48);
  EXPECT_EQ(pop32(), handle);
  EXPECT_EQ(macshim::ShimTest_GetResourceCalls(), before + 4);

  // Emptying frees the data but keeps the handle itself valid, so a cache that compared only type
  // and id would go on using a handle without data.
  EmptyHandle(reinterpret_cast<Handle>(vm::HostPtr(handle)));
  ListString(kStrList, 0, 300);
  EXPECT_EQ(macshim::ShimTest_GetResourceCalls(), before + 5) << "an emptied handle is asked for again";
}

TEST_F(StringListsTest, StringsByNumber) {
  EXPECT_EQ(Counted(ListString(kList, 1, 5)), "two") << "any type of the same form";
  EXPECT_EQ(ListString(kList, 2, 5), 0u) << "n equal to the count";
  EXPECT_EQ(ListString(kList, 0xFFFFFFFF, 5), 0u);
  EXPECT_EQ(Counted(StrListString(2, 301)), "gamma");
  EXPECT_EQ(StrListString(3, 301), 0u);
  EXPECT_EQ(ListString(kStrList, 0, 999), 0u) << "no such resource";
  // The failed lookup also clears the last list; the handle of list 301 does not stay behind.
  EXPECT_EQ(vm::GetShared32(vm::kLastStringList), 0u);
  EXPECT_EQ(Counted(StrListString(1, 302)), "b");
  // Index 2 is below the claimed count of 5, so only a check against the resource's size can
  // refuse it.
  EXPECT_EQ(StrListString(2, 302), 0u) << "a count beyond the resource's bytes is not followed";
}

TEST_F(StringListsTest, FindByValue) {
  EXPECT_EQ(FindString("\x04" "beta", kStrList, 301), 2u);
  EXPECT_EQ(vm::GetShared32(vm::kLastStringList), vm::GetShared32(vm::kCachedResource));
  EXPECT_EQ(FindString("\x05" "alpha", kStrList, 301), 1u);
  EXPECT_EQ(FindString("\x04" "Beta", kStrList, 301), 0u) << "case counts";
  EXPECT_EQ(FindString("\x03" "bet", kStrList, 301), 0u) << "length counts";
  EXPECT_EQ(FindString("\x03" "two", kList, 5), 2u);
  EXPECT_EQ(FindString("\x03" "two", kStrList, 999), 0u);
  EXPECT_EQ(FindString("\x01" "b", kStrList, 302), 2u);
}

TEST_F(StringListsTest, ListKeywordAtTheStartOfAText) {
  struct Case {
    std::string text;
    uint32_t room;
    uint16_t id;
    int32_t index;
    uint32_t advance;
  } cases[] = {
      {"JANUARY 5", 9, 300, 0, 3},  // the first that fits, not the longest
      {"FEBRUARY", 8, 300, 2, 3},
      {"JA", 2, 300, -1, 0},
      {"JANUARY", 2, 300, -1, 0},  // the text ends before the keyword does
      {"JAN", 3, 300, 0, 3},
      {"jan", 3, 300, -1, 0},      // exact, case included
      {"gammas", 6, 301, 2, 5},
      {"JAN", 3, 999, -1, 0},      // no such list
  };
  for (const Case& c : cases) {
    const Keyword match = MatchKeyword(c.text, c.room, c.id);
    EXPECT_EQ(match.index, c.index) << c.text;
    EXPECT_EQ(match.offset, c.advance) << c.text;
  }
}

TEST_F(StringListsTest, CountedListsInObjectCodeData) {
  const uint32_t list = Image(0x8A00);  // object-code data: a big-endian count
  // The explicit 16 is needed because the bytes start with a zero, which would end a C string. The
  // count is at offset 0, the length bytes at 2, 6 and 10 and the texts at 3, 7 and 11, so string
  // 2 is at list + 11 with length 5.
  const std::string bytes("\x00\x03\x03one\x03two\x05three", 16);
  std::memcpy(vm::HostPtr(list), bytes.data(), bytes.size());
  struct Case {
    uint32_t list, n, text, length, index;
  } cases[] = {
      {list, 2, list + 11, 5, 2},
      {list, 0, list + 3, 3, 0},
      {list, 3, 0, 0, 0},
      {0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const uint32_t sp = vm::SP;
    // Filled with a nonzero pattern, so the zeros expected for a missing string must have been
    // written by the routine.
    for (int i = 0; i < 3; ++i) push32(0xEEEEEEEE);
    push32(c.list);
    push32(c.n);
    push32(0xDEAD);
    call(44);
    ASSERT_EQ(vm::SP, sp - 12);
    EXPECT_EQ(pop32(), c.text) << c.n;
    EXPECT_EQ(pop32(), c.length) << c.n;
    EXPECT_EQ(pop32(), c.index) << c.n;
  }
}

}  // namespace
}  // namespace test
