// Mac Roman folding tables and the string routines built on them.
#include "macshim/textutils/TextUtils.h"

#include <algorithm>

namespace {

// Upper-case partner of each Mac Roman character from 0x80; 0 means "no partner".
const unsigned char kUpperHigh[128] = {
    // 0x80-0x8F: Ä Å Ç É Ñ Ö Ü á à â ä ã å ç é è
    0, 0, 0, 0, 0, 0, 0, 0xE7, 0xCB, 0xE5, 0x80, 0xCC, 0x81, 0x82, 0x83, 0xE9,
    // 0x90-0x9F: ê ë í ì î ï ñ ó ò ô ö õ ú ù û ü
    0xE6, 0xE8, 0xEA, 0xED, 0xEB, 0xEC, 0x84, 0xEE, 0xF1, 0xEF, 0x85, 0xCD, 0xF2, 0xF4, 0xF3, 0x86,
    // 0xA0-0xAF
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xB0-0xBF: æ (BE) ø (BF)
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAE, 0xAF,
    // 0xC0-0xCF: œ (CF)
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xCE,
    // 0xD0-0xDF: ÿ (D8)
    0, 0, 0, 0, 0, 0, 0, 0, 0xD9, 0, 0, 0, 0, 0, 0, 0,
    // 0xE0-0xFF
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Base letter of each accented Mac Roman letter from 0x80; 0 means "not an accented letter".
const unsigned char kBaseHigh[128] = {
    // 0x80-0x8F
    'A', 'A', 'C', 'E', 'N', 'O', 'U', 'a', 'a', 'a', 'a', 'a', 'a', 'c', 'e', 'e',
    // 0x90-0x9F
    'e', 'e', 'i', 'i', 'i', 'i', 'n', 'o', 'o', 'o', 'o', 'o', 'u', 'u', 'u', 'u',
    // 0xA0-0xBF
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xC0-0xCF: À (CB) Ã (CC) Õ (CD)
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'A', 'A', 'O', 0, 0,
    // 0xD0-0xDF: ÿ (D8) Ÿ (D9)
    0, 0, 0, 0, 0, 0, 0, 0, 'y', 'Y', 0, 0, 0, 0, 0, 0,
    // 0xE0-0xEF: Â Ê Á Ë È Í Î Ï Ì Ó Ô
    0, 0, 0, 0, 0, 'A', 'E', 'A', 'E', 'E', 'I', 'I', 'I', 'I', 'O', 'O',
    // 0xF0-0xFF: Ò Ú Û Ù
    0, 'O', 'U', 'U', 'U', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

unsigned char Fold(unsigned char c, Boolean caseSensitive, Boolean diacSensitive) {
  if (!caseSensitive) c = UpperMacRomanChar(c);
  if (!diacSensitive) c = StripMacRomanDiacritical(c);
  return c;
}

}  // namespace

unsigned char UpperMacRomanChar(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0x80 && kUpperHigh[c - 0x80]) return kUpperHigh[c - 0x80];
  return c;
}

unsigned char StripMacRomanDiacritical(unsigned char c) {
  if (c >= 0x80 && kBaseHigh[c - 0x80]) return kBaseHigh[c - 0x80];
  return c;
}

Boolean EqualString(ConstStr255Param str1, ConstStr255Param str2, Boolean caseSensitive,
                    Boolean diacSensitive) {
  if (str1[0] != str2[0]) return false;
  for (int i = 1; i <= str1[0]; i++)
    if (Fold(str1[i], caseSensitive, diacSensitive) != Fold(str2[i], caseSensitive, diacSensitive))
      return false;
  return true;
}

SInt16 RelString(ConstStr255Param str1, ConstStr255Param str2, Boolean caseSensitive,
                 Boolean diacSensitive) {
  int n = str1[0] < str2[0] ? str1[0] : str2[0];
  for (int i = 1; i <= n; i++) {
    unsigned char a = Fold(str1[i], caseSensitive, diacSensitive);
    unsigned char b = Fold(str2[i], caseSensitive, diacSensitive);
    if (a != b) return a < b ? -1 : 1;
  }
  if (str1[0] == str2[0]) return 0;
  return str1[0] < str2[0] ? -1 : 1;
}

namespace {

// The letters a Mac Roman ligature stands for; nil for any other character.
const char* LigatureLetters(unsigned char c) {
  switch (c) {
    case 0xA7: return "ss";
    case 0xAE: return "AE";
    case 0xBE: return "ae";
    case 0xCE: return "OE";
    case 0xCF: return "oe";
    case 0xDE: return "fi";
    case 0xDF: return "fl";
    default: return nullptr;
  }
}

// Reads a text one letter at a time, ligatures as their letters.
struct LetterReader {
  const unsigned char* text;
  SInt32 length, at = 0;
  const char* pending = nullptr;
  // The next letter, or -1 at the end.
  int Next() {
    if (pending && *pending) return (unsigned char)*pending++;
    if (at >= length) return -1;
    const unsigned char c = text[at++];
    pending = LigatureLetters(c);
    return pending ? (unsigned char)*pending++ : c;
  }
};

}  // namespace

SInt16 IdenticalText(const void* aPtr, const void* bPtr, SInt32 aLen, SInt32 bLen, Handle) {
  LetterReader a{static_cast<const unsigned char*>(aPtr), aPtr ? std::max<SInt32>(aLen, 0) : 0};
  LetterReader b{static_cast<const unsigned char*>(bPtr), bPtr ? std::max<SInt32>(bLen, 0) : 0};
  for (;;) {
    const int x = a.Next(), y = b.Next();
    if (x != y) return 1;
    if (x < 0) return 0;
  }
}

void UpperString(Str255 theString, Boolean diacSensitive) {
  for (int i = 1; i <= theString[0]; i++) theString[i] = Fold(theString[i], false, diacSensitive);
}

void NumToString(SInt32 theNum, Str255 theString) {
  char digits[12];
  int n = 0;
  // Work on the unsigned magnitude so that the most negative number needs no special case.
  UInt32 magnitude = theNum < 0 ? 0u - UInt32(theNum) : UInt32(theNum);
  do {
    digits[n++] = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  int length = 0;
  if (theNum < 0) theString[++length] = '-';
  while (n) theString[++length] = digits[--n];
  theString[0] = (unsigned char)length;
}

void StringToNum(ConstStr255Param theString, SInt32* theNum) {
  int i = 1, length = theString[0];
  bool negative = false;
  if (i <= length && (theString[i] == '-' || theString[i] == '+')) negative = theString[i++] == '-';
  UInt32 value = 0;
  for (; i <= length && theString[i] >= '0' && theString[i] <= '9'; i++) value = value * 10 + (theString[i] - '0');
  *theNum = SInt32(negative ? 0u - value : value);
}
