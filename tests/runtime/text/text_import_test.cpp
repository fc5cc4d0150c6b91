// The import of delimited text into data lines (lib 30 to 34): the copy rules with their conversion,
// whole records with empty items, the byte-18 and tag modes, field counting, separator detection, the
// output limit against a guard page, the largest line, and a generated export read back field by field
// against Python's csv module.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/library_table.h"
#include "runtime/lines/data_lines.h"
#include "runtime/lists/packed_items.h"
#include "runtime/text/delimited_text.h"
#include "runtime/text/text_import.h"
#include "support/data_line_builder.h"
#include "support/library_harness.h"
#include "support/temporary_folder.h"
#include "textkit/crc32.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace test {
namespace {

std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

class TextImportTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    text_ = Alloc(kRoom);
    output_ = Alloc(kRoom);
    statistics_ = Alloc(9 * 12);
    vm::SetShared32(vm::kLineStatistics, statistics_);
    vm::SetShared32(vm::kAfterGapLine, output_ + kRoom);
    Separators(',', 13);
  }
  static void Separators(uint8_t separator, uint8_t terminator) {
    vm::SetShared8(vm::kFieldSeparator, separator);
    vm::SetShared8(vm::kRecordTerminator, terminator);
    vm::SetShared8(vm::kOpenQuoteChar, '"');
    vm::SetShared8(vm::kCloseQuoteChar, '"');
  }
  // The import text at `at`, ImportStart and ImportEnd around it; a quote just past the end shows any
  // read beyond it.
  uint32_t Text(const std::string& s, uint32_t at = 0) {
    const uint32_t text = at ? at : text_;
    Put(text, B(s));
    vm::Write8(text + uint32_t(s.size()), '"');
    vm::SetShared32(vm::kImportStart, text);
    vm::SetShared32(vm::kImportEnd, text + uint32_t(s.size()));
    return text;
  }
  struct Result {
    uint32_t in, second, out;
  };
  Result ImportRecord(uint32_t out, uint32_t in) {
    const uint32_t sp = vm::SP;
    push32(0), push32(0), push32(0), push32(in), push32(out);
    call(lib::kImportRecord);
    EXPECT_EQ(vm::SP, sp - 12);
    return {pop32(), pop32(), pop32()};
  }
  Result ImportField(uint32_t out, uint32_t in) {
    push32(0), push32(0), push32(0), push32(in), push32(out);
    call(lib::kImportField);
    return {pop32(), pop32(), pop32()};
  }
  void CountFields() {
    const uint32_t sp = vm::SP;
    call(lib::kCountImportFields);
    EXPECT_EQ(vm::SP, sp);
  }
  uint32_t Lines() const { return vm::Read32(statistics_ + 8 * 12); }

  static constexpr uint32_t kRoom = 0x10000;
  uint32_t text_ = 0, output_ = 0, statistics_ = 0;
};

TEST_F(TextImportTest, ImportFieldCopiesConvertedText) {
  struct Case {
    const char* name;
    std::string text;
    std::string copied;
    uint8_t terminator;
    uint32_t next;
    uint8_t separator = ',';
  } cases[] = {
      {"a doubled quote gives one", "\"a\"\"b\",x", "a\"b", ',', 7},
      {"byte after the closing quote", "\"abc\"x,d", "abc", 'x', 6},
      {"VT unquoted becomes CR", "a\x0B" "b,", "a\rb", ',', 4},
      {"VT quoted stays", "\"a\x0B" "b\",", "a\x0B" "b", ',', 6},
      {"quoted text converted", "\"Z\xFCrich \x80\",", "Z\x9Frich \xDB", ',', 11},
      {"plain text converted", "Z\xFCrich\r", "Z\x9Frich", 13, 7},
      {"unclosed keeps every byte", "\"abc,d", "abc,d", 0, 6},
      {"separator 18: quotes mean nothing", "\"a\x12\nb", "\"a", 18, 4, 18},
      {"at the end of the text", "", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Separators(c.separator, 13);
    const uint32_t in = Text(c.text);
    const Result r = ImportField(output_, in);
    EXPECT_EQ(r.in, in + c.next);
    EXPECT_EQ(r.second, c.terminator);
    EXPECT_EQ(r.out, output_ + uint32_t(c.copied.size()));
    EXPECT_EQ(Str(Read(output_, c.copied.size())), c.copied);
    EXPECT_EQ(runtime::Scanner().cursor, in + c.next);
  }
}

TEST_F(TextImportTest, SkipImportFieldStopsAtImportEnd) {
  const uint32_t in = Text("\"a,b\"\"c\",d");
  push32(0), push32(0), push32(in);
  call(lib::kSkipImportField);
  EXPECT_EQ(pop32(), in + 9);
  EXPECT_EQ(pop32(), uint32_t(','));
  vm::SetShared32(vm::kImportEnd, in + 3);  // inside the quotes: unclosed at the limit
  push32(0), push32(0), push32(in);
  call(lib::kSkipImportField);
  EXPECT_EQ(pop32(), in + 3);
  EXPECT_EQ(pop32(), 0u);
}

// Four fields a line: a short record gets empty items, a long one leaves its rest for the next call,
// and at the end of the text nothing is written.
TEST_F(TextImportTest, RecordsBecomeLinesWithEveryField) {
  vm::SetShared32(vm::kImportFieldCount, 4);
  const uint32_t in = Text("a,\"b,\xE9\"\r\nd,e,f,g,h\r\n");
  vm::Write8(output_, 0);
  uint32_t out = output_;
  struct Step {
    std::vector<std::string> fields;
    uint32_t more;
    uint32_t next;
  } steps[] = {
      {{"a", "b,\x8E", "", ""}, 13, 9},
      {{"d", "e", "f", "g"}, ',', 17},
      {{"h", "", "", ""}, 13, 20},
  };
  uint32_t from = in;
  for (const Step& s : steps) {
    const Result r = ImportRecord(out, from);
    const Bytes line = EncodeLine(0, 0, s.fields);
    EXPECT_EQ(r.in, in + s.next);
    EXPECT_EQ(r.second, s.more);
    EXPECT_EQ(r.out, out + uint32_t(line.size()));
    EXPECT_EQ(Read(out, line.size() + 1), [&] { Bytes b = line; b.push_back(0); return b; }());
    out = r.out;
    from = r.in;
  }
  EXPECT_EQ(Lines(), 3u);
  // The end of the text: more = 0, nothing written, nothing counted.
  vm::Write8(out, 0x5A);
  const Result end = ImportRecord(out, from);
  EXPECT_EQ(end.in, in + 20);
  EXPECT_EQ(end.second, 0u);
  EXPECT_EQ(end.out, out);
  EXPECT_EQ(vm::Read8(out), 0x5A);
  EXPECT_EQ(Lines(), 3u);
  EXPECT_EQ(runtime::LastImportStatus(), runtime::ImportStatus::kDone);
}

TEST_F(TextImportTest, ByteEighteenMode) {
  Separators(18, 5);
  vm::SetShared32(vm::kImportFieldCount, 2);
  const uint32_t in = Text("x\"y\x12\nz\x05w\x12\n");
  Result r = ImportRecord(output_, in);
  EXPECT_EQ(Read(output_, 11), EncodeLine(0, 0, {"x\"y", "z"}));
  EXPECT_EQ(r.second, 5u);
  EXPECT_EQ(r.in, in + 7);
  r = ImportRecord(r.out, r.in);
  EXPECT_EQ(Read(r.out - 8, 8), EncodeLine(0, 0, {"w", ""}));
  EXPECT_EQ(r.second, 0u);
  EXPECT_EQ(r.in, in + 10);
}

TEST_F(TextImportTest, CountImportFieldsKeepsTheWidestRecord) {
  struct Case {
    std::string text;
    uint32_t count;
    uint8_t separator = ',';
  } cases[] = {
      {"a,b,c\r\nd\r\n", 3},
      {"a\r\n\"x,y,w\",z\r\n", 2},  // the LF of CR LF is not part of the next record's first field
      {"a\tb\r", 2, '\t'},
      {"\"a\rb\",c,d", 3},
      {"", 1},
  };
  for (const Case& c : cases) {
    Separators(c.separator, 13);
    Text(c.text);
    vm::SetShared32(vm::kImportFieldCount, 99);
    CountFields();
    EXPECT_EQ(vm::GetShared32(vm::kImportFieldCount), c.count) << c.text;
  }
}

TEST_F(TextImportTest, DetectImportSeparatorsFromTheFirstLine) {
  struct Case {
    std::string text;
    uint8_t separator, terminator;
  } cases[] = {
      {"a\tb\nc,d", '\t', 10},
      {"a,b\x12\nc", 18, 5},
      {"a,b\rc\td\ne", ',', 13},  // a CR ends the look
      {"a\t\x12", '\t', 13},      // 18 as the last byte: nothing read after it
      {"a,b", ',', 13},
  };
  for (const Case& c : cases) {
    Separators(',', 13);
    vm::RegisterFile[0] = Text(c.text);
    call(lib::kDetectImportSeparators);
    EXPECT_EQ(vm::GetShared8(vm::kFieldSeparator), c.separator) << c.text;
    EXPECT_EQ(vm::GetShared8(vm::kRecordTerminator), c.terminator) << c.text;
  }
}

// Tag mode: the object code gives each record's fields (hook 2) and the next record (hook 3); the text
// is copied as given.
TEST_F(TextImportTest, TagModeAsksTheObjectCodeForFields) {
  Separators('<', 13);
  RecordCalls();
  const uint32_t first = Text("<first record><second record>");
  const uint32_t second = first + 14;
  const uint32_t strings = Alloc(64);
  Put(strings, B("alphab\xE9" "c"));
  std::map<std::pair<uint32_t, uint32_t>, std::pair<uint32_t, uint32_t>> fields = {
      {{first, 0}, {strings, 5}}, {{first, 1}, {strings + 5, 2}}, {{second, 0}, {strings + 7, 1}}};
  uint32_t dataEndInHook3 = 0;
  onHook = [&](uint32_t slot) {
    if (slot == 2) {
      auto it = fields.find({at(4), at(0)});
      vm::Write32(vm::SP + 8, it == fields.end() ? 0 : it->second.first);
      vm::Write32(vm::SP + 12, it == fields.end() ? 0 : it->second.second);
    } else if (slot == 3) {
      dataEndInHook3 = vm::GetShared32(vm::kDataEnd);
      vm::Write32(vm::SP + 4, at(0) == first ? second : 0);
    }
  };
  vm::SetShared32(vm::kDataEnd, 0x1234);
  CountFields();
  EXPECT_EQ(vm::GetShared32(vm::kImportFieldCount), 1u);  // the last record's count
  // Fields 1 and 2 of the first record, its successor, field 1 of the second, its successor.
  ASSERT_EQ(calls.size(), 5u);
  const uint32_t slots[] = {2, 2, 3, 2, 3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(calls[i].first, slots[i]) << i;

  calls.clear();
  vm::SetShared32(vm::kImportFieldCount, 2);
  Result r = ImportRecord(output_, first);
  EXPECT_EQ(Read(output_, 14), EncodeLine(0, 0, {"alpha", "b\xE9"}));
  EXPECT_EQ(r.in, second);
  EXPECT_EQ(r.second, 1u);
  EXPECT_EQ(dataEndInHook3, vm::GetShared32(vm::kImportEnd));
  EXPECT_EQ(vm::GetShared32(vm::kDataEnd), 0x1234u);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].first, 2u);
  EXPECT_EQ(calls[2].first, 3u);
  r = ImportRecord(r.out, r.in);
  EXPECT_EQ(r.second, 0u);
  EXPECT_EQ(r.in, 0u);
  EXPECT_EQ(Lines(), 2u);
}

// An output area that ends at a page the process may not touch, with the gap's end there: a record is
// written only when it fits with the most its headers could grow, and a refused one leaves nothing.
class ImportLimitTest : public TextImportTest {
 protected:
  void SetUp() override {
    TextImportTest::SetUp();
    page_ = uint32_t(sysconf(_SC_PAGESIZE));
    void* area = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    area_ = static_cast<uint8_t*>(area);
    ASSERT_EQ(mprotect(area_ + page_, page_, PROT_NONE), 0);
    guard_ = vm::HostAddress(area_ + page_);
    vm::SetShared32(vm::kAfterGapLine, guard_);
  }
  void TearDown() override {
    munmap(area_, 2 * page_);
    TextImportTest::TearDown();
  }
  uint32_t page_ = 0, guard_ = 0;
  uint8_t* area_ = nullptr;
};

// One field of 10 bytes makes a line of 16 bytes and its 0 byte, but the writer asks for 27: 4 for the
// item's header and type byte, 8 for the line's headers and 0 byte.
TEST_F(ImportLimitTest, ARecordFitsWithItsWorstCaseGrowth) {
  vm::SetShared32(vm::kImportFieldCount, 1);
  const uint32_t in = Text("0123456789\r\n");
  for (uint32_t room : {26u, 27u}) {
    SCOPED_TRACE(room);
    const uint32_t out = guard_ - room;
    vm::Write8(out, 0);
    const Result r = ImportRecord(out, in);
    if (room == 26) {
      EXPECT_EQ(runtime::LastImportStatus(), runtime::ImportStatus::kOutputFull);
      EXPECT_EQ(r.in, in);
      EXPECT_EQ(r.second, 0u);
      EXPECT_EQ(r.out, out);
      EXPECT_EQ(vm::Read8(out), 0u);  // the end of the lines before stays
    } else {
      EXPECT_EQ(runtime::LastImportStatus(), runtime::ImportStatus::kDone);
      EXPECT_EQ(r.out, out + 16);
      EXPECT_EQ(Read(out, 16), EncodeLine(0, 0, {"0123456789"}));
    }
  }
}

TEST_F(ImportLimitTest, ImportingUntilFullLosesNoLine) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "row" + std::to_string(i) + ",\"x,\"\"" + std::string(i % 50, 'y') + "\"\r\n";
  const uint32_t in = Text(text);
  CountFields();
  ASSERT_EQ(vm::GetShared32(vm::kImportFieldCount), 2u);
  const uint32_t start = guard_ - page_;
  vm::Write8(start, 0);
  Result r{in, 1, start + 1};
  vm::Write8(start + 1, 0);
  int lines = 0;
  while (r.second != 0) {
    const Result next = ImportRecord(r.out, r.in);
    if (next.second != 0 || runtime::LastImportStatus() == runtime::ImportStatus::kDone) ++lines;
    r = next;
  }
  EXPECT_EQ(runtime::LastImportStatus(), runtime::ImportStatus::kOutputFull);
  EXPECT_GT(lines, 10);
  EXPECT_LT(lines, 400);
  EXPECT_EQ(vm::Read8(r.out), 0u);
  EXPECT_LE(r.out + 8, guard_);
  // Every line written reads back, in order.
  uint32_t line = start + 1;
  for (int i = 0; i < lines; ++i) {
    const runtime::LineField f = runtime::DecodeLineField(line, 0);
    EXPECT_EQ(Str(Read(f.header.data, f.header.length)), "row" + std::to_string(i));
    line += vm::Read8(line) == 254 ? (uint32_t(vm::Read8(line + 1)) << 8 | vm::Read8(line + 2)) : vm::Read8(line);
  }
  EXPECT_EQ(line, r.out);
  // A first record far wider than the rest asks for more room than there is: refused at once.
  vm::SetShared32(vm::kImportFieldCount, 100000);
  const Result wide = ImportRecord(start + 1, in);
  EXPECT_EQ(wide.second, 0u);
  EXPECT_EQ(wide.out, start + 1);
  EXPECT_EQ(runtime::LastImportStatus(), runtime::ImportStatus::kOutputFull);
}

// An unclosed quote near the start of a large text makes one field of the rest; past 0xFFFFFF bytes the
// record is refused rather than framed with a wrapped length.
TEST_F(TextImportTest, ALineOverTheLargestLengthIsRefused) {
  const uint32_t size = 0x1000000 + 16;
  const uint32_t big = Alloc(size + 1);
  const uint32_t out = Alloc(size + 64);
  std::memset(vm::HostPtr(big), 'q', size);
  vm::Write8(big, '"');
  vm::SetShared32(vm::kImportStart, big);
  vm::SetShared32(vm::kImportEnd, big + size);
  vm::SetShared32(vm::kAfterGapLine, out + size + 64);
  vm::SetShared32(vm::kImportFieldCount, 1);
  Result r = ImportRecord(out, big);
  EXPECT_EQ(runtime::LastImportStatus(), runtime::ImportStatus::kTooLong);
  EXPECT_EQ(r.second, 0u);
  EXPECT_EQ(r.in, big);
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(vm::Read8(out), 0u);
  r = ImportField(out, big);
  EXPECT_EQ(runtime::LastImportStatus(), runtime::ImportStatus::kTooLong);
  EXPECT_EQ(r.in, big);
  EXPECT_EQ(r.second, 0u);
  // Just under the largest line the same text is one line.
  // (data 0xFFFFFF - 16 bytes, its item 4 more, flags and tag 3, the two headers 8: a line of 0xFFFFFF - 1)
  vm::SetShared32(vm::kImportEnd, big + 0xFFFFFF - 15);
  r = ImportRecord(out, big);
  EXPECT_EQ(runtime::LastImportStatus(), runtime::ImportStatus::kDone);
  EXPECT_EQ(vm::Read8(out), 255);
  EXPECT_EQ(r.out - out, 0xFFFFFFu - 1);
  EXPECT_EQ(runtime::LineLength(out), 0xFFFFFFu - 1);
}

// Random texts of every kind of field, under every set of separators and quotes, imported twice: once
// from a text apart from the output, which takes the block-at-a-time copy, and once from a text lying in
// the gap above the output, which takes the byte-at-a-time copy kept for output that might reach its
// input. Every record's results and bytes must agree, and the field count must be the one a walk of
// lib 31 over the fields finds.
TEST_F(TextImportTest, TheBlockCopyAgreesWithTheByteCopy) {
  std::mt19937 random(84);
  const std::string alphabet = "ab ,\t\"'\r\n\x0B\x12\x05\xE9\x80";
  struct Rules {
    uint8_t separator, terminator, open, close;
  } const rules[] = {{',', 13, '"', '"'}, {'\t', 10, '"', '\''}, {18, 5, '\'', '"'}, {',', 13, '\'', '\''}};
  const uint32_t apart = Alloc(kRoom), gap = Alloc(4 * kRoom);
  for (int trial = 0; trial < 600; ++trial) {
    SCOPED_TRACE(trial);
    const Rules& r = rules[trial % 4];
    Separators(r.separator, r.terminator);
    vm::SetShared8(vm::kOpenQuoteChar, r.open);
    vm::SetShared8(vm::kCloseQuoteChar, r.close);
    std::string text;
    const size_t size = random() % 3 == 0 ? random() % 600 : random() % 60;
    while (text.size() < size) {
      if (random() % 8 == 0)
        text += std::string(random() % 140, 'x');  // runs over the 16- and 64-byte steps and the short item
      else
        text += alphabet[random() % alphabet.size()];
    }
    // The reference count: fields walked one by one with lib 31.
    const uint32_t atApart = Text(text, apart);
    uint32_t widest = 0, in = atApart;
    for (;;) {
      uint32_t fields = 0, terminator = 0;
      do {
        push32(0), push32(0), push32(in);
        call(lib::kSkipImportField);
        in = pop32();
        terminator = pop32();
        ++fields;
      } while (terminator != 0 && terminator != r.terminator);
      widest = std::max(widest, fields);
      if (terminator == 0) break;
      if (in < atApart + text.size() && vm::Read8(in) == 10) ++in;
    }
    CountFields();
    ASSERT_EQ(vm::GetShared32(vm::kImportFieldCount), widest);
    const uint32_t fields = random() % 2 ? widest : 1 + random() % widest;

    struct Import {
      std::vector<Result> results;
      Bytes lines;
    };
    auto importFrom = [&](uint32_t textAt, uint32_t out, uint32_t afterGap) {
      Text(text, textAt);
      vm::SetShared32(vm::kImportFieldCount, fields);
      vm::SetShared32(vm::kAfterGapLine, afterGap);
      vm::Write8(out, 0);
      Import got;
      Result step{textAt, 1, out};
      while (step.second != 0 && got.results.size() < 2000) {
        step = ImportRecord(step.out, step.in);
        got.results.push_back({step.in - textAt, step.second, step.out - out});
      }
      got.lines = Read(out, step.out - out + 1);
      return got;
    };
    const Import fast = importFrom(apart, output_, output_ + kRoom);
    const Import slow = importFrom(gap + 3 * kRoom, gap, gap + 4 * kRoom);
    ASSERT_EQ(fast.results.size(), slow.results.size());
    for (size_t i = 0; i < fast.results.size(); ++i) {
      EXPECT_EQ(fast.results[i].in, slow.results[i].in) << "record " << i;
      EXPECT_EQ(fast.results[i].second, slow.results[i].second) << "record " << i;
      EXPECT_EQ(fast.results[i].out, slow.results[i].out) << "record " << i;
    }
    EXPECT_EQ(fast.lines, slow.lines);
    if (HasFailure()) break;
  }
}

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// A generated export imported whole, each field of each line decoded with lib 18: the columns' checksums
// equal those of Python's csv reading of the same file, converted to Mac Roman.
TEST_F(TextImportTest, AGeneratedExportReadsBackAsPythonsCsvReadsIt) {
  testsupport::TemporaryFolder folder;
  const std::string tools = std::string(TEMBREL_FIXTURES) + "/../../tools/";
  const std::string file = folder.File("export.csv");
  ASSERT_EQ(std::system(("python3 " + tools + "make-import-csv.py 3000 11 " + file).c_str()), 0);
  const std::string expected = RunCommand("python3 " + tools + "csv-column-checksums.py " + file + " 8");
  ASSERT_FALSE(expected.empty());

  const std::string bytes = folder.Read("export.csv");
  const uint32_t in = Alloc(uint32_t(bytes.size()));
  const uint32_t out = Alloc(uint32_t(bytes.size()) * 2);
  Put(in, B(bytes));
  vm::SetShared32(vm::kImportStart, in);
  vm::SetShared32(vm::kImportEnd, in + uint32_t(bytes.size()));
  vm::SetShared32(vm::kAfterGapLine, out + uint32_t(bytes.size()) * 2);
  CountFields();
  ASSERT_EQ(vm::GetShared32(vm::kImportFieldCount), 8u);
  Result r{in, 1, out};
  std::vector<uint32_t> lines;
  while (r.second != 0) {
    const uint32_t at = r.out;
    r = ImportRecord(r.out, r.in);
    if (r.out != at) lines.push_back(at);
  }
  std::array<uint32_t, 8> crcs{};
  for (uint32_t line : lines)
    for (uint32_t c = 0; c < 8; ++c) {
      push32(0), push32(0), push32(0), push32(0), push32(line), push32(c);
      call(lib::kDecodeLineField);
      const uint32_t data = pop32(), length = pop32();
      pop32(), pop32();
      const uint8_t size[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
      crcs[c] = textkit::Crc32(size, 4, textkit::Crc32(vm::HostPtr(data), length, crcs[c]));
    }
  std::ostringstream got;
  got << lines.size();
  for (uint32_t crc : crcs) {
    char hex[12];
    std::snprintf(hex, sizeof hex, " %08x", crc);
    got << hex;
  }
  EXPECT_EQ(got.str() + "\n", expected);
}

}  // namespace
}  // namespace test
