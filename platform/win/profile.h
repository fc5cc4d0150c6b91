// Private profile (INI) files, read and written as Windows does: section and key names compare
// without regard to case, blanks around names and values are dropped, a value in matching quotes
// loses them, the first of duplicate sections or keys wins, and lines starting with ";" are
// comments. An integer read takes the leading decimal number of the value ("12abc" is 12). A missing
// file or key gives the default. Writing keeps every other line as it was and replaces the file
// only once the new one is complete.
#pragma once
#include "win/win_types.h"

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);
// A nil key removes the whole section; a nil value removes the key.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
