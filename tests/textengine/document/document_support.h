// Documents made with sxNew for the document tests, and documents given text blocks by hand until
// insertion exists.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "../engine_test_support.h"
#include "textengine/document/document.h"
#include "textengine/document/document_access.h"
#include "textengine/document/text_blocks.h"
#include "textengine/layout/block_layout.h"

namespace enginetest {

// made_ lists the documents that TearDown still has to dispose, which it does before the base
// class's own teardown. A test that disposes a document early must take it off the list, or it
// would be disposed twice.
class DocumentTest : public EngineTest {
 protected:
  void TearDown() override {
    for (textengine::StylerRef ref : made_) textengine::sxDispose(ref);
    EngineTest::TearDown();
  }
  textengine::StylerRef New(int32_t port = 0, int32_t attributes = 0) {
    const textengine::Rectangle vis{0, 0, 200, 300}, page{0, 0, 1000, 300};
    textengine::Shape v = textengine::sxRectToShape(g, &vis), p = textengine::sxRectToShape(g, &page);
    // The caller keeps ownership of both shapes, so they are disposed whether or not sxNew
    // succeeds. A null result is handed back but not recorded.
    textengine::StylerRef ref = textengine::sxNew(globals, port, v, p, nullptr, attributes);
    textengine::DisposeMemory(v);
    textengine::DisposeMemory(p);
    if (ref) made_.push_back(ref);
    return ref;
  }
  // Replaces the document's blocks with blocks of these texts.
  void SetBlocks(textengine::StylerRef ref, const std::vector<std::string>& texts) {
    using namespace textengine;
    StylerDocument* doc = UseDocument(ref);
    MemoryRef blocks = doc->textblocks.get();
    // Each block record refers to its own text and lines, so these go first; cutting the list to
    // zero records alone would leave them allocated.
    for (int32_t i = 0, n = GetMemorySize(blocks); i < n; i++) {
      Textblock b;
      GetMemoryRecord(blocks, i, &b);
      DisposeMemoryOrNil(b.text.get());
      DisposeMemoryOrNil(b.lines.get());
    }
    SetMemorySize(blocks, 0);
    int32_t offset = 0;
    for (const std::string& text : texts) {
      MemoryRef bytes = nullptr;
      // The bytes are allocated under the document's memory id, so that they count as the
      // document's own memory.
      UnderDocumentID(doc, [&] { bytes = sxAllocateNewRef(g, 1, int32_t(text.size()), 32, 0); });
      if (!text.empty()) std::memcpy(UseMemory(bytes), text.data(), text.size());
      UnuseMemory(bytes);
      Textblock b;
      sxInitTextblock(doc, offset, bytes, &b);
      std::memcpy(AppendMemory(blocks, 1, 0), &b, sizeof b);
      UnuseMemory(blocks);
      // Blocks follow each other without gaps: texts of 5 and 5 bytes begin at 0 and 5, and
      // text_size ends as 10.
      offset += int32_t(text.size());
    }
    doc->text_size = offset;
    UnuseDocument(ref);
  }
  std::vector<std::pair<int32_t, int32_t>> Blocks(textengine::StylerRef ref) {
    using namespace textengine;
    std::vector<std::pair<int32_t, int32_t>> out;
    StylerDocument* doc = UseDocument(ref);
    for (int32_t i = 0, n = GetMemorySize(doc->textblocks.get()); i < n; i++) {
      Textblock b;
      GetMemoryRecord(doc->textblocks.get(), i, &b);
      out.push_back({b.begin, b.end});
    }
    UnuseDocument(ref);
    return out;
  }
  int32_t LiveRefs() const {
    int32_t live = 0;
    GuestHandle* slots = reinterpret_cast<GuestHandle*>(g->master_list->get());
    // An empty slot is null, so comparing this count before and after an operation shows leaked
    // refs.
    for (int32_t i = 0; i < g->master_list_slots; i++) live += slots[i] ? 1 : 0;
    return live;
  }
  void Dispose(textengine::StylerRef ref) {
    made_.erase(std::remove(made_.begin(), made_.end(), ref), made_.end());
    textengine::sxDispose(ref);
  }
  std::vector<textengine::StylerRef> made_;
};

}  // namespace enginetest
