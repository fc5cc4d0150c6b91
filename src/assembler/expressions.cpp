// Operands and expressions: one parser that recognises the operand's addressing form and turns
// its expression into a postfix list, which is then either evaluated at once with the symbols
// known so far or emitted as code records for the link pass to evaluate.
#include <cstring>
#include "assembler/internals.h"
#include "textkit/characters.h"

namespace assembler {

// Scans operands from the current line and works out their addressing mode and value.
// ParseExpression starts afresh on each call: it sets the mode, then fills List in postfix order,
// holding operators back on a stack until their operands are in. EvaluateExpression and
// EmitExpressionRecords then walk that same List, so they must run before the next parse. List
// holds only the position of a symbol's name, so ScanLine must still point to the same text when
// they do. All state is shared by the whole namespace, which allows one expression at a time.
const char* ScanLine = "";
int ScanPos = 0;
bool LinesSkipped = false;

namespace {

// The kinds equal the code records' tags, so EmitExpressionRecords can pass a tag through
// unchanged. The group mark stays on the operator stack and is not moved to List.
enum ItemKind : uint8_t {
  kConstant = kConstantRecord, kLocation = kLocationRecord, kSymbol = kSymbolRecord, kGroupMark = '<',
  kNegate = kNegateRecord, kComplement = kComplementRecord,
};

struct Item {
  uint8_t kind;  // one of ItemKind or an operator's tag
  uint8_t relocatable;
  uint32_t value;  // constant, counter, or the position of a symbol's name in the line
};
// A lower precedence number binds tighter: 1 for the prefix operators, 10 and 20 for the binary
// ones, 127 for a group mark.
struct Operator {
  uint8_t tag, precedence;
};

constexpr int kMaxItems = 127, kMaxOperators = 32, kMaxCells = 32;
Item List[kMaxItems];
int ItemCount = 0;
Operator Operators[kMaxOperators];
int OperatorCount = 0;
// Register forms are a multiple of 8 plus the register: 8 Rn, 16 (Rn), 24 (Rn)+, 32 -(Rn), 40
// n(Rn).
int OperandMode = kPlainMode;
int ModeOverride = -1;  // NMODE, until the next operand
// The base of numbers written without a trailing point or a ^ prefix.
int Radix = 8;
uint32_t LastRelocatable = 0;
bool LastUndefined = false;
bool Suppressed = false;
bool Quiet = false;  // ParseExpressionQuietly: errors are not reported


// Symbol characters by table: every word of every line is measured with it.
struct SymbolCharTable {
  bool is[256];
  constexpr SymbolCharTable() : is() {
    for (int c = 0; c < 256; c++)
      is[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '$' ||
              c == '%';
  }
};
constexpr SymbolCharTable kSymbolChars;
using textkit::IsAsciiLetter;
using textkit::IsDigit;
// The operator characters are the operator records' tags.
bool IsOperatorChar(unsigned char c) { return IsOperatorRecord(c); }

// A backslash ends an expression only while lines are being skipped; otherwise it falls through to
// the parser's errors.
bool EndsExpression(unsigned char c) {
  return c == 0 || c == ',' || c == ';' || c == ':' || c == '=' || (c == '\\' && LinesSkipped);
}

// Returns -1 so that a parsing method can report and give up in one statement. Quiet silences only
// the errors that pass through here.
int Fail(const char* message) {
  if (!Quiet) ReportAssemblyError(message);
  return -1;
}

bool AddItem(uint8_t kind, uint8_t relocatable, uint32_t value) {
  if (ItemCount >= kMaxItems) return false;
  List[ItemCount++] = {kind, relocatable, value};
  return true;
}

bool PushOperator(uint8_t tag, uint8_t precedence) {
  if (OperatorCount >= kMaxOperators) return false;
  Operators[OperatorCount++] = {tag, precedence};
  return true;
}

// Moves stacked operators binding at least as tightly to the list (left associativity).
bool Reduce(uint8_t precedence) {
  // A group mark's 127 is above every precedence passed in, so the loop stops there and operators
  // outside an open group stay put.
  while (OperatorCount && Operators[OperatorCount - 1].precedence <= precedence)
    if (!AddItem(Operators[--OperatorCount].tag, 0, 0)) return false;
  return true;
}

// A register name (R0-R6, SP) made of exactly the characters [from, from + length).
int RegisterAt(int from, int length) {
  // The length must cover the whole word, so R10 is an ordinary symbol and not R1 followed by a 0.
  if (length != 2) return -1;
  unsigned char a = textkit::UpperAsciiChar(ScanLine[from]), b = textkit::UpperAsciiChar(ScanLine[from + 1]);
  if (a == 'S' && b == 'P') return 7;
  if (a == 'R' && b >= '0' && b <= '6') return b - '0';
  return -1;
}

int SymbolRunLength(int from) {
  // Unsigned bytes keep the table index within 0 to 255 for characters above 127. The terminating
  // zero is not a symbol character, so the run ends with the line.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(ScanLine) + from;
  int n = 0;
  while (kSymbolChars.is[p[n]]) n++;
  return n;
}

// A register name at the scan position; the position moves past it only when it is one.
int ReadRegister() {
  SkipScanBlanks();
  int n = SymbolRunLength(ScanPos);
  int reg = RegisterAt(ScanPos, n);
  if (reg >= 0) ScanPos += n;
  return reg;
}

// The point is accepted in bases 10 and 16 so that it is consumed with the number. In base 8 a
// digit 8 or 9 ends the number and is left for the caller to reject.
bool TakesDigit(int radix, unsigned char c) {
  switch (radix) {
    case 2: return c == '0' || c == '1';
    case 8: return c >= '0' && c <= '7';
    case 10: return IsDigit(c) || c == '.';
    default: return IsDigit(c) || IsAsciiLetter(c) || c == '.';
  }
}

uint32_t ReadNumber(int radix) {
  uint32_t value = 0;
  while (TakesDigit(radix, ScanLine[ScanPos])) {
    int d = textkit::HexDigitValue(ScanLine[ScanPos++]);  // other letters give -1 and are passed over
    if (d >= 0) value = value * uint32_t(radix) + uint32_t(d);
  }
  return value;
}

// One operand of an expression; 0, or -1 after an error.
int ParseTerm() {
  // Prefixes may be stacked in any number and order before the operand. They are pushed without
  // reducing, since their operand is still to come; a plus sign changes nothing and is dropped.
  for (;;) {
    SkipScanBlanks();
    unsigned char c = ScanLine[ScanPos];
    if (c == '<') {
      if (!PushOperator(kGroupMark, 127)) return Fail("Expression too complex!");
      ScanPos++;
    } else if (c == '-') {
      if (!PushOperator(kNegate, 1)) return Fail("Expression too complex!");
      ScanPos++;
    } else if (c == '+') {
      ScanPos++;
    } else if (c == '^' && textkit::UpperAsciiChar(ScanLine[ScanPos + 1]) == 'C') {
      if (!PushOperator(kComplement, 1)) return Fail("Expression too complex!");
      ScanPos += 2;
    } else {
      break;
    }
  }
  unsigned char c = ScanLine[ScanPos];
  bool added;
  if (IsAsciiLetter(c) || c == '.' || c == '$' || c == '%') {
    int n = SymbolRunLength(ScanPos);
    // Keeps the length within a Pascal string's length byte, and so within the 256-byte buffers
    // that LookupSymbolAt fills later.
    if (n > 255) return Fail("Name too long!");
    int reg = RegisterAt(ScanPos, n);
    // Inside an expression a register name is just its number: R1+2 gives 3.
    if (reg >= 0)
      added = AddItem(kConstant, 0, uint32_t(reg));
    else if (n == 1 && c == '.')
      added = AddItem(kLocation, SectionIsCode() ? 1 : 0, LocationCounter());
    else
      added = AddItem(kSymbol, 0, uint32_t(ScanPos));
    ScanPos += n;
  } else if (IsDigit(c)) {
    int n = SymbolRunLength(ScanPos);
    // The last character of the whole word decides, so this test must come before any digit is
    // consumed.
    if (ScanLine[ScanPos + n - 1] == '$') {  // a local label such as 12$
      if (n > 255) return Fail("Name too long!");
      added = AddItem(kSymbol, 0, uint32_t(ScanPos));
      ScanPos += n;
    } else {
      // A run of digits closed by a point is decimal whatever the radix: with radix 8, 17. is 17
      // but 17 is 15. A hexadecimal number must start with a digit here, as 0FF, since FF is taken
      // as a symbol.
      int run = 0;
      while (IsDigit(ScanLine[ScanPos + run]) || ScanLine[ScanPos + run] == '.') run++;
      uint32_t value = 0;
      if (ScanLine[ScanPos + run - 1] == '.') {
        for (int i = 0; i < run; i++)
          if (IsDigit(ScanLine[ScanPos + i])) value = value * 10 + uint32_t(ScanLine[ScanPos + i] - '0');
        ScanPos += run;
      } else {
        value = ReadNumber(Radix);
      }
      added = AddItem(kConstant, 0, value);
    }
  } else if (c == '\'') {
    // There is no closing quote. The test for the end of the line keeps ScanPos from stepping over
    // the terminating zero.
    if (!ScanLine[ScanPos + 1]) return Fail("Operand expected!");
    added = AddItem(kConstant, 0, (unsigned char)ScanLine[ScanPos + 1]);
    ScanPos += 2;
  } else if (c == '"') {
    // The first character becomes the high byte: "AB is 65 * 256 + 66 = 16706.
    if (!ScanLine[ScanPos + 1] || !ScanLine[ScanPos + 2]) return Fail("Operand expected!");
    added = AddItem(kConstant, 0,
                    (unsigned char)ScanLine[ScanPos + 1] * 256u + (unsigned char)ScanLine[ScanPos + 2]);
    ScanPos += 3;
  } else if (c == '^') {
    int radix = 0;
    switch (textkit::UpperAsciiChar(ScanLine[ScanPos + 1])) {
      case 'H': radix = 16; break;
      case 'D': radix = 10; break;
      case 'O': radix = 8; break;
      case 'B': radix = 2; break;
    }
    // ^C was already taken as a prefix above, so only the four radix letters are left.
    if (!radix) return Fail("Operand expected!");
    ScanPos += 2;
    added = AddItem(kConstant, 0, ReadNumber(radix));
  } else {
    return Fail("Operand expected!");
  }
  if (!added) return Fail("Expression too complex!");
  return 0;
}

// Closes the operand: nothing may follow it, and every group must be closed.
int Finish() {
  SkipScanBlanks();
  if (!EndsExpression(ScanLine[ScanPos])) return Fail("Extra characters in expression!");
  // Operators still waiting go to List from the top of the stack down, which puts the tighter ones
  // first. A mark met here is a group that was never closed.
  while (OperatorCount) {
    Operator op = Operators[--OperatorCount];
    if (op.tag == kGroupMark) return Fail("Missing right parenthesis");
    if (!AddItem(op.tag, 0, 0)) return Fail("Expression too complex!");
  }
  return 0;
}

// "(Rn)" after the opening parenthesis; the register number, or -1 after an error.
int ParseRegisterInParentheses() {
  int reg = ReadRegister();
  if (reg < 0) return Fail("Register name expected after ( symbol");
  SkipScanBlanks();
  if (ScanLine[ScanPos] != ')') return Fail(") expected after register name");
  ScanPos++;
  return reg;
}

// The outer loop reads an operand, the inner one what may follow it; only a binary operator leads
// back to the outer loop. So 2+3*4 becomes 2 3 4 * +, and <2+3>*4 becomes 2 3 + 4 *.
int ParseOperators() {
  for (;;) {
    if (ParseTerm() < 0) return -1;
    for (;;) {
      SkipScanBlanks();
      unsigned char c = ScanLine[ScanPos];
      if (EndsExpression(c)) return Finish();
      if (c == '>') {
        // Empties the stack down to the matching mark and drops the mark. The closed group counts
        // as a finished operand, so scanning stays in the inner loop.
        for (;;) {
          if (!OperatorCount) return Fail("Missing left parenthesis!");
          Operator op = Operators[--OperatorCount];
          if (op.tag == kGroupMark) break;
          if (!AddItem(op.tag, 0, 0)) return Fail("Expression too complex!");
        }
        ScanPos++;
        continue;
      }
      // After an operand, a parenthesis can only hold an index register and must end the
      // expression: 6(R1) leaves 6 in List and sets mode 41.
      if (c == '(') {
        ScanPos++;
        int reg = ParseRegisterInParentheses();
        if (reg < 0) return -1;
        OperandMode = 40 + reg;
        return Finish();
      }
      if (IsOperatorChar(c)) {
        uint8_t precedence = (c == '+' || c == '-') ? 20 : 10;
        // Reducing before the push makes equal operators group to the left: 8-2-1 becomes 8 2 - 1
        // -, which is 5.
        if (!Reduce(precedence) || !PushOperator(c, precedence)) return Fail("Expression too complex!");
        ScanPos++;
        break;
      }
      return Fail("Operator expected!");
    }
  }
}

struct Cell {
  uint32_t value;
  uint8_t relocatable;
};

// Reads the name again from the scan line and leaves it in capitals, as a Pascal string, for the
// caller's further searches. The buffer must hold 256 bytes.
SymbolRecord* LookupSymbolAt(uint32_t position, unsigned char* name) {
  int n = SymbolRunLength(int(position));
  name[0] = (unsigned char)n;
  for (int i = 0; i < n; i++) name[i + 1] = textkit::UpperAsciiChar(ScanLine[position + i]);
  return FindFileSymbol(name);
}

}  // namespace


bool IsSymbolChar(unsigned char c) { return kSymbolChars.is[c]; }

// An empty word is a success with length 0, so callers must check for it. A word that is too long
// is skipped whole, so that scanning resumes after it.
bool ReadSymbolWord(unsigned char* word) {
  int n = SymbolRunLength(ScanPos);
  if (n > 255) {
    ScanPos += n;
    word[0] = 0;
    ReportAssemblyError("Name too long!");
    return false;
  }
  word[0] = (unsigned char)n;
  for (int i = 0; i < n; i++) word[i + 1] = textkit::UpperAsciiChar(ScanLine[ScanPos + i]);
  ScanPos += n;
  return true;
}

// Expects capitals, as ReadSymbolWord leaves them; unlike RegisterAt, it does not convert case.
int RegisterNumber(const unsigned char* word) {
  if (word[0] != 2) return -1;
  if (word[1] == 'S' && word[2] == 'P') return 7;
  if (word[1] == 'R' && word[2] >= '0' && word[2] <= '6') return word[2] - '0';
  return -1;
}

// Keeps the pointer and makes no copy, so the text must outlive both parsing and evaluation.
void SetScanLine(const char* text) {
  ScanLine = text;
  ScanPos = 0;
}

int ParseExpression() {
  OperandMode = kPlainMode;
  ModeOverride = -1;
  ItemCount = OperatorCount = 0;
  SkipScanBlanks();
  unsigned char c = ScanLine[ScanPos];
  if (c == 0 || c == ',' || c == ';') {
    // An empty operand counts as a plain 0. The register forms below add the same constant, so a
    // successful parse always leaves something to evaluate or emit.
    AddItem(kConstant, 0, 0);
    return 0;
  }
  if (c == '#') {
    OperandMode = kImmediateMode;
    ScanPos++;
    return ParseOperators();
  }
  // Thus R1 alone is mode 9, while R1+2 makes a run of four characters and is parsed as an
  // expression.
  int run = 0;  // a register operand is a whole word, operator characters included
  while (IsSymbolChar(ScanLine[ScanPos + run]) || IsOperatorChar(ScanLine[ScanPos + run])) run++;
  int reg = RegisterAt(ScanPos, run);
  if (reg >= 0) {
    ScanPos += run;
    OperandMode = 8 + reg;
    AddItem(kConstant, 0, 0);
    return Finish();
  }
  if (c == '@') {
    ScanPos++;
    reg = ReadRegister();
    if (reg < 0) return Fail("Register name expected after @ symbol");
    OperandMode = 16 + reg;
    AddItem(kConstant, 0, 0);
    return Finish();
  }
  // Parentheses here must hold a register; grouping is written with < and >. The minus or plus
  // must touch its parenthesis: -(SP) is mode 39 and (R3)+ is mode 27.
  if (c == '(' || (c == '-' && ScanLine[ScanPos + 1] == '(')) {
    bool predecrement = c == '-';
    ScanPos += predecrement ? 2 : 1;
    reg = ParseRegisterInParentheses();
    if (reg < 0) return -1;
    if (predecrement) {
      OperandMode = 32 + reg;
    } else if (ScanLine[ScanPos] == '+') {
      ScanPos++;
      OperandMode = 24 + reg;
    } else {
      OperandMode = 16 + reg;
    }
    AddItem(kConstant, 0, 0);
    return Finish();
  }
  return ParseOperators();
}

int ParseExpressionQuietly() {
  Quiet = true;
  int result = ParseExpression();
  Quiet = false;
  return result;
}

int GetOperandMode() { return ModeOverride >= 0 ? ModeOverride : OperandMode; }
// The mask keeps the override from being negative, since a negative value means that none is set.
void SetOperandMode(int mode) { ModeOverride = mode & 0xFF; }

// Any other radix is ignored and the old one stays in force.
void SetRadix(int radix) {
  if (radix == 2 || radix == 8 || radix == 10 || radix == 16) Radix = radix;
}
int GetRadix() { return Radix; }

// Holds for the next EvaluateExpression only, which clears it. The undefined symbol is still
// recorded for ExpressionHasUndefined.
void SuppressUndefinedSymbols() { Suppressed = true; }
uint32_t ExpressionIsRelocatable() { return LastRelocatable & 1; }
bool ExpressionHasUndefined() { return LastUndefined; }

// Runs List on a small stack of cells. In the switch, break leads on to the push below, while
// continue moves to the next item because the operators have already stored their result in place.
uint32_t EvaluateExpression() {
  Cell cells[kMaxCells];
  int depth = 0;
  bool failed = false;
  LastUndefined = false;
  for (int i = 0; i < ItemCount && !failed; i++) {
    const Item& item = List[i];
    Cell cell = {item.value, item.relocatable};
    switch (item.kind) {
      case kConstant:
      case kLocation:
        break;
      case kSymbol: {
        unsigned char name[256];
        SymbolRecord* symbol = LookupSymbolAt(item.value, name);
        if (!symbol) symbol = FindSearchedSymbol(name);
        if (symbol && (symbol->flags & (kDefined | kImported))) {
          cell = {symbol->value, uint8_t(symbol->flags & kRelocatable)};
        } else {
          // An undefined symbol counts as 0 and evaluation goes on, so each further one in the
          // expression is reported too.
          cell = {0, 0};
          LastUndefined = true;
          if (!Suppressed) {
            SetPendingSymbol(name);
            ReportAssemblyError("Undefined symbol: ");
          }
        }
        break;
      }
      case kNegate:
      case kComplement:
        if (depth < 1) {
          failed = true;
          continue;
        }
        cells[depth - 1].value = ApplyUnary(item.kind, cells[depth - 1].value);
        cells[depth - 1].relocatable = 0;
        continue;
      default: {
        if (depth < 2) {
          failed = true;
          continue;
        }
        // The right operand was pushed last, so it comes off first; the order matters for
        // subtraction.
        Cell right = cells[--depth];
        Cell& left = cells[depth - 1];
        // Sums, differences and the bit operators keep the relocation parity; the others make a constant.
        const bool keepsRelocation = item.kind == kAddRecord || item.kind == kSubtractRecord ||
                                     item.kind == kOrRecord || item.kind == kAndRecord;
        // Label minus label is 1 + 1, even, so the distance is a constant; label plus 4 is 1 + 0
        // and stays relocatable.
        const uint8_t relocatable = keepsRelocation ? uint8_t((left.relocatable + right.relocatable) & 1) : 0;
        left = {ApplyOperator(item.kind, left.value, right.value), relocatable};
        continue;
      }
    }
    // List can hold more operands than there are cells, so the depth is tested before each push.
    if (depth >= kMaxCells) {
      failed = true;
      continue;
    }
    cells[depth++] = cell;
  }
  Suppressed = false;
  if (failed || depth < 1) {
    if (failed) ReportAssemblyError("Expression too complex!");
    LastRelocatable = 0;
    return 0;
  }
  LastRelocatable = cells[depth - 1].relocatable;
  return cells[depth - 1].value;
}

void EmitExpressionRecords() {
  for (int i = 0; i < ItemCount; i++) {
    const Item& item = List[i];
    switch (item.kind) {
      case kConstant: AppendConstantRecord(item.value); break;
      case kLocation: AppendRelocatableRecord(item.value); break;
      case kSymbol: {
        unsigned char name[256];
        SymbolRecord* symbol = LookupSymbolAt(item.value, name);
        if (symbol) {
          // A defined symbol that is not a label is written out by its present value; labels and
          // symbols not yet defined go out as references.
          if ((symbol->flags & kDefined) && !(symbol->flags & kLabel)) {
            if (symbol->flags & kRelocatable)
              AppendRelocatableRecord(symbol->value);
            else
              AppendConstantRecord(symbol->value);
          } else {
            AppendSymbolReference(symbol);
          }
        } else if ((symbol = FindSearchedSymbol(name))) {
          AppendConstantRecord(symbol->value);
        } else if ((symbol = NewSymbolRecord(name))) {
          // A name found nowhere gets a new symbol record, so that the reference has something to
          // refer to.
          AppendSymbolReference(symbol);
        }
        break;
      }
      // Operators go out in List's postfix order, each after its operands, with the item's kind as
      // the record's tag.
      default: AppendRecord(item.kind, 0); break;
    }
  }
}

}  // namespace assembler
