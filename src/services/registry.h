// Registry access for the object code: a registry path names a root, a key and optionally a value
// (root\key\path:value). Not built yet: each call answers -1, as a failed call does.
#pragma once
#include <cstdint>

// A value's data, or the value names ("...:") or the subkey names (no colon) separated by CR, into the
// buffer; the bytes placed there, or -1.
int32_t ReadRegistryValue(const char* path, int32_t length, char* buffer, int32_t capacity);
// Creates the key and, when the path names a value, writes it with the given registry type; 0 or -1.
// A length of -1 answers the address of the last write's status text instead.
int32_t WriteRegistryValue(const char* path, int32_t length, const void* data, int32_t size, int32_t type);
// Deletes the named value, or the key when no value is named; 0 or -1.
int32_t DeleteRegistryEntry(const char* path, int32_t length);
