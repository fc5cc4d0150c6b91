/*
 * Finds its way through trees of named nodes by address arithmetic alone, as nodes hold sizes and
 * levels but no links. HmsFindPath splits a path into names and alternates HmsFindChild, which
 * searches one sibling list, with HmsFirstChild, which goes a level down. Each child search also
 * records its result by level in HmsPathNodes. The STR# 2000 look-up is separate and keeps its
 * handle between calls.
 */
#include "runtime/lists/node_tree.h"

#include <cstring>

#include "guest/GuestPtr.h"
#include "macshim/resources/Resources.h"
#include "runtime/library_table.h"
#include "runtime/lists/string_lists.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"
#include "win/trace.h"

namespace runtime {

namespace {

using namespace node_tree;

constexpr int16_t kSubPathListId = 2000;

// The STR# 2000 handle, 0 until it is first loaded.
uint32_t str2000Handle = 0;

uint32_t NodeSize(uint32_t node) { return vm::Read32(node + kSizeOffset); }
uint8_t NodeLevel(uint32_t node) { return vm::Read8(node + kLevelOffset) & kLevelMask; }

bool NameIs(uint32_t node, uint32_t name, uint32_t length) {
  return vm::Read8(node + kNameOffset) == length &&
         std::memcmp(vm::HostPtr(node + kNameOffset + 1), vm::HostPtr(name), length) == 0;
}

void SetPathNode(uint32_t level, uint32_t node) {
  // Levels run up to 127 but the array has 16 entries; a deeper write would land in whatever
  // follows it.
  if (level < kPathNodeCount) vm::Write32(vm::SharedVariableAddress(vm::kHmsPathNodes) + 4 * level, node);
}

}  // namespace

uint32_t HmsNextSibling(uint32_t node) {
  if (node == 0) return 0;
  const uint32_t next = node + NodeSize(node);
  return NodeSize(next) != 0 && NodeLevel(next) == NodeLevel(node) ? next : 0;
}

uint32_t HmsRoot(uint32_t index) {
  const uint32_t table = vm::GetShared32(vm::kHmsRootTable);
  return table == 0 ? 0 : vm::Read32(table + kRootRecordSize * index);
}

uint32_t HmsContentStart(uint32_t node) {
  if (node == 0) return 0;
  // The name ends at node + 6 + m, and adding one more before clearing bit 0 rounds that up to
  // even. For a node at 1000, names of 3 and of 4 bytes both give 1010.
  return (node + vm::Read8(node + kNameOffset) + 7) & ~1u;
}

uint32_t HmsFirstChild(uint32_t node) {
  if (node == 0) return 0;
  const uint32_t child = HmsContentStart(node);
  // When a node ends at its content start, the next sibling or the closing 0 size stands there;
  // the level or the size check turns it down.
  return NodeSize(child) != 0 && NodeLevel(child) == NodeLevel(node) + 1 ? child : 0;
}

uint32_t HmsFindChild(uint32_t name, uint32_t length, uint32_t first) {
  if (first == 0) return 0;
  const uint8_t level = NodeLevel(first);
  // Cleared before the search, so a miss leaves no node from an earlier path at this level.
  SetPathNode(level, 0);
  for (uint32_t s = first;;) {
    if (NameIs(s, name, length)) {
      SetPathNode(level, s);
      // The entry below belonged to the children of the node found earlier, so it no longer holds.
      SetPathNode(level + 1, 0);
      return s;
    }
    const uint32_t next = s + NodeSize(s);
    if (NodeSize(next) == 0 || NodeLevel(next) != level) return 0;
    s = next;
  }
}

uint32_t HmsFindPath(uint32_t path, uint32_t node) {
  if (path == 0) return 0;
  const uint32_t length = vm::Read8(path);
  if (length == 0 || length > kLongestPath) return 0;
  const uint8_t* const bytes = vm::HostPtr(path + 1);
  for (uint32_t start = 0;;) {
    // For a path of 6 bytes, "ab", the byte 1 and "cde", the first round has start 0 and end 2 and
    // looks up "ab"; the second has start 3 and end 6, finds no separator and returns the result
    // for "cde". A separator at the end makes one more round with an empty name.
    const void* separator = std::memchr(bytes + start, kPathSeparator, length - start);
    const uint32_t end = separator ? uint32_t(static_cast<const uint8_t*>(separator) - bytes) : length;
    node = HmsFindChild(path + 1 + start, end - start, node);
    if (node == 0 || end == length) return node;
    node = HmsFirstChild(node);
    if (node == 0) return 0;
    start = end + 1;
  }
}

uint32_t GetStr2000Item(uint32_t index) {
  // A master pointer of 0 means the resource's block has been emptied, so the list is fetched
  // again. A failed load leaves 0 and is tried again on the next call.
  if (str2000Handle == 0 || vm::Read32(str2000Handle) == 0) {
    Handle list = GetResource(kStringListType, kSubPathListId);
    str2000Handle = list ? GuestAddress(list) : 0;
  }
  const uint32_t count = ListStringCount(str2000Handle);
  return ListStringAddress(str2000Handle, index < count ? index : 0);
}

// Only the kept value is dropped, not the resource; the next GetStr2000Item asks for the list
// again.
void ResetNodeTree() { str2000Handle = 0; }

}  // namespace runtime

void lib::HmsNextSibling() {
  auto [node] = lib::frames::HmsNextSibling::Arguments();
  lib::frames::HmsNextSibling::Return(runtime::HmsNextSibling(node));
}

void lib::HmsCurrentRoot() {
  lib::frames::HmsCurrentRoot::Return(runtime::HmsRoot(vm::GetShared32(vm::kCurrentRootIndex)));
}

void lib::HmsRoot() {
  auto [index] = lib::frames::HmsRoot::Arguments();
  lib::frames::HmsRoot::Return(runtime::HmsRoot(index));
}

void lib::HmsFirstChild() {
  auto [node] = lib::frames::HmsFirstChild::Arguments();
  lib::frames::HmsFirstChild::Return(runtime::HmsFirstChild(node));
}

void lib::HmsContentStart() {
  auto [node] = lib::frames::HmsContentStart::Arguments();
  lib::frames::HmsContentStart::Return(runtime::HmsContentStart(node));
}

// A null node is reported and has no content.
void lib::hmscontent() {
  auto [node] = lib::frames::hmscontent::Arguments();
  if (node == 0) {
    Trace(TraceChannel::runtime, "hmscontent(@0) at %s", runtime::CallingSite());
    lib::frames::hmscontent::Return(0, 0);
    return;
  }
  const uint32_t content = runtime::HmsContentStart(node);
  // The node's first word is its size, so the length runs to the node's end, children included: a
  // node at 1000 of size 40 with a 3-byte name has 1040 - 1010 = 30 bytes.
  lib::frames::hmscontent::Return(content, node + vm::Read32(node) - content);
}

void lib::HmsFindChild() {
  // The name comes in with a length byte in front, which is split off here.
  auto [name, first] = lib::frames::HmsFindChild::Arguments();
  lib::frames::HmsFindChild::Return(runtime::HmsFindChild(name + 1, vm::Read8(name), first));
}

void lib::HmsFindPath() {
  auto [path, node] = lib::frames::HmsFindPath::Arguments();
  lib::frames::HmsFindPath::Return(runtime::HmsFindPath(path, node));
}

// Takes the index in R3 and answers in R2, without a stack frame.
void lib::GetStr2000Item() { vm::RegisterFile[2] = runtime::GetStr2000Item(vm::RegisterFile[3]); }
