// Processes, speech and system information for the object code: a hidden process with its output
// (services/processes.h), the system voice, special folders, the environment, system questions, the
// CD-ROM drive, font files, the title and place of the application's frame window, and the highlight
// colours the host draws selections with.
#pragma once
#include <cstdint>
#include <string>

#include "macshim/MacTypes.h"
#include "services/processes.h"

// Speaks a text (Windows-1252) with the system voice and returns once it has been spoken: 0, or -1 for
// an empty text or when no voice can be had.
int32_t SpeakWithSystemVoice(const char* text);
// The path of a special folder (a Windows folder number) into a buffer of at least 260 bytes: its
// length, 0 for a folder that has no place here.
int32_t GetSpecialFolderPath(int32_t folder, char* path);
// The environment as NAME=value lines ended by CR, whole lines only, at most `capacity` bytes: the bytes
// written.
int32_t GetEnvironmentText(char* buffer, int32_t capacity);
// The Windows folder's path ([WINDOWS] Folder= of Dorvatix.INI, else the program's configuration folder)
// into `buffer`, NUL-terminated: its length; when it does not fit, the size it needs and nothing written.
int32_t GetWindowsFolderPath(char* buffer, int32_t size);
// Answers a system question named by the first word of `selector` (`length` characters, at most 259):
// 0 with a 32-bit number in `destination`, or the text's length for a text ("wintext").
int32_t GetWindowsGestalt(const char* selector, int32_t length, void* destination);
// The first drive letter of [DRIVES] in Dorvatix.INI (C=/media/cdrom, ...) whose folder has an optical
// disc (iso9660 or udf) mounted; 0 when there is none.
uint8_t FindCDROMDriveLetter();
// "~path" adds a private font file, "-path" removes it, each followed by a rebuild of the Font Manager's
// table; a plain path adds the font for the program, taken in at the next rebuild. The Windows call's
// result: the faces added, or nonzero when removed.
int32_t ChangeFontResource(const char* path);
void SetFrameWindowTitle(const char* title);
// The frame window's rectangle in screen pixels; all 0 without a frame window.
void GetFrameWindowRect(Rect* rect);

namespace services {

// The selection's colours for the host's own drawing (the list control): the system's highlight and
// highlight-text colours, each 8-bit component c as c x 256.
void GetHighlightColors(RGBColor* highlight, RGBColor* highlightText);

// True when /proc/self/mountinfo text shows an iso9660 or udf file system mounted on the folder.
bool IsOpticalMount(const std::string& folder, const std::string& mountInfo);

}  // namespace services
