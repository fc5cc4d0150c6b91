// The registry of the Windows stand-in: a tree of keys holding typed values, kept in one SQLite file per
// user so that it lasts between runs and two programs can share it.
//
// Where the store lives: the file named by TEMBREL_REGISTRY; else [REGISTRY] Store= of Dorvatix.INI in
// the program folder; else $XDG_CONFIG_HOME/Tembrel/registry.db ($HOME/.config when XDG_CONFIG_HOME is
// unset). The file is made with mode 0600, as the values are kept in clear; each change is one
// transaction, so a writer killed half-way leaves the store as it was before the change.
//
// Key and value names compare without regard to case (ASCII letters) and keep the case they were made
// with. A value keeps its type and its bytes as given. HKEY_LOCAL_MACHINE, HKEY_CURRENT_CONFIG and
// HKEY_DYN_DATA are read-only (ERROR_ACCESS_DENIED); win::SeedRegistryValue fills them for tests.
//
// Honest limits: no security descriptors, no volatile keys, no symbolic links between keys; the
// enumeration order is the order values were made in and the alphabetical order of subkey names.
#pragma once
#include <string>

#include "win/win_types.h"

struct HKEY__;
typedef HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD* LPDWORD;
typedef BYTE* LPBYTE;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(uintptr_t(0x80000000)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(uintptr_t(0x80000001)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(uintptr_t(0x80000002)))
#define HKEY_USERS (reinterpret_cast<HKEY>(uintptr_t(0x80000003)))
#define HKEY_CURRENT_CONFIG (reinterpret_cast<HKEY>(uintptr_t(0x80000005)))
#define HKEY_DYN_DATA (reinterpret_cast<HKEY>(uintptr_t(0x80000006)))

enum : DWORD {
  REG_NONE = 0,
  REG_SZ = 1,
  REG_EXPAND_SZ = 2,
  REG_BINARY = 3,
  REG_DWORD = 4,
  REG_MULTI_SZ = 7,
};

enum : LONG {
  ERROR_SUCCESS = 0,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_OUTOFMEMORY = 14,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_MORE_DATA = 234,
  ERROR_NO_MORE_ITEMS = 259,
  ERROR_REGISTRY_CORRUPT = 1015,
  ERROR_REGISTRY_IO_FAILED = 1016,
  ERROR_KEY_DELETED = 1018,
};

// A nil or empty subkey opens the key itself again (a new handle).
LONG RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result);
// Makes the missing keys along the path, then opens the last. They are made at the handle's first use, at
// its close at the latest (so a key and its first value are one change of the store); a failure to make
// them is that call's result.
LONG RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result);
// `nameLength` holds the name buffer's size in characters and receives the name's length without its
// NUL; ERROR_MORE_DATA when the name does not fit. Type and data may be nil.
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize);
LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize);
// A nil or empty name is the key's default value. `dataSize` holds the buffer's size and receives the
// value's size (also with ERROR_MORE_DATA, when the buffer is too small).
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LONG RegDeleteValueA(HKEY key, LPCSTR valueName);
// Refuses (ERROR_ACCESS_DENIED) a key that has subkeys; its values go with it.
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
LONG RegCloseKey(HKEY key);

namespace win {
// The store's file as chosen above.
std::string RegistryStorePath();
// Writes a value into any root, the read-only ones included (tests fill HKEY_LOCAL_MACHINE this way).
LONG SeedRegistryValue(HKEY root, LPCSTR subKey, LPCSTR valueName, DWORD type, const void* data, DWORD size);
// Handles that are open; the registry's callers close every one they open.
int OpenRegistryKeyCount();
// Closes the store and every open handle; the next call opens the store again (tests that change
// TEMBREL_REGISTRY).
void ResetRegistry();
}  // namespace win
