// What the console's word functions share: the argument cursor, the message reply, the text list,
// and the refusal of the words that would replace the running program. The words themselves are in
// files by group (console_program_words.cpp, console_debugger_words.cpp, console_log_words.cpp, and the
// assembler's console_words.cpp above the host); console_words.def orders them.
#pragma once
#include <cstdint>

#include "macshim/MacTypes.h"
#include "macshim/files/Files.h"

namespace host {

constexpr int kWordSucceeded = 1;
constexpr int kWordFailed = 0;

// A word's function: runs with ParseCursor after the word; 1 on success, 0 on failure.
using ConsoleWordFunction = int (*)();

// The next argument: ParseCursor moved past blanks.
const char* ConsoleArgument();
// Sets the console message to the text and returns result.
int ConsoleReply(const char* text, int result = kWordSucceeded);
// The console message from TypeLine, where most replies are built.
int TypeLineReply(int result = kWordSucceeded);
// "<word>: not built yet", failing.
int NotBuiltReply(const char* word);
// For the words that would restart or replace the running program, reached through callback 80: true
// (and the refusal is the message) while the object code runs.
bool RefuseWhileRunning(const char* word);
// A list over a text handle: each CR (a CR LF counts as one end; with lfEnds a lone LF too) starts
// the next line. The handle is locked and becomes ListText.
void MakeTextList(Handle text, int32_t size, bool lfEnds);

// The file spec of a name in the program folder; false (with the File Manager's error) when it names
// no file there yet or cannot be made.
bool ProgramFolderSpec(const char* name, FSSpec* spec, OSErr* error);

// A failed build reports here, so that a script stops before it runs anything built earlier.
void NoteBuildFailed();

// Gives an installed word of the table its function; false when the table has no such word.
bool InstallConsoleWord(const char* word, ConsoleWordFunction function);

namespace words {
#define WORD(word, function) int function();
#define NOT_BUILT(word, function) int function();
#include "host/console/console_words.def"
}  // namespace words

}  // namespace host
