// A fixture for the host's engine glue: the machine with a stack and a code image (the library harness),
// the text-engine calls installed, the engine started by sxSetUp, an offscreen port, a mounted temporary
// folder, and documents made from text with bold and formula runs.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bridge/textengine/engine_glue.h"
#include "bridge/textengine/styler_table.h"
#include "macshim/files/Files.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "support/library_harness.h"
#include "support/temporary_folder.h"
#include "textengine/textengine.h"

namespace bridge_test {

class GlueTest : public test::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    bridge::InstallStylerCallHandlers();
    ASSERT_EQ(bridge::sxSetUp(&memCell, &globalsCell), 0);
    mem = memCell.get();
    globals = globalsCell.get();
    const Rect bounds{0, 0, 100, 100};
    ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    MacSetPort(reinterpret_cast<GrafPtr>(world.get()));
    volume = macshim::MountFolder(folder.path().string());
  }
  void TearDown() override {
    for (textengine::StylerRef ref : documents) textengine::sxDispose(ref);
    documents.clear();
    if (world) DisposeGWorld(world.get());
    LibraryTest::TearDown();
  }

  // A document holding the text, in plain style.
  textengine::StylerRef Document(const std::string& text) {
    using namespace textengine;
    const Rectangle area{0, 0, 1000, 400};
    Shape vis = sxRectToShape(mem, &area), page = sxRectToShape(mem, &area);
    StylerRef ref = sxNew(globals, 0, vis, page, nullptr, 0);
    DisposeMemory(vis);
    DisposeMemory(page);
    documents.push_back(ref);
    static char kept[4096];
    std::memcpy(kept, text.data(), text.size());
    sxInsert(ref, kept, int32_t(text.size()), 0, 2, 0, 0);
    return ref;
  }
  // Applies one style change to begin..end: set `apply` on a copy of the style, masked by `mask`.
  template <class Change>
  void Restyle(textengine::StylerRef ref, int32_t begin, int32_t end, Change apply) {
    using namespace textengine;
    static StyleInfo info, mask;
    std::memset(&info, 0, sizeof info);
    std::memset(&mask, 0, sizeof mask);
    apply(info, mask);
    const SelectPair pair{begin, end};
    sxSetStyleInfo(ref, &pair, &info, &mask, 0);
  }
  void Bold(textengine::StylerRef ref, int32_t begin, int32_t end) {
    Restyle(ref, begin, end, [](textengine::StyleInfo& info, textengine::StyleInfo& mask) {
      info.styles[textengine::kBold] = 1;
      mask.styles[textengine::kBold] = int16_t(-1);
    });
  }
  void Formula(textengine::StylerRef ref, int32_t begin, int32_t end) {
    Restyle(ref, begin, end, [](textengine::StyleInfo& info, textengine::StyleInfo& mask) {
      info.user_data = 1;
      mask.user_data = -1;
    });
  }
  static std::string Text(textengine::StylerRef ref) {
    textengine::StylerDocument* doc = textengine::DocumentOf(ref);
    std::string out(size_t(doc->text_size), '\0');
    textengine::sxReadText(doc, 0, doc->text_size, reinterpret_cast<uint8_t*>(out.data()));
    return out;
  }
  static std::pair<int32_t, int32_t> Selection(textengine::StylerRef ref) {
    int32_t begin = -1, end = -1;
    textengine::sxGetSelection(ref, &begin, &end);
    return {begin, end};
  }
  // Creates the file with the given bytes in the mounted folder and opens it for reading and writing.
  int16_t Open(const std::string& name, const std::string& bytes) {
    std::string pascal = std::string(1, char(name.size())) + name;
    FSSpec spec{};
    FSMakeFSSpec(volume, 0, reinterpret_cast<const unsigned char*>(pascal.data()), &spec);
    EXPECT_EQ(FSpCreate(&spec, 0, 0, 0), noErr);
    int16_t ref_num = 0;
    EXPECT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &ref_num), noErr);
    SInt32 count = SInt32(bytes.size());
    EXPECT_EQ(FSWrite(ref_num, &count, bytes.data()), noErr);
    return ref_num;
  }
  static std::string Contents(int16_t ref_num) {
    SInt32 length = 0;
    GetEOF(ref_num, &length);
    std::string out(size_t(length), '\0');
    SetFPos(ref_num, fsFromStart, 0);
    FSRead(ref_num, &length, out.data());
    return out;
  }

  static inline GuestPtr<textengine::MemoryGlobals> memCell;
  static inline GuestPtr<textengine::StylerGlobals> globalsCell;
  textengine::MemoryGlobals* mem = nullptr;
  textengine::StylerGlobals* globals = nullptr;
  GuestPtr<CGrafPort> world;
  std::vector<textengine::StylerRef> documents;
  testsupport::TemporaryFolder folder;
  SInt16 volume = 0;
};

}  // namespace bridge_test
