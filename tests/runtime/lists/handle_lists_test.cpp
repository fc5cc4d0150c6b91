// The most-recently-used cache of keyed handles (lib 124, 125), checked against a model list under
// random use, and the named-handle list (lib 89).
#include <algorithm>
#include <cstring>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "macshim/memory/Memory.h"
#include "runtime/lists/handle_lists.h"
#include "support/library_harness.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace test {
namespace {

using namespace runtime::cache_entry;

// Drives library routines 124, 125 and 89 through the machine stack on list records built in real
// handles. NewRecord makes the records and keeps their handles in handles_, which TearDown
// disposes of before the base teardown. Find and Use wrap the two cache routines, while Walk
// follows the links from the shared head and tail variables, so a test has to set both before
// relying on them. The random test repeats each use on a model list and compares the two after
// every step.
class HandleListsTest : public LibraryTest {
 protected:
  void TearDown() override {
    for (Handle h : handles_) DisposeHandle(h);
    LibraryTest::TearDown();
  }

  // A handle whose record holds `header` (32-bit words from offset 0) and then `bytes`.
  uint32_t NewRecord(std::vector<uint32_t> header, const std::string& bytes) {
    Handle h = NewHandleClear(Size(4 * header.size() + bytes.size()));
    handles_.push_back(h);
    uint8_t* record = reinterpret_cast<uint8_t*>((*h).get());
    std::memcpy(record, header.data(), 4 * header.size());
    std::memcpy(record + 4 * header.size(), bytes.data(), bytes.size());
    // The address of the handle, not of the record: the links hold handles, and Field goes through
    // the master pointer.
    return vm::HostAddress(h);
  }
  // Reads twice: the handle gives the record's address, and the word lies `offset` bytes into it.
  static uint32_t Field(uint32_t handle, uint32_t offset) { return vm::Read32(vm::Read32(handle) + offset); }

  uint32_t Find(const std::string& key) {
    const uint32_t k = Alloc(uint32_t(key.size()) + 1);
    std::memcpy(vm::HostPtr(k), key.data(), key.size());
    // The result slot goes first, under the arguments. The window to match is not an argument; the
    // caller sets kCurrentWindowIndex beforehand.
    push32(0);
    push32(k);
    push32(uint32_t(key.size()));
    call(124);
    return pop32();
  }
  uint32_t Use(uint32_t handle) {
    const uint32_t sp = vm::SP;
    push32(0);
    push32(handle);
    call(125);
    // The argument is popped and the result slot stays, so SP ends one word below where it began.
    EXPECT_EQ(vm::SP, sp - 4);
    return pop32();
  }

  // The list from head to tail; checks that the walk back from the tail meets the same handles.
  std::vector<uint32_t> Walk() {
    std::vector<uint32_t> forward, backward;
    // The size limit ends the walk on a cycle: with 40 handles it stops at 41 entries, too many to
    // equal the model.
    for (uint32_t h = vm::GetShared32(vm::kCacheListHead); h && forward.size() <= handles_.size(); h = Field(h, kNext))
      forward.push_back(h);
    for (uint32_t h = vm::GetShared32(vm::kCacheListTail); h && backward.size() <= handles_.size();
         h = Field(h, kPrevious))
      backward.push_back(h);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward, backward) << "links walked both ways disagree";
    return forward;
  }

  std::vector<Handle> handles_;
};

struct Entry {
  uint32_t handle;
  uint32_t owner;
  std::string key, content;
};

TEST_F(HandleListsTest, RandomUseKeepsTheLinksConsistent) {
  std::mt19937 random(124);
  std::vector<Entry> entries;
  std::list<uint32_t> model;  // most recently used first
  for (uint32_t i = 0; i < 40; ++i) {
    // Entries 2k and 2k+1 share a key but differ in owner, as key2 has owners 1 and 2 for i = 4
    // and 5, so key and owner together name one record.
    Entry e{0, i % 3, "key" + std::to_string(i / 2), "content of " + std::to_string(i) + std::string(i, '.')};
    e.handle = NewRecord({0, 0, e.owner, 0, uint32_t(e.content.size()), uint32_t(e.key.size())}, e.key + e.content);
    entries.push_back(e);
  }
  // Linked in creation order, as the object code would append them.
  for (size_t i = 0; i < entries.size(); ++i) {
    const uint32_t record = vm::Read32(entries[i].handle);
    vm::Write32(record + kNext, i + 1 < entries.size() ? entries[i + 1].handle : 0);
    vm::Write32(record + kPrevious, i > 0 ? entries[i - 1].handle : 0);
    model.push_back(entries[i].handle);
  }
  vm::SetShared32(vm::kCacheListHead, entries.front().handle);
  vm::SetShared32(vm::kCacheListTail, entries.back().handle);

  for (int step = 0; step < 10000; ++step) {
    const Entry& e = entries[random() % entries.size()];
    if (random() % 2) {
      // Owners run from 0 to 2, so window 3 must find nothing.
      const uint32_t window = random() % 4;
      vm::SetShared32(vm::kCurrentWindowIndex, window);
      uint32_t expected = 0;
      for (uint32_t h : model) {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& x) { return x.handle == h; });
        if (it->key == e.key && it->owner == window) {
          expected = h;
          break;
        }
      }
      // Finding leaves the model as it is, so the walk below also checks that a look-up does not
      // reorder the list.
      ASSERT_EQ(Find(e.key), expected) << "step " << step;
    } else {
      const uint32_t copy = Use(e.handle);
      ASSERT_EQ(copy, Image(FakeImage::kCacheOutput));
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(vm::HostPtr(copy)), e.content.size()), e.content);
      // A use moves the entry to the front; for the present head this changes nothing.
      model.remove(e.handle);
      model.push_front(e.handle);
    }
    const std::vector<uint32_t> walked = Walk();
    ASSERT_EQ(walked, std::vector<uint32_t>(model.begin(), model.end())) << "step " << step;
    ASSERT_EQ(Field(walked.front(), kPrevious), 0u);
  }
}

TEST_F(HandleListsTest, UsingTheHeadOrANilHandle) {
  const uint32_t only = NewRecord({0, 0, 0, 0, 3, 1}, "kabc");
  vm::SetShared32(vm::kCacheListHead, only);
  vm::SetShared32(vm::kCacheListTail, only);
  EXPECT_EQ(Use(only), Image(FakeImage::kCacheOutput));
  EXPECT_EQ(vm::GetShared32(vm::kCacheListHead), only);
  EXPECT_EQ(vm::GetShared32(vm::kCacheListTail), only);
  EXPECT_EQ(Field(only, kNext), 0u);
  EXPECT_EQ(Use(0), 0u);

  // A content that would run past the image is refused and the list left alone.
  const uint32_t head = NewRecord({only, 0, 0, 0, 0, 0}, "");
  vm::Write32(vm::Read32(only) + kPrevious, head);
  // Only the length word changes; the record still holds 3 content bytes. The entry is second in
  // the list now, so a move to the front would show in the head.
  vm::Write32(vm::Read32(only) + kContentLength, FakeImage::kSize);
  vm::SetShared32(vm::kCacheListHead, head);
  EXPECT_EQ(Use(only), 0u);
  EXPECT_EQ(vm::GetShared32(vm::kCacheListHead), head);
}

TEST_F(HandleListsTest, NamedHandles) {
  // Word 0 links to the next handle, and the counted name starts at offset 16.
  auto named = [&](const std::string& name) {
    return NewRecord({0, 0, 0, 0}, std::string(1, char(name.size())) + name);
  };
  // Shared prefixes show up a match on part of a name: beta is met before betamax, and bet must
  // match neither.
  const uint32_t first = named("alpha"), second = named("beta"), third = named("betamax");
  vm::Write32(vm::Read32(first), second);
  vm::Write32(vm::Read32(second), third);
  auto find = [&](const std::string& name) {
    const uint32_t text = Alloc(uint32_t(name.size()) + 1);
    std::memcpy(vm::HostPtr(text), name.data(), name.size());
    const uint32_t sp = vm::SP;
    push32(0);
    push32(first);
    push32(text);
    push32(uint32_t(name.size()));
    call(89);
    EXPECT_EQ(vm::SP, sp - 4);
    EXPECT_EQ(vm::GetShared32(vm::kHandleListHead), first);
    return pop32();
  };
  EXPECT_EQ(find("betamax"), third);
  EXPECT_EQ(vm::GetShared32(vm::kPreviousHandleRecord), vm::Read32(second)) << "the record, not the handle";
  EXPECT_EQ(find("alpha"), first);
  EXPECT_EQ(vm::GetShared32(vm::kPreviousHandleRecord), 0u);
  EXPECT_EQ(find("bet"), 0u);
  // A miss walks to the end, which leaves the last record as the previous one.
  EXPECT_EQ(vm::GetShared32(vm::kPreviousHandleRecord), vm::Read32(third));
}

}  // namespace
}  // namespace test
