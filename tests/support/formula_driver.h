// A native stand-in for the object code's formula interpreter: it calls the code fetch (lib 69) in a
// loop and does what the object code's code at the hook slots' targets would do with the library's
// decoders: a text literal through lib 64, a number literal through lib 63, an operand reference through
// lib 67. Operators are only recorded (the object code would run them) and their position word popped.
//
// Each step leaves what it decoded on the value stack and one event in the run's list, so a test can
// compare a formula's code with the literals, references and operators it stands for.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace test {

struct FormulaEvent {
  enum Kind { kText, kNumber, kReference, kErrorReference, kOperator } kind;
  uint32_t value;    // integer literal (tag 6) or first 4 value bytes; reference value; operator number
  uint32_t detail;   // number literal's tag; reference kind
  std::string text;  // text literal; an error reference's message; an extended literal's 10 bytes
  bool operator==(const FormulaEvent&) const = default;
};

struct FormulaRun {
  std::vector<FormulaEvent> events;
  bool ended = false;      // reached the end byte (hook slot 6)
  uint32_t exitCode = 0;   // R5 when the formula error exit was taken
  uint32_t codeEnd = 0;    // R2 afterwards
};

// Runs the formula code at `code` from the value stack as it is (lib 71 is the caller's). The formula
// error exit is recognised by PC reaching `errorHandler`, which must differ from every hook target.
// At most `maxSteps` fetches, so a bad stream cannot loop for ever.
FormulaRun RunFormulaCode(uint32_t code, uint32_t errorHandler, int maxSteps = 10000);

// Readable forms for failure messages.
std::string Describe(const FormulaEvent& event);
std::string Describe(const std::vector<FormulaEvent>& events);

}  // namespace test
