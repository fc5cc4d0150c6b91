/*
 * Finds a node in two searches: the window's own path from root 0, then a STR# 2000 item among
 * that node's children. Wrappers that take the index from a frame go through LookUpFromR5, which
 * keeps R0 to R5 intact. CopyFirstPathName gives an address that can stand in for a window record,
 * so the same look-up serves a shortened path.
 */
#include "runtime/windows/window_paths.h"

#include <algorithm>
#include <array>

#include "runtime/library_table.h"
#include "runtime/lists/node_tree.h"
#include "runtime/object_code_calls.h"
#include "runtime/windows/window_records.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace runtime {

namespace {

using namespace window_paths;

bool FatalExitsOff() { return vm::GetShared8(vm::kNoMissingPathExit) != 0; }

// Runs lib 106 on R0-R5 as lib 109-111 do: with R2 = R5 and R3 = index, R0-R5 put back afterwards.
WindowPathNode LookUpFromR5(uint32_t index) {
  std::array<uint32_t, 6> saved;
  std::copy_n(vm::RegisterFile, saved.size(), saved.begin());
  uint32_t path = 0;
  const WindowPathNode found = HmsLookupWindowPath(vm::RegisterFile[5], index, path);
  std::copy(saved.begin(), saved.end(), vm::RegisterFile);
  return found;
}

}  // namespace

WindowPathNode HmsLookupWindowPath(uint32_t record, uint32_t index, uint32_t& path) {
  uint32_t node = HmsRoot(0);
  path = record + kWindowPath;
  // An empty path is an ordinary "not found", without report or exit; path already points at the
  // record's own path.
  if (vm::Read8(path) == 0) return {0, 0};
  node = HmsFindPath(path, node);
  if (node == 0) {
    if (!FatalExitsOff()) ReportAndExitToShell(kMissingPathSlot);
    return {0, 0};
  }
  // A node without children, or a sub-path missing below it, also gives zeros without a report.
  node = HmsFirstChild(node);
  if (node == 0) return {0, 0};
  path = GetStr2000Item(index);
  node = HmsFindPath(path, node);
  if (node == 0) return {0, 0};
  return {HmsContentStart(node), node};
}

uint32_t CopyFirstPathName(uint32_t record) {
  const uint32_t buffer = HookAddress(kNameBufferSlot);
  const uint32_t path = record + kWindowPath;
  vm::Write8(buffer, 0);
  const uint32_t length = vm::Read8(path);
  if (length == 0) return record;
  uint32_t copied = 0;
  // A path of length 7 holding "abc", the byte 1 and "def" leaves 3, a, b, c in the buffer.
  for (uint8_t c; copied < length && (c = vm::Read8(path + 1 + copied)) != node_tree::kPathSeparator;) {
    vm::Write8(buffer + 1 + copied, c);
    // The test follows the write, so a name of 40 bytes passes and the 41st is stored before it is
    // refused: the buffer needs 42 bytes with its length.
    if (++copied > kLongestFirstName) {
      if (!FatalExitsOff()) ReportAndExitToShell(kLongNameSlot);
      copied = 0;
      break;
    }
  }
  vm::Write8(buffer, uint8_t(copied));
  // The look-up adds kWindowPath again and so lands on the buffer. Only the path may be read
  // through this address.
  return buffer - kWindowPath;
}

}  // namespace runtime

void lib::HmsLookupWindowPath() {
  uint32_t* const r = vm::RegisterFile;
  // R2 is passed by value as the record and by reference as path, so overwriting it does not
  // disturb the record in use.
  const runtime::WindowPathNode found = runtime::HmsLookupWindowPath(r[2], r[3], r[2]);
  r[0] = found.content;
  r[1] = found.node;
}

void lib::CopyFirstPathName() { vm::RegisterFile[5] = runtime::CopyFirstPathName(vm::RegisterFile[5]); }

void lib::HmsLookupContent() {
  auto [index] = lib::frames::HmsLookupContent::Arguments();
  lib::frames::HmsLookupContent::Return(runtime::LookUpFromR5(index).content);
}

void lib::HmsLookupNode() {
  auto [index] = lib::frames::HmsLookupNode::Arguments();
  lib::frames::HmsLookupNode::Return(runtime::LookUpFromR5(index).node);
}

void lib::HmsLookupFirstName() {
  auto [index] = lib::frames::HmsLookupFirstName::Arguments();
  uint32_t* const r = vm::RegisterFile;
  const uint32_t saved5 = r[5];
  r[5] = runtime::CopyFirstPathName(r[5]);
  const runtime::WindowPathNode found = runtime::LookUpFromR5(index);
  r[5] = saved5;
  lib::frames::HmsLookupFirstName::Return(found.content);
}
