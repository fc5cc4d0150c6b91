// Each mnemonic becomes one macro. Its fused and absolute forms become an ALTERNATE group, tried
// in table order; the generic encoding follows and is used when no form fits the operands. The
// mode byte and extension word of a generic operand are picked by its operand mode: NTYPE names
// the mode, and a parameter value (\..MS) turns it into the name of a table symbol (MB.n, the mode
// byte; EX.n, whether an extension word follows), so no arithmetic on modes is needed at assembly
// time. A dispatching call ends its parameter value with a comma, as a value must end, so the
// mode groups take an empty first argument.
//
// A group knows the mode it was dispatched on, so it writes out what would follow from it: a form
// whose operands are fixed by their modes alone (registers, register-indirect forms, absolute words)
// always matches, and the group emits its encoding without an ALTERNATE line; the generic encoding is
// written with the mode bytes and extension words of the known modes. Every instruction then takes
// fewer expansion lines, and each of them less work, than a call of the generic macro would.
#include "assembler/generator/instruction_macros.h"
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>
#include "assembler/platform_glue.h"

namespace assembler {

const InstructionRow InstructionRows[] = {
#define OPCODE(number, name, kind, mnemonic, text, decoder, operation, first, second, flags) \
  {number, #kind, mnemonic, text, #first, #second},
#include "vm/opcodes.def"
};
const int InstructionRowCount = int(sizeof InstructionRows / sizeof InstructionRows[0]);

namespace {

using Row = InstructionRow;
const auto& kRows = InstructionRows;

std::string Upper(const char* s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return out;
}

std::string Decimal(long long v) { return std::to_string(v) + "."; }

// An operand descriptor as assembler source: a pattern for ALTERNATE.
std::string Pattern(const std::string& d) {
  auto number = [&](size_t from) { return std::strtoll(d.c_str() + from, nullptr, 0); };
  auto reg = [](long long n) { return n == 7 ? std::string("SP") : "R" + std::to_string(n); };
  if (d.rfind("Reg<", 0) == 0) return reg(number(4));
  if (d.rfind("Ind<", 0) == 0) return "(" + reg(number(4)) + ")";
  if (d.rfind("PostInc<", 0) == 0) return "(" + reg(number(8)) + ")+";
  if (d.rfind("PreDec<", 0) == 0) return "-(" + reg(number(7)) + ")";
  if (d.rfind("Imm<", 0) == 0) return "#" + Decimal(int32_t(uint32_t(std::strtoull(d.c_str() + 4, nullptr, 0))));
  if (d.rfind("DISP(", 0) == 0) {
    long long n = number(5);
    const char* comma = strchr(d.c_str(), ',');
    long long disp = std::strtoll(comma + 1, nullptr, 0);
    return Decimal(disp) + "(" + reg(n) + ")";
  }
  if (d == "Abs" || d == "AbsNative") return "0";  // any plain operand
  return "";
}

// The assembler's operand mode of a descriptor (56 for an absolute address, 60 for an immediate).
int ModeOf(const std::string& d) {
  auto number = [&](size_t from) { return int(std::strtol(d.c_str() + from, nullptr, 0)); };
  if (d.rfind("Reg<", 0) == 0) return 8 + number(4);
  if (d.rfind("Ind<", 0) == 0) return 16 + number(4);
  if (d.rfind("PostInc<", 0) == 0) return 24 + number(8);
  if (d.rfind("PreDec<", 0) == 0) return 32 + number(7);
  if (d.rfind("DISP(", 0) == 0) return 40 + number(5);
  if (d.rfind("Imm<", 0) == 0) return 60;
  return 56;
}

void Line(std::string& out, const std::string& text) {
  out += text;
  out += '\r';
}

constexpr int kPlainMode = 56, kImmediateMode = 60;

// The mode byte's value and whether an extension word follows, for an operand mode: the values of the
// MB.n and EX.n symbols below.
int ModeByte(int mode) {
  if (mode == kPlainMode) return 5;
  if (mode == kImmediateMode) return 6;
  return ((mode & 7) << 5) | ((mode >> 3) - 1);
}
bool HasExtensionWord(int mode) { return mode >= 40; }

// Whether an operand of the descriptor's mode always matches its pattern: the mode names the operand
// whole (a register form), or the pattern is any plain operand. Immediates and displacements must be
// compared by value, so their ALTERNATE lines stay.
bool MatchesByMode(const std::string& d) { return Pattern(d) != "" && d.rfind("Imm<", 0) != 0 && d.rfind("DISP(", 0) != 0; }

// The generic encoding. When a dispatching macro has already named the first operand's mode
// (..MS of two operands, ..MD of one), it is not named again.
void GenericBody(std::string& out, const Row& g, bool firstModeKnown = false) {
  std::string op = "WORD " + Decimal(g.number);
  std::string f = g.text;
  if (f == "6" || f == "8") {
    if (!firstModeKnown) Line(out, "NTYPE ..MS, S");
    Line(out, "NTYPE ..MD, D");
    Line(out, op);
    Line(out, "BYTE MB.\\..MS, MB.\\..MD");
    Line(out, "IF NE, EX.\\..MS, LWORD S");
    Line(out, "IF NE, EX.\\..MD, LWORD D");
  } else if (f == "5" || f == "7" || f == "4") {
    if (!firstModeKnown) Line(out, "NTYPE ..MD, D");
    Line(out, op);
    Line(out, "BYTE MB.\\..MD, 0");
    Line(out, "IF NE, EX.\\..MD, LWORD D");
    if (f == "4") Line(out, "WORD <L-.>-2");
  } else if (f == "1") {
    Line(out, op);
    Line(out, "LWORD T");
  } else if (f == "2") {
    Line(out, op);
    Line(out, "WORD <L-.>-2");
  } else if (f == "3" || f == "callback" || f == "styler") {
    Line(out, op);
    Line(out, "WORD N");
  } else if (f == "10") {
    Line(out, op);
    Line(out, "BYTE M, 0");
    Line(out, "WORD F");
  } else if (f == "11") {
    Line(out, op);
    Line(out, "BYTE M, A");
    Line(out, "WORD F");
  } else {
    Line(out, op);
  }
}

const char* Parameters(const std::string& format) {
  if (format == "6" || format == "8") return ", S, D";
  if (format == "5" || format == "7") return ", D";
  if (format == "4") return ", D, L";
  if (format == "1") return ", T";
  if (format == "2") return ", L";
  if (format == "3" || format == "callback" || format == "styler") return ", N";
  if (format == "10") return ", M, F";
  if (format == "11") return ", M, A, F";
  return "";
}

// The generic encoding for operands whose modes are known (-1: not known, named at assembly time).
void KnownModeBody(std::string& out, const Row& g, int first, int second) {
  std::string f = g.text;
  if (f != "4" && f != "5" && f != "6" && f != "7" && f != "8") {  // no operand modes: the generic macro
    Line(out, Upper(g.mnemonic) + ".G " + std::string(Parameters(f)).substr(2));
    return;
  }
  bool two = f == "6" || f == "8";
  int destination = two ? second : first;
  if (destination < 0) Line(out, "NTYPE ..MD, D");
  Line(out, "WORD " + Decimal(g.number));
  std::string destinationByte = destination < 0 ? "MB.\\..MD" : Decimal(ModeByte(destination));
  if (two) {
    Line(out, "BYTE " + Decimal(ModeByte(first)) + ", " + destinationByte);
    if (HasExtensionWord(first)) Line(out, "LWORD S");
  } else {
    Line(out, "BYTE " + destinationByte + ", 0");
  }
  if (destination < 0)
    Line(out, "IF NE, EX.\\..MD, LWORD D");
  else if (HasExtensionWord(destination))
    Line(out, "LWORD D");
  if (f == "4") Line(out, "WORD <L-.>-2");
}

constexpr size_t kSplitAbove = kGroupSplitAbove;

// One group of forms as a macro, for the first operand's mode (and the second's, when the group is
// split again; -1 when not): its ALTERNATE lines in table order up to the first form that matches by
// mode alone, whose encoding is then written out; or, when none does, the generic encoding.
void Group(std::string& out, const std::string& macro, const Row& g, const std::string& format, int first,
           int second, const std::vector<const Row*>& rows) {
  bool two = format == "6" || format == "8";
  Line(out, "DEFINE " + macro + ", E" + Parameters(format));
  bool alternates = false, written = false;
  for (const Row* f : rows) {
    bool byMode = MatchesByMode(f->first) && (!two || (second >= 0 && MatchesByMode(f->second)));
    if (byMode) {
      Line(out, "WORD " + Decimal(f->number));
      bool firstPlain = ModeOf(f->first) == kPlainMode;
      bool secondPlain = two && ModeOf(f->second) == kPlainMode;
      if (two && firstPlain) Line(out, "LWORD S");
      if (two ? secondPlain : firstPlain) Line(out, "LWORD D");
      written = true;
      break;
    }
    std::string line = "ALTERNATE " + Decimal(f->number) + ", " + Pattern(f->first);
    if (two) line += ", " + Pattern(f->second) + ", S";
    line += ", D";
    Line(out, line);
    alternates = true;
  }
  if (!written) KnownModeBody(out, g, first, second);
  if (alternates) Line(out, "ENDALTERNATES");
  Line(out, "ENDM");
}

}  // namespace

int DescriptorMode(const char* descriptor) { return ModeOf(descriptor); }

uint32_t DescriptorValue(const char* descriptor) {
  std::string d = descriptor;
  if (d.rfind("Imm<", 0) == 0) return uint32_t(int32_t(uint32_t(std::strtoull(d.c_str() + 4, nullptr, 0))));
  if (d.rfind("DISP(", 0) == 0) return uint32_t(std::strtoll(strchr(d.c_str(), ',') + 1, nullptr, 0));
  return 0;  // registers, register-indirect forms and the plain pattern "0"
}

bool DescriptorHasPattern(const char* descriptor) { return Pattern(descriptor) != ""; }
bool DescriptorMatchesByMode(const char* descriptor) { return MatchesByMode(descriptor); }
int OperandModeByte(int mode) { return ModeByte(mode); }
bool OperandHasExtensionWord(int mode) { return HasExtensionWord(mode); }

std::string InstructionMacroText() {
  std::string out;
  Line(out, "; The machine's instructions as macros, generated from its opcode table. Do not edit.");
  Line(out, "        UNIVERSAL");
  // Placeholders, so that a parameter value in a line that an ALTERNATE group skips still names
  // something; each instruction sets its own before it is used.
  Line(out, "..MS = 0");
  Line(out, "..MD = 0");
  for (int mode = 8; mode < 48; mode++)
    Line(out, "MB." + std::to_string(mode) + " = " + Decimal(((mode & 7) << 5) | ((mode >> 3) - 1)));
  Line(out, "MB.56 = 5.");
  Line(out, "MB.60 = 6.");
  // EX.n: whether an operand of mode n has an extension word.
  for (int mode = 8; mode < 48; mode++) Line(out, "EX." + std::to_string(mode) + " = " + (mode >= 40 ? "1" : "0"));
  Line(out, "EX.56 = 1");
  Line(out, "EX.60 = 1");

  std::vector<const Row*> generic;
  std::map<std::string, std::vector<const Row*>> forms;
  for (const Row& row : kRows) {
    if (!strcmp(row.kind, "FU") || !strcmp(row.kind, "AB"))
      forms[row.mnemonic].push_back(&row);
    else
      generic.push_back(&row);
  }
  for (const Row* g : generic) {
    std::string name = Upper(g->mnemonic);
    std::string format = g->text;
    const auto& fused = forms[g->mnemonic];
    if (fused.empty()) {
      Line(out, "DEFINE " + name + Parameters(format));
      GenericBody(out, *g);
      Line(out, "ENDM");
      continue;
    }
    // The forms are split by the mode of the operand they fix first, and the macro goes straight
    // to the group of the operand's mode: a few ALTERNATE lines instead of all of them.
    bool two = format == "6" || format == "8";
    std::string first = two ? "S" : "D";
    std::string arguments = std::string(Parameters(format)).substr(2);
    Line(out, "DEFINE " + name + Parameters(format));
    Line(out, "NTYPE ..M" + first + ", " + first);
    Line(out, name + ".\\..M" + first + " ," + arguments);
    Line(out, "ENDM");
    Line(out, "DEFINE " + name + ".G" + Parameters(format));
    GenericBody(out, *g, true);
    Line(out, "ENDM");
    std::vector<int> modes;
    for (int mode = 8; mode < 48; mode++) modes.push_back(mode);
    modes.push_back(56);
    modes.push_back(60);
    for (int mode : modes) {
      std::vector<const Row*> group;
      for (const Row* f : fused)
        if (ModeOf(f->first) == mode) group.push_back(f);
      std::string sub = name + "." + std::to_string(mode);
      if (two && group.size() > kSplitAbove) {
        // A large group is split again by the mode of the second operand.
        Line(out, "DEFINE " + sub + ", E" + Parameters(format));
        Line(out, "NTYPE ..MD, D");
        Line(out, sub + ".\\..MD ," + arguments);
        Line(out, "ENDM");
        for (int second : modes) {
          std::vector<const Row*> part;
          for (const Row* f : group)
            if (ModeOf(f->second) == second) part.push_back(f);
          Group(out, sub + "." + std::to_string(second), *g, format, mode, second, part);
        }
        continue;
      }
      Group(out, sub, *g, format, mode, -1, group);
    }
  }
  return out;
}

bool WriteInstructionMacros(const char* fileName) {
  std::string text = InstructionMacroText();
  unsigned char name[256];
  size_t n = strlen(fileName) > 255 ? 255 : strlen(fileName);
  name[0] = (unsigned char)n;
  memcpy(name + 1, fileName, n);
  return ReplaceNamedFile(name, 0x566F6B74 /* 'Vokt' */, 0x54455854 /* 'TEXT' */, text.data(), uint32_t(text.size()));
}

}  // namespace assembler
