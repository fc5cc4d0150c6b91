// The host's engine glue: start-up of the engine, the object code's merge routine run as a style's merge
// procedure (and what it refuses to run), the merge styles' insert check, saving and reading a document
// through an open file, the style summary of a range and the widening to whole formula text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "assembler/generator/instruction_macros.h"
#include "assembler/harness_support.cpp"
#include "bridge/textengine/engine_glue_fixture.h"
#include "host/startup/startup.h"
#include "macshim/memory/Arena.h"
#include "macshim/memory/Memory.h"
#include "vm/shared_variables.h"
#include "win/debug_output.h"

namespace {

using namespace textengine;
using bridge_test::GlueTest;

int Traces(const char* fragment) {
  const auto& lines = win::RecordedDebugOutput();
  return int(std::count_if(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(fragment) != std::string::npos; }));
}

// ---- sxSetUp -----------------------------------------------------------------------------------------------

TEST_F(GlueTest, SetUpMakesTheGlobalsAndBindsTheDefaultStyleToTheObjectCode) {
  EXPECT_NE(memCell.bits(), 0u);
  EXPECT_NE(globalsCell.bits(), 0u);
  EXPECT_EQ(globals->mem_globals.get(), mem);
  EXPECT_EQ(globals->default_style.procs.slot[kStyleMergeProc].raw,
            GuestAddress(reinterpret_cast<const void*>(&bridge::CallVMStyleHook)));
  // The standard handler of every key 0..22 but 3 and 20.
  for (int16_t key = 0; key <= 22; ++key) {
    if (key == 3 || key == 20) continue;
    FileHandler record{};
    record.key = key;
    EXPECT_EQ(sxGetHandler(globals, &record), 0) << key;
    EXPECT_EQ(record.handler_flags, 3) << key;
  }
  FileHandler none{};
  none.key = 3;
  EXPECT_EQ(sxGetHandler(globals, &none), 768);
}

TEST_F(GlueTest, SetUpInstallsTheEmbedReaderForKey20) {
  FileHandler record{};
  record.key = 20;
  EXPECT_EQ(sxGetHandler(globals, &record), 0);
}

// With room for the first record only, sxSetUp answers -41, frees the first and leaves the cells alone.
TEST_F(GlueTest, SetUpWithoutRoomForTheSecondRecordFreesTheFirst) {
  static GuestPtr<MemoryGlobals> m;
  static GuestPtr<StylerGlobals> s;
  m = GuestPtr<MemoryGlobals>::FromBits(0x1234);
  s = GuestPtr<StylerGlobals>::FromBits(0x5678);
  const uint32_t inUse = macshim::ArenaBytesInUse();
  ShimTest_SetMemoryLimit(600);
  EXPECT_EQ(bridge::sxSetUp(&m, &s), bridge::kSetUpNoMemory);
  ShimTest_SetMemoryLimit(0);
  EXPECT_EQ(macshim::ArenaBytesInUse(), inUse);
  EXPECT_EQ(m.bits(), 0x1234u);
  EXPECT_EQ(s.bits(), 0x5678u);
}

// Start-up's step fills shared variables 4 and 3; call 1 later makes a pair of its own.
TEST_F(GlueTest, StartUpFillsTheSharedVariablesAndCallOneMakesAnotherPair) {
  ASSERT_NE(host::EngineSetUp, nullptr);
  ASSERT_EQ(host::EngineSetUp(vm::SharedVariableAddress(vm::kStylerMemGlobalsPtr),
                              vm::SharedVariableAddress(vm::kStylerGlobalsPtr)),
            0);
  const uint32_t startMem = vm::GetShared32(vm::kStylerMemGlobalsPtr);
  const uint32_t startGlobals = vm::GetShared32(vm::kStylerGlobalsPtr);
  ASSERT_NE(startMem, 0u);
  EXPECT_EQ(reinterpret_cast<StylerGlobals*>(uintptr_t(startGlobals))->mem_globals.bits(), startMem);

  static GuestPtr<MemoryGlobals> m;
  static GuestPtr<StylerGlobals> s;
  vm::Push16(0xEEEE);
  vm::Push32(GuestAddress(&m));
  vm::Push32(GuestAddress(&s));
  const uint32_t sp = vm::SP;
  bridge::StylerCallHandlers[styler::ksxSetUp]();
  EXPECT_EQ(vm::SP, sp + 8);
  EXPECT_EQ(vm::Pop16(), 0);
  EXPECT_NE(m.bits(), 0u);
  EXPECT_NE(m.bits(), startMem);
  EXPECT_NE(s.bits(), startGlobals);
  EXPECT_EQ(vm::GetShared32(vm::kStylerMemGlobalsPtr), startMem);
  EXPECT_EQ(vm::GetShared32(vm::kStylerGlobalsPtr), startGlobals);
}

// ---- The merge routine ---------------------------------------------------------------------------------

class MergeTest : public GlueTest {
 protected:
  void SetUp() override {
    GlueTest::SetUp();
    auto result = asmtest::Assemble({{"VMOPS.MAC", assembler::InstructionMacroText()},
                                     {"T.MAC", "SEARCH VMOPS\nRADIX 10\n" + std::string(kRoutines)}});
    ASSERT_EQ(result.errors, 0) << result.Errors();
    LoadCode(result.image);
    merge = Image(Symbol(result.map, "MERGE"));
    shortPop = Image(Symbol(result.map, "SHORT"));
    failing = Image(Symbol(result.map, "FAIL"));
    win::RecordDebugOutput(true);
    win::ClearRecordedDebugOutput();
  }
  void TearDown() override {
    win::RecordDebugOutput(false);
    GlueTest::TearDown();
  }
  static uint32_t Symbol(const std::string& map, const std::string& name) {
    const size_t at = map.find(name + "=");
    EXPECT_NE(at, std::string::npos) << name;
    const size_t colon = map.find(':', at);
    return uint32_t(std::stoul(map.substr(colon + 1), nullptr, 16));
  }
  // The merge routine: in the second pass it fills the replacement with "Ann" through calls 232
  // (AppendMemory), 264 (UseMemory) and 221 (UnuseMemory); it keeps the reference constant in R6 and
  // the text length in R5, and pops its 22 bytes. SHORT pops only 18.
  static constexpr const char* kRoutines =
      "MERGE:: MOV 4(SP),R6\n"
      "        MOV16 12(SP),R5\n"
      "        MOV 8(SP),R1\n"
      "        TST R1\n"
      "        BEQ DONE\n"
      "        PUSH R1\n"
      "        PUSH #3\n"
      "        PUSH16 #0\n"
      "        STYLER 232\n"
      "        PUSH #0\n"
      "        PUSH R1\n"
      "        STYLER 264\n"
      "        POP R2\n"
      "        MOVB #65,(R2)\n"
      "        MOVB #110,1(R2)\n"
      "        MOVB #110,2(R2)\n"
      "        PUSH R1\n"
      "        STYLER 221\n"
      "DONE:   POP R3\n"
      "        ADD #22,SP\n"
      "        PUSH R3\n"
      "        RTN\n"
      "FAIL::  PUSH R4\n"
      "        PUSH #0\n"
      "        STYLER 249\n"
      "        RTN\n"
      "SHORT:: POP R3\n"
      "        ADD #18,SP\n"
      "        PUSH R3\n"
      "        RTN\n";

  // Points the document's DocInfo +304 at a handle whose second word is `routine`.
  Handle Name(StylerRef ref, uint32_t routine) {
    Handle h = NewHandleClear(8);
    std::memcpy(h->get() + 4, &routine, 4);
    SetHookHandle(ref, GuestAddress(h));
    return h;
  }
  static void SetHookHandle(StylerRef ref, uint32_t bits) {
    static DocInfo info;
    sxGetDocInfo(ref, &info);
    info.host_hook_handle = bits;
    sxSetDocInfo(ref, &info, 0, 0);
  }
  // Merges every bold run through call 96, as the object code does; the call's result.
  int16_t MergeBold(StylerRef ref) {
    const uint32_t top = vm::SP;
    MergeBoldAnyway(ref);
    EXPECT_EQ(vm::SP, top - 2);
    return int16_t(vm::Pop16());
  }
  void MergeBoldAnyway(StylerRef ref) {
    static StyleInfo match, mask;
    std::memset(&match, 0, sizeof match);
    std::memset(&mask, 0, sizeof mask);
    match.styles[kBold] = 1;
    mask.styles[kBold] = int16_t(-1);
    vm::Push16(0xEEEE);
    for (uint32_t value : {GuestAddress(ref), GuestAddress(&match), GuestAddress(&mask), 0u, 77u}) vm::Push32(value);
    vm::Push16(0);
    bridge::StylerCallHandlers[styler::ksxMergeText]();
  }
  uint32_t merge = 0, shortPop = 0, failing = 0;
};

TEST_F(MergeTest, TheObjectCodesRoutineFillsEachField) {
  StylerRef ref = Document("Dear NAME, hi");
  Bold(ref, 5, 9);
  Name(ref, merge);
  EXPECT_EQ(MergeBold(ref), 1);
  EXPECT_EQ(Text(ref), "Dear Ann, hi");
  EXPECT_EQ(vm::RegisterFile[6], 77u);
  EXPECT_EQ(vm::RegisterFile[5], 4u);
  EXPECT_EQ(Traces("CallVMStyleHook"), 0);
  EXPECT_EQ(bridge::stylerBindingDepth, 0);
}

TEST_F(MergeTest, ARoutineThatPopsTheWrongCountHasSPPutBack) {
  StylerRef ref = Document("Dear NAME, hi");
  Bold(ref, 5, 9);
  Name(ref, shortPop);
  MergeBold(ref);  // checks SP
  EXPECT_EQ(Traces("left SP"), 2);  // each pass once
}

// A failure inside the routine leaves the nested run through the hook's own frame, which puts the
// machine back as it was before the run; the engine's merge then fails as a whole (nothing merged, the
// document as it was and editable), and the object code's frame pushed before the call stays linked.
TEST_F(MergeTest, AFailureInTheRoutineLeavesTheMachineAndTheDocumentAsTheyWere) {
  StylerRef ref = Document("Dear NAME, hi");
  Bold(ref, 5, 9);
  Name(ref, failing);
  static FailureFrame frame;
  vm::RegisterFile[4] = GuestAddress(mem);
  vm::Push32(GuestAddress(mem));
  vm::Push32(GuestAddress(&frame));
  bridge::StylerCallHandlers[styler::ksxPushHandler]();
  const uint32_t pushed = vm::SP;
  vm::PC = Image(0x100);
  EXPECT_EQ(MergeBold(ref), 0);
  EXPECT_EQ(vm::SP, pushed);
  EXPECT_EQ(vm::PC, Image(0x100));
  EXPECT_EQ(bridge::stylerBindingDepth, 0);
  EXPECT_EQ(mem->top_failure_frame.get(), &frame);
  EXPECT_EQ(Text(ref), "Dear NAME, hi");
  static char more[] = "!";
  sxInsert(ref, more, 1, 0, 2, 0, 0);
  EXPECT_EQ(Text(ref), "!Dear NAME, hi");
  sxSuccess(mem);
}

// +304 that is 0, a freed handle, or a handle naming an address outside the image: nothing merges, one trace.
TEST_F(MergeTest, AHandleThatNamesNoRoutineMergesNothing) {
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    bridge::ResetEngineGlue();
    win::ClearRecordedDebugOutput();
    StylerRef ref = Document("Dear NAME and NAME");
    Bold(ref, 5, 9);
    Bold(ref, 14, 18);
    if (c == 0) SetHookHandle(ref, 0);
    if (c == 1) DisposeHandle(Name(ref, merge));
    if (c == 2) Name(ref, 0x1000);
    EXPECT_EQ(MergeBold(ref), 0);
    EXPECT_EQ(Text(ref), "Dear NAME and NAME");
    EXPECT_EQ(Traces("CallVMStyleHook"), 1);
  }
}

// The insert check of merge styles: the style becomes plain and its slot 12 the default style's.
TEST_F(GlueTest, MergeStylesHooksAndTheirInsertCheck) {
  static StyleProcs procs;
  std::memset(&procs, 0, sizeof procs);
  bridge::InstallMergeStyleHooks(0, &procs);
  EXPECT_EQ(procs.slot[kStyleMergeProc].raw, GuestAddress(reinterpret_cast<const void*>(&bridge::CallVMStyleHook)));
  EXPECT_EQ(procs.slot[kStyleInsertCheckProc].raw, GuestAddress(reinterpret_cast<const void*>(&bridge::InitMergeStyle)));
  StylerRef ref = Document("x");
  static StyleInfo style;
  style = globals->default_style;
  style.procs = procs;
  style.class_bits = 0x44;
  style.user_data = 1;
  style.user_data2 = 9;
  EXPECT_EQ(bridge::InitMergeStyle(DocumentOf(ref), &style, 0), 1);
  EXPECT_EQ(style.procs.slot[kStyleInsertCheckProc].raw, globals->default_style.procs.slot[kStyleInsertCheckProc].raw);
  EXPECT_EQ(style.procs.slot[kStyleMergeProc].raw, procs.slot[kStyleMergeProc].raw);
  EXPECT_EQ(uint32_t(style.class_bits), 0u);
  EXPECT_EQ(int32_t(style.user_data), 0);
  EXPECT_EQ(int32_t(style.user_data2), 0);
}

// A caret placed in a merge field: the insertion style taken from the field goes through the field's insert
// check, so what is typed there is plain text, while the field keeps its marks.
TEST_F(GlueTest, ACaretInAMergeFieldTypesPlainText) {
  StylerRef ref = Document("Dear NAME, hi");
  Formula(ref, 5, 9);
  static StyleProcs procs;
  static StyleInfo match, mask;
  std::memset(&procs, 0, sizeof procs);
  bridge::InstallMergeStyleHooks(0, &procs);
  std::memset(&match, 0, sizeof match);
  std::memset(&mask, 0, sizeof mask);
  match.user_data = 1;
  mask.user_data = -1;
  sxSetStyleProcs(ref, &procs, &match, &mask, nullptr, 5, 1, 0, 0);  // user_data2 5, user_data 1 (formula)
  sxSetSelection(ref, 7, 7, 0, 0);
  StylerDocument* doc = DocumentOf(ref);
  StyleInfo insertion;
  GetMemoryRecord(doc->styles.get(), doc->insert_style, &insertion);
  EXPECT_EQ(int32_t(insertion.user_data), 0);
  EXPECT_EQ(int32_t(insertion.user_data2), 0);
  EXPECT_EQ(insertion.procs.slot[kStyleInsertCheckProc].raw,
            globals->default_style.procs.slot[kStyleInsertCheckProc].raw);
  StyleInfo fieldStyle;
  GetMemoryRecord(doc->styles.get(), sxStyleIndexAt(doc, 6), &fieldStyle);
  EXPECT_EQ(int32_t(fieldStyle.user_data), 1);
  EXPECT_EQ(int32_t(fieldStyle.user_data2), 5);
  EXPECT_EQ(fieldStyle.procs.slot[kStyleInsertCheckProc].raw, procs.slot[kStyleInsertCheckProc].raw);
}

// ---- Files --------------------------------------------------------------------------------------------------

// What sxSaveDoc and the embeds write for the document, as WriteToFile must leave it in the file.
std::string Stream(StylerRef ref, MemoryGlobals* mem) {
  MemoryRef stream = sxAllocateNewRef(mem, 1, 0, 256, 0);
  int32_t position = 0;
  EXPECT_EQ(sxSaveDoc(ref, &position, nullptr, 0, &sxMemoryWriteProc, stream, 0), 0);
  EXPECT_EQ(sxWriteEmbedData(ref, &sxMemoryWriteProc, nullptr, &position, stream), 0);
  std::string bytes(static_cast<const char*>(UseMemory(stream)), size_t(position));
  UnuseMemory(stream);
  DisposeMemory(stream);
  return bytes;
}

TEST_F(GlueTest, WriteToFileLeavesExactlyWhatWasWrittenAndReadsBackEqual) {
  StylerRef ref = Document("Styled text, with a bold word in it.");
  Bold(ref, 20, 24);
  const std::string expected = Stream(ref, mem);
  const int16_t file = Open("doc", std::string(expected.size() + 5000, 'x'));
  EXPECT_EQ(bridge::WriteToFile(ref, file, mem), 0);
  EXPECT_EQ(Contents(file), expected);
  // Saving again over the replaced file works through the same reference number.
  EXPECT_EQ(bridge::WriteToFile(ref, file, mem), 0);
  EXPECT_EQ(Contents(file), expected);

  StylerRef back = Document("");
  EXPECT_EQ(bridge::ReadFromFile(back, file, mem), 0);
  EXPECT_EQ(Text(back), Text(ref));
  static StyleInfo info, mask;
  const SelectPair bold{20, 24}, plain{0, 20};
  sxGetStyleInfo(back, &bold, 0, &info, &mask);
  EXPECT_EQ(info.styles[kBold], 1);
  sxGetStyleInfo(back, &plain, 0, &info, &mask);
  EXPECT_EQ(info.styles[kBold], 0);
  FSClose(file);
}

TEST_F(GlueTest, AWriteThatRunsOutOfDiskLeavesTheOldFileWhole) {
  StylerRef ref = Document("A document longer than the room left on the disk.");
  const std::string old = "the old file, byte for byte";
  const int16_t file = Open("doc", old);
  macshim::ShimTest_SetDiskSpace(10);
  EXPECT_EQ(bridge::WriteToFile(ref, file, mem), -34);
  macshim::ShimTest_SetDiskSpace(-1);
  EXPECT_EQ(Contents(file), old);
  FSClose(file);
}

// ---- The style summary ------------------------------------------------------------------------------------

struct Stuff {
  std::vector<std::string> names;
  std::vector<int32_t> sizes;
  bridge::TextStyleStuff record;
};

Stuff Summarise(StylerRef ref, int16_t mode) {
  static bridge::TextStyleStuff record;
  bridge::CreateTextStyleStuff(ref, &record, mode);
  Stuff out;
  out.record = record;
  for (int i = 0; i < record.num_font_names; ++i) {
    const uint8_t* name = static_cast<const uint8_t*>(UseMemory(record.font_names.get())) + 64 * i;
    out.names.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
    UnuseMemory(record.font_names.get());
  }
  for (int i = 0; i < record.num_point_sizes; ++i) {
    int32_t size;
    GetMemoryRecord(record.point_sizes.get(), i, &size);
    out.sizes.push_back(size);
  }
  EXPECT_EQ(GetMemorySize(record.font_names.get()), record.num_font_names);
  EXPECT_EQ(GetMemorySize(record.line_spacings.get()), record.num_line_spacings);
  bridge::DisposeTextStyleStuff(&record);
  return out;
}

void SetFontName(StylerRef ref, int32_t begin, int32_t end, const uint8_t* name, size_t length, bool cString) {
  static FontInfo info, mask;
  std::memset(&info, 0, sizeof info);
  std::memset(&mask, 0, sizeof mask);
  std::memcpy(info.name, name, length);
  std::memset(mask.name, 0xFF, sizeof mask.name);
  info.font_flags = cString ? kFontNameIsCString : 0;
  mask.font_flags = 0xFFFF;
  const SelectPair pair{begin, end};
  sxSetFontInfo(ref, &pair, &info, &mask, 0);
}

TEST_F(GlueTest, StyleSummaryOfPlainThenBold) {
  StylerRef ref = Document("plain bold");
  Bold(ref, 6, 10);
  sxSetSelection(ref, 0, 10, 0, 0);
  const Stuff s = Summarise(ref, 0);
  EXPECT_EQ(s.record.common_styles & (1u << kBold), 0u);
  EXPECT_EQ(s.record.mixed_styles, 1u << kBold);
  EXPECT_EQ(s.names.size(), 1u);
  EXPECT_EQ(s.record.fg_flag, 1);
  EXPECT_EQ(s.record.indents_flag, 1);
  EXPECT_EQ(s.record.par_kinds, 1u);  // one paragraph, justification 0
}

TEST_F(GlueTest, StyleSummaryOfAnInsertionPointReportsOneRunAndOneParagraph) {
  StylerRef ref = Document("plain bold");
  Bold(ref, 6, 10);
  sxSetSelection(ref, 8, 8, 0, 0);
  const Stuff s = Summarise(ref, 0);
  EXPECT_EQ(s.names.size(), 1u);
  EXPECT_EQ(s.sizes.size(), 1u);
  EXPECT_EQ(s.record.num_line_spacings, 1);
  EXPECT_EQ(s.record.num_extra_leadings, 1);
  EXPECT_EQ(s.record.fg_flag, 1);
  EXPECT_EQ(s.record.bg_flag, 1);
  EXPECT_EQ(s.record.indents_flag, 1);
  EXPECT_EQ(s.record.mixed_styles, 0u);
}

// Names compare with case; a NUL-terminated name with no NUL in its 64 bytes is cut to 63.
TEST_F(GlueTest, StyleSummaryFontNames) {
  StylerRef ref = Document("one two three");
  const uint8_t geneva[] = "\x06Geneva", lower[] = "\x06geneva";
  SetFontName(ref, 0, 4, geneva, 7, false);
  SetFontName(ref, 4, 8, lower, 7, false);
  const uint8_t marked[] = "NNN";
  SetFontName(ref, 8, 13, marked, 4, true);
  // The engine keeps names terminated; a record read from elsewhere need not be: fill that one's 64 bytes.
  MemoryRef fonts = DocumentOf(ref)->fonts.get();
  for (int32_t i = 0, n = GetMemorySize(fonts); i < n; ++i) {
    auto* font = static_cast<FontInfo*>(UseMemoryRecordAt(fonts, i, 0, 1));
    if (font->name[0] == 3 && font->name[1] == 'N') {
      std::memset(font->name, 'N', sizeof font->name);
      font->font_flags |= kFontNameIsCString;
    }
    UnuseMemory(fonts);
  }
  const Stuff s = Summarise(ref, 1);
  ASSERT_EQ(s.names.size(), 3u);
  EXPECT_EQ(s.names[0], "Geneva");
  EXPECT_EQ(s.names[1], "geneva");
  EXPECT_EQ(s.names[2], std::string(63, 'N'));
}

// ---- Whole formulas --------------------------------------------------------------------------------------

TEST_F(GlueTest, FindWholeFormulaWidensToTheFormulaRun) {
  struct Case {
    int32_t formulaBegin, formulaEnd;  // -1: no formula text
    int32_t selectBegin, selectEnd;
    int32_t wantBegin, wantEnd;
  };
  const std::string text = "0123456789ABCDEFGHIJabcdefghij";  // 30 bytes
  for (const Case& c : {Case{10, 20, 15, 15, 10, 20},   // between plain text
                        Case{10, 20, 12, 18, 10, 20},
                        Case{0, 20, 5, 5, 0, 20},       // from the start of the text
                        Case{10, 30, 15, 15, 10, 30},   // to its end
                        Case{0, 30, 3, 3, 0, 30},
                        Case{-1, -1, 15, 15, 15, 15}}) {  // no formula: nothing changes
    SCOPED_TRACE(std::to_string(c.formulaBegin) + ".." + std::to_string(c.formulaEnd) + " at " +
                 std::to_string(c.selectBegin));
    StylerRef ref = Document(text);
    if (c.formulaBegin >= 0) Formula(ref, c.formulaBegin, c.formulaEnd);
    sxSetSelection(ref, c.selectBegin, c.selectEnd, 0, 0);
    bridge::FindWholeFormula(ref, 0);
    EXPECT_EQ(Selection(ref), std::make_pair(c.wantBegin, c.wantEnd));
  }
}

// ---- Pictures --------------------------------------------------------------------------------------------

TEST_F(GlueTest, InsertPictureAddsOneEmbedOfTwoBytes) {
  StylerRef ref = Document("ab");
  Handle picture = NewHandleClear(64);
  bridge::sxInsertPicture(mem, ref, picture);
  EXPECT_EQ(sxTextSize(ref), 4);
  EXPECT_EQ(sxNumEmbeds(ref, nullptr), 1);
}

TEST_F(GlueTest, InsertPictureIntoAReadOnlyDocumentLeaksNothing) {
  StylerRef ref = Document("ab");
  sxSetAttributes(ref, sxGetAttributes(ref) | kAttrReadOnly);
  Handle picture = NewHandleClear(64);
  const int32_t live = GetAllMemorySize(mem, 0, 0);
  bridge::sxInsertPicture(mem, ref, picture);
  EXPECT_EQ(sxTextSize(ref), 2);
  EXPECT_EQ(GetAllMemorySize(mem, 0, 0), live);
  EXPECT_TRUE(macshim::IsValidHandle(picture));  // still the caller's
  DisposeHandle(picture);
}

}  // namespace
