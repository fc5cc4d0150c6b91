// The transfer block: its layout against a checked-in block, the round trip of text and styles, what counts
// as plain text, and damaged blocks, which must change nothing.
#include <fstream>
#include <iterator>

#include "styled_text_fixture.h"
#include "textengine/core/procedures.h"
#include "textengine/files/document_io.h"
#include "textengine/files/embeds.h"
#include "textengine/files/stream_support.h"

namespace {

using namespace styledtest;

const std::string kTrailerSignature("\x55\xAA\x55\xAA", 4);

std::string BigEndian(uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

class Transfer : public StyledTextTest {
 protected:
  void TearDown() override {
    for (MemoryRef block : blocks_) DisposeMemory(block);
    StyledTextTest::TearDown();
  }
  // The block of doc as bytes ("" for nil).
  std::string Grab(StylerRef doc) {
    MemoryRef block = bridge::GrabStylerData(doc, globals, 0);
    if (!block) return "";
    blocks_.push_back(block);
    return Bytes(block);
  }
  void Put(StylerRef doc, const std::string& bytes) {
    bridge::PutStylerData(doc, g, bytes.data(), int32_t(bytes.size()));
  }
  // The elements of the document part: {key, info, data}.
  struct Element {
    int16_t key;
    int32_t info;
    std::string data;
  };
  static std::vector<Element> Elements(const std::string& block) {
    const uint32_t n = uint32_t(uint8_t(block[block.size() - 8])) << 24 | uint32_t(uint8_t(block[block.size() - 7])) << 16 |
                       uint32_t(uint8_t(block[block.size() - 6])) << 8 | uint8_t(block[block.size() - 5]);
    std::vector<Element> out;
    for (size_t at = n; at + 20 <= block.size() - 8;) {
      int16_t key;
      int32_t size, info;
      if (sxReadElementHeader(reinterpret_cast<const uint8_t*>(block.data() + at), &key, &size, &info)) break;
      out.push_back({key, info, block.substr(at + 20, size_t(size))});
      at += 20 + size_t(size);
    }
    return out;
  }
  std::vector<MemoryRef> blocks_;
};

// The three-byte document's block, byte for byte, is checked in (TEMBREL_WRITE_GOLDEN=1 writes it anew
// after a deliberate change of the stream format).
TEST_F(Transfer, ThreeBytesGiveTheCheckedInBlock) {
  const std::string block = Grab(WithText("abc"));
  ASSERT_GT(block.size(), 11u);
  EXPECT_EQ(block.substr(0, 3), "abc");
  EXPECT_EQ(block.substr(block.size() - 8), BigEndian(3) + kTrailerSignature);
  int text_elements = 0;
  for (const Element& e : Elements(block)) {
    if (e.key != kKeyText) continue;
    text_elements++;
    EXPECT_EQ(e.info, 0);
    EXPECT_EQ(e.data, BigEndian(3)) << "the block's length where its text would be";
  }
  EXPECT_EQ(text_elements, 1);
  EXPECT_EQ(Elements(block).back().key, kEndKey);

  const std::string golden_path = std::string(TEMBREL_FIXTURES) + "/bridge/transfer_abc.block";
  if (getenv("TEMBREL_WRITE_GOLDEN")) std::ofstream(golden_path, std::ios::binary).write(block.data(), std::streamsize(block.size()));
  std::ifstream golden(golden_path, std::ios::binary);
  ASSERT_TRUE(golden) << golden_path;
  EXPECT_EQ(block, std::string(std::istreambuf_iterator<char>(golden), {}));
  ExpectStandardTextHandler();
}

TEST_F(Transfer, AnEmptyDocumentGivesNilAndChangesNothing) {
  StylerRef empty = New();
  const int32_t live = LiveRefs();
  EXPECT_EQ(bridge::GrabStylerData(empty, globals, 0), nullptr);
  EXPECT_EQ(LiveRefs(), live);
}

// Text, style runs and paragraph formats come back in a new shell, over many blocks too; any handler the
// object code had installed is gone afterwards, the standard one in its place.
TEST_F(Transfer, GrabThenPutReproducesTextAndEveryRun) {
  for (int recipe : {1, 2, 3, 4, 5, 14}) {
    SCOPED_TRACE("recipe " + std::to_string(recipe));
    StylerRef source = Built(recipe);
    sxSetHandler(globals, kKeyText, ProcSlot{0x1234}, ProcSlot{0x5678}, ProcSlot{0}, ProcSlot{0});
    const std::string block = Grab(source);
    ASSERT_FALSE(block.empty());
    ExpectStandardTextHandler();
    sxSetHandler(globals, kKeyText, ProcSlot{0x1234}, ProcSlot{0x5678}, ProcSlot{0}, ProcSlot{0});
    StylerRef target = Shell();
    Put(target, block);
    EXPECT_EQ(Text(target), Text(source));
    EXPECT_EQ(Runs(target), Runs(source));
    ExpectStandardTextHandler();
  }
}

// A picture embedded in the text travels in the block and reads back as an embed of its own.
TEST_F(Transfer, EmbeddedObjectsTravelInTheBlock) {
  sxInitEmbedProcs(globals, nullptr, nullptr);
  StylerRef source = Built(1);
  MemoryRef embed = sxCreateEmbed(g, 8, NewHandleClear(64), 0, 0x00100000, 0, 0, 0);
  ASSERT_NE(embed, nullptr);
  sxInsertEmbed(source, embed, 3, 0, nullptr, 0, 0);
  const int32_t all[2] = {0, sxTextSize(source)};
  ASSERT_EQ(sxNumEmbeds(source, all), 1);
  const std::string block = Grab(source);
  ASSERT_FALSE(block.empty());
  StylerRef target = Shell();
  Put(target, block);
  EXPECT_EQ(Text(target), Text(source));
  EXPECT_EQ(sxNumEmbeds(target, all), 1);
}

TEST_F(Transfer, BytesThatAreNotABlockGoInAsTextAtTheSelection) {
  const std::string signed20 = "sixteen bytes..." + kTrailerSignature;
  const struct {
    std::string bytes;
    const char* why;
  } cases[] = {
      {signed20, "20 bytes are text, signature or not"},
      {"plain words, no signature at all", "no signature"},
      {"short" + kTrailerSignature, "short, with the signature"},
  };
  for (const auto& c : cases) {
    StylerRef doc = WithText("<>");
    sxSetSelection(doc, 1, 1, 0, 0);
    Put(doc, c.bytes);
    EXPECT_EQ(Text(doc), "<" + c.bytes + ">") << c.why;
  }
}

// A block with the signature whose checks fail, or whose document does not read, leaves the document as it
// was: its record, its text and the refs it holds.
TEST_F(Transfer, DamagedBlocksChangeNothing) {
  StylerRef source = WithText("abc");
  sxInsert(source, "de", 2, 3, kInsertData, 0, 0);
  const SelectPair bold_range{1, 4};
  StyleInfo bold{}, mask{};
  bold.styles[kBold] = 1;
  mask.styles[kBold] = -1;
  sxSetStyleInfo(source, &bold_range, &bold, &mask, 0);
  const std::string block = Grab(source);
  const size_t n = 5, trailer = block.size() - 8;
  ASSERT_EQ(block.substr(trailer), BigEndian(5) + kTrailerSignature);

  StylerRef target = WithText("unchanged");
  const std::string record = std::string(reinterpret_cast<char*>(DocumentOf(target)), sizeof(StylerDocument));
  const std::vector<std::string> runs = Runs(target);
  const int32_t live = LiveRefs();
  auto expect_unchanged = [&](const std::string& bytes, const std::string& what) {
    Put(target, bytes);
    EXPECT_EQ(Text(target), "unchanged") << what;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(DocumentOf(target)), sizeof(StylerDocument)), record) << what;
    EXPECT_EQ(Runs(target), runs) << what;
    EXPECT_EQ(LiveRefs(), live) << what;
  };
  // N past the end, or leaving no room for an element header before the trailer.
  for (uint32_t bad : {uint32_t(trailer - 19), uint32_t(trailer), uint32_t(block.size()), 0x7FFFFFFFu, 0xFFFFFFFFu})
    expect_unchanged(block.substr(0, trailer) + BigEndian(bad) + kTrailerSignature, "N = " + std::to_string(bad));
  // N not at an element header.
  expect_unchanged(block.substr(0, trailer) + BigEndian(n - 1) + kTrailerSignature, "N one short");
  // Text element lengths past N, alone or summed.
  for (uint32_t bad : {6u, 0x80000000u, 0xFFFFFFFFu}) {
    std::string bytes = block;
    const size_t first_text = bytes.find("0002000000040000000", n);
    ASSERT_NE(first_text, std::string::npos);
    bytes.replace(first_text + 20, 4, BigEndian(bad));
    expect_unchanged(bytes, "element length " + std::to_string(bad));
  }
  // A text element that does not begin where the text before it ends.
  for (const char* info : {"00000001", "40000000", "FFFFFFFF"}) {
    std::string bytes = block;
    bytes.replace(bytes.find("0002000000040000000", n) + 12, 8, info);
    expect_unchanged(bytes, std::string("element info ") + info);
  }
  // The document part cut at every length, the trailer kept (20 bytes and fewer would be text).
  for (size_t cut = 13; cut < trailer; cut++)
    expect_unchanged(block.substr(0, cut) + block.substr(trailer), "cut at " + std::to_string(cut));
  // The transfer reader outside a transfer reads nothing.
  const std::string stream = block.substr(n, trailer - n);
  sxSetHandler(globals, kKeyText, ProcSlotOf(&bridge::ReadTextBlockFromHead), ProcSlot{0}, ProcSlot{0}, ProcSlot{0});
  MemoryRef ref = enginetest::RefHolding(g, stream);
  int32_t position = 0;
  EXPECT_NE(sxReadDoc(target, &position, nullptr, 0, &sxMemoryReadProc, ref), 0);
  DisposeMemory(ref);
  sxInitStandardHandlers(globals);
  expect_unchanged("", "nothing at all");

  // The undamaged block still reads.
  Put(target, block);
  EXPECT_EQ(Text(target), "abcde");
  EXPECT_EQ(Runs(target), Runs(source));
}

// Short of memory, a block is either whole or not made at all: never one cut short.
TEST_F(Transfer, ShortOfMemoryABlockIsWholeOrNil) {
  StylerRef source = Built(3);
  const std::string whole = Grab(source);
  int nil = 0;
  for (Size limit = 0; limit <= Size(whole.size()) * 4; limit += 2048) {
    ShimTest_SetMemoryLimit(limit + 1);
    MemoryRef block = bridge::GrabStylerData(source, globals, 0);
    ShimTest_SetMemoryLimit(0);
    if (!block) {
      nil++;
      continue;
    }
    blocks_.push_back(block);
    EXPECT_EQ(Bytes(block), whole) << "limit " << limit;
  }
  EXPECT_GT(nil, 0);
}

}  // namespace
