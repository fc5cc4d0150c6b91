// The assembler's console words: the build, and the test words that reach the assembler's hash,
// statement and expression routines. The console's table names them; InstallConsoleWords hands the
// console their functions, since the assembler sits above the host.
#include "assembler/assembler.h"
#include "host/console/console.h"
#include "host/console/console_words.h"
#include "host/debugger/list_view.h"
#include "host/text_kit.h"
#include "macshim/memory/Memory.h"

namespace assembler {

namespace {

using namespace host;

int HashValue() {
  unsigned char name[256];
  CToPascalString(host::ConsoleArgument(), name, 255);
  ClearTypeLine();
  AppendTypeDecimal(assembler::HashSymbolName(name));
  return TypeLineReply();
}

int HashTest() {
  assembler::InitDirectiveTable();
  return kWordSucceeded;
}

int Parse() {
  assembler::InitDirectiveTable();
  char line[kCommandLineSize];
  CopyCString(line, host::ConsoleArgument());
  assembler::AssembleLine(line);
  return kWordSucceeded;
}

int Rpn() {
  assembler::SetScanLine(host::ConsoleArgument());
  ClearTypeLine();
  if (assembler::ParseExpression() == 0) {
    AppendTypeChar('[');
    AppendTypeHex(uint32_t(assembler::GetOperandMode()), 1);
    AppendTypeText("] ");
    AppendTypeDecimal(assembler::EvaluateExpression());
  }
  return TypeLineReply();
}

int Build() {
  if (ListText) DisposeHandle(ListText);
  ListText = nullptr;
  host::ConsoleArgument();
  const int errors = assembler::BuildProject();
  if (!ListText) return ConsoleReply("Invalid command", kWordFailed);
  Handle log = ListText;
  MakeTextList(log, int32_t(GetHandleSize(log)), false);
  if (errors == 0) return kWordSucceeded;
  NoteBuildFailed();
  ClearTypeLine();
  AppendTypeText("Build failed: ");
  AppendTypeDecimal(uint32_t(errors));
  AppendTypeText(errors == 1 ? " error" : " errors");
  return TypeLineReply(kWordFailed);
}

}  // namespace

void InstallConsoleWords() {
  InstallConsoleWord("hashvalue", HashValue);
  InstallConsoleWord("hashtest", HashTest);
  InstallConsoleWord("parse", Parse);
  InstallConsoleWord("rpn", Rpn);
  InstallConsoleWord("build", Build);
}

}  // namespace assembler
