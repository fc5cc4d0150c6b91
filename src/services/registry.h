// Registry access for the object code: a registry path names a root, a key and optionally a value
// (root\key\path:value). The store behind it is the Windows stand-in's registry (win/registry.h).
#pragma once
#include <cstdint>

#include "win/registry.h"

// A value's data, or the value names ("...:") or the subkey names (no colon) separated by CR, into the
// buffer; the bytes placed there, or -1.
int32_t ReadRegistryValue(const char* path, int32_t length, char* buffer, int32_t capacity);
// Creates the key and, when the path names a value, writes it with the given registry type; 0 or -1.
// A length of -1 answers the address of the last write's status text instead.
int32_t WriteRegistryValue(const char* path, int32_t length, const void* data, int32_t size, int32_t type);
// Deletes the named value, or the key when no value is named; 0 or -1.
int32_t DeleteRegistryEntry(const char* path, int32_t length);

namespace services {

// The fields a registry path is copied into, each at most this long.
constexpr int32_t kRegistryRootMax = 67;
constexpr int32_t kRegistryKeyMax = 263;
constexpr int32_t kRegistryValueMax = 71;

enum class RegistryValuePart {
  none,     // no colon: the key itself, or its subkeys
  all,      // "*" (or a colon with nothing after it): every value name of the key
  named,    // one value; an empty name is the default value ("<DEFAULT>")
};

struct RegistryPath {
  char root[kRegistryRootMax + 1];
  char key[kRegistryKeyMax + 1];
  char value[kRegistryValueMax + 1];
  RegistryValuePart valuePart;
};

// Which part of a path could not be taken; the path holds what was taken before it.
enum class RegistryPathFault { none, root, key, value };

// Splits `length` bytes of the path (never more): a NUL among them, a missing backslash or a part over its
// field's size is a fault.
RegistryPathFault SplitRegistryPath(const char* path, int32_t length, RegistryPath* parts);
// The root of that name (long or short form, exact case), or nil.
HKEY RegistryRootKey(const char* name);

// The last write's status as a length-prefixed string in static storage; nil before the first write.
const unsigned char* RegistryWriteStatus();
// Forgets the status (tests).
void ResetRegistryStatus();

}  // namespace services
