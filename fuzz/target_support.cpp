/*
 * Puts the shared layers into a known state before an input runs and turns raw bytes into handles,
 * resource files, documents and projects. StartInput resets the Toolbox layer, mounts the scratch
 * folder and leaves the volume number that OpenResourceImage opens its file on, so it has to run
 * first. OpenWithResource builds an image in memory and ends in OpenResourceImage. StartEngine and
 * StopEngine bracket the work with a text engine; NewDocument, ExerciseDocument and CopyAndPaste
 * belong between them. BuildAssemblerProject calls StartInput itself, after its own layer resets.
 */
#include "target_support.h"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "assembler/assembler.h"
#include "assembler/layer_reset.h"
#include "host/layer_reset.h"
#include "host/text_kit.h"
#include "macshim/LayerReset.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/files/Files.h"
#include "macshim/memory/Memory.h"
#include "macshim/resources/ResourceCompiler.h"
#include "macshim/resources/ResourceFormat.h"
#include "macshim/resources/Resources.h"
#include "macshim/windows/Windows.h"
#include "textengine/core/failure.h"
#include "textengine/core/procedures.h"
#include "textengine/document/document.h"
#include "textengine/document/document_access.h"
#include "textengine/document/text_blocks.h"
#include "textengine/editing/clipboard.h"
#include "textengine/editing/selection.h"
#include "textengine/engine_startup.h"
#include "textengine/files/file_handlers.h"
#include "textengine/layer_reset.h"
#include "textengine/layout/shapes.h"
#include "textengine/styles/char_styles.h"
#include "textengine/styles/paragraphs.h"
#include "textengine/styles/style_walk.h"
#include "win/debug_output.h"

namespace fuzz {
namespace {

// One scratch folder per process, under the system's temporary folder; removed at exit. Kept in a plain
// array, which the exit handler can still read after the static strings are gone.
char scratch[4096];

// Runs from atexit, where an escaping exception would terminate the process, so the error_code
// form of remove_all is used and a failed removal is ignored.
void RemoveScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

// Set by StartInput and read by OpenResourceImage; 0 until the first StartInput.
SInt16 volume = 0;
// A Pascal string: the leading 0x0A is the length of the ten characters after it. The name must
// stay the same as the one OpenResourceImage writes.
const unsigned char kFileName[] = "\x0Ainput.rsrc";

}  // namespace

void Broken(const char* target, const char* condition) {
  std::fprintf(stderr, "%s: %s\n", target, condition);
  std::abort();
}

std::string ScratchFolder() {
  if (!scratch[0]) {
    const char* base = getenv("TMPDIR");
    std::snprintf(scratch, sizeof scratch, "%s/tembrel-fuzz-XXXXXX", base && *base ? base : "/tmp");
    // mkdtemp replaces the X's in place. When it fails, files go straight into /tmp and no removal
    // is registered, because the exit handler would then delete /tmp itself.
    if (!mkdtemp(scratch)) std::snprintf(scratch, sizeof scratch, "/tmp");
    else atexit(RemoveScratchFolder);
  }
  return scratch;
}

SInt16 StartInput() {
  macshim::ResetLayer();
  macshim::SetAlertEcho(false);
  win::SetDebugOutputFile("/dev/null");
  volume = macshim::MountFolder(ScratchFolder());
  return volume;
}

// Returns null when NewHandle fails. An empty input copies nothing, so data may then be null.
Handle HandleOf(const uint8_t* data, size_t size) {
  Handle h = NewHandle(Size(size));
  if (h && size) std::memcpy(*h, data, size);
  return h;
}

SInt16 OpenResourceImage(const std::string& image) {
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before OpenRFPerm opens it. Truncation drops the tail of a longer image from an earlier
  // input.
  std::ofstream(ScratchFolder() + "/input.rsrc", std::ios::binary | std::ios::trunc)
      .write(image.data(), std::streamsize(image.size()));
  const SInt16 ref = OpenRFPerm(kFileName, volume, fsRdPerm);
  if (ref > 0) UseResFile(ref);
  return ref;
}

SInt16 OpenWithResource(ResType type, SInt16 id, const uint8_t* data, size_t size, const std::string& others) {
  std::string base;
  std::vector<macshim::ResourceEntry> entries;
  std::vector<macshim::ResourceSource> sources;
  if (!others.empty()) {
    std::string error;
    UInt16 attributes = 0;
    if (!macshim::CompileResources(others, "", &base, &error) ||
        macshim::ParseResourceImage(base, &entries, &attributes) != noErr)
      return -1;
    // Each source.data points into base, so base must stay alive and unchanged until
    // BuildResourceImage has returned.
    for (const auto& entry : entries) {
      macshim::ResourceSource source;
      source.type = entry.type;
      source.id = entry.id;
      source.hasName = entry.hasName;
      source.name = entry.name;
      source.attrs = entry.attrs;
      source.data = base.data() + entry.dataStart;
      source.length = entry.dataLength;
      sources.push_back(source);
    }
  }
  macshim::ResourceSource input;
  input.type = type;
  input.id = id;
  input.data = data;
  input.length = UInt32(size);
  sources.push_back(input);
  std::string image;
  if (macshim::BuildResourceImage(sources, 0, &image) != noErr) return -1;
  return OpenResourceImage(image);
}

WindowPtr DocumentWindow() {
  // The length byte stands in a literal of its own because F is a hex digit: joined to the name,
  // the escape would take it in and give the single character 0x4F.
  static const unsigned char title[] = "\x04" "Fuzz";
  static const Rect bounds{60, 40, 360, 480};
  WindowPtr window = NewCWindow(nullptr, &bounds, title, true, documentProc, reinterpret_cast<WindowPtr>(-1L), true, 0);
  MacSetPort(window);
  return window;
}

namespace {

using namespace textengine;

int16_t UnpackEveryItem(StylerDocument*, int16_t, MemoryRef data, int32_t*, void*, int32_t*) {
  if (!data) return 1;
  FileWalker walker;
  sxStartUnpacking(&walker, data);
  (void)sxUnpackedSize(&walker);
  uint8_t block[64];
  // left is tested before next is read, so the walk never looks past the data. A pending repeat
  // keeps the loop going even with no bytes left, and it is drained through sxUnpackNumber before
  // the next tag is examined.
  while ((walker.left > 0 && *walker.next != kTagEnd) || walker.repeats > 0) {
    if (walker.repeats == 0 && *walker.next == kTagBlock) sxUnpackBytes(&walker, block, sizeof block);
    else sxUnpackNumber(&walker);
  }
  sxEndUnpacking(&walker);
  return 1;
}

int16_t PackEveryForm(StylerDocument*, int16_t key, MemoryRef scratch, int32_t* element_info, void*, int32_t*) {
  FileWalker walker;
  sxStartPacking(&walker, scratch);
  sxPackNumber(&walker, key, kTagShort);
  // Five equal longs in a row give the packer a repeat; the -1 further down carries the short tag,
  // so the same value occurs under both tags.
  for (int i = 0; i < 5; i++) sxPackNumber(&walker, -1, kTagLong);
  sxPackBytes(&walker, "stream", 6);
  sxPackNumber(&walker, -1, kTagShort);
  sxPackNumber(&walker, INT32_MIN, kTagLong);
  sxPackNumber(&walker, 0x7FFF, kTagShort);
  sxPackRefBytes(&walker, nullptr);
  sxEndPackedData(&walker);
  *element_info = key;
  return 1;
}

}  // namespace

StylerGlobals* StartEngine(bool writing) {
  textengine::ResetLayer();
  auto* mem = reinterpret_cast<MemoryGlobals*>(NewPtrClear(sizeof(MemoryGlobals)));
  sxMemStartup(mem, 0);
  auto* globals = reinterpret_cast<StylerGlobals*>(NewPtrClear(sizeof(StylerGlobals)));
  NativeFailureFrame frame;
  // A failure inside sxInit or sxSetHandler comes back to this test and takes the else branch. The
  // memory manager is started before it because the frame and sxInit both work on mem.
  if (SX_PROTECT(mem, frame)) {
    sxInit(globals, mem);
    for (int16_t key = 0; key <= 30; key++) {
      if (key == kKeySubDocument || key == kKeyErrorFilter || key == kKeyMapping) continue;
      sxSetHandler(globals, key, ProcSlotOf(&UnpackEveryItem), writing ? ProcSlotOf(&PackEveryForm) : ProcSlot{0},
                   ProcSlot{0}, ProcSlot{0});
    }
    sxSuccess(mem);
  } else {
    std::fprintf(stderr, "fuzz: the text engine did not start (%d)\n", mem->last_error);
    std::abort();
  }
  return globals;
}

void StopEngine(StylerGlobals* globals) {
  // Read before sxShutdown, since globals is freed before the memory manager is shut down; the
  // order is that of StartEngine reversed.
  MemoryGlobals* mem = globals->mem_globals.get();
  sxShutdown(globals);
  DisposePtr(reinterpret_cast<Ptr>(globals));
  sxMemShutdown(mem);
  DisposePtr(reinterpret_cast<Ptr>(mem));
}

StylerRef NewDocument(StylerGlobals* globals, int32_t page_height) {
  MemoryGlobals* mem = globals->mem_globals.get();
  const Rectangle vis{0, 0, 200, 300}, page{0, 0, page_height, 300};
  Shape v = sxRectToShape(mem, &vis), p = sxRectToShape(mem, &page);
  StylerRef ref = sxNew(globals, 0, v, p, nullptr, 0);
  // The shapes stay this function's to free, also when sxNew returns null.
  DisposeMemory(v);
  DisposeMemory(p);
  return ref;
}

std::string WriteAssemblerProject(const std::string& folder) {
  namespace fs = std::filesystem;
  fs::create_directories(folder);
  const std::pair<const char*, const char*> files[] = {
      {"demo.\xC2\xB5", "A\nB\n"},
      {"A.mac", "G:: WORD 1\nH:: WORD G+2\n"},
      {"B.mac", "WORD G\nWORD H-G\n"},
  };
  for (const auto& [name, text] : files) {
    std::ofstream(folder + "/" + name, std::ios::binary | std::ios::trunc) << text;
    // The stream above is closed by the end of its own statement, so no late write can move the
    // file's time forward again.
    fs::last_write_time(folder + "/" + name, fs::file_time_type::clock::now() - std::chrono::seconds(100));
  }
  return "demo";
}

void BuildAssemblerProject(const std::string& folder, const std::string& name) {
  assembler::ResetLayer();
  host::ResetLayer();
  StartInput();
  macshim::SetDefaultFolder(folder);
  // Points into name, which must therefore live until BuildProject returns. It is set after
  // host::ResetLayer so that the reset cannot undo it.
  host::ParseCursor = name.c_str();
  assembler::BuildProject();
}

void ExerciseDocument(textengine::StylerRef ref) {
  using namespace textengine;
  StylerDocument* doc = UseDocument(ref);
  const int32_t size = doc->text_size;
  const int32_t blocks = GetMemorySize(doc->textblocks.get());
  UnuseDocument(ref);
  for (int32_t i = 0; i < blocks; i++) {
    // doc is fetched again in each round because the pointer is used only between UseDocument and
    // UnuseDocument, and sxGetTextblock takes the reference itself.
    doc = UseDocument(ref);
    Textblock block;
    GetMemoryRecord(doc->textblocks.get(), i, &block);
    UnuseDocument(ref);
    Textblock laid_out;
    sxGetTextblock(ref, block.begin, &laid_out, 1);
  }
  doc = UseDocument(ref);
  StyleWalk walk;
  sxPrepareStyleWalk(doc, 0, &walk, 1);
  for (int32_t runs = 0; runs < 1000000 && sxWalkNextStyle(&walk); runs++) {}
  sxPrepareStyleWalk(doc, 0, nullptr, 1);
  const int32_t styles = GetMemorySize(doc->styles.get()), pars = GetMemorySize(doc->pars.get());
  UnuseDocument(ref);
  // The cap of 2000 bounds the time spent and keeps the 16-bit counter from running past 32767 on
  // a long table.
  for (int16_t i = 0; i < styles && i < 2000; i++) {
    StyleInfo style;
    sxGetStyleInfoRec(ref, i, &style);
  }
  for (int16_t i = 0; i < pars && i < 2000; i++) {
    ParInfo par;
    sxGetParInfoRec(ref, i, &par);
  }
  sxSetSelection(ref, 0, size, 0, 0);
}

void CopyAndPaste(textengine::StylerRef from, textengine::StylerRef to, textengine::MemoryGlobals* mem) {
  using namespace textengine;
  StylerRef copy = sxCopy(from, nullptr);
  if (!copy) return;
  NativeFailureFrame frame;
  if (SX_PROTECT(mem, frame)) {
    sxPaste(to, copy, -1, 0, 0);
    sxSuccess(mem);
  }
  // Reached after a successful paste and after a failed one, so the copy is freed on both paths.
  sxDispose(copy);
}

}  // namespace fuzz
