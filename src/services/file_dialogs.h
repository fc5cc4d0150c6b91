// The host's file dialogs (the Windows common dialogs and Navigation Services) and the shell's open of a
// document. Arguments come in the order the object code pushes them; paths are the host's own paths.
//
// Every dialog is the Toolbox stand-in's file chooser (macshim/navigation/FileChooser.h): on the desktop
// a person answers it; headless it answers its script, or is cancelled. A cancelled or failed dialog
// leaves the caller's records as they were, except where a contract below says otherwise.
#pragma once
#include <cstdint>

#include "macshim/files/Files.h"
#include "win/win_types.h"

namespace services {
// The dialogs' kept state back to the program's start (MatchChecked 1).
void ResetFileDialogs();
// Waits for the openers the shell open started and not reaped yet.
void ResetShellOpen();
}  // namespace services

// Windows dialogs. Paths are 260-byte buffers of NUL-terminated text; filters are Windows filter lists.
// Open a database, text or web file: 1 when New was pressed, 0 on cancel, else the chosen file's type
// ('WQDB', 'WQFS' or 'TEXT'); the three option bytes are written on every return.
int32_t ShowOpenDatabaseDialog(uint32_t ignored, char* path, uint8_t* append, uint8_t* replace, uint8_t* match);
// Save a database, a text export or a file set: 0 on cancel, else 10, 11 or 13 by the chosen kind (1 for
// any other); the option arguments come back normalised on OK.
int32_t ShowSaveDatabaseDialog(uint32_t ignored, char* path, const uint8_t* databaseOnly, uint8_t* autoSave,
                               char* minutes, uint8_t* keepBackup, int32_t* windowPositions, int32_t* noWindows);
// -1 when a file was chosen (its path in `path`), else 0.
int32_t ShowOpenFileDialog(char* path, const char* filter);
// Non-zero when a name was chosen (into `path`); a nil filter offers all files.
int32_t ShowSaveFileDialog(char* path, const char* title, const char* filter);
// The console's test dialogs ("sfpgetfile", "sfpsavefile"): the choice is dropped.
void ConsoleOpenDatabaseDialog(HWND owner);
void ConsoleSaveDatabaseDialog(HWND owner);
// Opens a document with the program the desktop associates with it (xdg-open, never through a shell):
// an http, https or mailto URL, or an existing regular file that is neither executable nor a .desktop
// entry. 42 when the opener was started (not waited for); 2 for a missing file, 5 for anything refused,
// 31 when no opener can be started.
int32_t ShellOpenDocument(HWND owner, const char* file);

// Navigation Services dialogs, answering in Mac terms.
// Choose a file of the listed types (count types at `types`; none: any file): -1 on a choice, else 0.
int32_t NavOpenFileDialog(FSSpec* spec, FInfo* finderInfo, uint32_t ignored, const OSType* types, int32_t count);
// Shows nothing and answers 0.
int32_t NavOpenDatabaseDialog(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e);
// Put-file dialog for a database: always 0; on OK `spec` and the option arguments change.
int32_t NavSaveDatabaseDialog(FSSpec* spec, const uint8_t* databaseOnly, uint8_t* autoSave, int32_t minutes,
                              uint8_t* keepBackup, int32_t* windowPositions, int32_t* noWindows);
// Put-file dialog for a text file: -1 on OK (the choice in `spec`), else 0.
int32_t NavSaveTextFileDialog(FSSpec* spec);
// Choose a file as NavOpenFileDialog does: 1 on a choice, else 0.
int32_t NavOpenFlashDialog(FSSpec* spec, FInfo* finderInfo, uint32_t ignored, const OSType* types, int32_t count);
