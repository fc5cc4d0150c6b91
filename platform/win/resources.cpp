/*
 * Answers resource lookups from constant tables and fixed numbers, so the calls keep no state of
 * their own. Strings are found by a linear scan and copied out; the other loaders match a name or
 * constant and return a fixed number cast to a handle type, which must not be dereferenced. Only
 * the accelerator handle leads back to data, through AcceleratorEntries.
 */
#include "win/resources.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace win {
namespace {
struct StringEntry {
  UINT id;
  const char* text;
};

// The host's string table. Strings 2052 and 2053 report the two session failures that the Toolbox
// stand-in defines (codes 100 and 101 of Shim_InitGlobals).
const StringEntry kStrings[] = {
    {2048, "Initialization Error"},
    {2049, "Windows version must be 3.0 or higher."},
    {2050, "CPU must be Intel 386 or higher."},
    {2051, "Windows must be in enhanced and protected mode."},
    {2052, "The Macintosh session could not be started. Dorvatix cannot be run."},
    {2053, "The Toolbox globals record is not valid. Dorvatix cannot be run."},
    {2054, "Not enough free memory to run Dorvatix."},
    {2056, "Problem during initialization. Dorvatix cannot be run."},
    {2176, "Dorvatix 6.0"},
    {2177, "Dorvatix.HLP"},
};

const Accelerator kAsiAcc[] = {
    {kAccelAlt, 0x08, 512},      // Alt+Backspace
    {kAccelShift, 0x2E, 514},    // Shift+Delete
    {kAccelControl, 0x2D, 515},  // Ctrl+Insert
    {kAccelShift, 0x2D, 516},    // Shift+Insert
};

// Shared by LoadAcceleratorsA and AcceleratorEntries, which must agree on it for a loaded table to
// be found.
constexpr uintptr_t kAsiAccHandle = 0x7A00;

// The IS_INTRESOURCE test must come before strcasecmp: an integer resource id travels in the
// pointer itself and cannot be read as text.
bool NameIs(LPCSTR name, const char* expected) {
  return name && !IS_INTRESOURCE(name) && strcasecmp(name, expected) == 0;
}
}  // namespace

// The entries are static, so the caller must not free them; `count` may be nil.
const Accelerator* AcceleratorEntries(HACCEL table, int* count) {
  if (reinterpret_cast<uintptr_t>(table) != kAsiAccHandle) {
    if (count) *count = 0;
    return nullptr;
  }
  if (count) *count = int(std::size(kAsiAcc));
  return kAsiAcc;
}
}  // namespace win

int LoadStringA(HINSTANCE, UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  for (const auto& entry : win::kStrings) {
    if (entry.id != id) continue;
    // One byte is kept for the NUL: with size 5, string 2177 (12 characters) gives "Dorv" and
    // returns 4. Size 1 returns 0, just as an unknown id does.
    int n = std::min<int>(int(std::strlen(entry.text)), size - 1);
    std::memcpy(buffer, entry.text, size_t(n));
    buffer[n] = 0;
    return n;
  }
  return 0;
}

HICON LoadIconA(HINSTANCE, LPCSTR name) {
  if (win::NameIs(name, "AppIcon")) return reinterpret_cast<HICON>(uintptr_t(0x7100));
  if (win::NameIs(name, "MDIIcon")) return reinterpret_cast<HICON>(uintptr_t(0x7104));
  return nullptr;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  // Compared as a pointer value, not as text, and only without an instance.
  if (!instance && IS_INTRESOURCE(name) && name == IDC_ARROW) return reinterpret_cast<HCURSOR>(uintptr_t(0x7200));
  return nullptr;
}

HACCEL LoadAcceleratorsA(HINSTANCE, LPCSTR name) {
  return win::NameIs(name, "ASIAcc") ? reinterpret_cast<HACCEL>(win::kAsiAccHandle) : nullptr;
}

HGDIOBJ GetStockObject(int object) {
  return object == WHITE_BRUSH ? reinterpret_cast<HGDIOBJ>(uintptr_t(0x7300)) : nullptr;
}
