// Statement assembly: labels, assignments, the location counter, the directives, conditionals,
// macros, ALTERNATE groups and string constants. Each line becomes records of the open file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>
#include "assembler/generator/instruction_macros.h"
#include "assembler/internals.h"
#include "assembler/platform_glue.h"
#include "macshim/textutils/TextUtils.h"
#include "textkit/characters.h"

namespace assembler {

uint32_t LineSerial = 0;
bool NativeInstructions = true;
uint32_t NativeInstructionCalls = 0;

namespace {

enum Section { kCode = 0, kAbsolute = 1 };
constexpr int kMaxMacroDepth = 100;
constexpr int kMaxParameters = 32;
constexpr uint32_t kMaxBlock = kBinarySize;      // no block may be larger than the image itself
constexpr uint32_t kMaxMacroBody = 65534;        // the body length of a macro record is 16-bit
constexpr uint32_t kRewriteSize = 8192;

uint32_t Counters[2];
int CurrentSection = kCode;
int32_t LocalBlock = 1;
int32_t ExpansionNumber = 0;
int ConditionDepth = 0;
int ActiveLevel = 0;
int Depth = 0;  // macro expansions being read
int32_t ExpansionAt[kMaxMacroDepth + 1];

// The ALTERNATE group: operand count (0 = none begun), modes and values, and the chosen flag. A
// value that is relocatable or holds a symbol not defined yet is not final and matches nothing.
int AltCount = 0;
int AltMode[4];
uint32_t AltValue[4];
bool AltFinal[4];
bool AltChosen = false;

uint32_t FileSerial = 0, SearchSerial = 0;  // files begun, SEARCH statements: what is kept of them lapses

char RewriteBuffer[kRewriteSize];
char MacroBody[kMaxMacroBody + 2];
unsigned char Parameters[kMaxParameters][256];

bool Skipped() { return ActiveLevel < ConditionDepth; }
bool InCode() { return CurrentSection == kCode; }

void Advance(uint32_t bytes) { Counters[CurrentSection] += bytes; }

uint16_t CurrentFileIndex() {
  FileRecord* file = CurrentFile();
  return file ? file->fileIndex : 0;
}

void Name(unsigned char* out, const char* text) {
  out[0] = (unsigned char)strlen(text);
  memcpy(out + 1, text, out[0]);
}

bool Is(const unsigned char* word, const char* text) {
  int i = 0;
  for (; i < word[0]; i++)  // no library call: every IF line compares its condition ten times
    if (!text[i] || (unsigned char)text[i] != word[i + 1]) return false;
  return text[i] == 0;
}

SymbolRecord* FindOrMakeSymbol(const unsigned char* name) {
  SymbolRecord* symbol = FindFileSymbol(name);
  return symbol ? symbol : NewSymbolRecord(name);
}

void Define(SymbolRecord* symbol, uint32_t value, uint8_t flags) {
  if (!symbol) return;
  symbol->value = value;
  symbol->flags = flags;
  symbol->fileIndex = CurrentFileIndex();
}

void ReportWithName(const char* message, const unsigned char* name) {
  SetPendingSymbol(name);
  ReportAssemblyError(message);
}

void ReportWithText(const char* message, const char* text, size_t length) {
  unsigned char name[256];
  if (length > 255) length = 255;
  name[0] = (unsigned char)length;
  memcpy(name + 1, text, length);
  ReportWithName(message, name);
}

// Evaluates an expression that must be known now; false when it failed or is not final.
bool EvaluateNow(uint32_t* value) {
  if (ParseExpression() < 0) return false;
  *value = EvaluateExpression();
  return !ExpressionHasUndefined();
}

// ---- Parameter values: \expr inside a macro expansion becomes the value in decimal -------------

char* RewriteParameterValues(char* line) {
  size_t length = strlen(line);
  size_t limit = length + 128 < kRewriteSize - 1 ? length + 128 : kRewriteSize - 1;
  size_t out = 0;
  size_t i = 0;
  while (line[i]) {
    if (line[i] == '\\' && line[i + 1] != '$' && line[i + 1] != '"') {
      SetScanLine(line);
      ScanPos = int(i + 1);
      uint32_t value = ParseExpression() < 0 ? 0 : EvaluateExpression();
      Str255 digits;
      NumToString(SInt32(value), digits);
      if (out + digits[0] > limit) {
        ReportAssemblyError("Line too long after parameter values!");
        return nullptr;
      }
      memcpy(RewriteBuffer + out, digits + 1, digits[0]);
      out += digits[0];
      i = size_t(ScanPos) > i + 1 ? size_t(ScanPos) : i + 1;
      continue;
    }
    size_t run = 1;  // the text up to the next backslash, copied at once
    while (line[i + run] && line[i + run] != '\\') run++;
    if (out + run > limit) {
      ReportAssemblyError("Line too long after parameter values!");
      return nullptr;
    }
    memcpy(RewriteBuffer + out, line + i, run);
    out += run;
    i += run;
  }
  RewriteBuffer[out] = 0;
  return RewriteBuffer;
}

// ---- Strings -----------------------------------------------------------------------------------

using textkit::HexDigitValue;

// The delimited text at the scan position into out (at most capacity bytes); -1 when too long.
int ReadDelimitedText(uint8_t* out, int capacity) {
  SkipScanBlanks();
  unsigned char delimiter = ScanChar();
  if (!delimiter) return 0;
  ScanPos++;
  int n = 0;
  while (ScanLine[ScanPos] && (unsigned char)ScanLine[ScanPos] != delimiter) {
    unsigned char c = ScanLine[ScanPos++];
    if (c == '\\' && ScanLine[ScanPos] == '"') {
      c = '"';
      ScanPos++;
    } else if (c == '\\' && ScanLine[ScanPos] == '$' && HexDigitValue(ScanLine[ScanPos + 1]) >= 0 &&
               HexDigitValue(ScanLine[ScanPos + 2]) >= 0) {
      c = (unsigned char)(HexDigitValue(ScanLine[ScanPos + 1]) * 16 + HexDigitValue(ScanLine[ScanPos + 2]));
      ScanPos += 3;
    }
    if (n >= capacity) return -1;
    out[n++] = c;
  }
  if (ScanLine[ScanPos]) ScanPos++;
  return n;
}

void DoString(int op) {
  static uint8_t text[65536];
  int n = ReadDelimitedText(text + 1, 65534);
  if (n < 0 || (op == kS255 && n > 255)) {
    ReportAssemblyError(op == kS255 ? "S255 string longer than 255 characters!" : "String too long!");
    return;
  }
  uint8_t* start = text + 1;
  uint32_t size = uint32_t(n);
  if (op == kS255) {
    text[0] = uint8_t(n);
    start = text;
    size++;
  } else if (op == kASCIZ) {
    text[1 + n] = 0;
    size++;
  }
  if (InCode() && size) AppendDataRecord(start, size);
  Advance(size);
}

// ---- Conditionals ------------------------------------------------------------------------------

void DoIf() {
  bool skipping = Skipped();
  unsigned char condition[256];
  int n = 0;
  while (n < 255 && ((ScanChar() >= 'A' && ScanChar() <= 'Z') || (ScanChar() >= 'a' && ScanChar() <= 'z')))
    condition[++n] = ScanChar() >= 'a' ? ScanChar() - 32 : ScanChar(), ScanPos++;
  condition[0] = (unsigned char)n;
  SkipScanBlanks();
  if (ScanChar() != ',') {
    if (!skipping) ReportAssemblyError("Expression missing from IF statement");
    return;
  }
  ScanPos++;
  static const char* const kConditions[] = {"EQ", "NE", "LT", "GT", "LE", "GE", "DF", "NDF", "B", "NB"};
  int which = -1;
  for (int i = 0; i < 10; i++)
    if (Is(condition, kConditions[i])) which = i;
  bool holds = false;
  if (which >= 0 && which < 6) {
    int32_t value = 0;
    if (!skipping) {
      if (ParseExpression() < 0) return;
      value = int32_t(EvaluateExpression());
    } else {
      // Nothing of a skipped line is reported; only its end matters.
      while (ScanChar() && ScanChar() != ',') ScanPos++;
    }
    switch (which) {
      case 0: holds = value == 0; break;
      case 1: holds = value != 0; break;
      case 2: holds = value < 0; break;
      case 3: holds = value > 0; break;
      case 4: holds = value <= 0; break;
      case 5: holds = value >= 0; break;
    }
  } else if (which == 6 || which == 7) {
    unsigned char name[256];
    bool defined = false;
    if (ReadSymbolWord(name) && name[0] && !skipping) {
      SymbolRecord* symbol = FindFileSymbol(name);
      defined = symbol && (symbol->flags & kDefined);
    }
    holds = which == 6 ? defined : !defined;
  } else if (which == 8 || which == 9) {
    // Blank is decided by the one character after the comma: a comma, a blank or control character
    // (the end of the line among them). "IF NB, X" is therefore blank. The argument is then read as a
    // macro argument, so that a "," after it still makes a one-line conditional.
    unsigned char c = ScanChar();
    bool blank = c <= 32 || c == ',';
    SkipScanBlanks();
    if (ScanChar() == '<') {
      int depth = 0;
      do {
        if (ScanChar() == '<') depth++;
        if (ScanChar() == '>') depth--;
        ScanPos++;
      } while (depth > 0 && ScanChar());
    }
    while (ScanChar() > 32 && ScanChar() != ',' && ScanChar() != ';') ScanPos++;
    holds = which == 8 ? blank : !blank;
  }
  SkipScanBlanks();
  if (ScanChar() == ',') {
    if (holds && !skipping) InsertSourceText(ScanLine + ScanPos + 1);
    return;
  }
  ConditionDepth++;
  if (!skipping) ActiveLevel = holds ? ConditionDepth : ConditionDepth - 1;
}

void DoElse() {
  if (ConditionDepth == 0) {
    ReportAssemblyError("IFF without IF");
    return;
  }
  if (ActiveLevel == ConditionDepth - 1)
    ActiveLevel = ConditionDepth;
  else if (ActiveLevel >= ConditionDepth)
    ActiveLevel = ConditionDepth - 1;
}

void DoEndConditional() {
  if (ConditionDepth == 0) {
    ReportAssemblyError("ENDC without IF");
    return;
  }
  ConditionDepth--;
  if (ActiveLevel > ConditionDepth) ActiveLevel = ConditionDepth;
}

// ---- Macros ------------------------------------------------------------------------------------

// Appends one body line, parameter names encoded as 0x01 n; false when the body is full.
bool EncodeBodyLine(const char* line, int parameterCount, uint32_t* length) {
  auto put = [&](char c) {
    if (*length >= kMaxMacroBody - 1) return false;
    MacroBody[(*length)++] = c;
    return true;
  };
  for (size_t i = 0; line[i];) {
    if (!IsSymbolChar(line[i])) {
      if (!put(line[i++])) return false;
      continue;
    }
    size_t start = i;
    while (IsSymbolChar(line[i])) i++;
    unsigned char word[256];
    size_t n = i - start > 255 ? 255 : i - start;
    word[0] = (unsigned char)n;
    for (size_t k = 0; k < n; k++) word[k + 1] = UpperMacRomanChar(line[start + k]);
    int parameter = 0;
    for (int p = 0; p < parameterCount && !parameter; p++)
      if (EqualString(word, Parameters[p], true, true)) parameter = p + 1;
    if (!parameter) {
      for (size_t k = start; k < i; k++)
        if (!put(line[k])) return false;
      continue;
    }
    if (*length && MacroBody[*length - 1] == '\'') (*length)--;  // A'P joins text and value
    if (!put(1) || !put(char(parameter))) return false;
    if (line[i] == '\'') i++;
  }
  return put('\r');
}

// The first word of a body line, for counting nested definitions.
void FirstWord(const char* line, unsigned char* word, bool* oneLineDefine) {
  const char* p = line;
  while (IsBlank(*p)) p++;
  int n = 0;
  while (IsSymbolChar(*p) && n < 255) word[++n] = UpperMacRomanChar(*p++);
  word[0] = (unsigned char)n;
  const char* end = p + strcspn(p, ";=");
  *oneLineDefine = *end == '=';
}

void DoDefine() {
  unsigned char name[256];
  if (!ReadSymbolWord(name)) return;
  unsigned char* lastName = name;
  int count = 0;
  bool legal = name[0] > 0;
  SkipScanBlanks();
  if (ScanChar() == ',') ScanPos++;
  while (legal) {
    SkipScanBlanks();
    unsigned char c = ScanChar();
    if (c == 0 || c == ';' || c == '=') break;
    if (count == kMaxParameters) {
      ReportAssemblyError("Too many macro parameters!");
      return;
    }
    if (!ReadSymbolWord(Parameters[count])) return;
    if (!Parameters[count][0]) {
      legal = false;
      break;
    }
    lastName = Parameters[count++];
    SkipScanBlanks();
    c = ScanChar();
    if (c == ',')
      ScanPos++;
    else if (c != 0 && c != ';' && c != '=')
      legal = false;
  }
  if (!legal) {
    ReportWithName("Illegal macro definitition ", lastName);
    return;
  }
  uint32_t length = 0;
  bool fits = true;
  if (ScanChar() == '=') {
    fits = EncodeBodyLine(ScanLine + ScanPos + 1, count, &length) && EncodeBodyLine("ENDM", count, &length);
  } else {
    int nesting = 0;
    for (;;) {
      char* line = ReadSourceLine();
      if (!line) {
        ReportAssemblyError("DEFINE without ENDM!");
        return;
      }
      unsigned char word[256];
      bool oneLine;
      FirstWord(line, word, &oneLine);
      bool last = false;
      if (Is(word, "DEFINE") && !oneLine)
        nesting++;
      else if (Is(word, "ENDM"))
        last = nesting-- == 0;
      if (fits) fits = EncodeBodyLine(line, count, &length);
      if (last) break;
    }
  }
  if (!fits) {
    ReportWithName("Macro body too large: ", name);
    return;
  }
  MacroBody[length] = 0;
  EnterHashEntry(name, 0, MacroBody, length + 1);
}

struct Argument {
  const char* text;
  uint32_t length;
};

// An instruction of the machine written with an operand left out would assemble to a wrong
// encoding in silence: a call written in the source (not one a macro makes) of a macro of a searched
// universal file must give every parameter its body uses.
bool OperandMissing(const char* body, const Argument* arguments, int count) {
  if (Depth != 0 || !MacroFromSearchedFile(body)) return false;
  int used = 0;
  for (const char* p = body; *p; p++)
    if (*p == 1 && p[1]) used = std::max(used, int((unsigned char)*++p));
  if (count < used) return true;
  for (int i = 0; i < used; i++)
    if (arguments[i].length == 0) return true;
  return false;
}

enum ArgumentList { kArgumentsRead, kTooManyArguments, kIllegalArgument };

// Reads the arguments of a macro call from the scan position. kIllegalArgument: the last argument
// read is followed by something else than "," or the end.
ArgumentList ReadMacroArguments(Argument* arguments, int* countOut, bool* anyBracketed) {
  int count = 0;
  *countOut = 0;
  *anyBracketed = false;
  SkipScanBlanks();
  if (ScanChar() != 0 && ScanChar() != ';') {
    for (;;) {
      SkipScanBlanks();
      const char* line = ScanLine;
      int start = ScanPos;
      Argument argument{line + start, 0};
      bool bracketed = false;
      if (line[start] == '<') {
        int depth = 0, q = start;
        for (; line[q]; q++) {
          if (line[q] == '<') depth++;
          if (line[q] == '>' && --depth == 0) break;
        }
        unsigned char after = line[q] ? line[q + 1] : 1;
        if (line[q] && (after == ',' || after <= 32 || after == ';')) {
          argument = {line + start + 1, uint32_t(q - start - 1)};
          ScanPos = q + 1;
          bracketed = true;
          *anyBracketed = true;
        }
      }
      if (!bracketed) {
        int q = start;
        while (line[q] && line[q] != ',' && (unsigned char)line[q] > 32 && !(line[q] == ';' && (q == start || line[q - 1] != '\'')))
          q++;
        argument = {line + start, uint32_t(q - start)};
        ScanPos = q;
      }
      if (count == kMaxParameters) return kTooManyArguments;
      arguments[count++] = argument;
      *countOut = count;
      SkipScanBlanks();
      unsigned char c = ScanChar();
      if (c == 0 || c == ';') break;
      if (c != ',') return kIllegalArgument;
      ScanPos++;
    }
  }
  return kArgumentsRead;
}

void CallMacro(const char* body, const unsigned char* name) {
  Argument arguments[kMaxParameters];
  int count = 0;
  bool bracketed;
  switch (ReadMacroArguments(arguments, &count, &bracketed)) {
    case kTooManyArguments:
      ReportAssemblyError("Too many macro arguments!");
      return;
    case kIllegalArgument:
      ReportWithText("Illegal macro parameter: ", arguments[count - 1].text, arguments[count - 1].length);
      return;
    case kArgumentsRead:
      break;
  }
  if (OperandMissing(body, arguments, count)) {
    ReportWithName("Operand missing: ", name);
    return;
  }
  if (Depth >= kMaxMacroDepth) {
    ReportAssemblyError("Macros nested too deeply!");
    return;
  }
  // The expansion is built apart: the call line, whose arguments it copies, lies just below the
  // read position, where the expansion will be placed.
  static std::string expansion;  // kept, so that its room is reused from call to call
  // Measured first and then filled by hand: the pieces are short, and a library call for each
  // is dear when the program runs emulated.
  size_t length = 0;
  for (const char* p = body; *p;) {
    if (*p == 1 && p[1]) {
      int n = (unsigned char)p[1];
      if (n <= count) length += arguments[n - 1].length;
      p += 2;
    } else {
      length++;
      p++;
    }
  }
  expansion.resize(length);
  char* out = expansion.data();
  for (const char* p = body; *p;) {
    if (*p == 1 && p[1]) {
      int n = (unsigned char)p[1];
      if (n <= count)
        for (uint32_t k = 0; k < arguments[n - 1].length; k++) *out++ = arguments[n - 1].text[k];
      p += 2;
    } else {
      *out++ = *p++;
    }
  }
  if (!InsertSourceBytes(expansion.data(), uint32_t(expansion.size()))) return;
  ExpansionNumber--;
  ExpansionAt[++Depth] = ExpansionNumber;
}

// ---- Alternatives ------------------------------------------------------------------------------

bool ParseAltOperand(int slot) {
  if (ParseExpression() < 0) return false;
  int mode = GetOperandMode();
  // Forward references may appear in any operand; they only keep the group from matching.
  SuppressUndefinedSymbols();
  uint32_t value = EvaluateExpression();
  if (slot < 4) {
    AltMode[slot] = mode;
    AltValue[slot] = value;
    AltFinal[slot] = !ExpressionIsRelocatable() && !ExpressionHasUndefined();
  }
  return true;
}

bool SkipOperand() {
  if (ParseExpression() < 0) return false;
  if (ScanChar() == ',') ScanPos++;
  return true;
}

void EmitAlternate(uint32_t opcode, int operandStart, const int* words, int wordCount) {
  if (InCode()) {
    AppendConstantRecord(opcode);
    AppendRecord(kEmitWordRecord, 0);
  }
  Advance(2);
  AltChosen = true;
  if (ListingLevel > 0) {
    LogClear();
    LogText("Alternate Opcode: ");
    LogHex(opcode, 2);
    LogEnd();
  }
  for (int w = 0; w < wordCount; w++) {
    ScanPos = operandStart;
    for (int k = 1; k < words[w]; k++)
      if (!SkipOperand()) return;
    if (ParseExpression() < 0) return;
    if (InCode()) {
      EmitExpressionRecords();
      AppendRecord(kEmitLongRecord, 0);
    }
    Advance(4);
  }
}

void DoAlternate() {
  if (AltCount > 4) return;
  uint32_t opcode;
  if (ParseExpression() < 0) return;
  opcode = EvaluateExpression();
  if (ExpressionHasUndefined()) return;
  SkipScanBlanks();
  if (ScanChar() != ',') return;
  ScanPos++;
  int operandStart = ScanPos;
  if (AltCount == 0) {
    int n = 0;
    for (;;) {
      if (!ParseAltOperand(n)) return;
      n++;
      if (ScanChar() != ',') break;
      ScanPos++;
    }
    AltCount = n;
    if (n > 4) return;
  } else {
    for (int i = 0; i < AltCount / 2; i++) {
      if (!ParseAltOperand(i)) return;
      if (ScanChar() == ',') ScanPos++;
    }
  }
  const int* m = AltMode;
  auto same = [](int a, int b) { return AltFinal[a] && AltFinal[b] && AltValue[a] == AltValue[b]; };
  static const int kSecond[] = {2}, kThird[] = {3}, kFourth[] = {4}, kBoth[] = {3, 4};
  if (AltCount == 2) {
    if (m[1] == kPlainMode && m[0] == kPlainMode)
      EmitAlternate(opcode, operandStart, kSecond, 1);
    else if (m[1] != kPlainMode && m[0] == m[1] && same(0, 1))
      EmitAlternate(opcode, operandStart, nullptr, 0);
  } else if (AltCount == 4) {
    if (m[0] == kPlainMode && m[1] == kPlainMode && m[2] == kPlainMode && m[3] == kPlainMode)
      EmitAlternate(opcode, operandStart, kBoth, 2);
    else if (m[0] == kPlainMode && m[2] == kPlainMode && m[1] == m[3] && same(1, 3))
      EmitAlternate(opcode, operandStart, kThird, 1);
    else if (m[1] == kPlainMode && m[3] == kPlainMode && m[0] == m[2] && same(0, 2))
      EmitAlternate(opcode, operandStart, kFourth, 1);
    else if (m[0] == m[2] && m[1] == m[3] && same(0, 2) && same(1, 3))
      EmitAlternate(opcode, operandStart, nullptr, 0);
  }
}

// ---- Other directives --------------------------------------------------------------------------

// Whether a value known now fits a BYTE or WORD, read as unsigned or as signed.
bool FitsDataSize(uint32_t value, uint32_t size) {
  if (size >= 4) return true;
  const uint32_t top = size == 1 ? 0xFFu : 0xFFFFu;
  const int32_t bottom = size == 1 ? -128 : -32768;
  return value <= top || (int32_t(value) < 0 && int32_t(value) >= bottom);
}

void DoData(int op) {
  uint32_t size = op == kBYTE ? 1 : op == kWORD ? 2 : 4;
  uint8_t tag = op == kBYTE ? kEmitByteRecord : op == kWORD ? kEmitWordRecord : kEmitLongRecord;
  for (;;) {
    if (ParseExpression() < 0) return;
    if (size < 4) {
      // Values not known yet (forward references, addresses) are the link's to place.
      SuppressUndefinedSymbols();
      const uint32_t value = EvaluateExpression();
      if (!ExpressionHasUndefined() && !ExpressionIsRelocatable() && !FitsDataSize(value, size))
        ReportAssemblyError(size == 1 ? "Value does not fit in a BYTE" : "Value does not fit in a WORD");
    }
    if (InCode()) {
      EmitExpressionRecords();
      AppendRecord(tag, 0);
    }
    Advance(size);
    if (ScanChar() != ',') return;
    ScanPos++;
  }
}

void DoBlock(int op) {
  uint32_t count;
  if (!EvaluateNow(&count)) return;
  uint32_t unit = op == kBLKB ? 1 : op == kBLKW ? 2 : 4;
  if (count > kMaxBlock / unit) {
    ReportAssemblyError("Block too large!");
    return;
  }
  if (InCode()) AppendZeroFill(count * unit);
  Advance(count * unit);
}

void Pad(uint32_t bytes) {
  if (!bytes) return;
  if (InCode()) AppendZeroFill(bytes);
  Advance(bytes);
}

void DoValueOf(int op) {
  unsigned char name[256];
  if (!ReadSymbolWord(name)) return;
  if (ScanChar()) ScanPos++;  // the separator is passed over unchecked
  if (ParseExpression() < 0) return;
  uint32_t value;
  if (op == kNTYPE) {
    value = uint32_t(GetOperandMode());
  } else {
    if (GetOperandMode() == kPlainMode) SuppressUndefinedSymbols();
    value = EvaluateExpression();
  }
  Define(FindOrMakeSymbol(name), value, kDefined);
}

void DoRadix() {
  int old = GetRadix();
  SetRadix(10);
  if (ParseExpression() < 0) {
    SetRadix(old);
    return;
  }
  uint32_t n = EvaluateExpression();
  if (n == 2 || n == 8 || n == 10 || n == 16) {
    SetRadix(int(n));
    return;
  }
  SetRadix(old);
  ReportAssemblyError("RADIX must be 2, 8, 10 or 16");
}

void ReadFileName(unsigned char* name) {
  SkipScanBlanks();
  int n = 0;
  for (unsigned char c = ScanChar(); n < 255; c = ScanChar()) {
    if (c >= 'a' && c <= 'z') c -= 32;
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.')) break;
    name[++n] = c;
    ScanPos++;
  }
  name[0] = (unsigned char)n;
}

void DoCopy() {
  unsigned char name[256];
  ReadFileName(name);
  const unsigned char* path = FindAliasPath(name);
  if (!path) path = name;
  int inserted = InsertCopyFile(path);
  if (inserted > 0)
    AppendDependencyRecord(kCopyDependency, path);
  else if (inserted == 0)
    ReportWithName("Copy file not found: ", name);
}

void DoSearch() {
  unsigned char name[256];
  ReadFileName(name);
  if (!SearchUniversalFile(name)) ReportAssemblyError("Search file is not in project!");
  SearchSerial++;
}

void DoIntern() {
  for (;;) {
    SkipScanBlanks();
    unsigned char name[256];
    if (!ReadSymbolWord(name) || !name[0]) return;
    if (SymbolRecord* symbol = FindOrMakeSymbol(name)) symbol->flags |= kGlobal;
    SkipScanBlanks();
    if (ScanChar() != ',') return;
    ScanPos++;
  }
}

void DoSystemTime() {
  unsigned char name[256];
  if (!ReadSymbolWord(name) || !name[0]) return;
  Define(FindOrMakeSymbol(name), CurrentDateTime(), kDefined);
}

void DoStringConstant() {
  unsigned char counterName[256];
  Name(counterName, "..CONSTANT");
  SymbolRecord* counter = FindFileSymbol(counterName);
  uint32_t n = counter && (counter->flags & kDefined) ? counter->value : 0;
  Str255 digits;
  NumToString(SInt32(n), digits);
  std::string line = "..CONSTANT";
  line.append(reinterpret_cast<char*>(digits + 1), digits[0]);
  line += ": S255 ";
  SkipScanBlanks();
  for (int i = ScanPos; (unsigned char)ScanLine[i] >= 32; i++) line += ScanLine[i];
  line += '\r';
  AppendLiteralText(line.data(), uint32_t(line.size()));
  Define(counter ? counter : NewSymbolRecord(counterName), n + 1, kDefined);
}

bool TakesArguments(int op) {
  switch (op) {
    case kIF: case kNEVAL: case kNTYPE: case kBYTE: case kWORD: case kLWORD: case kBLKB: case kBLKW:
    case kBLKL: case kS255: case kASCII: case kASCIZ: case kDEFINE: case kRADIX: case kCOPY: case kSEARCH:
    case kINTERN: case kSYSTEMTIME: case kSTRINGCONSTANT: case kNMODE: case kALTERNATE:
      return true;
    default:
      return false;
  }
}

void DoDirective(int op, const unsigned char* word) {
  if (Skipped() && op != kIF && op != kIFF && op != kENDC) return;
  if (op == 0) {
    ReportWithName("Unrecognized opcode: ", word);
    return;
  }
  SkipScanBlanks();
  if (ScanChar() == ';' && TakesArguments(op)) return;
  switch (op) {
    case kIF: DoIf(); break;
    case kIFF: DoElse(); break;
    case kENDC: DoEndConditional(); break;
    case kNEVAL: case kNTYPE: DoValueOf(op); break;
    case kBYTE: case kWORD: case kLWORD: DoData(op); break;
    case kBLKB: case kBLKW: case kBLKL: DoBlock(op); break;
    case kEVEN: Pad(Counters[CurrentSection] & 1); break;
    case kLEVEN: Pad((4 - (Counters[CurrentSection] & 3)) & 3); break;
    case kS255: case kASCII: case kASCIZ: DoString(op); break;
    case kDEFINE: DoDefine(); break;
    case kENDM:
      if (Depth == 0)
        ReportAssemblyError("ENDM without DEFINE");
      else
        Depth--;
      break;
    case kPSECT: CurrentSection = kCode; break;
    case kASECT:
      CurrentSection = kAbsolute;
      Counters[kAbsolute] = 0;
      break;
    case kRADIX: DoRadix(); break;
    case kCOPY: DoCopy(); break;
    case kSEARCH: DoSearch(); break;
    case kUNIVERSAL:
      FileIsUniversal = true;
      InsertSourceBytes(reinterpret_cast<const char*>(UniversalPrefix + 1), UniversalPrefix[0]);
      break;
    case kINTERN: DoIntern(); break;
    case kEND: EndSourceText(); break;
    case kLIST: ListingLevel++; break;
    case kNOLIST:
      if (ListingLevel > 0) ListingLevel--;
      break;
    case kASMDEBUG: ReportAssemblyError("Assembly Breakpoint"); break;
    case kALTERNATE: DoAlternate(); break;
    case kENDALTERNATES:
      AltCount = 0;
      AltChosen = false;
      break;
    case kBIGENDIAN: AppendRecord(kByteOrderRecord, 1); break;
    case kLITTLEENDIAN: AppendRecord(kByteOrderRecord, 0); break;
    case kSYSTEMTIME: DoSystemTime(); break;
    case kSTRINGCONSTANT: DoStringConstant(); break;
    case kNMODE: {
      uint32_t mode;
      if (EvaluateNow(&mode)) SetOperandMode(int(mode));
      break;
    }
    default: break;  // NCHR, ASMERROR, AUTOEXTERN, EXTERN, PAGE, SYM, NOSYM
  }
}

// ---- Lines -------------------------------------------------------------------------------------

void DoLocation() {
  if (Skipped()) return;
  if (ScanChar() != '=') {
    ReportAssemblyError("Expected .=expression");
    return;
  }
  ScanPos++;
  uint32_t value;
  if (!EvaluateNow(&value)) return;
  if (!InCode()) {
    Counters[kAbsolute] = value;
    return;
  }
  uint32_t counter = Counters[kCode];
  if (value < counter) {
    ReportAssemblyError("Can't back up the program counter!");
  } else if (value - counter > 10000) {
    ReportAssemblyError("Can't advance PC more than 10,000 bytes!");
  } else {
    AppendZeroFill(value - counter);
    Counters[kCode] = value;
  }
}

void DoLabel(const unsigned char* name) {
  ScanPos++;
  bool global = ScanChar() == ':';
  if (global) ScanPos++;
  if (Skipped()) return;
  if (!(name[0] > 1 && name[name[0]] == '$')) LocalBlock++;
  SymbolRecord* symbol = FindFileSymbol(name);
  if (!symbol) {
    symbol = NewSymbolRecord(name);
  } else if (symbol->flags & kDefined) {
    ReportWithName("Symbol defined twice within file: ", name);
  }
  if (!symbol) return;
  uint8_t flags = uint8_t(symbol->flags | kDefined | kLabel | (global ? kGlobal : 0) | (InCode() ? kRelocatable : 0));
  Define(symbol, Counters[CurrentSection], flags);
}

void DoAssignment(const unsigned char* name) {
  ScanPos++;
  uint8_t flags = kDefined;
  if (ScanChar() == '=') {
    ScanPos++;
    flags |= kGlobal;
  }
  if (ScanChar() == ':') {
    ScanPos++;
    flags |= kListed;
  }
  if (Skipped()) return;
  SymbolRecord* symbol = FindFileSymbol(name);
  if (!symbol) {
    symbol = NewSymbolRecord(name);
    if (!symbol) return;
    if (SymbolRecord* searched = FindSearchedSymbol(name)) {
      symbol->value = searched->value;
      symbol->flags = searched->flags;
    }
  }
  if (ParseExpression() < 0) return;
  uint32_t value = EvaluateExpression();
  Define(symbol, value, uint8_t(flags | ExpressionIsRelocatable()));
}

// ---- Native encoding of the machine's instructions ---------------------------------------------
// The generated instruction macros dispatch on their operands' modes through two or three nested
// calls. While the macros in effect are exactly the generated ones (compared body for body with the
// text the generator writes, encoded as DEFINE encodes it), a call is carried out here instead, line
// for line as the expansion would: the same symbol definitions, ALTERNATE choice, records, counter
// steps and expansion numbers. Whatever the expansion could report (an operand that does not parse,
// a missing or bracketed argument, a mode-table symbol that is not the generated file's) goes the
// macro way, as does every call while lines are listed or an ALTERNATE group is open.

constexpr int kModeSlots = 42;  // modes 8-47, 56 and 60
int ModeSlot(int mode) { return mode >= 8 && mode < 48 ? mode - 8 : mode == kPlainMode ? 40 : mode == kImmediateMode ? 41 : -1; }

struct GeneratedMacro {
  unsigned char name[32];
  std::string body;  // as DEFINE encodes it, without the ending 0 byte
  uint32_t checkedAt = ~0u;  // the opcode-space generation of the last comparison
  const char* inEffect = nullptr;  // then: the body in effect, when it is this one
};

// Whether the generated macro is the one in effect; its body then.
const char* InEffect(GeneratedMacro* macro) {
  if (!macro) return nullptr;
  if (macro->checkedAt != OpcodeSpaceGeneration) {
    macro->checkedAt = OpcodeSpaceGeneration;
    uintptr_t found = LookupOpcode(macro->name);
    const char* body = found >= 256 ? reinterpret_cast<const char*>(found) : nullptr;
    macro->inEffect = body && strlen(body) == macro->body.size() && !memcmp(body, macro->body.data(), macro->body.size())
                          ? body
                          : nullptr;
  }
  return macro->inEffect;
}

struct NativeForm {
  uint32_t number;
  int mode[2];        // of the ALTERNATE pattern's operands
  uint32_t value[2];
  bool byMode;        // written out without an ALTERNATE line: the mode alone decides
};

struct NativeGroup {
  GeneratedMacro* macro = nullptr;
  std::vector<NativeForm> forms;  // table order
  bool split = false;
  GeneratedMacro* part[kModeSlots] = {};
  std::vector<NativeForm> partForms[kModeSlots];
};

enum NativeFormat { kNoOperands, kTarget, kBranch, kNumber, kLoop, kOneMode, kTwoModes, kMaskFunction, kMaskArgFunction };

struct NativeInstruction {
  GeneratedMacro* top = nullptr;
  uint32_t number = 0;
  NativeFormat format = kNoOperands;
  int parameters = 0;
  bool forms = false;
  NativeGroup groups[kModeSlots];
};

struct NativeTable {
  std::unordered_map<std::string, GeneratedMacro> macros;
  std::unordered_map<std::string, NativeInstruction> instructions;
};

// The generated text's macros, each body encoded as DEFINE would encode it.
void ReadGeneratedMacros(NativeTable& table) {
  std::string text = InstructionMacroText();
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\r', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i].rfind("DEFINE ", 0) != 0) continue;
    std::vector<std::string> words;
    std::string word;
    for (char c : lines[i].substr(7) + ",") {
      if (c == ',') {
        words.push_back(word);
        word.clear();
      } else if (c != ' ') {
        word += c;
      }
    }
    int count = int(words.size()) - 1;
    for (int p = 0; p < count; p++) Name(Parameters[p], words[size_t(p) + 1].c_str());
    uint32_t length = 0;
    for (i++; i < lines.size(); i++) {
      EncodeBodyLine(lines[i].c_str(), count, &length);
      if (lines[i] == "ENDM") break;
    }
    GeneratedMacro& macro = table.macros[words[0]];
    Name(macro.name, words[0].c_str());
    macro.body.assign(MacroBody, length);
  }
}

NativeTable& Natives() {
  static NativeTable* table = [] {
    auto* t = new NativeTable;
    ReadGeneratedMacros(*t);
    auto macro = [&](const std::string& name) -> GeneratedMacro* {
      auto it = t->macros.find(name);
      return it == t->macros.end() ? nullptr : &it->second;
    };
    std::map<std::string, std::vector<const InstructionRow*>> forms;
    for (int i = 0; i < InstructionRowCount; i++) {
      const InstructionRow& row = InstructionRows[i];
      if (!strcmp(row.kind, "FU") || !strcmp(row.kind, "AB")) forms[row.mnemonic].push_back(&row);
    }
    for (int i = 0; i < InstructionRowCount; i++) {
      const InstructionRow& row = InstructionRows[i];
      if (!strcmp(row.kind, "FU") || !strcmp(row.kind, "AB")) continue;
      std::string name = row.mnemonic, f = row.text;
      for (char& c : name)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
      NativeInstruction ins;
      ins.number = uint32_t(row.number);
      if (f == "") ins.format = kNoOperands, ins.parameters = 0;
      else if (f == "1") ins.format = kTarget, ins.parameters = 1;
      else if (f == "2") ins.format = kBranch, ins.parameters = 1;
      else if (f == "3" || f == "callback" || f == "styler") ins.format = kNumber, ins.parameters = 1;
      else if (f == "4") ins.format = kLoop, ins.parameters = 2;
      else if (f == "5" || f == "7") ins.format = kOneMode, ins.parameters = 1;
      else if (f == "6" || f == "8") ins.format = kTwoModes, ins.parameters = 2;
      else if (f == "10") ins.format = kMaskFunction, ins.parameters = 2;
      else if (f == "11") ins.format = kMaskArgFunction, ins.parameters = 3;
      else continue;
      ins.top = macro(name);
      const auto& fused = forms[row.mnemonic];
      ins.forms = !fused.empty();
      bool usable = ins.top != nullptr;
      if (ins.forms && ins.format != kOneMode && ins.format != kTwoModes) usable = false;
      const bool two = ins.format == kTwoModes;
      for (const InstructionRow* r : fused)
        if (!DescriptorHasPattern(r->first) || (two && !DescriptorHasPattern(r->second))) usable = false;
      if (!usable) continue;
      auto form = [&](const InstructionRow* r, bool split) {
        NativeForm n{uint32_t(r->number), {DescriptorMode(r->first), two ? DescriptorMode(r->second) : 0},
                     {DescriptorValue(r->first), two ? DescriptorValue(r->second) : 0}, false};
        n.byMode = DescriptorMatchesByMode(r->first) && (!two || (split && DescriptorMatchesByMode(r->second)));
        return n;
      };
      if (ins.forms) {
        for (int slot = 0; slot < kModeSlots; slot++) {
          int mode = slot < 40 ? slot + 8 : slot == 40 ? kPlainMode : kImmediateMode;
          NativeGroup& group = ins.groups[slot];
          std::string sub = name + "." + std::to_string(mode);
          group.macro = macro(sub);
          std::vector<const InstructionRow*> rows;
          for (const InstructionRow* r : fused)
            if (DescriptorMode(r->first) == mode) rows.push_back(r);
          group.split = two && rows.size() > kGroupSplitAbove;
          for (const InstructionRow* r : rows) group.forms.push_back(form(r, false));
          if (group.split)
            for (int second = 0; second < kModeSlots; second++) {
              int mode2 = second < 40 ? second + 8 : second == 40 ? kPlainMode : kImmediateMode;
              group.part[second] = macro(sub + "." + std::to_string(mode2));
              for (const InstructionRow* r : rows)
                if (DescriptorMode(r->second) == mode2) group.partForms[second].push_back(form(r, true));
            }
        }
      }
      t->instructions[name] = std::move(ins);
    }
    return t;
  }();
  return *table;
}

// An operand of the call: its text (0-terminated, the scan line while it is parsed), its mode.
struct NativeOperand {
  char text[80];
  int mode;
};
NativeOperand NativeOperands[3];
char NativeDisplacement[96];  // <L-.>-2

// A symbol of the current file (..MS, ..MD) and the mode-table symbols of the searched files, kept
// while the file, its searches and its mode-table names stay as they were.
struct ModeSymbols {
  uint32_t fileSerial = ~0u, searchSerial = ~0u, madeSerial = ~0u;
  SymbolRecord* sourceMode = nullptr;  // ..MS
  SymbolRecord* destinationMode = nullptr;  // ..MD
  int8_t known[2][kModeSlots];  // MB, EX: 0 not looked up, 1 usable, -1 not
  uint32_t value[2][kModeSlots];
} Modes;

void RefreshModeSymbols() {
  if (Modes.fileSerial != FileSerial || Modes.searchSerial != SearchSerial || Modes.madeSerial != ModeTableSymbolsMade) {
    Modes.fileSerial = FileSerial;
    Modes.searchSerial = SearchSerial;
    Modes.madeSerial = ModeTableSymbolsMade;
    memset(Modes.known, 0, sizeof Modes.known);
    Modes.sourceMode = Modes.destinationMode = nullptr;
  }
  // Until the first expansion has made them, they are looked for again.
  unsigned char name[8];
  if (!Modes.sourceMode) {
    Name(name, "..MS");
    Modes.sourceMode = FindFileSymbol(name);
  }
  if (!Modes.destinationMode) {
    Name(name, "..MD");
    Modes.destinationMode = FindFileSymbol(name);
  }
}

// MB.n (table 0) or EX.n (table 1) as the expansion would find it: usable when only a searched file
// has it, defined and not relocatable.
bool ModeTableValue(int table, int mode, uint32_t* value) {
  int slot = ModeSlot(mode);
  if (slot < 0) return false;
  if (!Modes.known[table][slot]) {
    unsigned char name[32];
    Name(name, ((table ? "EX." : "MB.") + std::to_string(mode)).c_str());
    SymbolRecord* searched = FindFileSymbol(name) ? nullptr : FindSearchedSymbol(name);
    bool usable = searched && (searched->flags & kDefined) && !(searched->flags & kRelocatable);
    Modes.known[table][slot] = usable ? 1 : -1;
    Modes.value[table][slot] = usable ? searched->value : 0;
  }
  *value = Modes.value[table][slot];
  return Modes.known[table][slot] > 0;
}

// An argument that parses alone as the expansion's lines parse it: no text that a body line would
// read differently (a separator, a parameter value, a division that might report), whole.
bool NativeOperandText(const Argument& argument, NativeOperand* operand) {
  if (argument.length == 0 || argument.length > 64) return false;
  for (uint32_t i = 0; i < argument.length; i++) {
    unsigned char c = argument.text[i];
    if (c <= 32 || c >= 127 || c == '\\' || c == ';' || c == ',' || c == ':' || c == '=' || c == '/') return false;
    if (c == '$' && i + 1 < argument.length && argument.text[i + 1] == '$') return false;
  }
  memcpy(operand->text, argument.text, argument.length);
  operand->text[argument.length] = 0;
  SetScanLine(operand->text);
  if (ParseExpressionQuietly() < 0 || ScanChar() != 0) return false;
  operand->mode = GetOperandMode();
  return true;
}

// BYTE, WORD or LWORD of a value known now, as DoData does it with the value's text.
void NativeConstant(uint32_t value, int op) {
  uint32_t size = op == kBYTE ? 1 : op == kWORD ? 2 : 4;
  if (size < 4 && !FitsDataSize(value, size))
    ReportAssemblyError(size == 1 ? "Value does not fit in a BYTE" : "Value does not fit in a WORD");
  if (InCode()) {
    AppendConstantRecord(value);
    AppendRecord(op == kBYTE ? kEmitByteRecord : op == kWORD ? kEmitWordRecord : kEmitLongRecord, 0);
  }
  Advance(size);
}

// BYTE, WORD or LWORD of an operand's text.
void NativeData(const char* text, int op) {
  SetScanLine(text);
  DoData(op);
}

void NativeDefineMode(SymbolRecord* symbol, int mode) { Define(symbol, uint32_t(mode), kDefined); }

// The ALTERNATE test of a form against the actual operands (the first line's slots 2-3, or 1).
// Returns the operands to emit after the opcode as a bit set (1 the first, 2 the second), or -1.
struct ActualOperand {
  int mode;
  uint32_t value;
  bool final;
};
int AlternateMatch(const NativeForm& form, bool two, const ActualOperand* actual) {
  int m[4];
  uint32_t v[4];
  bool fin[4];
  if (two) {
    m[0] = form.mode[0], m[1] = form.mode[1], m[2] = actual[0].mode, m[3] = actual[1].mode;
    v[0] = form.value[0], v[1] = form.value[1], v[2] = actual[0].value, v[3] = actual[1].value;
    fin[0] = fin[1] = true, fin[2] = actual[0].final, fin[3] = actual[1].final;
  } else {
    m[0] = form.mode[0], m[1] = actual[0].mode;
    v[0] = form.value[0], v[1] = actual[0].value;
    fin[0] = true, fin[1] = actual[0].final;
  }
  auto same = [&](int a, int b) { return fin[a] && fin[b] && v[a] == v[b]; };
  if (!two) {
    if (m[1] == kPlainMode && m[0] == kPlainMode) return 1;
    if (m[1] != kPlainMode && m[0] == m[1] && same(0, 1)) return 0;
    return -1;
  }
  if (m[0] == kPlainMode && m[1] == kPlainMode && m[2] == kPlainMode && m[3] == kPlainMode) return 3;
  if (m[0] == kPlainMode && m[2] == kPlainMode && m[1] == m[3] && same(1, 3)) return 1;
  if (m[1] == kPlainMode && m[3] == kPlainMode && m[0] == m[2] && same(0, 2)) return 2;
  if (m[0] == m[2] && m[1] == m[3] && same(0, 2) && same(1, 3)) return 0;
  return -1;
}

ActualOperand Evaluate(const NativeOperand& operand) {
  SetScanLine(operand.text);
  ParseExpression();
  ActualOperand actual{GetOperandMode(), 0, false};
  SuppressUndefinedSymbols();
  actual.value = EvaluateExpression();
  actual.final = !ExpressionIsRelocatable() && !ExpressionHasUndefined();
  return actual;
}

// Carries out a call of a generated instruction macro; false (nothing done, the scan position
// kept) when the call must be expanded.
bool EncodeNatively(const char* body, const unsigned char* word) {
  if (!NativeInstructions || ListingLevel > 0 || AltCount != 0 || AltChosen || !CurrentFile()) return false;
  if (word[0] > kMaxOpcodeName) return false;
  NativeTable& table = Natives();
  auto found = table.instructions.find(std::string(reinterpret_cast<const char*>(word + 1), word[0]));
  if (found == table.instructions.end()) return false;
  const NativeInstruction& ins = found->second;
  if (InEffect(ins.top) != body) return false;
  const char* line = ScanLine;
  const int start = ScanPos;
  auto expand = [&] {
    SetScanLine(line);
    ScanPos = start;
    return false;
  };
  Argument arguments[kMaxParameters];
  int count = 0;
  bool bracketed = false;
  if (ReadMacroArguments(arguments, &count, &bracketed) != kArgumentsRead || bracketed || count != ins.parameters)
    return expand();
  for (int i = 0; i < count; i++)
    if (!NativeOperandText(arguments[i], &NativeOperands[i])) return expand();
  const bool two = ins.format == kTwoModes;
  const bool modes = two || ins.format == kOneMode || ins.format == kLoop;
  NativeOperand& destination = NativeOperands[two ? 1 : 0];
  if (ins.format == kBranch || ins.format == kLoop) {
    const char* target = NativeOperands[ins.format == kLoop ? 1 : 0].text;
    snprintf(NativeDisplacement, sizeof NativeDisplacement, "<%s-.>-2", target);
    SetScanLine(NativeDisplacement);
    if (ParseExpressionQuietly() < 0 || ScanChar() != 0) return expand();
  }
  // The macros the call goes through, all of which must be the generated ones.
  int calls = 1;
  const NativeGroup* group = nullptr;
  const std::vector<NativeForm>* forms = nullptr;
  int firstMode = NativeOperands[0].mode, secondMode = two ? NativeOperands[1].mode : -1;
  if (ins.forms) {
    int slot = ModeSlot(firstMode);
    if (slot < 0) return expand();
    group = &ins.groups[slot];
    if (!InEffect(group->macro)) return expand();
    calls++;
    forms = &group->forms;
    if (group->split) {
      int second = ModeSlot(secondMode);
      if (second < 0 || !InEffect(group->part[second])) return expand();
      calls++;
      forms = &group->partForms[second];
    }
  }
  if (Depth + calls > kMaxMacroDepth) return expand();
  RefreshModeSymbols();
  // Mode-table values the lines will need, and the symbols they name the modes in.
  const bool generic = !ins.forms;
  const bool sourceUnknown = generic && two;
  const bool destinationUnknown = modes && (generic || (two && !group->split));
  uint32_t sourceByte = 0, sourceExtension = 0, destinationByte = 0, destinationExtension = 0;
  if (sourceUnknown && (!Modes.sourceMode || !ModeTableValue(0, firstMode, &sourceByte) ||
                        !ModeTableValue(1, firstMode, &sourceExtension)))
    return expand();
  if (destinationUnknown && (!Modes.destinationMode || !ModeTableValue(0, destination.mode, &destinationByte) ||
                             !ModeTableValue(1, destination.mode, &destinationExtension)))
    return expand();
  if (ins.forms && (two ? !Modes.sourceMode : !Modes.destinationMode)) return expand();
  if (group && group->split && !Modes.destinationMode) return expand();

  // From here on the call is the expansion's, line for line.
  NativeInstructionCalls++;
  for (int i = 1; i <= calls; i++) ExpansionAt[Depth + i] = --ExpansionNumber;
  if (generic) {
    if (two) NativeDefineMode(Modes.sourceMode, firstMode);
    if (modes) NativeDefineMode(Modes.destinationMode, destination.mode);
    NativeConstant(ins.number, kWORD);
    switch (ins.format) {
      case kTwoModes:
        NativeConstant(sourceByte, kBYTE);
        NativeConstant(destinationByte, kBYTE);
        if (sourceExtension) NativeData(NativeOperands[0].text, kLWORD);
        if (destinationExtension) NativeData(destination.text, kLWORD);
        break;
      case kOneMode:
      case kLoop:
        NativeConstant(destinationByte, kBYTE);
        NativeConstant(0, kBYTE);
        if (destinationExtension) NativeData(destination.text, kLWORD);
        if (ins.format == kLoop) NativeData(NativeDisplacement, kWORD);
        break;
      case kTarget: NativeData(NativeOperands[0].text, kLWORD); break;
      case kBranch: NativeData(NativeDisplacement, kWORD); break;
      case kNumber: NativeData(NativeOperands[0].text, kWORD); break;
      case kMaskFunction:
        NativeData(NativeOperands[0].text, kBYTE);
        NativeConstant(0, kBYTE);
        NativeData(NativeOperands[1].text, kWORD);
        break;
      case kMaskArgFunction:
        NativeData(NativeOperands[0].text, kBYTE);
        NativeData(NativeOperands[1].text, kBYTE);
        NativeData(NativeOperands[2].text, kWORD);
        break;
      case kNoOperands: break;
    }
    return true;
  }
  // The dispatching macro names the first operand's mode; a split group the second's.
  NativeDefineMode(two ? Modes.sourceMode : Modes.destinationMode, firstMode);
  if (group->split) NativeDefineMode(Modes.destinationMode, secondMode);
  ActualOperand actual[2];
  bool evaluated = false;
  for (const NativeForm& form : *forms) {
    if (form.byMode) {
      NativeConstant(form.number, kWORD);
      bool firstPlain = form.mode[0] == kPlainMode, secondPlain = two && form.mode[1] == kPlainMode;
      if (two && firstPlain) NativeData(NativeOperands[0].text, kLWORD);
      if (two ? secondPlain : firstPlain) NativeData(destination.text, kLWORD);
      return true;
    }
    if (!evaluated) {
      actual[0] = Evaluate(NativeOperands[0]);
      if (two) actual[1] = Evaluate(NativeOperands[1]);
      evaluated = true;
    }
    int words = AlternateMatch(form, two, actual);
    if (words < 0) continue;
    // EmitAlternate: the opcode, then the operands it names, each parsed again where it stands.
    if (InCode()) {
      AppendConstantRecord(form.number);
      AppendRecord(kEmitWordRecord, 0);
    }
    Advance(2);
    if (two) {
      if (words & 1) NativeData(NativeOperands[0].text, kLWORD);
      if (words & 2) NativeData(NativeOperands[1].text, kLWORD);
    } else if (words) {
      NativeData(destination.text, kLWORD);
    }
    return true;
  }
  // The generic encoding with the modes the group knows.
  const int known = two ? (group->split ? secondMode : -1) : firstMode;
  if (known < 0) NativeDefineMode(Modes.destinationMode, destination.mode);
  NativeConstant(ins.number, kWORD);
  uint32_t knownByte = known < 0 ? destinationByte : uint32_t(OperandModeByte(known));
  if (two) {
    NativeConstant(uint32_t(OperandModeByte(firstMode)), kBYTE);
    NativeConstant(knownByte, kBYTE);
    if (OperandHasExtensionWord(firstMode)) NativeData(NativeOperands[0].text, kLWORD);
  } else {
    NativeConstant(knownByte, kBYTE);
    NativeConstant(0, kBYTE);
  }
  if (known < 0 ? destinationExtension != 0 : OperandHasExtensionWord(known)) NativeData(destination.text, kLWORD);
  return true;
}

}  // namespace

void AssembleLine(char* line) {
  LineSerial++;
  LinesSkipped = Skipped();
  bool backslash = false;
  if (Depth > 0 && !LinesSkipped)
    for (const char* p = line; *p && !backslash; p++) backslash = *p == '\\';
  if (backslash) {
    line = RewriteParameterValues(line);
    if (!line) return;
  }
  SetScanLine(line);
  if (ListingLevel > 0) {
    LogClear();
    LogDecimal(CurrentLineNumber());
    LogText(LinesSkipped ? "* " : ": ");
    LogText(line);
    LogEnd();
  }
  SkipScanBlanks();
  if (ScanChar() == 0 || ScanChar() == ';') return;
  unsigned char word[256];
  if (!ReadSymbolWord(word)) return;
  SkipScanBlanks();
  if (Is(word, ".")) {
    DoLocation();
    return;
  }
  if (ScanChar() == ':') {
    DoLabel(word);
    SkipScanBlanks();
    if (ScanChar() == 0 || ScanChar() == ';') return;
    if (!ReadSymbolWord(word)) return;
    SkipScanBlanks();
  } else if (ScanChar() == '=') {
    DoAssignment(word);
    return;
  }
  if (word[0] == 0) return;
  uintptr_t found = LookupOpcode(word);
  if (AltChosen && found != kENDALTERNATES) return;
  if (found < 256)
    DoDirective(int(found), word);
  else if (!Skipped() && !EncodeNatively(reinterpret_cast<const char*>(found), word))
    CallMacro(reinterpret_cast<const char*>(found), word);
}

void ResetStatementState() {
  FileSerial++;
  Counters[kCode] = Counters[kAbsolute] = 0;
  CurrentSection = kCode;
  LocalBlock = 1;
  ExpansionNumber = 0;
  ConditionDepth = ActiveLevel = 0;
  Depth = 0;
  AltCount = 0;
  AltChosen = false;
  SetRadix(8);
  LinesSkipped = false;
}

int MacroDepth() { return Depth; }
int32_t CurrentExpansionNumber() { return Depth > 0 ? ExpansionAt[Depth] : 0; }
int32_t LocalBlockNumber() { return LocalBlock; }
bool ConditionalBlockOpen() { return ConditionDepth > 0; }
bool SectionIsCode() { return CurrentSection == kCode; }
uint32_t CodeLocationCounter() { return Counters[kCode]; }
uint32_t LocationCounter() { return Counters[CurrentSection]; }

uint32_t CloseCodeSection() {
  CurrentSection = kCode;
  if (Counters[kCode] & 1) {
    AppendRecord(kZeroFillRecord, 1);
    Counters[kCode]++;
  }
  return Counters[kCode];
}

}  // namespace assembler
