// Merge fields: the default merge proc, a native proc that replaces each field with a name or with
// nothing, the exact original after a revert, two merges in a row, a restore that keeps the merged
// text, editing refused from inside the proc, and a merge whose copy of the unmerged text failed.
#include <map>
#include <string>
#include <vector>

#include "clipboard_support.h"
#include "macshim/memory/Memory.h"
#include "textengine/core/procedures.h"
#include "textengine/editing/edit_frame.h"

namespace {

using namespace textengine;
using enginetest::CharPicture;
using enginetest::PictureOf;
using enginetest::StyleBytes;
using enginetest::TextOf;

// Stored in user_data of the field styles and of match, so a merge finds its fields by this one
// value.
constexpr int32_t kFieldMark = 77;

std::map<std::string, std::string> gValues;  // a field's text -> its replacement ("" removes it)
std::vector<std::string> gAsked;
StylerRef gEditRef = nullptr;
// Starts at -1, so the 0 of a refused insertion can be told from an insertion that was never
// tried.
int16_t gEditResult = -1;

// Looks the run's text up in gValues: an unknown text returns 0 and stays as it is, a known one
// returns 1. The replacement is written only when a buffer is passed; without one the call just
// answers whether the field would change. An empty value sizes the buffer to 0, which removes the
// field's text.
int32_t NameMerge(StylerDocument*, StyleInfo*, uint8_t* text, int16_t length, MemoryRef buffer, int32_t) {
  const std::string field(reinterpret_cast<const char*>(text), size_t(uint16_t(length)));
  gAsked.push_back(field);
  // Tries to edit the document in the middle of the merge. Had it gone in, "junk" would stand at
  // the start of the text and fail the text check.
  if (gEditRef) gEditResult = sxInsert(gEditRef, "junk", 4, 0, kInsertData, 0, 0);
  const auto found = gValues.find(field);
  if (found == gValues.end()) return 0;
  if (buffer) {
    SetMemorySize(buffer, int32_t(found->second.size()));
    if (!found->second.empty()) std::memcpy(UseMemory(buffer), found->second.data(), found->second.size());
    UnuseMemory(buffer);
  }
  return 1;
}

class Merge : public enginetest::ClipboardTest {
 protected:
  // The globals outlive a test, so each one starts with fresh values and no edit from inside the
  // proc.
  void SetUp() override {
    ClipboardTest::SetUp();
    gValues = {{"NAME", "Alice"}, {"CITY", ""}, {"ZIP", "12345"}};
    gAsked.clear();
    gEditRef = nullptr;
    gEditResult = -1;
    std::memset(&match, 0, sizeof match);
    sxInitStyleMask(&mask, 0);
    match.user_data = kFieldMark;
    // All bits set, so that user_data counts in the comparison with match.
    mask.user_data = -1;
  }
  // "Dear NAME of CITY, ZIPcode" with NAME, CITY and ZIP as fields.
  void Letter(bool with_proc = true) {
    Select(0, 0);
    Put("Dear NAME of CITY, ZIPcode");
    field = StyleWith(doc, [&](StyleInfo& s) {
      s.user_data = kFieldMark;
      s.styles[kUnderline] = 1;
      if (with_proc) s.procs.slot[kStyleMergeProc] = ProcSlotOf(&NameMerge);
    });
    // The fields are NAME at [5, 9), CITY at [13, 17) and ZIP at [19, 22). The text is 26 bytes
    // long, so the terminator stands at 28, two past its end.
    SetTable(doc->style_runs.get(), {{0, 0}, {5, field}, {9, 0}, {13, field}, {17, 0}, {19, field}, {22, 0}, {28, 0}});
  }
  StyleInfo match, mask;
  uint16_t field = 0;
};

TEST_F(Merge, TheDefaultMergeProcChangesNothing) {
  Letter(false);
  const CharPicture before = PictureOf(doc);
  const int32_t counter = doc->change_ctr;
  EXPECT_FALSE(sxMergeText(ref, &match, &mask, nullptr, 0, 0));
  EXPECT_EQ(PictureOf(doc), before);
  EXPECT_EQ(doc->change_ctr, counter);
  EXPECT_EQ(doc->merge_copy.get(), nullptr);
}

TEST_F(Merge, FieldsAreReplacedAndARevertGivesBackTheOriginal) {
  Letter();
  const CharPicture before = PictureOf(doc, false);
  const int32_t counter = doc->change_ctr;
  EXPECT_TRUE(sxMergeText(ref, &match, &mask, nullptr, 5, 0));
  ExpectConsistent("Dear Alice of , 12345code");
  // Two replacements and one removal count as a single change.
  EXPECT_EQ(doc->change_ctr, counter + 1);
  EXPECT_TRUE(doc->attributes & kAttrMerged);
  EXPECT_TRUE(Style(sxStyleIndexAt(doc, 5))->class_bits & kClassMergeReplaced);
  // In the merged text Alice covers [5, 10) and CITY is gone, so 12345 begins at 16.
  EXPECT_EQ(StyleBytes(doc, 5).substr(2, 60), StyleBytes(doc, 16).substr(2, 60));  // replacements keep the field's style
  sxRestoreMerge(ref, 1, 0);
  EXPECT_TRUE(PictureOf(doc, false) == before) << enginetest::FirstDifference(PictureOf(doc, false), before);
  ExpectConsistent(before.text);
  EXPECT_EQ(doc->change_ctr, counter);  // the restore's one decrement
  EXPECT_EQ(doc->merge_copy.get(), nullptr);
  EXPECT_FALSE(doc->attributes & kAttrMerged);
}

TEST_F(Merge, TwoMergesInARowWorkOnTheUnmergedFields) {
  Letter();
  const int32_t counter = doc->change_ctr;
  EXPECT_TRUE(sxMergeText(ref, &match, &mask, nullptr, 0, 0));
  gValues["NAME"] = "Bob";
  gAsked.clear();
  EXPECT_TRUE(sxMergeText(ref, &match, &mask, nullptr, 0, 0));
  ExpectConsistent("Dear Bob of , 12345code");
  // The proc is asked about the original texts, not about "Alice", so the second merge starts from
  // the unmerged text. With a merge already in force each field is asked once, not twice.
  EXPECT_EQ(gAsked, (std::vector<std::string>{"NAME", "CITY", "ZIP"}));
  EXPECT_EQ(doc->change_ctr, counter + 2);
  sxRestoreMerge(ref, 1, 0);
  ExpectConsistent("Dear NAME of CITY, ZIPcode");
}

TEST_F(Merge, ARestoreWithoutRevertKeepsTheMergedText) {
  Letter();
  const int32_t counter = doc->change_ctr;
  sxMergeText(ref, &match, &mask, nullptr, 0, 0);
  // Without a revert the copy is dropped and the counter still goes back by one, but the text
  // stays merged. From then on there is no original to return to.
  sxRestoreMerge(ref, 0, 0);
  ExpectConsistent("Dear Alice of , 12345code");
  EXPECT_EQ(doc->change_ctr, counter);
  EXPECT_EQ(doc->merge_copy.get(), nullptr);
  sxRestoreMerge(ref, 1, 0);  // nothing in force: nothing happens
  EXPECT_EQ(doc->change_ctr, counter);
  gAsked.clear();
  gValues["Alice"] = "Carol";
  EXPECT_TRUE(sxMergeText(ref, &match, &mask, nullptr, 0, 0));
  // The merged text is the field now (asked by both passes).
  EXPECT_EQ(gAsked, (std::vector<std::string>{"Alice", "12345", "Alice", "12345"}));
  ExpectConsistent("Dear Carol of , 12345code");
}

TEST_F(Merge, AnEmptiedFieldLetsTheNextRunBeExaminedAtItsOffset) {
  Put("ab");
  const uint16_t other_field = StyleWith(doc, [&](StyleInfo& s) {
    s.user_data = kFieldMark;
    s.styles[kBold] = 1;
    s.procs.slot[kStyleMergeProc] = ProcSlotOf(&NameMerge);
  });
  // Called for the field style it makes; its text is deleted again below.
  Letter();
  // "CITY" (emptied) directly followed by "ZIP" in another field style.
  Delete(0, doc->text_size);
  Put("xCITYZIPy");
  // Neighbouring runs may not share a style index, hence the second field style. Once CITY at [1,
  // 5) is emptied, ZIP moves from 5 to 1, the offset just handled; a pass that stepped on from
  // there would miss it.
  SetTable(doc->style_runs.get(), {{0, 0}, {1, field}, {5, other_field}, {8, 0}, {11, 0}});
  EXPECT_TRUE(sxMergeText(ref, &match, &mask, nullptr, 0, 0));
  ExpectConsistent("x12345y");
  EXPECT_EQ(gAsked, (std::vector<std::string>{"CITY", "ZIP", "CITY", "ZIP"}));
  sxRestoreMerge(ref, 1, 0);
  ExpectConsistent("xCITYZIPy");
}

TEST_F(Merge, AnEditFromInsideTheMergeProcIsRefused) {
  Letter();
  gEditRef = ref;
  EXPECT_TRUE(sxMergeText(ref, &match, &mask, nullptr, 0, 0));
  EXPECT_EQ(gEditResult, 0);
  ExpectConsistent("Dear Alice of , 12345code");
  gEditRef = nullptr;
  sxRestoreMerge(ref, 1, 0);
  ExpectConsistent("Dear NAME of CITY, ZIPcode");
  // The refusal must end with the merge, or the insertion below would be refused too.
  EXPECT_FALSE(DocumentBusy(doc));
  Put("ok", 0);  // editing works again after the pass
  ExpectConsistent("okDear NAME of CITY, ZIPcode");
}

// Repeats the merge with 16 more bytes allowed each time until it succeeds. Every failed round
// must return 0 and leave the text, styles, counter and memory as they were.
TEST_F(Merge, AMergeWhoseCopyFailedMergesNothing) {
  Letter();
  const CharPicture before = PictureOf(doc, false);
  int failures = 0;
  for (Size limit = 0; limit < 400000; limit += 16) {
    const int32_t counter = doc->change_ctr;
    DropReserve();
    const int32_t refs = LiveRefs(), allocated = g->total_allocated;
    // A limit of 0 lifts the restriction, as the call after the merge does, so the 1 added keeps
    // the first round limited.
    ShimTest_SetMemoryLimit(limit + 1);
    const int16_t merged = sxMergeText(ref, &match, &mask, nullptr, 0, 0);
    ShimTest_SetMemoryLimit(0);
    sxReserveMemory(g);
    if (merged) {
      ExpectConsistent("Dear Alice of , 12345code");
      sxRestoreMerge(ref, 1, 0);
      EXPECT_TRUE(PictureOf(doc, false) == before) << enginetest::FirstDifference(PictureOf(doc, false), before);
      break;
    }
    failures++;
    // Text and styles are compared before the whole picture, so a failure shows which part
    // differs.
    ASSERT_EQ(PictureOf(doc, false).text, before.text) << "limit " << limit;
    ASSERT_TRUE(PictureOf(doc, false).styles == before.styles) << "limit " << limit;
    ASSERT_TRUE(PictureOf(doc, false) == before)
        << "limit " << limit << ": " << enginetest::FirstDifference(PictureOf(doc, false), before);
    EXPECT_EQ(doc->change_ctr, counter);
    EXPECT_EQ(doc->merge_copy.get(), nullptr);
    // The total was noted with the reserve dropped, and the reserve has been taken again since.
    // Its size is left out for the comparison and then put back.
    g->total_allocated -= kReserveSize;
    EXPECT_EQ(LiveRefs(), refs) << "limit " << limit;
    EXPECT_EQ(g->total_allocated, allocated) << "limit " << limit;
    g->total_allocated += kReserveSize;
  }
  // Shows that the limits really made merges fail; a merge that succeeded at once would have
  // tested nothing.
  EXPECT_GT(failures, 3);
}

}  // namespace
