// Windows-1252 text to Mac Roman, as the host converts imported and pasted text.
//
// The conversion is one byte for one byte, through a 256-entry table made once from the system's iconv
// conversion ("CP1252" to "MACINTOSH"). Windows-1252 has 25 codes that Mac Roman lacks (the five unassigned
// ones 0x81 0x8D 0x8F 0x90 0x9D, and Š Ž š ž ¤ ¦ soft hyphen ² ³ ¹ ¼ ½ ¾ Ð × Ý Þ ð ý þ), and Mac Roman has
// 25 characters that no Windows-1252 code reaches (≠ ∞ ≤ ≥ ∂ ∑ ∏ π ∫ Ω √ ≈ ∆ ◊ ⁄ ﬁ ﬂ, the Apple logo,
// ı ˘ ˙ ˚ ˝ ˛ ˇ). The one takes the other in ascending order (0x81 -> 0xAD, 0x8A -> 0xB0, ..., 0xFE ->
// 0xFF), so no two codes meet and converted text can be converted back without loss.
//
// The host's own character mapping (Shim_ChangeMappedChar, Mac code -> Windows code) then applies the
// other way, as for the clipboard: a Windows code the host mapped takes the Mac code it was mapped from.
#pragma once
#include <cstddef>

#include "macshim/MacTypes.h"

// Converts `length` bytes at `source` to Mac Roman at `destination` (the two may be the same place);
// returns the number of bytes written, which is `length`.
UInt16 Shim_AnsiToMacBuf(const void* source, void* destination, UInt16 length);
// The way back: `length` Mac Roman bytes to Windows-1252, one for one through the inverse of the same
// table (so a Mac character the host mapped takes its Windows character). `flags` is accepted for the
// callers that pass it (1, plain conversion) and changes nothing. Returns the bytes written, `length`.
UInt16 Shim_MacToAnsiBuf(const void* source, void* destination, UInt16 length, SInt32 flags);

namespace macshim {

// The table in use: entry c is the Mac Roman code of Windows code c. Valid until the host changes its
// character mapping; callers that convert in bulk take it once per run of text.
const UInt8* AnsiToMacTable();
// Its inverse: entry c is the Windows code of Mac Roman code c.
const UInt8* MacToAnsiTable();

// Shim_AnsiToMacBuf for text of any length.
void AnsiToMacBytes(const void* source, void* destination, size_t length);

// The table iconv gives, without the host's mapping; false when iconv lacks either code page (the table
// then comes from the stand-in's own Unicode tables of both, with the same pairing of the codes left over).
bool AnsiToMacFromIconv();

}  // namespace macshim
