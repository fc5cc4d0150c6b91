// A started engine with documents on a world's port, an empty clipboard and scrap, and what the styled-text
// tests compare: a document's text, and its style and paragraph runs as the values they resolve to.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "bridge/textengine/styled_transfer.h"
#include "bridge/traps/traps_scrap.h"
#include "macshim/scrap/Scrap.h"
#include "textengine/document/document_support.h"
#include "textengine/editing/clipboard.h"
#include "textengine/editing/insertion.h"
#include "textengine/engine_startup.h"
#include "textengine/files/document_builder.h"
#include "textengine/files/file_handlers.h"
#include "win/clipboard.h"

namespace styledtest {

using namespace textengine;

// Gives each test fresh clipboard, scrap and handler state, builds the documents it works on, and
// turns results into plain strings. A test typically makes a source with Built or WithText, sends
// it through a block or the scrap, and compares Text and Runs at both ends. The globals come from
// the base fixture, so its SetUp runs first and its TearDown last. ExpectStandardTextHandler
// checks that state too, since some tests replace the text handler.
class StyledTextTest : public enginetest::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    win::ResetClipboard();
    macshim::ResetScrapManager();
    for (bridge::PrivateScrapSlot& slot : bridge::PrivateScrap) slot = {0, nullptr};  // gone with the arena
    sxInitStandardHandlers(globals);
  }
  void TearDown() override {
    bridge::ZeroPrivateScrap();
    // Zero lifts the limit, so a test that ends early cannot leave later ones short of memory.
    ShimTest_SetMemoryLimit(0);
    DocumentTest::TearDown();
  }

  StylerRef Built(int recipe) {
    StylerRef doc = New();
    docbuild::Build(doc, docbuild::BuilderRecipe(recipe));
    return doc;
  }
  StylerRef WithText(const std::string& text) {
    StylerRef doc = New();
    // Empty text skips the insert, leaving the document as New made it.
    if (!text.empty()) sxInsert(doc, text.data(), int32_t(text.size()), 0, kInsertData, 0, 0);
    return doc;
  }
  StylerRef Shell() {
    StylerRef shell = sxNewShell(globals);
    made_.push_back(shell);
    return shell;
  }

  static std::string Text(StylerRef ref) {
    StylerDocument* doc = UseDocument(ref);
    // Sized from the document rather than by a terminator, so zero bytes in the text are kept.
    std::string out(size_t(doc->text_size), '\0');
    sxReadText(doc, 0, doc->text_size, reinterpret_cast<uint8_t*>(out.data()));
    UnuseDocument(ref);
    return out;
  }
  static std::string Bytes(MemoryRef ref) {
    std::string out(size_t(GetByteSize(ref)), '\0');
    if (!out.empty()) std::memcpy(out.data(), UseMemory(ref), out.size());
    UnuseMemory(ref);
    return out;
  }
  static std::string HandleBytes(Handle h) { return std::string(*h, size_t(GetHandleSize(h))); }

  // One line per run inside the text: where it starts and what its record holds.
  static std::vector<std::string> Runs(StylerRef ref) {
    std::vector<std::string> out;
    StylerDocument* doc = UseDocument(ref);
    MemoryRef style_runs = doc->style_runs.get(), par_runs = doc->par_runs.get();
    for (int32_t i = 0, n = GetMemorySize(style_runs); i < n; i++) {
      StyleRun run;
      GetMemoryRecord(style_runs, i, &run);
      // Stops at the first run at or past the end: with 5 bytes of text, a run at offset 5 gives
      // no line, and an empty document gives none at all.
      if (run.offset >= doc->text_size) break;
      StyleInfo s;
      // The index is resolved to its record and left out of the line, so documents that number
      // equal styles differently still compare equal.
      GetMemoryRecord(doc->styles.get(), run.index, &s);
      std::string line = "style at " + std::to_string(run.offset) + ":";
      for (int16_t slot : s.styles) line += " " + std::to_string(slot);
      line += " size " + std::to_string(s.point_size) + " colour " + std::to_string(s.fg_color[0]) + " user " +
              std::to_string(s.user_data);
      out.push_back(line);
    }
    for (int32_t i = 0, n = GetMemorySize(par_runs); i < n; i++) {
      StyleRun run;
      GetMemoryRecord(par_runs, i, &run);
      if (run.offset >= doc->text_size) break;
      ParInfo p;
      GetMemoryRecord(doc->pars.get(), run.index, &p);
      std::string line = "paragraph at " + std::to_string(run.offset) + ": indent " + std::to_string(p.left_indent) +
                         " justified " + std::to_string(p.justification) + " tabs";
      // Bounded by both the record's count and kMaxTabs, so an oversized count cannot run the loop
      // past the limit.
      for (int16_t t = 0; t < p.num_tabs && t < kMaxTabs; t++) line += " " + std::to_string(p.tabs[t].tab_position);
      out.push_back(line);
    }
    UnuseDocument(ref);
    return out;
  }

  // The globals' key-2 record.
  FileHandler TextHandler() {
    FileHandler record{};
    // The key selects the record to fetch, so it must be set before the call.
    record.key = kKeyText;
    EXPECT_EQ(sxGetHandler(globals, &record), 0);
    return record;
  }
  void ExpectStandardTextHandler() {
    const FileHandler record = TextHandler();
    EXPECT_EQ(record.handler_flags, kHandlerFlagsMade);
    EXPECT_EQ(record.read_handler.raw, ProcSlotOf(&sxStandardReadHandler).raw);
    EXPECT_EQ(record.write_handler.raw, ProcSlotOf(&sxStandardWriteHandler).raw);
  }
};

}  // namespace styledtest
