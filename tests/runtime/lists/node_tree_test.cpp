// Named-node trees (lib 8-14, 105), STR# 2000 sub-paths (lib 47) and the window-path look-ups
// (lib 106, 108-111), on hand-laid nodes and trees laid out by a small builder.
#include <cstring>
#include <string>
#include <vector>

#include "macshim/files/Files.h"
#include "macshim/resources/ResourceCompiler.h"
#include "macshim/resources/Resources.h"
#include "runtime/windows/window_records.h"
#include "support/library_harness.h"
#include "support/temporary_folder.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"
#include "win/debug_output.h"

namespace test {
namespace {

// Exercises the tree routines on byte images that Tree and Lay write into machine memory, and
// compares the answers with addresses the test works out itself. A node is a 32-bit size, a level
// byte, a counted name, padding to an even address, then either data or child nodes. NodeTreeTest
// calls the routines that take stack frames; WindowPathTest adds a root table, window records and
// a resource file with the sub-paths, and passes many arguments in registers through R. The death
// tests at the end cover the two conditions that end the process.
constexpr int kNextSibling = 8, kCurrentRoot = 9, kRoot = 10, kFirstChild = 11, kContentStart = 12;
constexpr int kContent = 13, kFindChild = 14, kGetStr2000Item = 47, kFindPath = 105, kLookupWindowPath = 106;
constexpr int kCopyFirstPathName = 108, kLookupContent = 109, kLookupNode = 110, kLookupFirstName = 111;

// Returns a reference, so a test can load a register before a call and read it afterwards in the
// same way.
uint32_t& R(int n) { return vm::RegisterFile[n]; }

struct TreeNode {
  std::string name;
  std::string data;  // the content when there are no children
  std::vector<TreeNode> children;
};

class NodeTreeTest : public LibraryTest {
 protected:
  // Lays out `node` at `at` with `level`; where it ends.
  uint32_t Lay(uint32_t at, const TreeNode& node, uint8_t level) {
    vm::Write8(at + 4, level);
    vm::Write8(at + 5, uint8_t(node.name.size()));
    std::memcpy(vm::HostPtr(at + 6), node.name.data(), node.name.size());
    // Rounds the address up to even, not the offset: from an even start a name of 3 or 4 bytes
    // puts the content at offset 10.
    uint32_t end = (at + uint32_t(node.name.size()) + 7) & ~1u;
    if (node.children.empty()) {
      std::memcpy(vm::HostPtr(end), node.data.data(), node.data.size());
      // Data is not padded, so the node after it may start at an odd address. In kWindowTree,
      // Grid's Header ends 13 bytes in, and Body's content then lies at offset 11 instead of 10.
      end += uint32_t(node.data.size());
    }
    // Children follow one another with no end mark of their own; the list ends where a node of a
    // lower level or a size of 0 comes next.
    for (const TreeNode& child : node.children) end = Lay(end, child, uint8_t(level + 1));
    // The size can be written only now, because it covers the whole subtree; adding it to the
    // node's address gives the next node at the same level or above.
    vm::Write32(at, end - at);
    return end;
  }
  // A sibling list at `level` ended by a size of 0, in a block of its own; its first node.
  uint32_t Tree(const std::vector<TreeNode>& list, uint8_t level = 0) {
    // The block has a fixed size and Lay does not check it, so a larger tree needs a larger block.
    const uint32_t first = Alloc(8192);
    uint32_t at = first;
    for (const TreeNode& node : list) at = Lay(at, node, level);
    vm::Write32(at, 0);
    return first;
  }
  // The node named `name` among the siblings from `first` (for expectations, walked by the test).
  uint32_t Sibling(uint32_t first, const std::string& name) {
    // Levels are not looked at: after the last child the walk goes on into the nodes that follow
    // the parent. Ask only for names known to be among the siblings, or a later node of that name
    // is returned.
    for (uint32_t s = first; vm::Read32(s) != 0; s += vm::Read32(s))
      if (std::string(reinterpret_cast<const char*>(vm::HostPtr(s + 6)), vm::Read8(s + 5)) == name) return s;
    return 0;
  }
  // A length byte and then the text, so the text can be at most 255 bytes long.
  uint32_t Counted(const std::string& text) {
    const uint32_t at = Alloc(uint32_t(text.size()) + 2);
    vm::Write8(at, uint8_t(text.size()));
    std::memcpy(vm::HostPtr(at + 1), text.data(), text.size());
    return at;
  }

  // The routines through their frames.
  uint32_t OneArgument(int routine, uint32_t argument) {
    const uint32_t sp = vm::SP;
    push32(0);
    push32(argument);
    call(routine);
    // The routine removes its argument and leaves one result word.
    EXPECT_EQ(vm::SP, sp - 4) << "routine " << routine;
    return pop32();
  }
  // Searches `first` and the siblings after it, not the children of `first`.
  uint32_t FindChild(const std::string& name, uint32_t first) {
    const uint32_t sp = vm::SP;
    push32(0);
    push32(first);
    push32(Counted(name));
    call(kFindChild);
    EXPECT_EQ(vm::SP, sp - 4);
    return pop32();
  }
  // Names in the path are separated by a byte of 1, and the first is looked for among the siblings
  // from `node`.
  uint32_t FindPath(const std::string& path, uint32_t node) {
    const uint32_t sp = vm::SP;
    push32(0);
    push32(node);
    push32(Counted(path));
    call(kFindPath);
    EXPECT_EQ(vm::SP, sp - 4);
    return pop32();
  }
  uint32_t PathNode(uint32_t level) { return vm::Read32(vm::SharedVariableAddress(vm::kHmsPathNodes) + 4 * level); }
};

// The window tree of the look-up tests.
const std::vector<TreeNode> kWindowTree = {
    {"Main", "",
     {{"Grid", "", {{"Header", "H", {}}, {"Body", "", {{"Cell", "cell data", {}}}}}}, {"Header", "MH", {}}}},
    {"Other", "xyz", {}},
};

TEST_F(NodeTreeTest, ContentStartsAreEven) {
  struct Case {
    std::string name;
    uint32_t content;  // offset from the node
  } cases[] = {{"", 6}, {"A", 8}, {"AB", 8}, {"ABC", 10}, {"ABCD", 10}};
  // The content starts at 6 plus the name length, rounded up to even: ABC gives 9, hence 10.
  for (const Case& c : cases) {
    const uint32_t node = Alloc(32);  // blocks start even
    vm::Write32(node, 20);
    vm::Write8(node + 5, uint8_t(c.name.size()));
    std::memcpy(vm::HostPtr(node + 6), c.name.data(), c.name.size());
    EXPECT_EQ(OneArgument(kContentStart, node), node + c.content) << c.name;
    // Two result slots under the node: the content's address is popped first, then its length.
    push32(0);
    push32(0);
    push32(node);
    call(kContent);
    EXPECT_EQ(pop32(), node + c.content) << c.name;
    // The node's size counts from its start, so with ABC 20 - 10 leaves 10 bytes of content.
    EXPECT_EQ(pop32(), 20 - c.content) << "the content's length";
  }
}

TEST_F(NodeTreeTest, SiblingsChildrenAndRoots) {
  const uint32_t root = Tree(kWindowTree);
  const uint32_t main = root, other = Sibling(root, "Other");
  EXPECT_EQ(OneArgument(kNextSibling, main), other);
  EXPECT_EQ(OneArgument(kNextSibling, other), 0u) << "the list's 0 size ends it";
  const uint32_t grid = OneArgument(kFirstChild, main);
  // Six bytes of size, level and name length, then the four of Main; the sum is already even.
  ASSERT_EQ(grid, main + 10);
  const uint32_t header = OneArgument(kNextSibling, grid);
  EXPECT_EQ(header, Sibling(grid, "Header"));
  EXPECT_EQ(OneArgument(kNextSibling, header), 0u) << "the next node is a level up";
  EXPECT_EQ(OneArgument(kFirstChild, header), 0u) << "data, not a child";
  EXPECT_EQ(OneArgument(kFirstChild, other), 0u);
  EXPECT_EQ(OneArgument(kFirstChild, 0), 0u);
  EXPECT_EQ(OneArgument(kNextSibling, 0), 0u);

  // A level one deeper made by data bytes that do not start a node (size 0) is no child either.
  const uint32_t empty = Tree({{"E", std::string(8, '\0'), {}}});
  EXPECT_EQ(OneArgument(kFirstChild, empty), 0u);

  // Root table entries are 64 bytes apart with the node in the first word, so these are roots 1
  // and 2.
  const uint32_t table = Alloc(3 * 64);
  vm::SetShared32(vm::kHmsRootTable, table);
  vm::Write32(table + 64, other);
  vm::Write32(table + 128, main);
  EXPECT_EQ(OneArgument(kRoot, 2), main);
  vm::SetShared32(vm::kCurrentRootIndex, 1);
  const uint32_t sp = vm::SP;
  // The word stands in for the result slot and has to be overwritten, since the routine takes no
  // argument.
  push32(0xAAAA);
  call(kCurrentRoot);
  EXPECT_EQ(vm::SP, sp - 4) << "pops nothing";
  EXPECT_EQ(pop32(), other) << "written over the top word";
}

TEST_F(NodeTreeTest, ANullNodeHasNoContentAndIsReported) {
  // Recording starts from an empty list, so the single line counted below comes from this call.
  win::RecordDebugOutput(true);
  win::ClearRecordedDebugOutput();
  // Nonzero values in both result slots show that the routine writes the zeros itself.
  push32(0x1111);
  push32(0x2222);
  push32(0);
  call(kContent);
  EXPECT_EQ(pop32(), 0u);
  EXPECT_EQ(pop32(), 0u);
  const auto& lines = win::RecordedDebugOutput();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("hmscontent(@0) at unknown address"), std::string::npos) << lines[0];
  win::RecordDebugOutput(false);
}

TEST_F(NodeTreeTest, FindChildRecordsThePathNodes) {
  const uint32_t root = Tree(kWindowTree);
  const uint32_t grid = OneArgument(kFirstChild, root);
  // A value that no node has marks the entries a search leaves untouched.
  for (uint32_t level = 0; level < 16; ++level)
    vm::Write32(vm::SharedVariableAddress(vm::kHmsPathNodes) + 4 * level, 0x99);

  // A hit at level n stores the node in entry n and clears entry n + 1, so no stale child remains
  // below the new path.
  EXPECT_EQ(FindChild("Other", root), Sibling(root, "Other"));
  EXPECT_EQ(PathNode(0), Sibling(root, "Other"));
  EXPECT_EQ(PathNode(1), 0u);
  EXPECT_EQ(PathNode(2), 0x99u) << "deeper entries stay";

  EXPECT_EQ(FindChild("Header", grid), Sibling(grid, "Header"));
  EXPECT_EQ(PathNode(1), Sibling(grid, "Header"));
  EXPECT_EQ(PathNode(2), 0u);

  // Mai is a prefix of Main and Mains is longer by one, so both the length and the bytes have to
  // agree.
  for (const char* missing : {"main", "Mai", "Mains", "Grid"}) {  // case counts; Grid is a level down
    // Set again before each miss, because the entry would otherwise still be 0 from the miss
    // before.
    vm::Write32(vm::SharedVariableAddress(vm::kHmsPathNodes), 0x99);
    EXPECT_EQ(FindChild(missing, root), 0u) << missing;
    EXPECT_EQ(PathNode(0), 0u) << missing;
  }
}

// Entries lie only within the 16 of HmsPathNodes; the shared variable after them is left alone.
TEST_F(NodeTreeTest, DeepLevelsRecordOnlyWhatFits) {
  // The next variable's number gives the address just past the 16 entries, where a write for level
  // 16 would land.
  const uint32_t after = vm::SharedVariableAddress(vm::kHmsPathNodes + 1);
  vm::Write32(after, 0x5A5A5A5A);
  // Level 15 fills the last entry, and clearing the one below it would already fall outside; the
  // others lie wholly beyond the table.
  for (uint8_t level : {15, 16, 40, 127}) {
    const uint32_t list = Tree({{"deep", "d", {}}}, level);
    EXPECT_EQ(FindChild("deep", list), list) << int(level);
    EXPECT_EQ(FindChild("none", list), 0u) << int(level);
    EXPECT_EQ(vm::Read32(after), 0x5A5A5A5Au) << int(level);
  }
  EXPECT_EQ(PathNode(15), 0u) << "level 15 itself is recorded (and cleared by the miss)";
}

TEST_F(NodeTreeTest, PathsLeadDownTheLevels) {
  // The longest path accepted and one byte more. Both names exist in the tree, so only the length
  // can make the second fail.
  const std::string name126(126, 'x'), name127(127, 'y');
  std::vector<TreeNode> tree = kWindowTree;
  tree.push_back({name126, "6", {}});
  tree.push_back({name127, "7", {}});
  const uint32_t root = Tree(tree);
  const uint32_t grid = OneArgument(kFirstChild, root);
  const uint32_t body = Sibling(OneArgument(kFirstChild, grid), "Body");
  // Literals are split before Body and Cell because a hex escape takes in all hex digits that
  // follow: B and C would become part of the \x01.
  struct Case {
    std::string path;
    uint32_t node;
  } cases[] = {
      {"Main", root},
      {"Main\x01Grid\x01" "Body", body},
      {"Main\x01Grid\x01" "Body\x01" "Cell", OneArgument(kFirstChild, body)},
      {"Main\x01Header", Sibling(grid, "Header")},  // Main's own Header, not Grid's
      {"Main\x01Nope", 0},
      {"Main\x01Grid\x01Header\x01X", 0},  // Header holds data
      {"Nope\x01Grid", 0},
      {"", 0},
      {name126, Sibling(root, name126)},
      {name127, 0},  // longer than 126 bytes
  };
  for (const Case& c : cases) EXPECT_EQ(FindPath(c.path, root), c.node) << c.path.size() << " " << c.path;
}

// ---- STR# 2000 and the window look-ups ------------------------------------------------------------------

class WindowPathTest : public NodeTreeTest {
 protected:
  // The managers start empty, so a test that opens no resource file finds no STR# 2000.
  void SetUp() override {
    NodeTreeTest::SetUp();
    macshim::ResetResourceManager();
    macshim::ResetFileManager();
    root_ = Tree(kWindowTree);
    // Only root 0 is filled in, and this fixture does not set kCurrentRootIndex.
    const uint32_t table = Alloc(64);
    vm::Write32(table, root_);
    vm::SetShared32(vm::kHmsRootTable, table);
    // Four bytes come before record 0; Record skips them in the same way.
    records_ = Alloc(4 + runtime::kWindowRecordCount * runtime::kWindowRecordSize);
    vm::SetShared32(vm::kWindowRecordTable, records_);
  }
  // folder_ is a member and is destroyed after this runs, so the managers are reset while the
  // folder still exists.
  void TearDown() override {
    macshim::ResetResourceManager();
    macshim::ResetFileManager();
    NodeTreeTest::TearDown();
  }
  // Opens a resource file holding `source`.
  void Resources(const std::string& source) {
    // Compiles the source into a resource file image, writes it to the folder and opens it through
    // the mounted volume. A failed ASSERT leaves only this function; the calling test goes on.
    const SInt16 volume = macshim::MountFolder(folder_.path().string());
    std::string image, error;
    ASSERT_TRUE(macshim::CompileResources(source, folder_.path().string(), &image, &error)) << error;
    folder_.Write("Paths.rsrc", image);
    // The name is a counted string: the leading 0x0a is the length of Paths.rsrc, 10 bytes.
    ASSERT_GT(OpenRFPerm(reinterpret_cast<ConstStr255Param>("\x0aPaths.rsrc"), volume, fsRdPerm), 0);
  }
  // Indexes 0, 1 and 2 in the tests below. The doubled backslash passes the escape on for the
  // resource compiler to read.
  void SubPaths() { Resources("resource 'STR#' 2000 { strings { \"Header\" \"Body\\x01" "Cell\" \"Missing\" } }\n"); }
  // Window record n with `path` at offset 764.
  uint32_t Record(uint32_t n, const std::string& path) {
    const uint32_t record = records_ + 4 + runtime::kWindowRecordSize * n;
    // A shorter path written over a longer one leaves old bytes behind it; the length byte is what
    // ends the path.
    vm::Write8(record + runtime::kWindowPath, uint8_t(path.size()));
    std::memcpy(vm::HostPtr(record + runtime::kWindowPath + 1), path.data(), path.size());
    return record;
  }
  std::string CountedAt(uint32_t at) {
    // Address 0 means no string, and the placeholder keeps it apart from an empty one in a failed
    // comparison.
    return at == 0 ? "(none)" : std::string(reinterpret_cast<const char*>(vm::HostPtr(at + 1)), vm::Read8(at));
  }
  uint32_t Str2000(uint32_t index) {
    // The index goes in R3, counted from 0, and the string's address comes back in R2.
    R(3) = index;
    call(kGetStr2000Item);
    return R(2);
  }
  uint32_t Node(const std::vector<std::string>& names) {
    uint32_t node = root_;
    for (size_t i = 0; i < names.size(); ++i) {
      // The first name is looked for among the roots, and each later one among the children of the
      // node before it.
      if (i > 0) node = OneArgument(kFirstChild, node);
      node = Sibling(node, names[i]);
    }
    return node;
  }

  testsupport::TemporaryFolder folder_;
  uint32_t root_ = 0, records_ = 0;
};

TEST_F(WindowPathTest, SubPathsFromStr2000) {
  SubPaths();
  // Counted from here, so that five look-ups can be shown to cost one resource call.
  const UInt32 loads = macshim::ShimTest_GetResourceCalls();
  EXPECT_EQ(CountedAt(Str2000(0)), "Header");
  EXPECT_EQ(CountedAt(Str2000(1)), "Body\x01" "Cell");
  EXPECT_EQ(CountedAt(Str2000(2)), "Missing");
  EXPECT_EQ(CountedAt(Str2000(3)), "Header") << "past the end: the first string";
  EXPECT_EQ(CountedAt(Str2000(0xFFFFFFFF)), "Header");
  EXPECT_EQ(macshim::ShimTest_GetResourceCalls() - loads, 1u) << "the handle is kept";
}

TEST_F(WindowPathTest, AMissingOrEmptyStr2000GivesNoString) {
  EXPECT_EQ(Str2000(0), 0u) << "no resource file";
  Resources("resource 'STR#' 2000 { strings { } }\n");
  EXPECT_EQ(Str2000(0), 0u) << "an empty list";
  // Past the end of an empty list there is no first string to fall back on.
  EXPECT_EQ(Str2000(5), 0u);
}

TEST_F(WindowPathTest, LookUpWindowPaths) {
  SubPaths();
  // The sub-path from STR# 2000 is looked up below this one, so index 1 leads to Main, Grid, Body,
  // Cell.
  const uint32_t record = Record(3, "Main\x01Grid");
  struct Case {
    uint32_t index;
    std::vector<std::string> node;  // empty: not found
  } cases[] = {
      {0, {"Main", "Grid", "Header"}},
      {1, {"Main", "Grid", "Body", "Cell"}},
      {2, {}},  // a missing sub-path is only not found
      {7, {"Main", "Grid", "Header"}},
  };
  for (const Case& c : cases) {
    R(2) = record;
    R(3) = c.index;
    // A leftover value in R1 shows that a miss really stores 0 there.
    R(1) = 0x77;
    call(kLookupWindowPath);
    const uint32_t node = c.node.empty() ? 0 : Node(c.node);
    EXPECT_EQ(R(1), node) << c.index;
    // R0 holds the content's start and R1 the node; both are 0 when nothing is found.
    EXPECT_EQ(R(0), node == 0 ? 0 : OneArgument(kContentStart, node)) << c.index;
  }
  R(2) = Record(4, "");
  call(kLookupWindowPath);
  EXPECT_EQ(R(0), 0u) << "an empty window path";
  R(2) = Record(5, "Other");
  call(kLookupWindowPath);
  EXPECT_EQ(R(0), 0u) << "Other holds data, no children";
}

// Lib 109-111 leave every register as it was and answer through the frame.
TEST_F(WindowPathTest, FrameLookUpsKeepTheRegisters) {
  SubPaths();
  const uint32_t record = Record(3, "Main\x01Grid");
  const uint32_t cell = Node({"Main", "Grid", "Body", "Cell"});
  const uint32_t mainHeader = Node({"Main", "Header"});
  struct Case {
    int routine;
    uint32_t index, expected;
  } cases[] = {
      {kLookupContent, 1, OneArgument(kContentStart, cell)},
      {kLookupNode, 1, cell},
      {kLookupFirstName, 0, OneArgument(kContentStart, mainHeader)},  // under Main alone
      {kLookupContent, 2, 0},
  };
  for (const Case& c : cases) {
    // Different values in R0 to R4 show a register that is changed or swapped; R5 carries the
    // record in, and only the index goes on the stack.
    for (int r = 0; r < 5; ++r) R(r) = 0x100 + r;
    R(5) = record;
    EXPECT_EQ(OneArgument(c.routine, c.index), c.expected) << c.routine << " " << c.index;
    for (int r = 0; r < 5; ++r) EXPECT_EQ(R(r), uint32_t(0x100 + r)) << c.routine;
    EXPECT_EQ(R(5), record) << c.routine;
  }
}

TEST_F(WindowPathTest, TheFirstPathName) {
  const uint32_t buffer = Image(FakeImage::kNameBuffer);
  // Forty bytes is the longest first name allowed, with or without a separator after it.
  struct Case {
    std::string path;
    std::string first;
  } cases[] = {
      {"Main\x01Grid", "Main"},
      {std::string(40, 'n'), std::string(40, 'n')},
      {std::string(40, 'n') + "\x01x", std::string(40, 'n')},
      {"\x01x", ""},
  };
  for (const Case& c : cases) {
    R(5) = Record(2, c.path);
    call(kCopyFirstPathName);
    // R5 becomes a false record address: the window path lies at offset 764, so code that reads
    // the path through R5 now finds the copied name.
    EXPECT_EQ(R(5), buffer - 764) << c.path;
    EXPECT_EQ(CountedAt(buffer), c.first);
  }
  const uint32_t empty = Record(2, "");
  // A nonzero length left in the buffer shows that an empty path still clears it.
  vm::Write8(buffer, 9);
  R(5) = empty;
  call(kCopyFirstPathName);
  EXPECT_EQ(R(5), empty) << "an empty path keeps the record";
  EXPECT_EQ(vm::Read8(buffer), 0);
}

// With NoMissingPathExit set neither condition ends the process: a missing path is not found, and an
// over-long first name becomes an empty one, which finds nothing.
TEST_F(WindowPathTest, NoMissingPathExitKeepsTheProcess) {
  SubPaths();
  // Hook calls are recorded from here, so the empty list at the end proves that no report was
  // made.
  RecordCalls();
  vm::SetShared8(vm::kNoMissingPathExit, 1);
  R(2) = Record(3, "Nowhere");
  R(3) = 0;
  call(kLookupWindowPath);
  EXPECT_EQ(R(0), 0u);
  EXPECT_EQ(R(1), 0u);

  R(5) = Record(3, std::string(41, 'n'));
  call(kCopyFirstPathName);
  EXPECT_EQ(R(5), Image(FakeImage::kNameBuffer) - 764);
  EXPECT_EQ(vm::Read8(Image(FakeImage::kNameBuffer)), 0);
  // R5 was moved to the buffer by the call before and must point at the record again.
  R(5) = Record(3, std::string(41, 'n'));
  EXPECT_EQ(OneArgument(kLookupFirstName, 0), 0u);
  EXPECT_TRUE(calls.empty()) << "no report";
}

class WindowPathDeathTest : public WindowPathTest {
 protected:
  void SetUp() override {
    WindowPathTest::SetUp();
    RecordCalls();
    // Prints the slot and the top two stack words, the deeper one first, for EXPECT_EXIT to match
    // in the child's error output.
    onHook = [](uint32_t slot) {
      std::fprintf(stderr, "slot %u report %u %u\n", slot, vm::Read32(vm::SP + 4), vm::Read32(vm::SP));
    };
  }
};

TEST_F(WindowPathDeathTest, AMissingWindowPathEndsTheProcessAfterSlot22) {
  R(2) = Record(3, "Nowhere");
  // The call runs in a child process, so its exit does not end the test program.
  EXPECT_EXIT(call(kLookupWindowPath), ::testing::ExitedWithCode(0), "slot 22 report 3004 12");
}

TEST_F(WindowPathDeathTest, AFirstNameOver40BytesEndsTheProcessAfterSlot23) {
  R(5) = Record(3, std::string(41, 'n') + "\x01x");
  EXPECT_EXIT(call(kCopyFirstPathName), ::testing::ExitedWithCode(0), "slot 23 report 3004 12");
  // The limit also holds for a path with no separator, and when the copy is made on behalf of
  // routine 111.
  R(5) = Record(3, std::string(41, 'n'));
  EXPECT_EXIT(OneArgument(kLookupFirstName, 0), ::testing::ExitedWithCode(0), "slot 23 report 3004 12");
}

}  // namespace
}  // namespace test
