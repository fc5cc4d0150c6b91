// The Script Manager stand-in: script variables, character types from the generated tables, and
// justified measuring through the text calls' advances.
#include "macshim/script/Script.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "macshim/fonts/Fonts.h"
#include "macshim/fonts/TextState.h"

namespace {

struct TypeRun {
  uint16_t first;
  uint16_t type;
};
#include "macshim/script/ScriptTables.inc"

struct ScriptVariables {
  bool right_to_left;
  SInt16 application_font;
  SInt32 language;
};

ScriptVariables VariablesOf(ScriptCode script) {
  switch (script) {
    case smRoman: return {false, applFont, 0};
    case smJapanese: return {false, macshim::kJapaneseFontNumber, 11};
    case smHebrew: return {true, macshim::kHebrewFontNumber, 10};
    default: return {false, 0, -1};
  }
}
bool KnownScript(ScriptCode script) { return script == smRoman || script == smJapanese || script == smHebrew; }

SInt16 systemDirection = 0;
SInt32 fontForce = 0;
ScriptCode keyScript = smRoman;

ScriptCode Resolve(ScriptCode script) {
  if (script == smSystemScript) return smRoman;
  if (script == smCurrentScript) return FontToScript(macshim::text::CurrentTextState().font);
  return script;
}

uint16_t DoubleType(uint16_t code) {
  const TypeRun* end = kShiftJisDoubleRuns + sizeof kShiftJisDoubleRuns / sizeof *kShiftJisDoubleRuns;
  const TypeRun* run = std::upper_bound(kShiftJisDoubleRuns, end, code,
                                        [](uint16_t c, const TypeRun& r) { return c < r.first; });
  return run == kShiftJisDoubleRuns ? uint16_t(smcDoubleMask | smCharUndefined) : run[-1].type;
}

// The offset of the character holding textOffset, and whether it is a two-byte one.
SInt16 CharacterStart(const uint8_t* text, SInt16 textOffset, bool* two_bytes) {
  SInt16 i = 0;
  *two_bytes = false;
  while (i < textOffset) {
    const SInt16 length = macshim::IsShiftJisLead(text[i]) ? 2 : 1;
    if (i + length > textOffset) break;
    i = SInt16(i + length);
  }
  *two_bytes = macshim::IsShiftJisLead(text[i]);
  return i;
}

}  // namespace

SInt32 GetScriptVariable(ScriptCode script, SInt16 selector) {
  script = Resolve(script);
  if (!KnownScript(script)) return 0;
  const ScriptVariables v = VariablesOf(script);
  switch (selector) {
    case smScriptRight: return v.right_to_left ? -1 : 0;
    case smScriptAppFond: return v.application_font;
    case smScriptLang: return v.language;
    default: return 0;
  }
}

SInt32 GetScriptManagerVariable(SInt16 selector) {
  switch (selector) {
    case smFontForce: return fontForce;
    case smSysScript: return smRoman;
    case smKeyScript: return keyScript;
    default: return 0;
  }
}

OSErr SetScriptManagerVariable(SInt16 selector, SInt32 value) {
  if (selector != smFontForce) return paramErr;
  fontForce = value;
  return noErr;
}

ScriptCode FontToScript(SInt16 fontNumber) {
  const macshim::FontEntry* entry = macshim::FindFont(fontNumber);
  return entry ? entry->script : ScriptCode(smRoman);
}

SInt16 GetSysDirection() { return systemDirection; }
void SetSysDirection(SInt16 direction) { systemDirection = direction < 0 ? -1 : 0; }

void KeyScript(SInt16 code) {
  if (KnownScript(code)) keyScript = code;
}

SInt16 IdenticalString(ConstStr255Param aStr, ConstStr255Param bStr, Handle) {
  if (!aStr || !bStr) return aStr == bStr ? 0 : 1;
  return aStr[0] == bStr[0] && std::memcmp(aStr + 1, bStr + 1, aStr[0]) == 0 ? 0 : 1;
}

Boolean IsDoubleByteScript(ScriptCode script) { return Resolve(script) == smJapanese; }

SInt16 CharacterType(const void* textBuf, SInt16 textOffset, ScriptCode script) {
  const auto* text = static_cast<const uint8_t*>(textBuf);
  if (!text || textOffset < 0) return 0;
  script = Resolve(script);
  if (script != smJapanese) return SInt16(kRomanTypes[text[textOffset]]);
  bool two_bytes = false;
  const SInt16 start = CharacterStart(text, textOffset, &two_bytes);
  if (!two_bytes) return SInt16(kShiftJisSingleTypes[text[start]]);
  return SInt16(DoubleType(uint16_t(text[start] << 8 | text[start + 1])));
}

SInt16 CharacterByteType(const void* textBuf, SInt16 textOffset, ScriptCode script) {
  const auto* text = static_cast<const uint8_t*>(textBuf);
  if (!text || textOffset < 0 || !IsDoubleByteScript(script)) return smSingleByte;
  bool two_bytes = false;
  const SInt16 start = CharacterStart(text, textOffset, &two_bytes);
  if (!two_bytes) return smSingleByte;
  return start == textOffset ? smFirstByte : smLastByte;
}

void MeasureJustified(const void* textPtr, SInt32 textLength, Fixed slop, SInt16* charLocs, SInt16,
                      Point numer, Point denom) {
  if (!charLocs) return;
  charLocs[0] = 0;
  const auto* text = static_cast<const uint8_t*>(textPtr);
  if (!text || textLength <= 0) return;
  using namespace macshim::text;
  const TextState state = CurrentTextState();
  SInt32 blanks = 0;
  for (SInt32 i = 0; i < textLength; ++i) blanks += text[i] == ' ';
  const bool scaled = numer.h > 0 && denom.h > 0 && numer.h != denom.h;
  int64_t sum = 0;  // 16.16
  SInt32 spread = 0, blank = 0;
  for (SInt32 i = 0; i < textLength;) {
    const SInt32 length = CharacterLength(state, text + i, textLength - i);
    sum += AdvanceWithExtras(state, text + i, length);
    if (text[i] == ' ' && blanks) {
      // Each blank takes its share of the slop, so the last one ends exactly at the slop.
      ++blank;
      const SInt32 upto = SInt32(int64_t(slop) * blank / blanks);
      sum += upto - spread;
      spread = upto;
    }
    const int64_t width = scaled ? sum * numer.h / denom.h : sum;
    for (SInt32 k = 1; k < length; ++k) charLocs[i + k] = charLocs[i];
    i += length;
    charLocs[i] = SInt16((width + 0x8000) >> 16);
  }
}

namespace macshim {

uint32_t ShiftJisToUnicode(uint16_t code) {
  static std::map<uint16_t, uint32_t> known;
  auto found = known.find(code);
  if (found != known.end()) return found->second;
  uint32_t unicode = 0;
  iconv_t cd = iconv_open("UTF-32LE", "CP932");
  if (cd != iconv_t(-1)) {
    char in[2] = {char(code >> 8), char(code & 0xFF)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    size_t in_left = 2, out_left = sizeof out;
    if (iconv(cd, &inp, &in_left, &outp, &out_left) != size_t(-1) && in_left == 0 && out_left == 4)
      std::memcpy(&unicode, out, 4);
    iconv_close(cd);
  }
  known.emplace(code, unicode);
  return unicode;
}

void ResetScriptManager() {
  systemDirection = 0;
  fontForce = 0;
  keyScript = smRoman;
}

}  // namespace macshim
