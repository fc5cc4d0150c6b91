// What the fuzz targets share: a Toolbox put back to its start before each input, a folder mounted as a
// volume for the files an input becomes, and the ways outside bytes reach a reader (a handle, a
// resource file). Everything handed to the Toolbox lives in its arena, as the object code's data does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "macshim/MacTypes.h"
#include "macshim/windows/Windows.h"
#include "textengine/core/records.h"

namespace fuzz {

// Stops the run with the target's name and the broken condition: an invariant the input must not be able
// to break (libFuzzer keeps the input that did).
[[noreturn]] void Broken(const char* target, const char* condition);
#define FUZZ_CHECK(target, condition) \
  do {                                 \
    if (!(condition)) ::fuzz::Broken(target, #condition); \
  } while (0)

// The process's scratch folder (made on first use, removed at exit).
std::string ScratchFolder();

// Puts every layer back to its start (headless, alerts answered at once, no debug output) and mounts
// the target's scratch folder; returns its volume number.
SInt16 StartInput();

// A new handle holding the bytes.
Handle HandleOf(const uint8_t* data, size_t size);

// Writes a resource-file image into the scratch folder and opens it as the current resource file: its
// reference number, or -1 when the Resource Manager refuses the image.
SInt16 OpenResourceImage(const std::string& image);

// Opens a resource file holding `data` as resource (type, id), beside the resources of `others`, a
// resource description in the resource compiler's text (empty for none). -1 when the file cannot be built.
SInt16 OpenWithResource(ResType type, SInt16 id, const uint8_t* data, size_t size, const std::string& others = "");

// A visible colour document window in front, its port current; pictures, controls and dialogs draw into it.
WindowPtr DocumentWindow();

// A started text engine (memory manager and globals, the text engine's layer reset first) whose handler
// list reads every key but 18, 22 and 23 generically: each element's items are unpacked one by one,
// numbers and blocks alike, without knowing what they mean. With `writing`, the same keys also get a
// write handler that packs a fixed mix of every item form (numbers of both tags, repeats, runs, blocks).
textengine::StylerGlobals* StartEngine(bool writing = false);
void StopEngine(textengine::StylerGlobals* globals);
// A document on the current port, its visible area 200 by 300 pixels and its page page_height by 300; nil
// when the engine cannot make it.
textengine::StylerRef NewDocument(textengine::StylerGlobals* globals, int32_t page_height);
// Uses a document that was read as the program would: every block laid out, every style run walked,
// every style and paragraph record read, everything selected.
void ExerciseDocument(textengine::StylerRef ref);
// Copies all of from and pastes it into to at the caret; a failure of either leaves to as it was.
void CopyAndPaste(textengine::StylerRef from, textengine::StylerRef to, textengine::MemoryGlobals* mem);

// An assembler project of two files (one defines global words, the other links to them) written into
// `folder` with its sources dated in the past, so that a build's store is newer than they are. The
// project's name for BuildAssemblerProject.
std::string WriteAssemblerProject(const std::string& folder);
// Builds the project `name` of `folder` as the console's build command does (the store name.prj, the
// image name.bin beside it); the assembler's and the host's layers are put back to their start first.
void BuildAssemblerProject(const std::string& folder, const std::string& name);

}  // namespace fuzz
