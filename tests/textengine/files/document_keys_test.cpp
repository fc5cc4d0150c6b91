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

struct Element {
  int16_t key;
  int32_t info;
  std::string data;
};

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

std::string Join(const std::vector<Element>& elements) {
  std::string out;
  for (const Element& e : elements) {
    char header[20];
    sxWriteElementHeader(e.key, int32_t(e.data.size()), e.info, header);
    out += std::string(header, 20) + e.data;
  }
  return out;
}

std::string BytesOrNone(MemoryRef ref) { return ref ? enginetest::RefBytes(ref) : std::string("(none)"); }

class DocumentKeys : public enginetest::DocumentTest {
 protected:
  // The extra tab stops are saved only by applications that add key 25.
  void SetUp() override {
    DocumentTest::SetUp();
    sxSetHandler(globals, 25, ProcSlot{0}, ProcSlot{0}, ProcSlot{0}, ProcSlot{0});
  }
  StylerRef Built(const docbuild::Recipe& recipe) {
    StylerRef ref = New();
    docbuild::Build(ref, recipe);
    return ref;
  }
  std::string Save(StylerRef ref) {
    MemoryRef stream = sxAllocateNewRef(g, 1, 0, 0, 0);
    int32_t position = 0;
    EXPECT_EQ(sxSaveDoc(ref, &position, nullptr, 0, &sxMemoryWriteProc, stream, 0), 0);
    std::string bytes = enginetest::RefBytes(stream);
    DisposeMemory(stream);
    return bytes;
  }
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
    std::vector<Element> elements = Split(Save(ref));
    for (Element& e : elements)
      if (e.key == key) change(e);
    return Join(elements);
  }
  template <class Record>
  std::vector<Record> Records(MemoryRef ref) {
    std::vector<Record> out(ref ? size_t(GetMemorySize(ref)) : 0);
    for (size_t i = 0; i < out.size(); i++) GetMemoryRecord(ref, int32_t(i), &out[i]);
    return out;
  }
  std::string Text(StylerRef ref) {
    std::string out;
    for (const Textblock& b : Records<Textblock>(DocumentOf(ref)->textblocks.get())) out += enginetest::RefBytes(b.text.get());
    return out;
  }
  // The document's meaning: text, runs, records as stored, areas, selection, lists and DocInfo.
  void ExpectSameMeaning(StylerRef a_ref, StylerRef b_ref, const std::string& what) {
    StylerDocument* a = DocumentOf(a_ref);
    StylerDocument* b = DocumentOf(b_ref);
    EXPECT_EQ(Text(a_ref), Text(b_ref)) << what;
    EXPECT_EQ(a->text_size, b->text_size) << what;
    for (auto field : {&StylerDocument::style_runs, &StylerDocument::par_runs, &StylerDocument::vis_area,
                       &StylerDocument::page_area, &StylerDocument::exclude_area, &StylerDocument::pair_list,
                       &StylerDocument::container_refcons, &StylerDocument::exclusion_refcons})
      EXPECT_EQ(BytesOrNone((a->*field).get()), BytesOrNone((b->*field).get())) << what;
    EXPECT_EQ(testing::PrintToString(BytesOrNone(a->sub_refs[kExtraTabsSubRef].get())), testing::PrintToString(BytesOrNone(b->sub_refs[kExtraTabsSubRef].get()))) << what;
    const auto sa = Records<StyleInfo>(a->styles.get()), sb = Records<StyleInfo>(b->styles.get());
    ASSERT_EQ(sa.size(), sb.size()) << what;
    for (size_t i = 0; i < sa.size(); i++) {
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
    for (size_t i = 0; i < 2u * a->num_selections && i < pts_a.size() && i < pts_b.size(); i++)
      EXPECT_EQ(pts_a[i].offset, pts_b[i].offset) << what << " point " << i;
    DocInfo ia = a->doc_info, ib = b->doc_info;
    for (int i = 0; i < 7; i++) {
      RefField ra = i < 6 ? ia.info_refs[i] : ia.info_ref_7, rb = i < 6 ? ib.info_refs[i] : ib.info_ref_7;
      // A NULL reference before one with bytes reads back empty.
      EXPECT_EQ(ra ? enginetest::RefBytes(ra.get()) : "", rb ? enginetest::RefBytes(rb.get()) : "") << what << " DocInfo reference " << i;
    }
    std::memset(ia.info_refs, 0, sizeof ia.info_refs);
    std::memset(ib.info_refs, 0, sizeof ib.info_refs);
    ia.info_ref_7 = ib.info_ref_7 = nullptr;
    ia.host_hook_handle = ib.host_hook_handle = 0;
    EXPECT_EQ(0, std::memcmp(&ia, &ib, sizeof ia)) << what;
  }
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

TEST_F(DocumentKeys, BuilderDocumentsRoundTripToTheSameBytesAndMeaning) {
  for (int i = 0; i < docbuild::kBuilderDocuments; i++) RoundTrip(docbuild::BuilderRecipe(i), "builder " + std::to_string(i));
}

TEST_F(DocumentKeys, SeededRandomDocumentsRoundTrip) {
  docbuild::Rng rng(99);
  for (int i = 0; i < 2000; i++) {
    docbuild::Recipe r;
    r.seed = uint32_t(1000 + i);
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
    if (HasFailure()) break;
  }
}

}  // namespace
