// Writes the fuzz targets' seed files with our own writers: the picture recorder, the region and
// resource writers, the resource compiler, the Apple Event Manager and the print objects' flattening.
//   fuzz_write_seeds FOLDER      (FOLDER/<target>/<seed>; run from the repository: fuzz/corpus)
// The machine's seed is an image the assembler writes: the sample application's sample.bin
// (`make run` builds it in build/sample).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "edit_script.h"
#include "text_query_script.h"
#include "target_support.h"
#include "imagecodecs/ImageCodecs.h"
#include <gif_lib.h>
#include "macshim/appleevents/AEData.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/memory/Memory.h"
#include "macshim/printing/Printing.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/resources/ResourceCompiler.h"
#include "macshim/resources/ResourceFormat.h"
#include "textengine/document/document.h"
#include "textengine/files/document_io.h"
#include "textengine/files/file_handlers.h"
#include "textengine/engine_startup.h"
#include "textengine/files/embed_record.h"
#include "textengine/files/embeds.h"
#include "textengine/editing/insertion.h"
#include "../tests/textengine/files/document_builder.h"
#include "bridge/textengine/styled_transfer.h"

namespace {

// The root of the output tree. main sets it from its argument before the first seed function runs,
// since Write builds its paths from it.
std::string folder;

// Creates the target's folder on demand and replaces a seed of the same name. The length comes
// from the string's size, so null bytes inside a seed are written like the others.
void Write(const std::string& target, const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(folder + "/" + target);
  std::ofstream(folder + "/" + target + "/" + name, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), std::streamsize(bytes.size()));
}

// Returns a copy, so the caller may dispose of the handle straight afterwards; a null handle gives
// an empty string.
std::string HandleBytes(Handle h) { return h ? std::string(*h, size_t(GetHandleSize(h))) : std::string(); }

// One resource's bytes, compiled from its description.
std::string Compiled(const std::string& source) {
  // The compiler yields a whole resource file image; the parsed entry's dataStart and dataLength
  // cut out the bare data, without the file's header and map. Only the first entry is returned, so
  // the source should describe a single resource.
  std::string image, error;
  std::vector<macshim::ResourceEntry> entries;
  UInt16 attributes = 0;
  if (!macshim::CompileResources(source, "", &image, &error) ||
      macshim::ParseResourceImage(image, &entries, &attributes) != noErr || entries.empty()) {
    std::fprintf(stderr, "fuzz_write_seeds: %s\n", error.c_str());
    std::exit(1);
  }
  return image.substr(entries[0].dataStart, entries[0].dataLength);
}

// One item of each kind the description language is used for here. The four numbers are top, left,
// bottom and right, so the button at 10 10 30 80 is 20 high and 70 wide. The list is used twice:
// alone for the dialog item seed, and as the start of kResources.
const char* kDialogItems =
    "resource 'DITL' 128 { items { button 10 10 30 80 \"OK\" checkbox 40 10 60 120 \"Check\" "
    "radio 70 10 90 120 \"Radio\" statictext 100 10 120 200 \"Text ^0\" edittext 130 10 150 200 \"Edit\" "
    "icon 10 200 42 232 128 picture 50 200 90 260 128 control 160 10 180 100 128 user 190 10 200 20 } }\n";

// The DLOG and the ALRT both name ditl 128, which is the list from kDialogItems, so the compiled
// file holds the items its templates refer to. Changing that id in one place breaks the link.
const std::string kResources = std::string(kDialogItems) +
    "resource 'STR#' 2000 \"Strings\" purgeable { strings { \"one\" \"two\" } }\n"
    "resource 'DLOG' 128 { dialog 40 40 240 340 proc 1 visible 1 goaway 0 refcon 7 ditl 128 title \"Fuzz\" }\n"
    "resource 'ALRT' 128 { alert 40 40 140 300 ditl 128 stages 0x5555 }\n"
    "resource 'MENU' 128 { menu 128 \"File\" { item \"New\" key 'N' item \"Open...\" key 'O' item \"-\" "
    "item \"Quit\" key 'Q' mark 18 style 1 } }\n"
    "resource 'CNTL' 128 { rect 10 10 30 100 int16 0 int8 1 int8 0 int16 1 int16 0 int16 1 int32 0 "
    "pstring \"Check\" }\n";

// Records drawing calls as pictures and reuses the region drawn in the first one for the region
// seeds. The window comes first because the drawing calls work on the current port, which
// DocumentWindow sets.
void PictureSeeds() {
  WindowPtr window = fuzz::DocumentWindow();
  (void)window;
  static Rect frame, box;
  frame = Rect{0, 0, 80, 120};
  // The drawing calls from here to ClosePicture are recorded into the handle, and its bytes are
  // read only once the picture is closed.
  PicHandle picture = OpenPicture(&frame);
  box = Rect{10, 10, 40, 60};
  PaintRect(&box);
  FrameOval(&box);
  MoveTo(5, 70);
  MacLineTo(100, 5);
  TextFont(0);
  TextSize(12);
  MoveTo(10, 60);
  DrawString(reinterpret_cast<ConstStr255Param>("\x05Hello"));
  // Created while the picture is recording but kept after it: the same region is written below as
  // a seed of its own and then combined with another, so it is disposed of only at the end.
  RgnHandle region = NewRgn();
  box = Rect{20, 20, 50, 90};
  RectRgn(region, &box);
  PaintRgn(region);
  ClosePicture();
  Write("picture_fuzz", "shapes_text_region.pict", HandleBytes(reinterpret_cast<Handle>(picture)));
  // scrap_clipboard_fuzz picks its path by the lowest bit of the first byte; the 1 sends the rest
  // to the picture block on the clipboard.
  Write("scrap_clipboard_fuzz", "picture", std::string(1, '\1') + HandleBytes(reinterpret_cast<Handle>(picture)));
  KillPicture(picture);

  // Text at the largest size a picture can name: drawn at the largest a picture draws.
  PicHandle hugeText = OpenPicture(&frame);
  // 32767 is the largest value a signed 16-bit text size can hold.
  TextSize(32767);
  MoveTo(10, 60);
  DrawString(reinterpret_cast<ConstStr255Param>("\x03MIW"));
  ClosePicture();
  Write("picture_fuzz", "huge_text.pict", HandleBytes(reinterpret_cast<Handle>(hugeText)));
  KillPicture(hugeText);

  // Regions: a rectangle, and a union with a hole.
  Write("region_fuzz", "rectangle.rgn", HandleBytes(reinterpret_cast<Handle>(region)));
  RgnHandle other = NewRgn();
  // The first region covers rows 20 to 50 and columns 20 to 90; this wide, low bar crosses it, so
  // the union has the outline of a cross.
  box = Rect{30, 0, 40, 120};
  RectRgn(other, &box);
  MacUnionRgn(region, other, region);
  // This box lies wholly inside the union, so taking it away leaves a hole and not a notch in the
  // edge.
  box = Rect{32, 30, 38, 40};
  RectRgn(other, &box);
  DiffRgn(region, other, region);
  Write("region_fuzz", "union_with_hole.rgn", HandleBytes(reinterpret_cast<Handle>(region)));
  DisposeRgn(other);
  DisposeRgn(region);
}

// Parses byte as hex and alternates it with its complement, which gives stripes: "0F" becomes 0F
// F0 0F F0 and so on. A count of 128 fills a 32 by 32 one-bit icon, and 256 an icon with its mask.
std::string Icon(const char* byte, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += char(std::strtol(byte, nullptr, 16) ^ (i & 1 ? 0xFF : 0));
  return bytes;
}

// Builds an 8 by 8 colour icon field by field: the pixel map, the mask and one-bit maps, their
// data, the colour table and last the pixels. In 0x8008 the high bit marks a pixel map and the
// rest is a row of 8 bytes, one byte a pixel. The table's size field holds the entry count less
// one, so 1 stands for the two colours, red and blue.
std::string ColorIcon() {
  std::string pixels;
  // Each round adds one row of eight pixels that alternate between colour 0 and colour 1; eight
  // rounds make the 64 bytes that the row length and bounds call for.
  for (int v = 0; v < 8; ++v) pixels += "00 01 00 01 00 01 00 01 ";
  return Compiled(
      "resource 'cicn' 128 {\n"
      "  int32 0 int16 0x8008 rect 0 0 8 8 int16 0 int16 0 int32 0 int32 0x480000 int32 0x480000\n"
      "  int16 0 int16 8 int16 1 int16 8 int32 0 int32 0 int32 0\n"
      "  int32 0 int16 2 rect 0 0 8 8\n  int32 0 int16 2 rect 0 0 8 8\n  int32 0\n"
      "  hex \"F0 00 F0 00 F0 00 F0 00 F0 00 F0 00 F0 00 FF 00\"\n"
      "  hex \"00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\"\n"
      "  int32 0 int16 0 int16 1\n  int16 0 int16 0xFFFF int16 0 int16 0\n  int16 1 int16 0 int16 0 int16 0xFFFF\n"
      "  hex \"" + pixels + "\"\n}\n");
}

// The offsets in the header depend on the sizes of the parts: the header takes 28 bytes, so the
// pixel map starts at 28; the map takes 50, so the pixels start at 78; they take 16, so the colour
// table starts at 94. A part that changes its length moves the offsets after it.
std::string PixelPattern() {
  // A row is 2 bytes, eight pixels of 2 bits. 1B is 00 01 10 11 in binary, the colours 0 to 3 in
  // order, and E4 is the same four in reverse, so each of the table's four entries is used.
  return Compiled(
      "resource 'ppat' 128 {\n"
      "  int16 1 int32 28 int32 78 int32 0 int16 0 int32 0\n  hex \"AA 55 AA 55 AA 55 AA 55\"\n"
      "  int32 0 int16 0x8002 rect 0 0 8 8 int16 0 int16 0 int32 0 int32 0x480000 int32 0x480000\n"
      "  int16 0 int16 2 int16 1 int16 2 int32 0 int32 94 int32 0\n"
      "  hex \"1B 1B E4 E4 1B 1B E4 E4 1B 1B E4 E4 1B 1B E4 E4\"\n  int32 0 int16 0 int16 3\n"
      "  int16 0 int16 0xFFFF int16 0xFFFF int16 0xFFFF\n  int16 1 int16 0xFFFF int16 0 int16 0\n"
      "  int16 2 int16 0 int16 0xFFFF int16 0\n  int16 3 int16 0 int16 0 int16 0xFFFF\n}\n");
}

// Uses one description in two forms, compiled as a resource file and as source text for the
// compiler's own target. The single templates and icons are compiled apart, and where a target
// gets several kinds a leading byte tells them apart: 0 for the dialog and 1 for the alert, or 0,
// 1 and 2 for the three icons.
void ResourceSeeds() {
  std::string image, error;
  if (!macshim::CompileResources(kResources, "", &image, &error)) {
    std::fprintf(stderr, "fuzz_write_seeds: %s\n", error.c_str());
    std::exit(1);
  }
  Write("resource_file_fuzz", "dialogs_menus_strings.rsrc", image);
  Write("resource_compiler_fuzz", "dialogs_menus_strings.r", kResources);
  Write("dialog_items_fuzz", "every_kind.ditl", Compiled(kDialogItems));
  Write("dialog_templates_fuzz", "dialog.dlog",
        std::string(1, '\0') + Compiled("resource 'DLOG' 128 { dialog 40 40 240 340 proc 1 visible 1 goaway 0 "
                                        "refcon 7 ditl 128 title \"Fuzz\" }\n"));
  Write("dialog_templates_fuzz", "alert.alrt",
        std::string(1, '\1') + Compiled("resource 'ALRT' 128 { alert 40 40 140 300 ditl 128 stages 0x5555 }\n"));
  Write("menu_fuzz", "file.menu",
        Compiled("resource 'MENU' 128 { menu 128 \"File\" { item \"New\" key 'N' item \"-\" "
                 "item \"Quit\" key 'Q' mark 18 style 1 } }\n"));
  Write("control_fuzz", "checkbox.cntl",
        Compiled("resource 'CNTL' 128 { rect 10 10 30 100 int16 0 int8 1 int8 0 int16 1 int16 0 int16 1 int32 0 "
                 "pstring \"Check\" }\n"));
  Write("icon_fuzz", "stripes.icon", std::string(1, '\0') + Icon("0F", 128));
  Write("icon_fuzz", "stripes_mask.icnx", std::string(1, '\1') + Icon("33", 256));
  Write("icon_fuzz", "eight_by_eight.cicn", std::string(1, '\2') + ColorIcon());
  Write("pixpat_fuzz", "two_bit.ppat", PixelPattern());
}

// Encodes a list of a text and a number, then an event that carries the same list as its direct
// object, so the second seed has one encoded descriptor nested inside another.
void AppleEventSeeds() {
  macshim::ae::Items list;
  list.parameters.push_back({0, typeChar, "/home/user/Sales.dvx"});
  // The length is given because the value holds null bytes, which would end a plain literal after
  // the first character. With the low byte first the four bytes are the number 42.
  list.parameters.push_back({0, typeSInt32, std::string("\x2A\0\0\0", 4)});
  Write("ae_descriptor_fuzz", "list.aedesc", std::string(1, '\0') + macshim::ae::EncodeItems(list));
  macshim::ae::Items event;
  // The two attributes are the event's class and id; together aevt and odoc name the standard
  // event that asks a program to open documents.
  event.attributes.push_back({FourCharCode("evcl"), FourCharCode("type"), "aevt"});
  event.attributes.push_back({FourCharCode("evid"), FourCharCode("type"), "odoc"});
  event.parameters.push_back({keyDirectObject, typeAEList, macshim::ae::EncodeItems(list)});
  Write("ae_descriptor_fuzz", "odoc.aedesc", std::string(1, '\2') + macshim::ae::EncodeItems(event));
}

// Flattens default settings and a default page format, both filled in through one session. The
// leading byte tells the two apart, 0 for settings and 1 for the format, and a seed is written
// only if its flattening succeeds.
void PrintSeeds() {
  static GuestPtr<OpaquePMPrintSession> session;
  static GuestPtr<OpaquePMPageFormat> format;
  static GuestPtr<OpaquePMPrintSettings> settings;
  static GuestHandle flat;
  PMCreateSession(&session);
  PMCreatePageFormat(&format);
  PMSessionDefaultPageFormat(session, format);
  PMCreatePrintSettings(&settings);
  PMSessionDefaultPrintSettings(session, settings);
  if (PMFlattenPrintSettings(settings, &flat) == noErr)
    Write("print_settings_fuzz", "default.settings", std::string(1, '\0') + HandleBytes(reinterpret_cast<Handle>(flat.get())));
  if (PMFlattenPageFormat(format, &flat) == noErr)
    Write("print_settings_fuzz", "default.format", std::string(1, '\1') + HandleBytes(reinterpret_cast<Handle>(flat.get())));
}

}  // namespace

// Document streams saved by the engine's writer, with handlers that pack every item form for each key.
void StreamSeeds() {
  using namespace textengine;
  // Started for writing, so that each key StartEngine covers gets PackEveryForm as its write
  // handler; an empty shell then still yields elements with data in them.
  StylerGlobals* globals = fuzz::StartEngine(true);
  MemoryGlobals* mem = globals->mem_globals.get();
  StylerRef doc = sxNewShell(globals);
  MemoryRef stream = sxAllocateNewRef(mem, 1, 0, 0, 0);
  // Copies the stream as it stands at the moment of the call, so the same lambda serves before and
  // after the trailer is added. The memory is released before the copy is returned.
  auto bytes = [&] {
    std::string out(size_t(GetByteSize(stream)), '\0');
    std::memcpy(out.data(), UseMemory(stream), out.size());
    UnuseMemory(stream);
    return out;
  };
  int32_t position = 0;
  if (sxSaveDoc(doc, &position, nullptr, 0, &sxMemoryWriteProc, stream, 0)) std::exit(1);
  Write("stream_fuzz", "every_key.stream", bytes());
  // position still holds the place where sxSaveDoc stopped, so the ending is written behind the
  // saved elements. The loose text added in the next line lies beyond that ending.
  sxTerminateFile(doc, &position, &sxMemoryWriteProc, stream);
  Write("stream_fuzz", "ended_with_trailer.stream", bytes() + "trailing bytes");
  const int16_t keys[] = {0, 2, 19, 24};
  // The stream is emptied and position set back to 0 together; otherwise the second save would
  // land behind the first one's bytes.
  SetMemorySize(stream, 0);
  position = 0;
  // The count 4 must match the length of keys. A nonzero result from sxSaveDoc means failure and
  // stops the program.
  if (sxSaveDoc(doc, &position, keys, 4, &sxMemoryWriteProc, stream, 5)) std::exit(1);
  Write("stream_fuzz", "sub_document_request.stream", bytes());
  Write("stream_fuzz", "empty.stream", "");  // once crashed the clang build's failure path
  DisposeMemory(stream);
  sxDispose(doc);
  fuzz::StopEngine(globals);
}

// Key-20 elements packed by the engine's embed packer: a polygon, a drawing list, a text and a bitmap.
std::string EmbedElements(textengine::MemoryGlobals* mem) {
  using namespace textengine;
  std::string out;
  // Copies the bytes into a new reference that the caller has to dispose of.
  auto ref_of = [&](const std::string& bytes) {
    MemoryRef ref = sxAllocateNewRef(mem, 1, int32_t(bytes.size()), 0, 0);
    std::memcpy(UseMemory(ref), bytes.data(), bytes.size());
    UnuseMemory(ref);
    return ref;
  };
  // The polygon has an 8-byte header and two points of 8 bytes; the list has an 8-byte header and
  // two items of 28 and 32 bytes.
  std::string poly(8 + 2 * 8, '\0'), list(8 + 28 + 32, '\0'), bitmap(48, '\x01');
  // Byte 6 is the low byte of the 16-bit count in the header, here two points and in the next line
  // two items.
  poly[6] = 2;
  list[6] = 2;
  // An item holds its size 8 bytes from its start. The first item starts at 8, so its size is at
  // 16; the second starts at 8 + 28, so its size is at 44.
  list[16] = 28;
  list[8 + 28 + 8] = 32;
  const std::pair<int32_t, std::string> kinds[] = {{6, poly}, {10, list}, {13, std::string(60, 'e')}, {5, bitmap}};
  for (const auto& [type, data] : kinds) {
    EmbedRecord e{};
    e.record_version = 3;
    e.type_word = type;
    e.width = e.height = 16;
    e.data_ref = ref_of(data);
    MemoryRef colors = nullptr;
    // A bitmap refers to its colours from inside its own data: the reference is stored as a 4-byte
    // field at kBitmapColorOffset. It has to be in place before packing, and colors is kept so
    // that it can be freed apart from the data.
    if (type == 5) {
      colors = ref_of("colours");
      const RefField field = colors;
      std::memcpy(static_cast<uint8_t*>(UseMemory(e.data_ref.get())) + kBitmapColorOffset, &field, 4);
      UnuseMemory(e.data_ref.get());
    }
    MemoryRef packed = sxAllocateNewRef(mem, 1, 0, 64, 0);
    FileWalker w;
    sxStartPacking(&w, packed);
    sxPackEmbedRecord(&w, &e, 0x100 + type);
    // The packed size is known only after packing ends, and the element header needs it, so the
    // header is built afterwards and put in front of the data.
    const int32_t size = sxEndPackedData(&w);
    char header[kElementHeaderSize];
    sxWriteElementHeader(20, size, 0, header);
    // Both strings are made with explicit lengths, since the header and the packed data may hold
    // null bytes.
    out += std::string(header, kElementHeaderSize) + std::string(static_cast<char*>(UseMemory(packed)), size_t(size));
    UnuseMemory(packed);
    DisposeMemory(packed);
    // The element is already copied into out, so the references made in this round can go; the
    // bitmap's colours are a separate one and are freed separately.
    DisposeMemory(e.data_ref.get());
    if (colors) DisposeMemory(colors);
  }
  return out;
}

// Document files saved by the engine's writer through the standard handlers (line records and extra tab
// stops included) from the builder documents, and two of them cut short.
void DocumentSeeds() {
  using namespace textengine;
  StylerGlobals* globals = fuzz::StartEngine(true);
  MemoryGlobals* mem = globals->mem_globals.get();
  sxInitStandardHandlers(globals);
  sxSetHandler(globals, kKeyLines, ProcSlot{0}, ProcSlot{0}, ProcSlot{0}, ProcSlot{0});
  // Zero slots take the generic handlers that StartEngine put on this key and on 20 out of use;
  // PackEveryForm would write its fixed items there, which are not document data.
  sxSetHandler(globals, 25, ProcSlot{0}, ProcSlot{0}, ProcSlot{0}, ProcSlot{0});
  sxSetHandler(globals, 20, ProcSlot{0}, ProcSlot{0}, ProcSlot{0}, ProcSlot{0});
  for (int i = 0; i < docbuild::kBuilderDocuments; i++) {
    docbuild::Recipe recipe = docbuild::BuilderRecipe(i);
    if (recipe.text_bytes > 4000) recipe.text_bytes = 4000;  // seeds stay small
    StylerRef doc = fuzz::NewDocument(globals, 2000);
    docbuild::Build(doc, recipe);
    // Each document gets a new stream and a position of 0, so no seed carries bytes of the one
    // before.
    MemoryRef stream = sxAllocateNewRef(mem, 1, 0, 0, 0);
    int32_t position = 0;
    if (sxSaveDoc(doc, &position, nullptr, 0, &sxMemoryWriteProc, stream, 0)) std::exit(1);
    std::string bytes(size_t(GetByteSize(stream)), '\0');
    std::memcpy(bytes.data(), UseMemory(stream), bytes.size());
    UnuseMemory(stream);
    const std::string name = "builder_" + std::to_string(i);
    Write("read_doc_fuzz", name + ".stream", bytes);
    // The cut keeps the first two thirds, so 900 bytes become 600, and the stream ends wherever
    // that falls, without regard to element borders.
    if (i == 3 || i == 10) Write("read_doc_fuzz", name + "_cut.stream", bytes.substr(0, bytes.size() * 2 / 3));
    // The embed elements follow directly on the saved document; each brings its own header, so
    // they can be appended as they are.
    if (i == 1) Write("read_doc_fuzz", "embeds.stream", bytes + EmbedElements(mem));
    DisposeMemory(stream);
    sxDispose(doc);
  }
  fuzz::StopEngine(globals);
}

// Transfer blocks made by GrabStylerData from the builder documents, one with its document part cut short
// (the trailer kept), and plain text.
void TransferBlockSeeds() {
  using namespace textengine;
  // Started without writing, since the blocks come from GrabStylerData with the standard handlers
  // put on in the next line.
  StylerGlobals* globals = fuzz::StartEngine();
  sxInitStandardHandlers(globals);
  for (int i : {1, 3, 4, 5, 7, 10, 14}) {
    docbuild::Recipe recipe = docbuild::BuilderRecipe(i);
    if (recipe.text_bytes > 2000) recipe.text_bytes = 2000;  // seeds stay small
    StylerRef doc = fuzz::NewDocument(globals, 2000);
    docbuild::Build(doc, recipe);
    MemoryRef block = bridge::GrabStylerData(doc, globals, 0);
    if (!block) std::exit(1);
    std::string bytes(size_t(GetByteSize(block)), '\0');
    std::memcpy(bytes.data(), UseMemory(block), bytes.size());
    UnuseMemory(block);
    Write("transfer_block_fuzz", "builder_" + std::to_string(i) + ".block", bytes);
    if (i == 3) {
      // The last 8 bytes are the trailer and stay whole while the part before them is cut to two
      // thirds: of 308 bytes the first 200 and the last 8 remain, 208 in all.
      const size_t trailer = bytes.size() - 8;
      Write("transfer_block_fuzz", "builder_3_cut.block", bytes.substr(0, trailer * 2 / 3) + bytes.substr(trailer));
    }
    DisposeMemory(block);
    sxDispose(doc);
  }
  fuzz::StopEngine(globals);
  // Plain text needs no engine, so it is written after the engine has stopped.
  Write("transfer_block_fuzz", "plain.text", "Plain text\rof two lines");
}

// Documents holding embeds of every kind, saved with their embed elements as the host saves them: one
// with them all, and one a kind.
void EmbedDocumentSeeds() {
  using namespace textengine;
  StylerGlobals* globals = fuzz::StartEngine(true);
  MemoryGlobals* mem = globals->mem_globals.get();
  sxInitStandardHandlers(globals);
  sxInitEmbedProcs(globals, nullptr, nullptr);
  auto ref_of = [&](const std::string& bytes) {
    MemoryRef ref = sxAllocateNewRef(mem, 1, int32_t(bytes.size()), 0, 0);
    std::memcpy(UseMemory(ref), bytes.data(), bytes.size());
    UnuseMemory(ref);
    return ref;
  };
  // Records a new small picture on each call, and the caller owns the handle. The rectangles are
  // static and set again each time, so repeated calls give the same picture.
  auto picture = [] {
    static Rect frame, box;
    frame = Rect{0, 0, 14, 20};
    PicHandle pic = OpenPicture(&frame);
    box = Rect{2, 2, 12, 18};
    PaintRect(&box);
    ClosePicture();
    return pic;
  };
  // Builds a 44-byte record with four 16-bit fields at 28 and eight data bytes behind it. The data
  // runs 0 1 2 0 1 2 0 1, which stays within the three colours of the table.
  auto bitmap = [&](int16_t depth) {
    std::string record(44 + 8, '\0');
    const int16_t fields[4] = {4, 2, depth, 4};
    std::memcpy(&record[28], fields, 8);
    for (int i = 0; i < 8; i++) record[44 + i] = char(i % 3);
    // Three colours of three 16-bit parts each, red, green and blue, 18 bytes in all; the length
    // is given because of the null bytes.
    MemoryRef colors = ref_of(std::string("\xff\xff\0\0\0\0\0\0\xff\xff\0\0\0\0\0\0\xff\xff", 18));
    const RefField field = colors;
    std::memcpy(&record[kBitmapColorOffset], &field, 4);
    return record;
  };
  const Rectangle size{0, 0, 14, 20};
  std::string poly(8 + 4 * 8, '\0'), list(8 + 28 + 28, '\0');
  const int16_t poly_header[4] = {10, 10, 0, 4};
  std::memcpy(&poly[0], poly_header, 8);
  // Point i has its vertical part at 8 + 8 * i and its horizontal part 4 bytes later. The points
  // come out as (0,0), (10,0), (0,10) and (10,10), a zigzag over the square's corners and not a
  // path round it.
  for (int i = 0; i < 4; i++) {
    const int32_t v = (i % 2) * 10, h = (i / 2) * 10;
    std::memcpy(&poly[8 + 8 * i], &v, 4);
    std::memcpy(&poly[12 + 8 * i], &h, 4);
  }
  const int16_t list_header[4] = {20, 14, 0, 2};
  std::memcpy(&list[0], list_header, 8);
  // An item is 12 bytes of header and a 16-byte rectangle, 28 together. The first starts at 8,
  // behind the list's header, so the second starts at 36; the kind is at the item's start and the
  // size 8 bytes in.
  const int32_t item_size = 28;
  const int16_t pen_kind = 10, line_kind = 5;
  const Rectangle pen{3, 0, 0, 0}, line{0, 0, 14, 20};
  std::memcpy(&list[8], &pen_kind, 2);
  std::memcpy(&list[8 + 8], &item_size, 4);
  std::memcpy(&list[8 + 12], &pen, 16);
  std::memcpy(&list[36], &line_kind, 2);
  std::memcpy(&list[36 + 8], &item_size, 4);
  std::memcpy(&list[36 + 12], &line, 16);
  // The entries in kinds hand out pointers into these two strings, so they must live until the
  // last embed is made.
  const std::string one = bitmap(1), eight = bitmap(8);
  // data is a function because each entry is used twice, once for the shared document and once for
  // its own, and an embed built from a reference or a picture needs a new one each time.
  struct Kind {
    int32_t type;
    std::function<MemoryRef()> data;
    int32_t param, modifiers;
  };
  // The type decides what the data argument is: some entries pass a real memory reference, others
  // a plain pointer to a rectangle, a record or a text, or a picture handle, cast to MemoryRef
  // only to fit the parameter. Type and data must therefore be changed together.
  const std::vector<Kind> kinds = {
      {0, [&] { return reinterpret_cast<MemoryRef>(const_cast<Rectangle*>(&size)); }, 2, 0},
      {2, [&] { return reinterpret_cast<MemoryRef>(const_cast<Rectangle*>(&size)); }, (6 << 16) | 1, 0x80000},
      {5, [&] { return reinterpret_cast<MemoryRef>(const_cast<char*>(one.data())); }, 0, 0},
      {5, [&] { return reinterpret_cast<MemoryRef>(const_cast<char*>(eight.data())); }, 0, 0x80000},
      {6, [&] { return ref_of(poly); }, 1, 0},
      {8, [&] { return reinterpret_cast<MemoryRef>(picture()); }, 0, 0x100000},
      {9, [&] { return ref_of("metafile"); }, 0, 0},
      {10, [&] { return ref_of(list); }, 0, 0x80000},
      {11, [&] { return reinterpret_cast<MemoryRef>(const_cast<char*>("inline text")); }, 0, 0x20000},
      {13, [&] { return reinterpret_cast<MemoryRef>(const_cast<char*>("text with room")); }, 50, 0},
      {12, [&] { return reinterpret_cast<MemoryRef>(const_cast<char*>("bytes")); }, 5, 0},
      {20, [&] {
         PicHandle pic = picture();
         // Here the picture's bytes are copied into a memory reference, so the picture itself is
         // killed at once; the entry of type 8 passes the picture handle itself instead.
         MemoryRef ref = ref_of(std::string(reinterpret_cast<Handle>(pic)->get(), size_t(GetHandleSize(reinterpret_cast<Handle>(pic)))));
         KillPicture(pic);
         return ref;
       }, 0, 0},
      {24, [&] { return MemoryRef(nullptr); }, 0, 0},
      {1024, [&] { return MemoryRef(nullptr); }, 0, 0x02000000}};
  auto save = [&](StylerRef doc, const std::string& name) {
    MemoryRef stream = sxAllocateNewRef(mem, 1, 0, 0, 0);
    int32_t position = 0;
    // The three writers share one position and run in this order: the document, then the embeds'
    // data, then the ending. The first one to return nonzero stops the chain and the program.
    if (sxSaveDoc(doc, &position, nullptr, 0, &sxMemoryWriteProc, stream, 0) ||
        sxWriteEmbedData(doc, &sxMemoryWriteProc, nullptr, &position, stream) ||
        sxTerminateFile(doc, &position, &sxMemoryWriteProc, stream))
      std::exit(1);
    Write("read_doc_fuzz", name, std::string(static_cast<char*>(UseMemory(stream)), size_t(GetByteSize(stream))));
    UnuseMemory(stream);
    DisposeMemory(stream);
  };
  StylerRef all = fuzz::NewDocument(globals, 2000);
  // 9 is the length of the text, the closing return included.
  sxInsert(all, "embeds: \r", 9, 0, 2, 0, 0);
  for (size_t i = 0; i < kinds.size(); i++) {
    const Kind& k = kinds[i];
    sxInsertEmbed(all, sxCreateEmbed(mem, k.type, k.data(), k.param, k.modifiers, 20 << 16, int32_t(i), 0), -1, 0,
                  nullptr, 0, 0);
    StylerRef single = fuzz::NewDocument(globals, 2000);
    sxInsert(single, "a b", 3, 0, 2, 0, 0);
    sxInsertEmbed(single, sxCreateEmbed(mem, k.type, k.data(), k.param, k.modifiers, -(2 << 16), 0, 1), 1, 0,
                  nullptr, 0, 0);
    // The index is part of the name because a type can occur twice: the two bitmaps become
    // embed_5_2 and embed_5_3, where the type alone would let the second overwrite the first.
    save(single, "embed_" + std::to_string(k.type) + "_" + std::to_string(i) + ".stream");
    sxDispose(single);
  }
  save(all, "embeds_all.stream");
  sxDispose(all);
  fuzz::StopEngine(globals);
}

// Every format the codec layer writes, from one small image with a gradient, hard edges and some
// transparency, and a black-and-white one for MacPaint.
void ImageSeeds() {
  imagecodecs::Image image;
  image.width = 24;
  image.height = 16;
  // A pixel holds alpha, red, green and blue from the top byte down. Red reaches 230 and green
  // 225, so neither spills into its neighbour. The diagonal is half transparent, and blue switches
  // between C0 and 20 in squares of four pixels: x 3, y 2 gives FF1E1E20.
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x)
      image.pixels.push_back((x == y ? 0x80000000u : 0xFF000000u) | uint32_t(x * 10) << 16 | uint32_t(y * 15) << 8 |
                             ((x / 4 + y / 4) % 2 ? 0xC0u : 0x20u));
  imagecodecs::Image blackAndWhite = image;
  // Tests the top bit of blue, which C0 has and 20 lacks, so the squares become black and white,
  // and each pixel becomes opaque.
  for (uint32_t& p : blackAndWhite.pixels) p = (p & 0x80) ? 0xFF000000u : 0xFFFFFFFFu;
  const std::pair<imagecodecs::Format, const char*> formats[] = {
      {imagecodecs::Format::Jpeg, "image.jpg"},       {imagecodecs::Format::Png, "image.png"},
      {imagecodecs::Format::Tiff, "image.tif"},       {imagecodecs::Format::Bmp, "image.bmp"},
      {imagecodecs::Format::Targa, "image.tga"},      {imagecodecs::Format::Pict, "image.pict"},
      {imagecodecs::Format::Photoshop, "image.psd"},  {imagecodecs::Format::MacPaint, "image.pntg"}};
  for (const auto& [format, name] : formats) {
    std::vector<uint8_t> bytes;
    std::string why;
    const imagecodecs::Image& source = format == imagecodecs::Format::MacPaint ? blackAndWhite : image;
    if (!imagecodecs::Encode(source, format, 75, &bytes, &why)) {
      std::fprintf(stderr, "fuzz_write_seeds: %s: %s\n", name, why.c_str());
      std::exit(1);
    }
    Write("image_load_fuzz", name, std::string(bytes.begin(), bytes.end()));
  }
  // GIF has no writer of ours: giflib's encoder writes an interlaced 4-colour image with a transparent index.
  std::string gif;
  int error = 0;
  // giflib calls this for each piece of output; UserData is the string given to EGifOpen, and
  // returning n reports the whole piece as written. The lambda captures nothing, so it can serve
  // as a plain function pointer.
  GifFileType* file = EGifOpen(&gif, [](GifFileType* f, const GifByteType* data, int n) {
    static_cast<std::string*>(f->UserData)->append(reinterpret_cast<const char*>(data), size_t(n));
    return n;
  }, &error);
  GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
  // The number of colours has to be a power of two, or giflib makes no map.
  ColorMapObject* map = GifMakeMapObject(4, colours);
  // The transparent index needs the 89a form of the format, and the version goes out with the
  // screen description, so it is chosen before that call.
  EGifSetGifVersion(file, true);
  EGifPutScreenDesc(file, 12, 10, 2, 0, map);
  GraphicsControlBlock control{};
  control.TransparentColor = 3;
  GifByteType extension[4];
  // A graphics control block applies to the image that follows it, so it must be written before
  // the image description.
  EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, int(EGifGCBToExtension(&control, extension)), extension);
  EGifPutImageDesc(file, 0, 0, 12, 10, true, nullptr);
  GifPixelType row[12];
  for (int y = 0; y < 10; ++y) {
    // The diagonals run through all four colours, so the transparent index 3 occurs in each row.
    for (int x = 0; x < 12; ++x) row[x] = GifPixelType((x + y) % 4);
    EGifPutLine(file, row, 12);
  }
  // Closing writes the file's last byte, so gif is complete only after this call.
  EGifCloseFile(file, &error);
  GifFreeMapObject(map);
  Write("image_load_fuzz", "image.gif", gif);
}

// The store of a two-file project as our build writes it, less the checksum record the target adds.
void AssemblerStoreSeeds() {
  const std::string project = fuzz::ScratchFolder() + "/assembler";
  const std::string name = fuzz::WriteAssemblerProject(project);
  fuzz::BuildAssemblerProject(project, name);
  std::ifstream in(project + "/" + name + ".prj", std::ios::binary);
  std::string store((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing store reads as an empty string and ends here too; the check also keeps the
  // subtraction in the next line from wrapping below zero.
  if (store.size() < 8) std::exit(1);
  // Cuts the checksum record, the last 8 bytes of the store.
  store.resize(store.size() - 8);
  Write("assembler_store_fuzz", "two_files.store", store);
}

// Edit scripts from our edit-script writer: typing with every editing key, data with null bytes and
// control characters, deletions reversed and past the text, a list of overlapping ranges, attributes.
void EditScriptSeeds() {
  // 1C to 1F are the left, right, up and down arrows, 08 is backspace and 7F forward delete. The
  // literal before "de" is split because d and e are hex digits, which the escape would otherwise
  // take in.
  Write("edit_script_fuzz", "typing.script",
        fuzz::EditScriptWriter()
            .Keys(3, 0, "Hello world\rSecond line\x1C\x1C\x08\x08ne\x1D\x7F\x1E\x1Fx")
            .Keys(0, 0, "abc\x1C\x1C" "de")
            .Keys(1, 1, "\x1C\x1C\x1C")
            .Keys(3, 0, "Z")
            .Bytes());
  // Explicit lengths carry the null bytes; the 16 also takes in the first literal's own closing
  // null. Delete(20, 4) is reversed, -5 lies before the text and 9000 beyond it, and 255 bytes is
  // the longest data used here.
  Write("edit_script_fuzz", "data_and_deletions.script",
        fuzz::EditScriptWriter()
            .Data(-1, std::string("\0lead\0ing nulls", 16))
            .Data(3, std::string("mid\0dle\r\n\t", 10))
            .Data(1000, "past the end")
            .Delete(20, 4)
            .Delete(-5, 3)
            .Delete(2, 9000)
            .Data(0, std::string(255, 'w'))
            .Bytes());
  // The text has 36 characters, so 50 to 60 lies past its end; 10 to 4 is reversed and overlaps 6
  // to 12, and 30 to 30 is empty. The typing, the backspace and the inserted data after each list
  // then act on what those ranges leave selected.
  Write("edit_script_fuzz", "selection_list.script",
        fuzz::EditScriptWriter()
            .Data(0, "0123456789abcdefghijklmnopqrstuvwxyz")
            .Select({{10, 4}, {6, 12}, {50, 60}, {30, 30}})
            .Keys(3, 0, "R")
            .Select({{2, 5}, {20, 25}})
            .Keys(3, 0, "\x08")
            .Select({{1, 3}})
            .Data(-1, "over")
            .Bytes());
  Write("edit_script_fuzz", "attributes.script",
        fuzz::EditScriptWriter()
            .Data(0, "ab\r\ncd \"quoted\" 'single'")
            .Attributes(0x2 | 0x800, 0)
            .Keys(3, 0, "\x1D\x1D\x1D\x1C\"q\"")
            .Attributes(0x2 | 0x800 | 0x8, 0x1000)
            .Keys(3, 0, "refused")
            .Attributes(0x8, 0x40000)
            .Keys(3, 0, "refused too")
            .Bytes());
}

// Text-query scripts from our writer: lists of reversed, overlapping and out-of-range pairs, characters
// and points inside and outside the text, double-byte text with a lone lead byte at its end, pages.
void TextQuerySeeds() {
  // The text is 76 bytes long, so 2000 lies far past its end and -5 before its start. The first
  // list also has a reversed pair that overlaps the next one, and an empty pair. The later lists
  // are a single pair with an extra of 3 and one with no pairs.
  Write("text_queries_fuzz", "lists.script",
        fuzz::TextQueryScriptWriter()
            .Text("hello world\rsecond line of text that runs on past the container's right edge")
            .List(0, {{10, 4}, {6, 12}, {50, 2000}, {-5, 1}, {30, 30}})
            .List(3, {{0, 2}})
            .List(0, {})
            .Hilite(40, 2)
            .Bytes());
  // Text keeps at most 255 bytes, so the 301 given here reach the document as 200 x, a return and
  // 54 y. Char(301) therefore asks past the end of the text, and Char(-1) before its start.
  Write("text_queries_fuzz", "points_and_pages.script",
        fuzz::TextQueryScriptWriter()
            .Text(std::string(200, 'x') + "\r" + std::string(100, 'y'))
            .Point(-50, 500)
            .Point(2000, 500)
            .Point(15, 21)
            .Char(0)
            .Char(301)
            .Char(-1)
            .Pages(25)
            .Pages(1)
            .Bytes());
  // The nine bytes are a, the pair 82 A0, b, and five times 82: two pairs and a lone lead byte at
  // offset 8. Offset 1 is the first byte of a pair and 2 its second. The literal is split before b
  // because b is a hex digit.
  Write("text_queries_fuzz", "double_byte.script",
        fuzz::TextQueryScriptWriter()
            .DoubleByte()
            .Text("a\x82\xA0" "b\x82\x82\x82\x82\x82")
            .Char(1)
            .Char(2)
            .Char(8)
            .Point(5, 40)
            .Bytes());
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_write_seeds FOLDER\n");
    return 2;
  }
  folder = argv[1];
  // The seed functions need the Toolbox layer and its volume, so this runs before them, and once
  // for all: what one function leaves behind is still there for the next.
  fuzz::StartInput();
  PictureSeeds();
  ResourceSeeds();
  AppleEventSeeds();
  PrintSeeds();
  StreamSeeds();
  DocumentSeeds();
  TransferBlockSeeds();
  EmbedDocumentSeeds();
  EditScriptSeeds();
  TextQuerySeeds();
  ImageSeeds();
  // The first byte is even, which sends the rest to scrap_clipboard_fuzz's desktop text path. E2
  // 82 AC is the euro sign in UTF-8, a character outside ASCII.
  Write("scrap_clipboard_fuzz", "text", std::string(1, '\0') + "Sales\r\nQuarter 3 \xE2\x82\xAC 12,50\r\n");
  AssemblerStoreSeeds();  // last: it puts the layers back to their start
  return 0;
}
