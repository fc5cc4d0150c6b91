// Saving and reading documents through application handlers (the standard handlers' key contents come
// separately): stream order, the reader's errors and skips, rescaling, progress, cancel, short writes,
// and damaged streams that must leave the target as it was.
#include <array>

#include "../document/document_support.h"
#include "textengine/core/file_procs.h"
#include "textengine/files/document_io.h"
#include "textengine/files/file_handlers.h"
#include "stream_support.h"

using namespace textengine;

namespace {

// ---- application handlers ----
// Key 0: the author and the resolution. Key 2: the block's text, summed into saved_long_b on reading.
int16_t HeaderWriter(StylerDocument* doc, int16_t, MemoryRef scratch, int32_t*, void*, int32_t* size) {
  FileWalker w;
  sxStartPacking(&w, scratch);
  sxPackNumber(&w, doc->author, kTagLong);
  sxPackNumber(&w, doc->resolution, kTagLong);
  sxEndPackedData(&w);
  *size = 1064;
  return 1;
}
int16_t HeaderReader(StylerDocument* doc, int16_t, MemoryRef data, int32_t*, void*, int32_t*) {
  FileWalker w;
  sxStartUnpacking(&w, data);
  doc->author = sxUnpackNumber(&w);
  doc->resolution = sxUnpackNumber(&w);
  sxEndUnpacking(&w);
  return 1;
}
int16_t TextWriter(StylerDocument* doc, int16_t, MemoryRef scratch, int32_t* info, void*, int32_t* size) {
  Textblock* blocks = static_cast<Textblock*>(UseMemory(doc->textblocks.get()));
  FileWalker w;
  sxStartPacking(&w, scratch);
  for (int32_t i = 0; i < GetMemorySize(doc->textblocks.get()); i++) {
    if (blocks[i].begin != *info || blocks[i].end == blocks[i].begin) continue;
    sxPackRefBytes(&w, blocks[i].text.get());
    *size = blocks[i].end - blocks[i].begin;
    break;
  }
  UnuseMemory(doc->textblocks.get());
  sxEndPackedData(&w);
  return 1;
}
int16_t TextReader(StylerDocument* doc, int16_t, MemoryRef data, int32_t*, void*, int32_t*) {
  FileWalker w;
  sxStartUnpacking(&w, data);
  uint8_t bytes[64];
  const int32_t n = sxUnpackBytes(&w, bytes, sizeof bytes);
  for (int32_t i = 0; i < n && i < 64; i++) doc->saved_long_b += bytes[i];
  doc->saved_long_c += n;
  sxEndUnpacking(&w);
  return 1;
}

// Key 4: three elements per save, the handler answering 0, 0, 1.
int writerCalls = 0;
int16_t ThreeElementWriter(StylerDocument*, int16_t, MemoryRef scratch, int32_t*, void*, int32_t*) {
  FileWalker w;
  sxStartPacking(&w, scratch);
  sxPackNumber(&w, ++writerCalls, kTagShort);
  sxEndPackedData(&w);
  return writerCalls % 3 == 0;
}

// Key 22 that forgives nothing and records what it is offered.
std::vector<int32_t> offered;
int16_t RecordingFilter(StylerDocument*, int16_t, MemoryRef, int32_t* error, void*, int32_t*) {
  offered.push_back(*error);
  if (*error == kErrApplicationWriter) *error = 0;
  return 1;
}

// Key 19: a stream under other defaults changes the copy of the globals it is given.
int16_t ForeignGlobalsReader(StylerDocument*, int16_t, MemoryRef, int32_t*, void* globals_copy, int32_t*) {
  static_cast<StylerGlobals*>(globals_copy)->default_tab_space += 1;
  return 1;
}

std::vector<std::array<int32_t, 3>> progress;
int cancelAfter = -1;
void RecordingWait(StylerDocument* doc, int16_t verb, int32_t done, int32_t total) {
  progress.push_back({verb, done, total});
  if (cancelAfter >= 0 && int(progress.size()) > cancelAfter)
    sxFailure(doc->globals->mem_globals.get(), kErrCancelled, nullptr);
}

std::string Element(int16_t key, int32_t info, const std::string& data) {
  char header[20];
  sxWriteElementHeader(key, int32_t(data.size()), info, header);
  return std::string(header, 20) + data;
}
const std::string kSignature = Element(-1, kStreamVersion, "\x01" "77AA\x03");

class DocumentStream : public enginetest::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    offered.clear();
    progress.clear();
    cancelAfter = -1;
    writerCalls = 0;
    sxSetHandler(globals, 0, ProcSlotOf(&HeaderReader), ProcSlotOf(&HeaderWriter), ProcSlot{0}, ProcSlot{0});
    sxSetHandler(globals, 2, ProcSlotOf(&TextReader), ProcSlotOf(&TextWriter), ProcSlot{0}, ProcSlot{0});
  }
  MemoryRef Stream(const std::string& bytes = "") {
    MemoryRef ref = enginetest::RefHolding(g, bytes);
    streams_.push_back(ref);
    return ref;
  }
  std::string Bytes(MemoryRef ref) { return enginetest::RefBytes(ref); }
  std::string Record(StylerRef ref) { return std::string(reinterpret_cast<char*>(DocumentOf(ref)), sizeof(StylerDocument)); }
  std::string Save(StylerRef doc, const int16_t* keys = nullptr, int16_t num_keys = 0, int16_t* error = nullptr) {
    MemoryRef stream = Stream();
    int32_t position = 0;
    int16_t err = sxSaveDoc(doc, &position, keys, num_keys, &sxMemoryWriteProc, stream, 0);
    if (error) *error = err;
    else EXPECT_EQ(err, 0);
    return Bytes(stream);
  }
  int16_t Read(StylerRef doc, const std::string& bytes, int32_t* position_out = nullptr, const int16_t* keys = nullptr,
               int16_t num_keys = 0) {
    MemoryRef stream = Stream(bytes);
    streams_.pop_back();
    int32_t position = 0;
    int16_t err = sxReadDoc(doc, &position, keys, num_keys, &sxMemoryReadProc, stream);
    if (position_out) *position_out = position;
    DisposeMemory(stream);
    return err;
  }
  // A document with an author and text in two blocks and an empty one.
  StylerRef Authored() {
    StylerRef doc = New();
    SetBlocks(doc, {"abc", "de", ""});
    DocumentOf(doc)->author = 4242;
    return doc;
  }
  void TearDown() override {
    for (MemoryRef ref : streams_) DisposeMemory(ref);
    DocumentTest::TearDown();
  }
  std::vector<MemoryRef> streams_;
};

TEST_F(DocumentStream, SavedDocumentReadsBackIntoAnotherReplacingItsContents) {
  StylerRef source = Authored();
  const std::string bytes = Save(source);
  EXPECT_EQ(bytes.substr(0, 26), kSignature);
  EXPECT_EQ(bytes.substr(26, 4), "0000") << "the handler list's order: key 0 first";
  StylerRef target = New();
  DocumentOf(target)->author = 1;
  int32_t position = 0;
  ASSERT_EQ(Read(target, bytes, &position), 0);
  EXPECT_EQ(position, int32_t(bytes.size()));
  StylerDocument* doc = DocumentOf(target);
  EXPECT_EQ(doc->author, 4242);
  EXPECT_EQ(doc->saved_long_c, 5) << "two text elements: abc and de";
  EXPECT_EQ(doc->saved_long_b, 'a' + 'b' + 'c' + 'd' + 'e');
  EXPECT_EQ(doc->version, kStreamVersion);
  EXPECT_EQ(doc->attributes & kAttrReading, 0);
  EXPECT_EQ(doc->own_ref.get(), target);
  EXPECT_EQ(GetMemoryRefID(target), doc->memory_id) << "the record and its contents share one id";
  EXPECT_EQ(g->current_memory_id, g->memory_id_counter);
  // A target on the globals' shared device: the device and its ref stay the globals'.
  StylerRef shell = sxNewShell(globals);
  made_.push_back(shell);
  ASSERT_EQ(Read(shell, bytes), 0);
  EXPECT_EQ(DocumentOf(shell)->author, 4242);
  EXPECT_EQ(DocumentOf(shell)->device.port_stack.bits(), globals->default_device.port_stack.bits());
  // Disposing frees everything the read made: the refs are back to what the two documents and streams hold.
  const int32_t live = LiveRefs();
  Dispose(target);
  EXPECT_LT(LiveRefs(), live);
}

TEST_F(DocumentStream, ReaderOutcomes) {
  const std::string key0 = Element(0, 0, "\x02" "7\x02" "0\x03");
  const struct {
    const char* name;
    std::string bytes;
    int16_t error;
    int32_t author;  // after the read: 1 when the target was left alone
  } cases[] = {
      {"key 0 first, no signature", key0, 0, 7},
      {"key 1 first", Element(1, 0, "\x02" "1\x03") + key0, kErrBadSignature, 1},
      {"signature number not 77AA", Element(-1, kStreamVersion, "\x01" "77AB\x03") + key0, kErrBadSignature, 1},
      {"unknown key 24 skipped", kSignature + Element(24, 0, "\x02" "1\x03") + key0, 0, 7},
      {"empty stream", "", kErrEndOfStream, 1},
      {"header cut short", kSignature + "0000", kErrEndOfStream, 1},
      {"data size past the end", kSignature + Element(0, 0, "\x02" "7\x03").substr(0, 22), kErrEndOfStream, 1},
      {"non-hex header", kSignature + "00G0" + key0.substr(4), kErrCorruptElement, 1},
      {"bad number text", kSignature + Element(0, 0, "\x02" "7:\x03"), kErrCorruptElement, 1},
      {"end element stops reading", key0 + Element(-2, kStreamVersion, "\x01" "77AA\x03") + "garbage", 0, 7},
      {"sub-document nobody supplies", kSignature + Element(0, 5, "\x02" "7\x03"), kErrNoHandler, 1},
  };
  for (const auto& c : cases) {
    StylerRef target = New();
    DocumentOf(target)->author = 1;
    const std::string before = Record(target);
    const int32_t live = LiveRefs();
    int32_t position = -5;
    EXPECT_EQ(Read(target, c.bytes, &position), c.error) << c.name;
    EXPECT_EQ(DocumentOf(target)->author, c.author) << c.name;
    if (c.error) {
      EXPECT_EQ(Record(target), before) << c.name;
      EXPECT_EQ(LiveRefs(), live) << c.name << ": nothing of the read is left";
    }
    if (std::string(c.name) == "end element stops reading") {
      EXPECT_EQ(position, int32_t(c.bytes.size() - 7));
    }
    Dispose(target);
  }
}

TEST_F(DocumentStream, FilterDecidesOnlyUnknownKeysAndForeignGlobals) {
  sxSetHandler(globals, 19, ProcSlotOf(&ForeignGlobalsReader), ProcSlot{0}, ProcSlot{0}, ProcSlot{0});
  const std::string foreign = kSignature + Element(19, 0, "\x02" "1\x03") + Element(24, 0, "\x02" "1\x03");
  StylerRef target = New();
  const StylerGlobals running = *globals;
  EXPECT_EQ(Read(target, foreign), 0) << "the standard filter forgives both";
  EXPECT_EQ(std::memcmp(&running, globals, sizeof running), 0) << "the running globals never change";
  // Without key 22 every offered error is dropped, but truncation still ends the read.
  ASSERT_EQ(sxRemoveHandler(globals, 22), 0);
  EXPECT_EQ(Read(target, foreign), 0);
  EXPECT_EQ(Read(target, foreign + "0000"), kErrEndOfStream);
  // A filter that keeps them: the first offered error stops the read.
  sxSetHandler(globals, 22, ProcSlotOf(&RecordingFilter), ProcSlot{0}, ProcSlot{0}, ProcSlot{0});
  EXPECT_EQ(Read(target, foreign), kErrForeignGlobals);
  EXPECT_EQ(offered, std::vector<int32_t>{kErrForeignGlobals});
  EXPECT_FALSE(g->failed_ref);
}

TEST_F(DocumentStream, ReadingRescalesFromTheFilesResolutionToTheDevices) {
  StylerRef target = New();
  StylerDocument* doc = DocumentOf(target);
  doc->device.resolution = 0x00600060;  // 96 x 96
  const Rectangle vis{0, 0, 72, 144};
  sxSetShapeRect(doc->vis_area.get(), &vis);
  // The read document starts from the target's areas; its paragraphs come from the stream, so the key-0
  // handler of this test writes the file's paragraph values through the record it fills.
  struct ParSetter {
    static int16_t Read(StylerDocument* d, int16_t key, MemoryRef data, int32_t* info, void* extra, int32_t* size) {
      HeaderReader(d, key, data, info, extra, size);
      ParInfo* p = static_cast<ParInfo*>(UseMemory(d->pars.get()));
      p->left_indent = 72;
      p->space_before = 36;
      p->num_tabs = 1;
      p->tabs[0].tab_position = 144;
      UnuseMemory(d->pars.get());
      return 1;
    }
  };
  sxSetHandler(globals, 0, ProcSlotOf(&ParSetter::Read), ProcSlot{0}, ProcSlot{0}, ProcSlot{0});
  ASSERT_EQ(Read(target, kSignature + Element(0, 0, "\x02" "1\x02" "480048\x03")), 0);
  doc = DocumentOf(target);
  EXPECT_EQ(doc->resolution, 0x00600060);
  Rectangle bounds;
  sxShapeBounds(doc->vis_area.get(), &bounds);
  EXPECT_EQ(bounds.bottom, 96);
  EXPECT_EQ(bounds.right, 192);
  ParInfo* par = static_cast<ParInfo*>(UseMemory(doc->pars.get()));
  EXPECT_EQ(par->left_indent, 96);
  EXPECT_EQ(par->space_before, 48);
  EXPECT_EQ(par->tabs[0].tab_position, 192);
  UnuseMemory(doc->pars.get());

}

TEST_F(DocumentStream, SavingOnlyKeyTwoWritesOneElementPerBlockWithText) {
  StylerRef doc = Authored();
  const int16_t keys[] = {2};
  EXPECT_EQ(Save(doc, keys, 1), kSignature + Element(2, 0, std::string("\x00" "3,abc\x03", 7)) +
                                    Element(2, 3, std::string("\x00" "2,de\x03", 6)));
}

TEST_F(DocumentStream, EachElementOfAnApplicationWriterIsOfferedToTheFilter) {
  sxSetHandler(globals, 4, ProcSlot{0}, ProcSlotOf(&ThreeElementWriter), ProcSlot{0}, ProcSlot{0});
  StylerRef doc = New();
  const int16_t keys[] = {4};
  const std::string standard_filter = Save(doc, keys, 1);
  EXPECT_EQ(standard_filter, kSignature + Element(4, 0, "\x01" "1\x03") + Element(4, 0, "\x01" "2\x03") +
                                 Element(4, 0, "\x01" "3\x03"));
  // The key-22 record is also one of the list: its write handler is called once more, offered nothing.
  sxSetHandler(globals, 22, ProcSlot{0}, ProcSlotOf(&RecordingFilter), ProcSlot{0}, ProcSlot{0});
  const int16_t with_filter[] = {4, 22};
  Save(doc, with_filter, 2);
  EXPECT_EQ(offered, (std::vector<int32_t>{kErrApplicationWriter, kErrApplicationWriter, kErrApplicationWriter, 0}));
}

TEST_F(DocumentStream, ProgressReachesTheTotalOnlyAtTheEnd) {
  StylerRef doc = Authored();
  DocumentOf(doc)->hooks.slot[kWaitProc] = ProcSlotOf(&RecordingWait);
  const std::string bytes = Save(doc);
  ASSERT_GE(progress.size(), 3u);
  const int32_t total = progress.back()[2];
  EXPECT_GT(total, 0);
  for (size_t i = 0; i + 1 < progress.size(); i++) {
    EXPECT_EQ(progress[i][0], kWaitSaving);
    EXPECT_LT(progress[i][1], total) << "report " << i;
  }
  EXPECT_EQ(progress.back()[1], total);
  progress.clear();
  ASSERT_EQ(Read(doc, bytes), 0);
  EXPECT_EQ(progress.front(), (std::array<int32_t, 3>{kWaitReading, 0, int32_t(bytes.size())}));
  EXPECT_EQ(progress.back()[1], int32_t(bytes.size()));
}

TEST_F(DocumentStream, CancelReturnsCancelAndLeavesTheTarget) {
  StylerRef source = Authored();
  const std::string bytes = Save(source);
  StylerRef target = New();
  DocumentOf(target)->hooks.slot[kWaitProc] = ProcSlotOf(&RecordingWait);
  const std::string before = Record(target);
  cancelAfter = 2;
  EXPECT_EQ(Read(target, bytes), kErrCancelled);
  EXPECT_EQ(Record(target), before);
  EXPECT_EQ(progress.back()[1], progress.back()[2]) << "progress reported complete";
  cancelAfter = 1;
  progress.clear();
  int16_t err = 0;
  Save(target, nullptr, 0, &err);
  EXPECT_EQ(err, kErrCancelled) << "saving too";
  EXPECT_EQ(DocumentOf(target)->attributes & kAttrSavingWithoutLines, 0);
}

TEST_F(DocumentStream, SaveWhoseFileWritesAreCutShortFails) {
  StylerRef doc = Authored();
  int16_t ref_num = Open("doc", "");
  MemoryRef file = FileRef(ref_num);
  for (int32_t space : {10, 30, 60}) {
    macshim::ShimTest_SetDiskSpace(space);
    int32_t position = 0;
    EXPECT_EQ(sxSaveDoc(doc, &position, nullptr, 0, nullptr, file, 0), kErrShortWrite) << space;
    EXPECT_LE(position, space);
  }
  macshim::ShimTest_SetDiskSpace(-1);
  int32_t position = 0;
  ASSERT_EQ(sxSaveDoc(doc, &position, nullptr, 0, nullptr, file, 0), 0);
  ASSERT_EQ(sxTerminateFile(doc, &position, nullptr, file), 0);
  const std::string bytes = Contents(ref_num);
  EXPECT_EQ(bytes.substr(bytes.size() - 26), Element(-2, kStreamVersion, "\x01" "77AA\x03"));
  // Read back through the standard file procs.
  StylerRef target = New();
  position = 0;
  ASSERT_EQ(sxReadDoc(target, &position, nullptr, 0, nullptr, file), 0);
  EXPECT_EQ(DocumentOf(target)->author, 4242);
  DisposeMemory(file);
  FSClose(ref_num);
}

// A save to a file gathers its small writes into large ones: the file holds exactly the bytes a save to
// memory makes, also past the size of one gathered piece, and a stream position other than 0 holds.
TEST_F(DocumentStream, SaveToAFileHoldsTheBytesOfASaveToMemory) {
  StylerRef doc = New();
  std::vector<std::string> blocks;
  for (int i = 0; i < 300; i++) blocks.push_back(std::string(5000, char('a' + i % 26)));
  SetBlocks(doc, blocks);
  const std::string expected = Save(doc);
  ASSERT_GT(expected.size(), size_t(1) << 20);
  int16_t ref_num = Open("doc", "lead");
  MemoryRef file = FileRef(ref_num);
  for (StreamIOProc* proc : {static_cast<StreamIOProc*>(nullptr), &sxStandardWriteProc}) {
    SetEOF(ref_num, 4);
    int32_t position = 4;
    ASSERT_EQ(sxSaveDoc(doc, &position, nullptr, 0, proc, file, 0), 0);
    EXPECT_EQ(position, int32_t(4 + expected.size()));
    EXPECT_TRUE(Contents(ref_num) == "lead" + expected) << (proc ? "standard proc" : "handlers' procs");
  }
  // Read back in large pieces: what the handlers see equals a read from memory; cut short in its second
  // piece: the target unchanged.
  StylerRef from_memory = New();
  ASSERT_EQ(Read(from_memory, expected), 0);
  const StylerDocument& want = *DocumentOf(from_memory);
  ASSERT_EQ(want.saved_long_c, 300 * 5000);
  for (StreamIOProc* proc : {static_cast<StreamIOProc*>(nullptr), &sxStandardReadProc}) {
    StylerRef target = New();
    int32_t position = 4;
    ASSERT_EQ(sxReadDoc(target, &position, nullptr, 0, proc, file), 0);
    EXPECT_EQ(position, int32_t(4 + expected.size()));
    EXPECT_EQ(DocumentOf(target)->saved_long_b, want.saved_long_b);
    EXPECT_EQ(DocumentOf(target)->saved_long_c, want.saved_long_c);
  }
  SetEOF(ref_num, int32_t(4 + expected.size() - 100));
  StylerRef target = Authored();
  const std::string before = Save(target);
  int32_t position = 4;
  EXPECT_EQ(sxReadDoc(target, &position, nullptr, 0, nullptr, file), kErrEndOfStream);
  EXPECT_TRUE(Save(target) == before);
  DisposeMemory(file);
  FSClose(ref_num);
}

// Every cut and every byte set to a boundary value: a read that fails leaves the target as it was and
// keeps nothing; a cut inside an element always fails.
TEST_F(DocumentStream, DamagedStreamsLeaveTheTargetUnchanged) {
  const std::string golden = Save(Authored());
  std::vector<size_t> boundaries;
  for (size_t at = 0; at < golden.size();) {
    boundaries.push_back(at);
    at += 20 + std::stoul(golden.substr(at + 4, 8), nullptr, 16);
  }
  StylerRef target = New();
  DocumentOf(target)->author = 1;
  std::string before = Record(target);
  int32_t live = LiveRefs();
  auto check = [&](const std::string& bytes, bool must_fail, const std::string& what) {
    const int16_t err = Read(target, bytes);
    if (must_fail) {
      EXPECT_NE(err, 0) << what;
    }
    if (err) {
      EXPECT_EQ(Record(target), before) << what;
      EXPECT_EQ(LiveRefs(), live) << what;
    } else {  // a read that passed (a byte of text changed, say): start again from a fresh target
      Dispose(target);
      target = New();
      DocumentOf(target)->author = 1;
      before = Record(target);
      live = LiveRefs();
    }
  };
  for (size_t cut = 0; cut < golden.size(); cut++) {
    const bool at_boundary = std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
    check(golden.substr(0, cut), !at_boundary || cut == 0, "cut at " + std::to_string(cut));
  }
  for (size_t at = 0; at < golden.size(); at++) {
    for (uint8_t value : {0x00, 0x01, 0x02, 0x03, 0x2C, 0x7F, 0x80, 0xFF}) {
      std::string bytes = golden;
      bytes[at] = char(value);
      check(bytes, false, "byte " + std::to_string(at) + " = " + std::to_string(value));
    }
  }
}

}  // namespace
