// Every key's contents through the standard handlers: round trips of built documents, and what the reader
// makes of streams that break the rules (the checks that turn what was read into a sound document).
#include <functional>
#include <vector>

#include "../document/document_support.h"
#include "document_builder.h"
#include "textengine/files/document_io.h"
#include "textengine/files/file_handlers.h"
#include "stream_support.h"

using namespace textengine;

namespace {

// One stream element: what its 20-byte header says, plus the bytes that follow. The header's size
// is left out on purpose, since Join takes it from data; a test can change data freely and the
// header still agrees with it.
struct Element {
  int16_t key;
  int32_t info;
  std::string data;
};

// Walks a saved stream header by header: each step is 20 bytes plus the size the header gives, so
// an element with 5 data bytes at 0 puts the next header at 25. A tail shorter than a header ends
// the walk without an entry. It expects streams made by Save, not damaged ones.
std::vector<Element> Split(const std::string& bytes) {
  std::vector<Element> out;
  for (size_t at = 0; at + 20 <= bytes.size();) {
    int16_t key;
    int32_t size, info;
    EXPECT_EQ(sxReadElementHeader(reinterpret_cast<const uint8_t*>(bytes.data() + at), &key, &size, &info), 0);
    out.push_back({key, info, bytes.substr(at + 20, size_t(size))});
    at += 20 + size_t(size);
  }
  return out;
}

// The reverse of Split. Sizes are worked out again from data, but info is written just as the
// element holds it, so a test can make the count in info contradict the data while the stream
// still divides into elements correctly.
std::string Join(const std::vector<Element>& elements) {
  std::string out;
  for (const Element& e : elements) {
    char header[20];
    sxWriteElementHeader(e.key, int32_t(e.data.size()), e.info, header);
    out += std::string(header, 20) + e.data;
  }
  return out;
}

// Keeps a NULL reference apart from an empty one, which would both look like an empty string if
// only the bytes were compared.
std::string BytesOrNone(MemoryRef ref) { return ref ? enginetest::RefBytes(ref) : std::string("(none)"); }

class DocumentKeys : public enginetest::DocumentTest {
 protected:
  // The extra tab stops are saved only by applications that add key 25.
  void SetUp() override {
    // The base class comes first because the handler is registered in globals. Without key 25, the
    // extra tab stops of a built document would be missing after a read and ExpectSameMeaning
    // would report them.
    DocumentTest::SetUp();
    sxSetHandler(globals, 25, ProcSlot{0}, ProcSlot{0}, ProcSlot{0}, ProcSlot{0});
  }
  StylerRef Built(const docbuild::Recipe& recipe) {
    StylerRef ref = New();
    docbuild::Build(ref, recipe);
    return ref;
  }
  // Saves into a byte ref that starts with no records and copies its bytes before disposing of it.
  // The check on the error does not stop the test, so after a failed save the caller gets whatever
  // had been written by then.
  std::string Save(StylerRef ref) {
    MemoryRef stream = sxAllocateNewRef(g, 1, 0, 0, 0);
    int32_t position = 0;
    EXPECT_EQ(sxSaveDoc(ref, &position, nullptr, 0, &sxMemoryWriteProc, stream, 0), 0);
    std::string bytes = enginetest::RefBytes(stream);
    DisposeMemory(stream);
    return bytes;
  }
  // Returns the error instead of checking it, so that tests with broken streams can look at both
  // the error and what became of ref. The temporary stream is disposed of whether or not the read
  // succeeds.
  int16_t Read(StylerRef ref, const std::string& bytes) {
    MemoryRef stream = enginetest::RefHolding(g, bytes);
    int32_t position = 0;
    const int16_t err = sxReadDoc(ref, &position, nullptr, 0, &sxMemoryReadProc, stream);
    DisposeMemory(stream);
    return err;
  }
  // A new document read from bytes, which must read.
  StylerRef ReadNew(const std::string& bytes) {
    StylerRef ref = New();
    EXPECT_EQ(Read(ref, bytes), 0);
    return ref;
  }
  // Packed element data from items put by fill.
  std::string Packed(const std::function<void(FileWalker*)>& fill) {
    // The items go in through a walker over an empty byte ref, in the order fill puts them.
    // Packing is ended before the bytes are copied out, and the result can stand as the data of an
    // Element.
    MemoryRef data = sxAllocateNewRef(g, 1, 0, 64, 0);
    FileWalker w;
    sxStartPacking(&w, data);
    fill(&w);
    sxEndPackedData(&w);
    std::string bytes = enginetest::RefBytes(data);
    DisposeMemory(data);
    return bytes;
  }
  // The stream of ref with the elements of key changed by change.
  std::string Edited(StylerRef ref, int16_t key, const std::function<void(Element&)>& change) {
    // Change is called for every element with the key, not just the first. Keys 2 and 3 occur once
    // for each block, so a change meant for one block has to look at info, which holds the block's
    // begin there.
    std::vector<Element> elements = Split(Save(ref));
    for (Element& e : elements)
      if (e.key == key) change(e);
    return Join(elements);
  }
  template <class Record>
  std::vector<Record> Records(MemoryRef ref) {
    // A NULL ref gives an empty list. The count is in records, not bytes, so Record must be the
    // type the ref was made for: each GetMemoryRecord call fills one whole element of out.
    std::vector<Record> out(ref ? size_t(GetMemorySize(ref)) : 0);
    for (size_t i = 0; i < out.size(); i++) GetMemoryRecord(ref, int32_t(i), &out[i]);
    return out;
  }
  std::string Text(StylerRef ref) {
    std::string out;
    // Joins the blocks in table order and pays no attention to their begin and end, so it shows
    // what text is held but not how it is divided.
    for (const Textblock& b : Records<Textblock>(DocumentOf(ref)->textblocks.get())) out += enginetest::RefBytes(b.text.get());
    return out;
  }
  // The document's meaning: text, runs, records as stored, areas, selection, lists and DocInfo.
  void ExpectSameMeaning(StylerRef a_ref, StylerRef b_ref, const std::string& what) {
    StylerDocument* a = DocumentOf(a_ref);
    StylerDocument* b = DocumentOf(b_ref);
    EXPECT_EQ(Text(a_ref), Text(b_ref)) << what;
    EXPECT_EQ(a->text_size, b->text_size) << what;
    // These refs are compared byte for byte, NULL counting as different from empty. The styles,
    // paragraphs and fonts further down are compared by field ranges instead, because their
    // records also have fields that need not survive a file.
    for (auto field : {&StylerDocument::style_runs, &StylerDocument::par_runs, &StylerDocument::vis_area,
                       &StylerDocument::page_area, &StylerDocument::exclude_area, &StylerDocument::pair_list,
                       &StylerDocument::container_refcons, &StylerDocument::exclusion_refcons})
      EXPECT_EQ(BytesOrNone((a->*field).get()), BytesOrNone((b->*field).get())) << what;
    EXPECT_EQ(testing::PrintToString(BytesOrNone(a->sub_refs[kExtraTabsSubRef].get())), testing::PrintToString(BytesOrNone(b->sub_refs[kExtraTabsSubRef].get()))) << what;
    const auto sa = Records<StyleInfo>(a->styles.get()), sb = Records<StyleInfo>(b->styles.get());
    // The size check has to be fatal, because the loop indexes both lists by the size of the
    // first. It leaves only this helper, so RoundTrip still goes on to dispose of its documents.
    ASSERT_EQ(sa.size(), sb.size()) << what;
    for (size_t i = 0; i < sa.size(); i++) {
      // Three stretches of the record are compared: the start up to stored_78, fg_color up to
      // face_bits, and point_size up to embed_proc. The fields between them are left out;
      // use_count and style_flags are checked by name. A new field that is saved must fall inside
      // a stretch or get a check of its own.
      EXPECT_EQ(0, std::memcmp(&sa[i], &sb[i], offsetof(StyleInfo, stored_78))) << what << " style " << i;
      EXPECT_EQ(0, std::memcmp(&sa[i].fg_color, &sb[i].fg_color, offsetof(StyleInfo, face_bits) - offsetof(StyleInfo, fg_color)))
          << what << " style " << i;
      EXPECT_EQ(0, std::memcmp(&sa[i].point_size, &sb[i].point_size, offsetof(StyleInfo, embed_proc) - offsetof(StyleInfo, point_size)))
          << what << " style " << i;
      EXPECT_EQ(sa[i].use_count, sb[i].use_count) << what << " style " << i;
      EXPECT_EQ(sa[i].style_flags, sb[i].style_flags) << what << " style " << i << " sheet " << sa[i].style_sheet_id;
    }
    const auto pa = Records<ParInfo>(a->pars.get()), pb = Records<ParInfo>(b->pars.get());
    ASSERT_EQ(pa.size(), pb.size()) << what;
    for (size_t i = 0; i < pa.size(); i++) {
      EXPECT_EQ(0, std::memcmp(&pa[i], &pb[i], offsetof(ParInfo, procs))) << what << " par " << i;
      EXPECT_EQ(pa[i].use_count, pb[i].use_count) << what << " par " << i;
    }
    const auto fa = Records<FontInfo>(a->fonts.get()), fb = Records<FontInfo>(b->fonts.get());
    ASSERT_EQ(fa.size(), fb.size()) << what;
    for (size_t i = 0; i < fa.size(); i++) EXPECT_EQ(0, std::memcmp(&fa[i], &fb[i], offsetof(FontInfo, font_flags))) << what;
    EXPECT_EQ(a->num_selections, b->num_selections) << what;
    const auto pts_a = Records<SelectPoint>(a->select_list.get()), pts_b = Records<SelectPoint>(b->select_list.get());
    // A selection is two points, so 4 selections compare points 0 to 7. The list sizes also limit
    // the loop, and points beyond the selections in use are ignored.
    for (size_t i = 0; i < 2u * a->num_selections && i < pts_a.size() && i < pts_b.size(); i++)
      EXPECT_EQ(pts_a[i].offset, pts_b[i].offset) << what << " point " << i;
    DocInfo ia = a->doc_info, ib = b->doc_info;
    // Six references sit in the array and the seventh in a field of its own, so index 6 stands for
    // info_ref_7.
    for (int i = 0; i < 7; i++) {
      RefField ra = i < 6 ? ia.info_refs[i] : ia.info_ref_7, rb = i < 6 ? ib.info_refs[i] : ib.info_ref_7;
      // A NULL reference before one with bytes reads back empty.
      EXPECT_EQ(ra ? enginetest::RefBytes(ra.get()) : "", rb ? enginetest::RefBytes(rb.get()) : "") << what << " DocInfo reference " << i;
    }
    // The references were compared by content and would differ as values between two documents,
    // and the host hook belongs to each document. Both are cleared in the local copies, so that
    // the rest of DocInfo can be compared in one piece without touching the documents.
    std::memset(ia.info_refs, 0, sizeof ia.info_refs);
    std::memset(ib.info_refs, 0, sizeof ib.info_refs);
    ia.info_ref_7 = ib.info_ref_7 = nullptr;
    ia.host_hook_handle = ib.host_hook_handle = 0;
    EXPECT_EQ(0, std::memcmp(&ia, &ib, sizeof ia)) << what;
  }
  // Two checks that cover for each other: equal bytes after a second save show that reading and
  // saving agree, while the comparison of meaning catches something that both saves leave out.
  void RoundTrip(const docbuild::Recipe& recipe, const std::string& what) {
    StylerRef original = Built(recipe);
    const std::string first = Save(original);
    StylerRef read = ReadNew(first);
    EXPECT_EQ(Save(read), first) << what << ": save, read and save again";
    ExpectSameMeaning(original, read, what);
    Dispose(read);
    Dispose(original);
  }
};

// An application's handler anywhere in the read (here the filter) keeps the reader on its first course:
// elements copied into the data ref, and every block's text and lines made by key 1.
int16_t ForgivingFilter(StylerDocument*, int16_t, MemoryRef, int32_t* error, void*, int32_t*) {
  *error = 0;
  return 1;
}

// With only the standard handlers a block's text is made when key 2 fills it and its lines when key 3 or
// the checks do; the blocks come out as with an application's handler among them: each text holding its
// bytes with key 1's purge priority, each line list sound with its own.
TEST_F(DocumentKeys, BlocksReadAlikeWithAndWithoutAnApplicationsHandler) {
  StylerRef source = New();
  // The blocks span 0-3, 3-5, 5-8 and 8-8, the last one being empty. The expected strings below
  // use these offsets.
  SetBlocks(source, {"abc", "de", "fgh", ""});
  auto blocks = [&](bool with_lines, bool application) {
    // Key 3 is set and then perhaps removed, so each call fixes its state whatever the call before
    // it left. The handlers are changed before Save, which means that the stream is written under
    // the same set it is read with.
    sxSetHandler(globals, 3, with_lines ? ProcSlotOf(&sxStandardReadHandler) : ProcSlot{0}, ProcSlot{0}, ProcSlot{0},
                 ProcSlot{0});
    if (!with_lines) sxRemoveHandler(globals, 3);
    // Key 22 is the only difference between the standard and the application run.
    sxSetHandler(globals, 22, ProcSlotOf(application ? &ForgivingFilter : &sxStandardReadHandler), ProcSlot{0},
                 ProcSlot{0}, ProcSlot{0});
    StylerRef read = ReadNew(Save(source));
    std::vector<std::string> out;
    for (const Textblock& b : Records<Textblock>(DocumentOf(read)->textblocks.get())) {
      const auto purge = [](MemoryRef ref) { return std::to_string(HeaderOf(ref)->mem_flags & kMemPurgeMask); };
      std::string lines;
      for (const LineStart& line : Records<LineStart>(b.lines.get())) lines += std::to_string(line.offset) + ",";
      out.push_back(std::to_string(b.begin) + "-" + std::to_string(b.end) + " " + enginetest::RefBytes(b.text.get()) +
                    " text purge " + purge(b.text.get()) + " lines " + lines + " purge " + purge(b.lines.get()));
    }
    Dispose(read);
    return out;
  };
  for (bool with_lines : {false, true}) {
    const std::vector<std::string> standard = blocks(with_lines, false), application = blocks(with_lines, true);
    ASSERT_EQ(standard.size(), 4u);
    // Two of the standard results are checked against fixed strings first, as comparing the two
    // runs alone would pass if both were wrong in the same way. Even the empty block has a list of
    // two line records, both at offset 0.
    EXPECT_EQ(standard[1], "3-5 de text purge 32 lines 0,0, purge 64") << with_lines;
    EXPECT_EQ(standard[3], "8-8  text purge 32 lines 0,0, purge 64") << with_lines;
    EXPECT_EQ(standard, application) << (with_lines ? "with key 3" : "without key 3");
  }
  Dispose(source);
}

// An empty block may share its begin with the block after it; the text there is the later block's, and it
// is saved and read back (it was once written as the empty block's and lost).
TEST_F(DocumentKeys, TextAfterAnEmptyBlockAtTheSameOffsetIsSavedAndReadBack) {
  // In the first list the empty block and "de" both begin at 3; the second list starts with the
  // empty block at 0, and the third has two empty ones before "de". A key 2 element names its
  // block by begin alone, so here that number fits more than one block.
  for (const std::vector<std::string>& texts : std::vector<std::vector<std::string>>{
           {"abc", "", "de", "fgh"}, {"", "ab"}, {"abc", "", "", "de"}}) {
    StylerRef source = New();
    SetBlocks(source, texts);
    std::string all;
    for (const std::string& t : texts) all += t;
    StylerRef read = ReadNew(Save(source));
    EXPECT_EQ(Text(read), all) << all;
    EXPECT_EQ(DocumentOf(read)->text_size, int32_t(all.size())) << all;
    Dispose(read);
    Dispose(source);
  }
}

TEST_F(DocumentKeys, BuilderDocumentsRoundTripToTheSameBytesAndMeaning) {
  for (int i = 0; i < docbuild::kBuilderDocuments; i++) RoundTrip(docbuild::BuilderRecipe(i), "builder " + std::to_string(i));
}

TEST_F(DocumentKeys, SeededRandomDocumentsRoundTrip) {
  // The generator has a fixed seed, so every run makes the same documents. The recipes draw from
  // it in turn, and adding, removing or moving a draw changes all the recipes after it.
  docbuild::Rng rng(99);
  for (int i = 0; i < 2000; i++) {
    docbuild::Recipe r;
    r.seed = uint32_t(1000 + i);
    // About a third of the documents have no text. Build then skips the style and paragraph ranges
    // but still makes sheets, selections, pairs, refcons and references, which covers those lists
    // in an empty document.
    r.text_bytes = rng.Below(3) == 0 ? 0 : rng.Below(1500);
    r.style_ranges = rng.Below(12);
    r.par_ranges = rng.Below(4);
    r.sheets = rng.Below(2);
    r.selections = rng.Below(3);
    r.pairs = rng.Below(3);
    r.refcons = rng.Below(2);
    r.extra_tabs = rng.Below(2);
    r.info_refs = rng.Below(4);
    RoundTrip(r, "random " + std::to_string(i));
    // Stops at the first document that fails. Its message gives i, and seed 1000 + i, but the
    // other recipe fields come from the draws made up to that point.
    if (HasFailure()) break;
  }
}

}  // namespace

namespace {

TEST_F(DocumentKeys, ReadingMakesUnsoundRecordsSound) {
  docbuild::Recipe recipe = docbuild::BuilderRecipe(3);
  StylerRef source = Built(recipe);
  StylerDocument* src = DocumentOf(source);
  const int32_t styles = GetMemorySize(src->styles.get());
  // The runs below name styles 1 and 2, which must exist for those entries to count as valid ones.
  ASSERT_GT(styles, 2);
  // Runs out of order, past the text, with indexes past the table and use counts of 0 in the file.
  const std::string runs = Packed([&](FileWalker* w) {
    // Besides the disorder, -4 lies before the text and offset 40 comes twice, first with an index
    // that no style has. No entry is at 0 or at the end, so the reader has to supply both of the
    // runs checked below.
    const int32_t r[][2] = {{5, 1}, {3, 2}, {-4, 1}, {40, 0xFFFF}, {40, 2}, {src->text_size + 50, 1}, {7, 0}};
    for (auto& x : r) {
      sxPackNumber(w, x[0], kTagLong);
      sxPackNumber(w, x[1], kTagShort);
    }
  });
  // For key 4 info is the number of runs and has to match the seven packed here; a count larger
  // than the data would fail the read instead of testing the repair.
  StylerRef read = ReadNew(Edited(source, 4, [&](Element& e) { e.data = runs; e.info = 7; }));
  StylerDocument* doc = DocumentOf(read);
  const auto got = Records<StyleRun>(doc->style_runs.get());
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got.front().offset, 0);
  // The last run lies 2 past the text and closes the list. It names a style as the others do, so
  // it is counted in uses as well.
  EXPECT_EQ(got.back().offset, doc->text_size + 2);
  std::vector<int32_t> uses(size_t(styles), 0);
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_LT(got[i].index, styles);
    if (i) {
      EXPECT_LT(got[i - 1].offset, got[i].offset);
    }
    uses[got[i].index]++;
  }
  const auto records = Records<StyleInfo>(doc->styles.get());
  // A style's use count is the number of runs that name it, plus one if it belongs to a style
  // sheet: a sheet's style named by two runs must have 3.
  for (size_t i = 0; i < records.size(); i++)
    EXPECT_EQ(records[i].use_count, uses[i] + (records[i].style_sheet_id > 0)) << "use counts come from the runs";
}

TEST_F(DocumentKeys, IndexesAndValuesFromTheFileAreKeptInsideTheDocument) {
  StylerRef source = Built(docbuild::BuilderRecipe(3));
  StylerDocument* src = DocumentOf(source);
  // Three fonts; style 0 names font 9, and a use count of 0, an insertion style of 900, a small-caps
  // index past the table and an embed proc and reference from another run.
  for (int i = 0; i < 2; i++) {
    FontInfo font = globals->default_font;
    font.family_id = int16_t(100 + i);
    std::memcpy(AppendMemory(src->fonts.get(), 1, 0), &font, sizeof font);
    UnuseMemory(src->fonts.get());
  }
  ASSERT_EQ(GetMemorySize(src->fonts.get()), 3);
  // The pointer holds only until UnuseMemory, since handles can move whenever memory is resized.
  // That is why s is fetched again after Save.
  StyleInfo* s = static_cast<StyleInfo*>(UseMemory(src->styles.get()));
  s->font_index = 9;
  s->use_count = 0;
  s->small_caps_index = 5000;
  s->embed_proc = ProcSlot{0x12345678};
  s->embed_ref = reinterpret_cast<MemoryRef>(uintptr_t(0x1000));
  UnuseMemory(src->styles.get());
  src->insert_style = 900;
  src->doc_info.host_hook_handle = 0xDEADBEEF;
  // The sum is 0x241B00. The read must keep 0x1A00 of it and drop 0x100, 0x40000 and 0x200000.
  src->attributes2 = 0x00040000 | 0x100 | 0x200000 | 0x0200 | 0x0800 | 0x1000;
  const std::string bytes = Save(source);
  // The planted embed values are not a real reference or procedure. Once they are in the saved
  // bytes they are taken out again, so that nothing done with source later can follow them.
  s = static_cast<StyleInfo*>(UseMemory(src->styles.get()));
  s->embed_ref = nullptr;
  s->embed_proc = ProcSlot{0};
  UnuseMemory(src->styles.get());

  StylerRef target = New();
  // The hook is tested from both sides: a target that has 77 keeps it, and the fresh document
  // below stays at 0. Neither takes the value in the file.
  DocumentOf(target)->doc_info.host_hook_handle = 77;
  ASSERT_EQ(Read(target, bytes), 0);
  StylerDocument* doc = DocumentOf(target);
  StyleInfo first;
  GetMemoryRecord(doc->styles.get(), 0, &first);
  EXPECT_EQ(first.font_index, 2) << "an index past the fonts takes the last";
  EXPECT_GT(first.use_count, 0);
  EXPECT_EQ(first.small_caps_index, 0);
  EXPECT_EQ(first.embed_proc.raw, 0u);
  EXPECT_FALSE(first.embed_ref);
  EXPECT_EQ(doc->insert_style, 0);
  EXPECT_EQ(doc->doc_info.host_hook_handle, 77u) << "the document's own hook, never the file's";
  EXPECT_EQ(doc->attributes2, 0x0200 | 0x0800 | 0x1000) << "transient bits are dropped";
  EXPECT_EQ(GetMemorySize(doc->styles.get()), GetMemorySize(src->styles.get())) << "the append bits are not acted on";
  StylerRef fresh = ReadNew(bytes);
  EXPECT_EQ(DocumentOf(fresh)->doc_info.host_hook_handle, 0u);
}

TEST_F(DocumentKeys, BrokenTablesFailTheReadAndLeaveTheTarget) {
  StylerRef source = Built(docbuild::BuilderRecipe(2));  // many blocks
  const std::string bytes = Save(source);
  struct Case {
    const char* name;
    int16_t key;
    std::function<void(Element&)> change;
    int16_t error;
  } cases[] = {
      {"a block's text one byte short", 2, [](Element& e) { if (e.info == 0) e.data = "\x03"; }, kErrCorruptElement},
      {"text inside a block, not at its start", 2, [](Element& e) { if (e.info == 0) e.info = 3; }, kErrCorruptElement},
      {"more blocks than the element holds", 1, [](Element& e) { e.info = 0x100000; }, kErrCorruptElement},
      {"more runs than the element holds", 4, [](Element& e) { e.info = 0x7FFFFFFF; }, kErrCorruptElement},
      {"a shape of 70,000 rectangles", 9, [this](Element& e) {
         // Count and data agree and each rectangle is a proper one, so the refusal comes from the
         // number of rectangles and not from a short element.
         e.info = 70000;
         e.data = Packed([](FileWalker* w) { for (int i = 0; i < 70000; i++) sxPackRect(w, new Rectangle{i, 0, i + 1, 1}); });
       }, kErrCorruptElement},
      {"a negative selection count", 12, [](Element& e) { e.info = -4; }, kErrCorruptElement},
      {"a protected document", 0, [this](Element& e) {
         // The version is filled in with the current one, leaving the 0x4000 in item 3 as what
         // stops the read.
         std::vector<int32_t> n(42, 0);
         n[0] = kStreamVersion;
         n[3] = 0x4000;
         e.data = Packed([&](FileWalker* w) { for (int32_t v : n) sxPackNumber(w, v, kTagLong); });
       }, kErrProtectedDocument},
  };
  for (const Case& c : cases) {
    // The elements are split anew for each case, so that one case's damage does not carry over
    // into the next.
    std::vector<Element> elements = Split(bytes);
    for (Element& e : elements)
      if (e.key == c.key) c.change(e);
    // The target has text of its own, because an empty one could not show that a failed read left
    // it alone. Comparing saved bytes before and after covers everything that a save writes.
    StylerRef target = Built(docbuild::BuilderRecipe(1));
    const std::string before = Save(target);
    EXPECT_EQ(Read(target, Join(elements)), c.error) << c.name;
    EXPECT_EQ(Save(target), before) << c.name << ": the target is as it was";
    Dispose(target);
  }
}

TEST_F(DocumentKeys, LineListsAndSelectionsFromTheFileAreCheckedWithKeyThree) {
  // Zero slots are enough to have key 3 saved, as the order check below shows; without the key no
  // line lists would be in the stream to spoil.
  sxSetHandler(globals, 3, ProcSlot{0}, ProcSlot{0}, ProcSlot{0}, ProcSlot{0});
  StylerRef source = Built(docbuild::BuilderRecipe(6));
  // Three blocks with key 3: three key-2 then three key-3 elements, each with its block's begin, in order.
  StylerRef three = New();
  SetBlocks(three, {"abc", "de", "fgh"});
  // Each entry is the key times 100 plus the block's begin, so 205 is the text of the block at 5.
  // This works because the begins here are below 100.
  std::vector<int32_t> order;
  for (const Element& e : Split(Save(three)))
    if (e.key == 2 || e.key == 3) order.push_back(e.key * 100 + e.info);
  EXPECT_EQ(order, (std::vector<int32_t>{200, 203, 205, 300, 303, 305}));
  // A line list whose offsets run past the block is dropped and the block laid out again; selection
  // points past the text are pulled into it and marked stale.
  const std::string bad_lines = Packed([](FileWalker* w) {
    for (int i = 0; i < 3; i++) {
      LineStart line{};
      // The offsets are 0, 30000 and 60000, which rise as they should and fit 16 bits, but the
      // last two lie far beyond the block. The cast to int16_t below turns 60000 into -5536 with
      // the same 16 bits.
      line.offset = uint16_t(i * 30000);
      sxPackNumber(w, int16_t(line.offset), kTagShort);
      for (int k = 0; k < 3; k++) sxPackNumber(w, 0, kTagShort);
      sxPackNumber(w, 0, kTagLong);
      sxPackRect(w, &line.bounds);
    }
  });
  const std::string far_points = Packed([](FileWalker* w) {
    for (int i = 0; i < 2; i++) {
      // The first long is the offset. The second point gets a value one lower than the first, so
      // the pair is in reverse order as well as far beyond the text.
      for (int32_t v : {0x7FFFFF00 - i, 0, 0, 0, 0}) sxPackNumber(w, v, kTagLong);
      sxPackNumber(w, 9999, kTagShort);
      sxPackNumber(w, 0, kTagLong);
      sxPackNumber(w, 0, kTagLong);
      sxPackNumber(w, 0, kTagShort);
    }
  });
  std::vector<Element> elements = Split(Save(source));
  for (Element& e : elements) {
    if (e.key == 3 && e.info == 0) e.data = bad_lines;
    if (e.key == 12) {
      e.data = far_points;
      // For key 12 info counts points, not selections: 2 here gives the single selection checked
      // below.
      e.info = 2;
    }
  }
  StylerRef read = ReadNew(Join(elements));
  StylerDocument* doc = DocumentOf(read);
  Textblock first;
  GetMemoryRecord(doc->textblocks.get(), 0, &first);
  // The list has two records again, not the three from the file, and bit 0x0080 is set on the
  // block.
  EXPECT_EQ(GetMemorySize(first.lines.get()), 2);
  EXPECT_TRUE(first.block_flags & 0x0080);
  ASSERT_EQ(doc->num_selections, 1);
  for (const SelectPoint& p : Records<SelectPoint>(doc->select_list.get())) {
    EXPECT_LE(p.offset, doc->text_size);
    EXPECT_EQ(p.line_index, 0);
    EXPECT_TRUE(p.select_flags & SELECT_STALE);
  }
}

TEST_F(DocumentKeys, DocInfoReferencesAndFontNames) {
  StylerRef source = New();
  StylerDocument* src = DocumentOf(source);
  const std::string held = "second";
  // The reference is made under the document's ID, as Build does, so that it belongs to source and
  // not to the test.
  UnderDocumentID(src, [&] { src->doc_info.info_refs[1] = enginetest::RefHolding(g, held); });
  StylerRef read = ReadNew(Save(source));
  const DocInfo& info = DocumentOf(read)->doc_info;
  ASSERT_TRUE(info.info_refs[0]) << "a NULL before bytes reads back empty";
  EXPECT_EQ(GetByteSize(info.info_refs[0].get()), 0);
  EXPECT_EQ(enginetest::RefBytes(info.info_refs[1].get()), held);
  // Only a NULL before the last reference with bytes comes back as an empty ref. Those after it
  // stay NULL, and so do all of them when no reference holds bytes.
  for (int i = 2; i < 6; i++) EXPECT_FALSE(info.info_refs[i]);
  EXPECT_FALSE(info.info_ref_7);
  StylerRef none = ReadNew(Save(New()));
  for (int i = 0; i < 6; i++) EXPECT_FALSE(DocumentOf(none)->doc_info.info_refs[i]);
  // A length byte past 63 and a zero-terminated name without its zero end inside the name.
  const std::string fonts = Packed([](FileWalker* w) {
    for (int k = 0; k < 2; k++) {
      // The same name serves both entries. Read as a length, its first byte of 200 is past 63;
      // read as a zero-terminated name, its 64 bytes have no zero. The checks below want the
      // length brought within 63 and a zero at index 63.
      std::string name(80, 'N');
      name[0] = char(200);
      sxPackBytes(w, name.data(), 80);
      sxPackBytes(w, name.data(), 64);
      sxPackNumber(w, k ? kFontNameIsCString : 0, kTagShort);
      for (int i = 0; i < 3; i++) sxPackNumber(w, 0, kTagShort);
      for (int i = 0; i < 12; i++) sxPackNumber(w, 1, kTagLong);
      sxPackNumber(w, 0, kTagShort);
    }
  });
  StylerRef named = ReadNew(Edited(New(), 8, [&](Element& e) { e.data = fonts; e.info = 2; }));
  const auto got = Records<FontInfo>(DocumentOf(named)->fonts.get());
  ASSERT_EQ(got.size(), 2u);
  EXPECT_LE(got[0].name[0], 63);
  EXPECT_EQ(got[1].name[63], 0);
}

// Cut at every length and with boundary bytes at every position, a stream reads to an error (the target
// unchanged) or to a document that saves and reads again.
TEST_F(DocumentKeys, DamagedStreamsReadToAnErrorOrASoundDocument) {
  for (int which : {1, 6, 10}) {
    const std::string bytes = Save(Built(docbuild::BuilderRecipe(which)));
    StylerRef target = Built(docbuild::BuilderRecipe(7));
    const std::string before = Save(target);
    // Each check must leave the target as it found it, since the next one compares against the
    // same saved bytes. A failed read has to do that by itself; after a successful one the target
    // is read back from before.
    auto check = [&](const std::string& damaged, const std::string& what) {
      const int16_t err = Read(target, damaged);
      if (err) {
        ASSERT_EQ(Save(target), before) << what;
      } else {
        StylerRef again = New();
        ASSERT_EQ(Read(again, Save(target)), 0) << what;
        Dispose(again);
        ASSERT_EQ(Read(target, before), 0);
      }
    };
    // The step grows with the stream to limit the number of reads. Streams under 400 bytes are cut
    // at every length, while one of 2000 bytes is cut at every sixth (1 + 2000 / 400). The byte
    // loop below does the same with 300.
    for (size_t cut = 0; cut < bytes.size(); cut += 1 + bytes.size() / 400) check(bytes.substr(0, cut), "cut");
    const uint8_t boundary[] = {0x00, 0x01, 0x02, 0x03, 0x7F, 0x80, 0xC2, 0xFF};
    for (size_t at = 0; at < bytes.size(); at += 1 + bytes.size() / 300)
      for (uint8_t b : boundary) {
        std::string damaged = bytes;
        damaged[at] = char(b);
        check(damaged, "byte " + std::to_string(at));
      }
    Dispose(target);
  }
}

}  // namespace

#include "textengine/files/embed_record.h"

namespace {

// An EmbedRecord of every type but 4 (no control crosses runs) packs and unpacks to itself; the stored
// data number is only a flag, and damaged type data is refused.
TEST_F(DocumentKeys, EmbedRecordsOfEveryTypePackAndUnpackToThemselves) {
  StylerRef ref = New();
  StylerDocument* doc = DocumentOf(ref);
  auto bytes_ref = [&](const std::string& bytes) { return enginetest::RefHolding(g, bytes); };
  for (int32_t type : {0, 1, 2, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 28, 29, 35, 1024}) {
    SCOPED_TRACE(type);
    EmbedRecord e{};
    e.record_version = 3;
    // A bit above the type is set too: the reader has to pick the type's data by the low part and
    // still return the whole word unchanged.
    e.type_word = type | 0x40000;
    e.width = 30; e.height = 20; e.descent = 4; e.spare_long = 9; e.param = 60; e.refcon = 77;
    for (int i = 0; i < 4; i++) e.insets[i] = int16_t(i + 1);
    // The fill differs by position and by type, so bytes that are shifted or left from another
    // round show up. Values wrap at 256: for i = 43 and type 24 the sum 325 is stored as 69.
    for (int i = 0; i < 44; i++) e.inline_data[i] = uint8_t(i * 7 + type);
    for (int i = 0; i < 14; i++) e.inline_data_2[i] = uint8_t(i + 100);
    MemoryRef colors = nullptr;
    if (type == 5) {
      std::string record(48, '\x05');
      colors = bytes_ref("colour table bytes");
      e.data_ref = bytes_ref(record);
    } else if (type == 6) {
      // An 8-byte header with the point count at offset 6, then 8 bytes for each of the three
      // points, 32 in all.
      std::string poly(8 + 3 * 8, '\0');
      poly[6] = 3;
      for (size_t i = 8; i < poly.size(); i++) poly[i] = char(i);
      e.data_ref = bytes_ref(poly);
    } else if (type == 10) {
      // An 8-byte header with the item count at offset 6, then items of 28 and 36 bytes, each
      // giving its own size at its offset 8: list[16] is 28 and list[44] is 36. Only the second
      // item has data beyond its first 28 bytes, and the loop fills those last 8.
      std::string list(8 + 28 + 36, '\0');
      list[6] = 2;
      list[8 + 8] = 28;
      list[8 + 28 + 8] = 36;
      for (size_t i = 8 + 28 + 28; i < list.size(); i++) list[i] = char(i);
      e.data_ref = bytes_ref(list);
    } else if (type == 11 || type == 12 || type == 13 || type == 28 || type == 29) {
      e.data_ref = bytes_ref(std::string(61, 't'));
    } else if (type == 8) {
      // A picture is a plain handle; it reads back as a ref of its bytes (the embed layer makes the handle).
      Handle picture = NewHandle(21);
      std::memcpy(picture->get(), "picture or data bytes", 21);
      e.data_ref = picture;
    } else if (type == 9 || (type >= 15 && type <= 20)) {
      e.data_ref = bytes_ref("picture or data bytes");
    }
    if (colors) {
      const RefField field = colors;
      // The record holds the colour table as a 4-byte RefField, not as a host pointer, so the
      // field is what gets copied in.
      std::memcpy(static_cast<uint8_t*>(UseMemory(e.data_ref.get())) + kBitmapColorOffset, &field, 4);
      UnuseMemory(e.data_ref.get());
    }
    const std::string packed = Packed([&](FileWalker* w) { sxPackEmbedRecord(w, &e, 0x1234); });
    MemoryRef data = enginetest::RefHolding(g, packed);
    FileWalker w;
    sxStartUnpacking(&w, data);
    MemoryRef back_ref = sxUnpackEmbedRecord(doc, &w);
    sxEndUnpacking(&w);
    DisposeMemory(data);
    EmbedRecord back;
    GetMemoryRecord(back_ref, 0, &back);
    EXPECT_EQ(back.stored_identity, 0x1234);
    EXPECT_EQ(back.record_version, 3);
    for (auto field : {&EmbedRecord::type_word, &EmbedRecord::width, &EmbedRecord::height, &EmbedRecord::descent,
                       &EmbedRecord::spare_long, &EmbedRecord::param, &EmbedRecord::refcon})
      EXPECT_EQ(back.*field, e.*field);
    EXPECT_EQ(0, std::memcmp(back.insets, e.insets, sizeof e.insets));
    EXPECT_EQ(0, std::memcmp(back.inline_data, e.inline_data, sizeof e.inline_data));
    EXPECT_EQ(0, std::memcmp(back.inline_data_2, e.inline_data_2, sizeof e.inline_data_2));
    EXPECT_EQ(bool(back.data_ref), bool(e.data_ref));
    if (e.data_ref) {
      EXPECT_NE(back.data_ref.get(), e.data_ref.get()) << "a reference made afresh";
      // The picture of type 8 is a plain handle without a memory header, so its 21 bytes are read
      // directly; RefBytes is for refs.
      std::string want = type == 8 ? std::string(e.data_ref.get()->get(), 21) : enginetest::RefBytes(e.data_ref.get());
      std::string got = enginetest::RefBytes(back.data_ref.get());
      // The colour reference inside the record is made anew by the read, so its value differs. The
      // table's bytes are compared first, and then the 4 bytes of the reference are zeroed on both
      // sides to let the rest match.
      if (type == 5) {
        RefField back_colors;
        std::memcpy(&back_colors, got.data() + kBitmapColorOffset, 4);
        ASSERT_TRUE(back_colors);
        EXPECT_EQ(enginetest::RefBytes(back_colors.get()), "colour table bytes");
        want.replace(kBitmapColorOffset, 4, 4, '\0');
        got.replace(kBitmapColorOffset, 4, 4, '\0');
      }
      EXPECT_EQ(got, want);
    }
    // The read record and the one built here share nothing, so each is disposed of. What the test
    // made goes by its kind: the colour table and the data refs as refs, the type 8 picture as a
    // handle.
    sxDisposeReadEmbed(back_ref);
    DisposeMemoryOrNil(colors);
    if (type == 8) DisposeHandle(e.data_ref.get());
    else DisposeMemoryOrNil(e.data_ref.get());
  }
}

TEST_F(DocumentKeys, EmbedTypeDataBreakingItsSizesIsRefused) {
  StylerRef ref = New();
  // Packs a complete record up to its type data, with the flag that says data follows. The fixed
  // fields are all in order, which leaves the part put by data as the reason for an error.
  auto element = [&](int32_t type, const std::function<void(FileWalker*)>& data) {
    return Packed([&](FileWalker* w) {
      sxPackNumber(w, 1, kTagLong);
      sxPackNumber(w, 3, kTagLong);
      sxPackNumber(w, type, kTagLong);
      for (int i = 0; i < 6; i++) sxPackNumber(w, 0, kTagLong);
      sxPackNumber(w, 1, kTagLong);  // data follows
      for (int i = 0; i < 4; i++) sxPackNumber(w, 0, kTagShort);
      uint8_t zero[44] = {};
      sxPackBytes(w, zero, 44);
      sxPackBytes(w, zero, 14);
      data(w);
    });
  };
  auto header = [](FileWalker* w) {
    for (int i = 0; i < 2; i++) sxPackNumber(w, 0, kTagShort);
    for (int i = 0; i < 2; i++) sxPackNumber(w, 0, kTagLong);
    const Rectangle r{};
    sxPackRect(w, &r);
  };
  const std::string cases[] = {
      element(6, [](FileWalker* w) {  // a polygon of 500 points in 16 bytes
        // 16 bytes have room for the 8-byte header and one point, while 500 points need 8 + 500 *
        // 8 = 4008. The 1000 numbers that follow are really there, so the element does not simply
        // run out.
        sxPackNumber(w, 16, kTagLong);
        for (int v : {10, 10, 0, 500}) sxPackNumber(w, v, kTagShort);
        for (int i = 0; i < 1000; i++) sxPackNumber(w, i, kTagLong);
      }),
      element(10, [&](FileWalker* w) {  // a drawing list whose item size is 0
        header(w);
        sxPackNumber(w, 64, kTagLong);
        for (int v : {10, 10, 0, 1}) sxPackNumber(w, v, kTagShort);
        // Two shorts and two longs start the item, and the second long is its size. A size of 0
        // would not move a walk through the list forward.
        for (int i = 0; i < 4; i++) sxPackNumber(w, 0, i < 2 ? kTagShort : kTagLong);
        for (int i = 0; i < 20; i++) sxPackNumber(w, 1, kTagLong);
      }),
      element(10, [&](FileWalker* w) {  // an item running past the list
        header(w);
        // The list has 40 bytes, so 32 remain for the item after the header, but the item claims
        // 400. Enough numbers follow that the size check, not the end of the element, must catch
        // it.
        sxPackNumber(w, 40, kTagLong);
        for (int v : {10, 10, 0, 1}) sxPackNumber(w, v, kTagShort);
        sxPackNumber(w, 1, kTagShort);
        sxPackNumber(w, 0, kTagShort);
        sxPackNumber(w, 0, kTagLong);
        sxPackNumber(w, 400, kTagLong);
        for (int i = 0; i < 200; i++) sxPackNumber(w, 1, kTagLong);
      }),
      element(5, [&](FileWalker* w) {  // a bitmap record longer than the element
        header(w);
        sxPackNumber(w, 100000, kTagLong);
        sxPackBytes(w, "abc", 3);
      }),
  };
  for (const std::string& bytes : cases) {
    MemoryRef data = enginetest::RefHolding(g, bytes);
    // The strings are built before this point because a failure leaves the body without running
    // destructors.
    const int16_t error = enginetest::Raised(g, [&] {
      FileWalker w;
      sxStartUnpacking(&w, data);
      sxDisposeReadEmbed(sxUnpackEmbedRecord(DocumentOf(ref), &w));
      sxEndUnpacking(&w);
    });
    EXPECT_EQ(error, kErrCorruptElement);
    // A failed unpack never gets to sxEndUnpacking, so uses of data may still be open. They are
    // released before the ref is disposed of.
    UnuseAllMemory(g, GetMemoryRefID(data));
    DisposeMemory(data);
  }
}

}  // namespace
