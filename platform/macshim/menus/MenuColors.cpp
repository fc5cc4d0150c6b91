// The menu colour table: kept as the object code sets it and handed back in copies. Menus are drawn
// in the stand-in's own colours; the table only travels.
#include <cstring>
#include <vector>

#include "macshim/memory/Memory.h"
#include "macshim/menus/MenusInternal.h"

namespace macshim::menus {
namespace {

std::vector<MCEntry> table;

std::vector<MCEntry> DefaultTable() {
  MCEntry last{};
  last.mctID = mctLastIDIndic;
  return {last};
}

}  // namespace

void ResetMenuColors() { table = DefaultTable(); }

}  // namespace macshim::menus

using namespace macshim;
using namespace macshim::menus;

MCTableHandle GetMCInfo() {
  if (table.empty()) ResetMenuColors();
  const Size size = Size(table.size() * sizeof(MCEntry));
  Handle copy = NewHandle(size);
  if (!copy) return nullptr;
  std::memcpy(copy->get(), table.data(), size_t(size));
  return reinterpret_cast<MCTableHandle>(copy);
}

// Entries up to the closing one (-99), as far as the handle holds whole entries.
void SetMCInfo(MCTableHandle menuCTbl) {
  Handle h = reinterpret_cast<Handle>(menuCTbl);
  if (!h || !IsValidHandle(h) || !*h) return;
  const size_t count = size_t(GetHandleSize(h)) / sizeof(MCEntry);
  std::vector<MCEntry> entries;
  for (size_t i = 0; i < count; ++i) {
    MCEntry entry;
    std::memcpy(&entry, h->get() + i * sizeof(MCEntry), sizeof entry);
    if (entry.mctID == mctLastIDIndic) break;
    entries.push_back(entry);
  }
  table = entries;
  table.push_back(DefaultTable().back());
}

void DisposeMCInfo(MCTableHandle menuCTbl) {
  Handle h = reinterpret_cast<Handle>(menuCTbl);
  if (h && IsValidHandle(h)) DisposeHandle(h);
}
