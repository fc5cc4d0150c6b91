// Text blocks: locating offsets, exposing blocks and text, and normalising (merging, splitting, the
// largest block).
#include "document_support.h"
#include "textengine/core/hooks.h"
#include "textengine/document/areas.h"

namespace {

using namespace enginetest;
using namespace textengine;

// Fills a document with known blocks through SetBlocks, then checks how offsets, marks and hooks
// act on them, reading the result back as spans or text. The installed procs are plain functions
// with no test object, so they reach the tests through file-level globals: one holds the answer to
// give, the other collects the calls received. Those globals outlive a test and must be set or
// cleared before the call that uses them.
class TextBlocks : public DocumentTest {};

typedef std::vector<std::pair<int32_t, int32_t>> Spans;

int32_t gBreakAnswer = 0;
int32_t FixedBreakBlockProc(StylerDocument*, Textblock*) { return gBreakAnswer; }

TEST_F(TextBlocks, OffsetsFindTheirBlocks) {
  StylerRef ref = New();
  SetBlocks(ref, {"0123456789", "abcde", "XYZ"});
  struct Case { int32_t offset; int32_t index; };
  // The blocks begin at 0, 10 and 15 and the text ends at 18. A shared boundary belongs to the
  // later block, so 10 gives index 1, while 18 and 99 stay in the last block.
  for (Case c : {Case{0, 0}, Case{9, 0}, Case{10, 1}, Case{14, 1}, Case{15, 2}, Case{18, 2}, Case{99, 2},
                 Case{-5, 0}}) {
    Textblock b;
    EXPECT_EQ(sxGetTextblock(ref, c.offset, &b, 0), c.index) << "offset " << c.offset;
  }
  StylerDocument* doc = UseDocument(ref);
  SelectPoint point{};
  point.offset = 12;
  // Overwriting the first selection point puts the selection start at 12, inside the block from 10
  // to 15.
  std::memcpy(UseMemory(doc->select_list.get()), &point, sizeof point);
  UnuseMemory(doc->select_list.get());
  UnuseDocument(ref);
  Textblock b;
  EXPECT_EQ(sxGetTextblock(ref, -1, &b, 0), 1) << "-1 is the selection start";
  EXPECT_EQ(b.begin, 10);

  MemoryRef text = nullptr;
  int32_t length = 0;
  uint8_t* at = sxExamineText(ref, 0, &text, &length);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(*at, '0');
  EXPECT_EQ(length, 10);
  // A successful call leaves the text locked, and the caller must release it with UnuseMemory.
  EXPECT_EQ(HeaderOf(text)->lock_count, 1);
  UnuseMemory(text);
  EXPECT_EQ(sxExamineText(ref, 18, &text, &length), nullptr) << "at the text end";
  EXPECT_EQ(sxExamineText(ref, 17, &text, &length)[0], 'Z');
  UnuseMemory(text);

  StylerDocument* d = UseDocument(ref);
  EXPECT_EQ(sxClampOffset(d, -1), 12);
  EXPECT_EQ(sxClampOffset(d, -5), 0);
  EXPECT_EQ(sxClampOffset(d, 28), 18);
  UnuseDocument(ref);
}

TEST_F(TextBlocks, NormalisingMergesEmptyAndMarkedBlocks) {
  StylerRef ref = New();
  SetBlocks(ref, {"", "", ""});
  StylerDocument* doc = UseDocument(ref);
  EXPECT_TRUE(sxNormaliseTextblocks(doc));
  UnuseDocument(ref);
  EXPECT_EQ(Blocks(ref), (Spans{{0, 0}})) << "no text leaves one empty block";

  SetBlocks(ref, {"ab", "cd", "", "ef"});
  doc = UseDocument(ref);
  Textblock first;
  GetMemoryRecord(doc->textblocks.get(), 0, &first);
  first.block_flags |= TB_MERGE;
  // GetMemoryRecord gave a copy, so the flag counts only once the record is written back. The mark
  // joins "ab" and "cd" as 0 to 4, the empty block goes, and "ef" keeps 4 to 6.
  std::memcpy(UseMemoryRecordAt(doc->textblocks.get(), 0, 0, 1), &first, sizeof first);
  UnuseMemory(doc->textblocks.get());
  EXPECT_TRUE(sxNormaliseTextblocks(doc));
  UnuseDocument(ref);
  EXPECT_EQ(Blocks(ref), (Spans{{0, 4}, {4, 6}}));
  MemoryRef text = nullptr;
  // Reading four bytes through one pointer shows that the text itself was joined, not just the
  // spans.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(sxExamineText(ref, 0, &text, nullptr)), 4), "abcd");
  UnuseMemory(text);
}

TEST_F(TextBlocks, LongBlocksSplitWhereTheHookSays) {
  StylerRef ref = New();
  StylerDocument* doc = UseDocument(ref);
  doc->hooks.slot[kBreakBlockProc] = ProcSlotOf(&FixedBreakBlockProc);
  UnuseDocument(ref);
  struct Case { int32_t length; int32_t answer; Spans expected; };
  const Case cases[] = {
      {4097, 1000, {{0, 1000}, {1000, 4097}}},  // the remainder is not split again in the pass
      {4097, 0, {{0, 4097}}},                   // the hook keeps it whole
      {40000, 0, {{0, 20000}, {20000, 40000}}}, // past the largest block it is split all the same
      {40000, 35000, {{0, 20000}, {20000, 40000}}},  // an answer past the largest block is not taken
  };
  for (const Case& c : cases) {
    gBreakAnswer = c.answer;
    SetBlocks(ref, {std::string(size_t(c.length), 'x')});
    doc = UseDocument(ref);
    sxNormaliseTextblocks(doc);
    UnuseDocument(ref);
    EXPECT_EQ(Blocks(ref), c.expected) << c.length << " " << c.answer;
  }
}

struct ContainerCall {
  int16_t container;
  int16_t verb;
  Rectangle rect;
};
std::vector<ContainerCall> gContainerCalls;
int16_t RecordingContainerProc(StylerDocument*, int16_t container, Rectangle* rect, ScaleFactor*, LongPoint*,
                               int16_t verb, int32_t*) {
  gContainerCalls.push_back({container, verb, *rect});
  return 1;
}

TEST_F(TextBlocks, ContainerRangesCallTheProcForEachContainerWithArea) {
  StylerRef ref = New();
  StylerDocument* doc = UseDocument(ref);
  doc->hooks.slot[kContainerProc] = ProcSlotOf(&RecordingContainerProc);
  // With a second area the page has two parts, so a container index is page times two plus part,
  // all from zero: 3 is page 1, part 1, and 4 is page 2, part 0. The proc receives the index plus
  // one.
  const Rectangle second{0, 400, 1000, 700};
  sxAddRectToShape(doc->page_area.get(), &second);
  gContainerCalls.clear();
  const int32_t from[2] = {0, 100}, to[2] = {0, 50};
  sxEraseContainerRange(doc, nullptr, nullptr, from, to);
  EXPECT_TRUE(gContainerCalls.empty()) << "top below bottom calls nothing, not even the end";

  doc->doc_info.info_flags = kInfoRepeatDown;
  // Each pair is a container index and a vertical position. The first position becomes the top of
  // the first rectangle, and the last one ends the range at 2500.
  const int32_t later[2] = {3, 20};
  const int32_t until[2] = {4, 2500};
  sxEraseContainerRange(doc, nullptr, nullptr, later, until);
  ASSERT_EQ(gContainerCalls.size(), 5u);
  EXPECT_EQ(gContainerCalls[0].container, 4);
  EXPECT_EQ(gContainerCalls[0].rect.left, 400) << "index 3 is the second part of the second page";
  EXPECT_EQ(gContainerCalls[0].rect.top, 20);
  EXPECT_EQ(gContainerCalls[2].rect.left, 0);
  EXPECT_EQ(gContainerCalls[2].rect.top, 2000) << "index 4: the first part, two pages down";
  EXPECT_EQ(gContainerCalls[3].rect.bottom, 2500);
  EXPECT_EQ(gContainerCalls[4].verb, kContainerEnd);
  UnuseDocument(ref);

  char copy[8] = {};
  // The size counts the closing zero, so 4 leaves room for three characters.
  EXPECT_EQ(sxCopyShortString("abcdef", copy, 4), 3);
  EXPECT_EQ(std::string(copy), "abc");
  EXPECT_EQ(sxCopyShortString("a\0cd", copy, 3), 1);
}

}  // namespace
