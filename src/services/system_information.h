// Processes, speech and system information for the object code: a hidden process with its output, the
// system voice, special folders, the environment, system questions, the CD-ROM drive, private fonts, and
// the title and place of the application's frame window.
//
// Not built yet: each call answers its failure value (0 bytes, no path, no drive, no font, -1 for
// speech) and leaves the caller's buffers as they were; the frame window's title and rectangle are left
// alone.
#pragma once
#include <cstdint>

#include "macshim/MacTypes.h"

// Runs a command line hidden with pipes and waits up to `timeout` seconds: the bytes of its output in
// the buffer, minus the bytes of its error output when it wrote some, 0 when it could not run (and for a
// time-out of -1, which starts it without waiting).
int32_t RunHiddenProcess(const char* command, int32_t timeout, char* buffer, int32_t capacity);
// Speaks a text with the system voice, synchronously: 0, or -1 for an empty text or a failure.
int32_t SpeakWithSystemVoice(const char* text);
// The path of a special folder (a Windows folder number) into a buffer of at least 260 bytes: its
// length, 0 on failure.
int32_t GetSpecialFolderPath(int32_t folder, char* path);
// The environment as NAME=value lines ended by CR, at most `capacity` bytes: the bytes written.
int32_t GetEnvironmentText(char* buffer, int32_t capacity);
// The Windows folder's path into `buffer` (NUL-terminated when it fits): its length, 0 on failure.
int32_t GetWindowsFolderPath(char* buffer, int32_t size);
// Answers a system question named by `selector` (`length` characters) into `destination`: 0 for a
// number, the text's length for a text.
int32_t GetWindowsGestalt(const char* selector, int32_t length, void* destination);
// The letter of the first CD-ROM drive, 0 when there is none.
uint8_t FindCDROMDriveLetter();
// Adds ("~path") or removes ("-path") a private font, or adds a public one: the system call's result.
int32_t ChangeFontResource(const char* path);
void SetFrameWindowTitle(const char* title);
// The frame window's rectangle in screen pixels.
void GetFrameWindowRect(Rect* rect);
