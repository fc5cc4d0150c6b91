// The assembler as the console and the tests see it: the build, and the test words' entry points.
#pragma once
#include <cstdint>

namespace assembler {

// Builds the project named at the console's parse cursor; the log goes to the console's list text
// (and to standard output while the console echoes). The number of errors: 0 when the files were written.
int BuildProject();

// Hands the console the assembler's words ("build" and the test words below): the console's table
// names them, and the assembler sits above the console. The program calls it at start-up.
void InstallConsoleWords();

// Test words of the console.
uint8_t HashSymbolName(const unsigned char* name);  // length-prefixed name
void InitDirectiveTable();
void AssembleLine(char* line);  // 0-terminated; may be rewritten in place by parameter values
void SetScanLine(const char* text);
int ParseExpression();  // 0, or -1 after an error was reported
int GetOperandMode();
uint32_t EvaluateExpression();

// Forgets every build's state and block; for tests.
void ResetAssembler();

}  // namespace assembler
