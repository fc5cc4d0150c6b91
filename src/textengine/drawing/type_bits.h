// The character type bits that the character-type proc gives and that measuring writes in type words:
// what line building, word selection and finding ask about a character.
#pragma once
#include <cstdint>

namespace textengine {

enum : uint32_t {
  kTypeBlank = 0x1,            // space, soft hyphen, a blank of the Script Manager
  kTypeBreakAfter = 0x2,       // spaces and controls, the hyphen, a script change, ideographs
  kTypeWordEdge = 0x4,         // spaces and controls, punctuation, the decimal point, class changes
  kTypeSoftHyphen = 0x8,
  kTypePrintable = 0x10,       // every byte above 32 but forward delete, and the soft hyphen
  kTypeWordChar = 0x20,        // letters, digits, the straight single quote, the hyphen
  kTypeControl = 0x40,         // bytes below 32
  kTypeForwardDelete = 0x80,
  kTypeParBreak = 0x100,
  kTypeLineBreak = 0x200,
  kTypeTab = 0x400,
  kTypeFirstByte = 0x800,      // of a multi-byte character
  kTypeLastByte = 0x1000,
  kTypeMiddleByte = 0x2000,
  kTypeContainerBreak = 0x4000,
  kTypePageBreak = 0x8000,
  kTypeScriptNumber = 0x40000,
  kTypeDecimalPoint = 0x80000,
  kTypeUpperCase = 0x100000,
  kTypeLowerCase = 0x200000,
  kTypeScriptSymbol = 0x400000,
  kTypeScriptClass7 = 0x800000,
  kTypeScriptClassified = 0x1000000,
  kTypeFixedWidthMulti = 0x2000000,
  kTypeStraightDouble = 0x04000000,
  kTypeStraightSingle = 0x0C000000,
  kTypeLeftDouble = 0x10000000,
  kTypeLeftSingle = 0x18000000,
  kTypeRightDouble = 0x20000000,
  kTypeRightSingle = 0x28000000,
  kTypeQuoteKinds = 0x3C000000,
  kTypePunctuation = 0x40000000,       // Script Manager punctuation of field 0
  kTypeOtherPunctuation = 0x80000000,  // of the fields in 0x500
};

// Masks that decide which branches of the character-type proc run.
constexpr uint32_t kScriptManagerMask = 0xC0D40000;   // bits only the Script Manager knows (single byte)
constexpr uint32_t kScriptManagerMaskMulti = 0xC0F40000;
constexpr uint32_t kWordBitsMask = 0x36;
constexpr uint32_t kBreakKindsMask = 0xC780;

// FontInfo::script flags beside the script code.
constexpr int16_t kScriptCodeMask = 0x0FFF;
constexpr int16_t kScriptNonRoman = 0x4000;
constexpr int16_t kScriptRightToLeft = int16_t(0x8000);

}  // namespace textengine
