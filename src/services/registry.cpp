// Registry access: the registry path's parts, then the read, write and delete of one entry through the
// Windows registry calls. No body keeps a key open after it returns.
#include "services/registry.h"

#include <cstring>

#include "guest/GuestPtr.h"

namespace services {

namespace {

struct Root {
  const char* longName;
  const char* shortName;
  HKEY key;
};
const Root kRoots[] = {
    {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},     {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},   {"HKEY_USERS", "HKUS", HKEY_USERS},
    {"HKEY_CURRENT_CONFIG", "HKCC", HKEY_CURRENT_CONFIG}, {"HKEY_DYN_DATA", "HKDD", HKEY_DYN_DATA},
};

constexpr const char kDefaultValueName[] = "<DEFAULT>";
// The longest name an enumeration lists.
constexpr DWORD kEnumeratedNameMax = 260;

// Static: the object code reads the text at the address it is given.
unsigned char writeStatus[64];
bool writeStatusSet = false;

void SetWriteStatus(const char* text) {
  const size_t length = std::strlen(text);
  writeStatus[0] = uint8_t(length);
  std::memcpy(writeStatus + 1, text, length);
  writeStatusSet = true;
}

int32_t FailWrite(const char* status) {
  SetWriteStatus(status);
  return -1;
}

// Copies [begin, end) into a field; false when it does not fit or holds a NUL.
bool TakeField(const char* begin, const char* end, char* field, int32_t max) {
  const ptrdiff_t length = end - begin;
  if (length > max || std::memchr(begin, 0, size_t(length))) return false;
  std::memcpy(field, begin, size_t(length));
  field[length] = 0;
  return true;
}

// The name the registry calls take for a value part: "<DEFAULT>" is the unnamed value.
const char* ValueName(const RegistryPath& parts) {
  return std::strcmp(parts.value, kDefaultValueName) == 0 ? "" : parts.value;
}

// The names under a key, each followed by CR while it fits whole; the last CR becomes a NUL and is not
// counted. A name longer than an enumeration lists is skipped; any other error ends the list.
int32_t ListNames(HKEY key, bool values, char* buffer, int32_t capacity) {
  int32_t used = 0;
  char name[kEnumeratedNameMax + 1];
  for (DWORD index = 0;; ++index) {
    DWORD length = sizeof name;
    const LONG status = values ? RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr)
                               : RegEnumKeyA(key, index, name, sizeof name);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) break;
    if (!values) length = DWORD(std::strlen(name));
    if (int64_t(used) + length + 1 > capacity) break;
    std::memcpy(buffer + used, name, length);
    used += int32_t(length);
    buffer[used++] = '\r';
  }
  if (used == 0) return -1;
  buffer[--used] = 0;
  return used;
}

// One value's data. Strings count without their closing NUL; anything else is followed by a NUL when
// there is room.
int32_t QueryValue(HKEY key, const char* name, char* buffer, int32_t capacity) {
  DWORD type = 0;
  DWORD size = DWORD(capacity > 0 ? capacity : 0);
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) != ERROR_SUCCESS)
    return -1;
  const int32_t n = int32_t(size);
  if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
    if (n == 0) return 0;
    if (buffer[n - 1] == 0) return n - 1;
    // Stored without its NUL: the text runs to its first NUL, and gets one when there is room.
    const int32_t text = int32_t(strnlen(buffer, size_t(n)));
    if (text == n && n < capacity) buffer[n] = 0;
    return text;
  }
  if (n < capacity) buffer[n] = 0;
  return n;
}

}  // namespace

RegistryPathFault SplitRegistryPath(const char* path, int32_t length, RegistryPath* parts) {
  parts->root[0] = parts->key[0] = parts->value[0] = 0;
  parts->valuePart = RegistryValuePart::none;
  if (!path || length <= 0) return RegistryPathFault::root;
  // Nothing past the longest path that can fit the fields is read.
  constexpr int32_t kLongest = kRegistryRootMax + 1 + kRegistryKeyMax + 1 + kRegistryValueMax;
  const char* end = path + (length < kLongest + 1 ? length : kLongest + 1);
  const char* backslash = static_cast<const char*>(std::memchr(path, '\\', size_t(end - path)));
  if (!backslash || !TakeField(path, backslash, parts->root, kRegistryRootMax)) return RegistryPathFault::root;
  if (length > kLongest) return RegistryPathFault::key;
  const char* keyStart = backslash + 1;
  const char* colon = static_cast<const char*>(std::memchr(keyStart, ':', size_t(end - keyStart)));
  if (!TakeField(keyStart, colon ? colon : end, parts->key, kRegistryKeyMax)) return RegistryPathFault::key;
  if (!colon) return RegistryPathFault::none;
  if (colon + 1 == end) {
    std::strcpy(parts->value, "*");
  } else if (!TakeField(colon + 1, end, parts->value, kRegistryValueMax)) {
    return RegistryPathFault::value;
  }
  parts->valuePart = parts->value[0] == '*' ? RegistryValuePart::all : RegistryValuePart::named;
  return RegistryPathFault::none;
}

HKEY RegistryRootKey(const char* name) {
  for (const Root& root : kRoots)
    if (std::strcmp(name, root.longName) == 0 || std::strcmp(name, root.shortName) == 0) return root.key;
  return nullptr;
}

const unsigned char* RegistryWriteStatus() { return writeStatusSet ? writeStatus : nullptr; }

void ResetRegistryStatus() {
  writeStatusSet = false;
  writeStatus[0] = 0;
}

}  // namespace services

using services::RegistryPath;
using services::RegistryPathFault;
using services::RegistryValuePart;

int32_t ReadRegistryValue(const char* path, int32_t length, char* buffer, int32_t capacity) {
  RegistryPath parts;
  if (!buffer || services::SplitRegistryPath(path, length, &parts) != RegistryPathFault::none) return -1;
  const HKEY root = services::RegistryRootKey(parts.root);
  HKEY key = nullptr;
  if (!root || RegOpenKeyA(root, parts.key, &key) != ERROR_SUCCESS) return -1;
  int32_t result;
  switch (parts.valuePart) {
    case RegistryValuePart::all: result = services::ListNames(key, true, buffer, capacity); break;
    case RegistryValuePart::none: result = services::ListNames(key, false, buffer, capacity); break;
    default: result = services::QueryValue(key, services::ValueName(parts), buffer, capacity); break;
  }
  RegCloseKey(key);
  return result;
}

int32_t WriteRegistryValue(const char* path, int32_t length, const void* data, int32_t size, int32_t type) {
  if (length == -1) return int32_t(GuestAddress(services::RegistryWriteStatus()));
  if (length <= 0) return services::FailWrite("Empty Registry Path");
  RegistryPath parts;
  switch (services::SplitRegistryPath(path, length, &parts)) {
    case RegistryPathFault::root: return services::FailWrite("Registry Write No Root!");
    case RegistryPathFault::key: return services::FailWrite("Registry Write Could Not Create Key!");
    case RegistryPathFault::value: return services::FailWrite("Registry Write Could Not Set Value!");
    case RegistryPathFault::none: break;
  }
  const HKEY root = services::RegistryRootKey(parts.root);
  if (!root) return services::FailWrite("Registry Write No Root!");
  // "*" names every value: it is never written as one.
  if (parts.valuePart == RegistryValuePart::all || (parts.valuePart == RegistryValuePart::named && size < 0))
    return services::FailWrite("Registry Write Could Not Set Value!");
  HKEY key = nullptr;
  if (RegCreateKeyA(root, parts.key, &key) != ERROR_SUCCESS)
    return services::FailWrite("Registry Write Could Not Create Key!");
  LONG status = ERROR_SUCCESS;
  if (parts.valuePart == RegistryValuePart::named)
    status = RegSetValueExA(key, services::ValueName(parts), 0, DWORD(type), static_cast<const BYTE*>(data),
                            DWORD(size));
  // A key named alone is made when it is closed.
  const LONG closed = RegCloseKey(key);
  if (status != ERROR_SUCCESS) return services::FailWrite("Registry Write Could Not Set Value!");
  if (closed != ERROR_SUCCESS) return services::FailWrite("Registry Write Could Not Create Key!");
  services::SetWriteStatus("Registry Write Sucessful!");
  return 0;
}

int32_t DeleteRegistryEntry(const char* path, int32_t length) {
  RegistryPath parts;
  if (services::SplitRegistryPath(path, length, &parts) != RegistryPathFault::none) return -1;
  const HKEY root = services::RegistryRootKey(parts.root);
  if (!root) return -1;
  if (parts.valuePart == RegistryValuePart::none) {
    if (parts.key[0] == 0) return -1;
    return RegDeleteKeyA(root, parts.key) == ERROR_SUCCESS ? 0 : -1;
  }
  HKEY key = nullptr;
  if (RegOpenKeyA(root, parts.key, &key) != ERROR_SUCCESS) return -1;
  const LONG status = RegDeleteValueA(key, services::ValueName(parts));
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? 0 : -1;
}
