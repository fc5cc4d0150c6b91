// Global memory blocks, which here serve only clipboard transfers. A block is a record of the stand-in's
// own; a handle that is not a live block (freed, or never made here) is refused, never dereferenced.
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "win/clipboard.h"
#include "win/clipboard_internal.h"

namespace win {
namespace {

struct GlobalBlock {
  std::vector<uint8_t> bytes;
  int locks = 0;
};

std::unordered_map<HGLOBAL, std::unique_ptr<GlobalBlock>> liveBlocks;

GlobalBlock* Find(HGLOBAL block) {
  auto it = liveBlocks.find(block);
  return it == liveBlocks.end() ? nullptr : it->second.get();
}

}  // namespace

bool IsGlobalBlock(HGLOBAL block) { return Find(block) != nullptr; }

}  // namespace win

using win::Find;

HGLOBAL GlobalAlloc(UINT, SIZE_T bytes) {
  auto block = std::make_unique<win::GlobalBlock>();
  try {
    block->bytes.assign(bytes, 0);  // always zeroed: GMEM_ZEROINIT costs nothing here
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  HGLOBAL handle = block.get();
  win::liveBlocks.emplace(handle, std::move(block));
  return handle;
}

LPVOID GlobalLock(HGLOBAL handle) {
  win::GlobalBlock* block = Find(handle);
  if (!block) return nullptr;
  ++block->locks;
  // A zero-byte block still locks to a distinct address.
  return block->bytes.empty() ? static_cast<LPVOID>(block) : block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL handle) {
  win::GlobalBlock* block = Find(handle);
  if (!block || block->locks == 0) return FALSE;
  return --block->locks > 0;
}

SIZE_T GlobalSize(HGLOBAL handle) {
  win::GlobalBlock* block = Find(handle);
  return block ? block->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  if (!handle) return nullptr;
  return win::liveBlocks.erase(handle) ? nullptr : handle;
}
