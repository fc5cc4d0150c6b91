// The Windows file dialogs through their callbacks, answered by the file chooser's script: the database
// dialogs' hooks (Append, Replace, Match and New; the save options, their greying by the file type and
// the minutes), the kinds they answer, and the generic dialogs.
#include <gtest/gtest.h>

#include <cstring>

#include "bridge/callbacks/callback_fixture.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/dialogs/Dialogs.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/navigation/FileChooser.h"
#include "support/temporary_folder.h"

namespace {

using bridge_test::Long;
using bridge_test::Pointer;
using macshim::ChooserStep;

// Callback numbers for Call. The item numbers below are what the script clicks and what the shown
// values are looked up by.
constexpr int kOpenDatabase = 45, kSaveDatabase = 46, kGenericSave = 156, kGenericOpen = 158;
constexpr int kAppend = 2101, kReplace = 2102, kMatch = 2103, kNew = 2104;
constexpr int kAutoSave = 2111, kKeepBackup = 2112, kPositions = 2113, kNoWindows = 2114;

ChooserStep Select(const std::string& path) { return {ChooserStep::Select, path}; }
// The number travels in the step's third field, so the text field is left empty; Filter does the
// same with its index.
ChooserStep Click(int id) { return {ChooserStep::Click, "", id}; }
// Counts from 0: in the save dialog 0 is the database type, 1 the text type and 2 the .dvz type.
ChooserStep Filter(int index) { return {ChooserStep::Filter, "", index}; }
ChooserStep Type(const std::string& name) { return {ChooserStep::Type, name}; }
const ChooserStep kOK{ChooserStep::OK};
const ChooserStep kCancelStep{ChooserStep::Cancel};

// Open and Save each queue a script, run the callback on the static records and hand back what it
// left there, so a test reads as a list of user steps and a result.
class WindowsDialogs : public bridge_test::CallbackTest {
 protected:
  void SetUp() override {
    CallbackTest::SetUp();
    // The upper-case extension is deliberate: the kind and the type filter must match it
    // regardless of case.
    for (const char* name : {"x.DVX", "set.dvz", "t.txt", "page.html"}) folder.Write(name, "data");
  }

  struct OpenResult {
    int32_t result;
    uint8_t append, replace, match;
  };
  // Fills the path and the three bytes with values the dialog does not answer, so that a cleared
  // path or a written 0 can be told from a field left alone. The path fill has no terminator, so
  // reading it as a string relies on the callback having written one.
  OpenResult Open(const std::vector<ChooserStep>& steps) {
    macshim::QueueChooserScript(steps);
    std::memset(path, 0x41, sizeof path);
    append = replace = match = 0xEE;
    const int32_t result = int32_t(Call(kOpenDatabase, {Long(0), Pointer(path), Pointer(&append), Pointer(&replace),
                                                        Pointer(&match)}));
    return {result, append, replace, match};
  }

  // Goes in as the caller's settings and comes back as the callback left them. The order matters
  // for the brace lists in the tests: autoSave, keepBackup, positions, noWindows.
  struct SaveOptions {
    uint8_t autoSave = 0, keepBackup = 0;
    int32_t positions = 0, noWindows = 0;
  };
  // Copies the options into the statics, runs the dialog and copies them back even on cancel, so
  // an unchanged struct means the callback wrote nothing. path and minutes are not set here: they
  // keep what the test or an earlier call left, so a test that depends on them sets them first.
  int32_t Save(const std::vector<ChooserStep>& steps, uint8_t databaseOnly, SaveOptions* options) {
    macshim::QueueChooserScript(steps);
    only = databaseOnly;
    autoSave = options->autoSave, keepBackup = options->keepBackup;
    positions = options->positions, noWindows = options->noWindows;
    const int32_t result = int32_t(Call(kSaveDatabase, {Long(0), Pointer(path), Pointer(&only), Pointer(&autoSave),
                                                        Pointer(minutes), Pointer(&keepBackup), Pointer(&positions),
                                                        Pointer(&noWindows)}));
    *options = {autoSave, keepBackup, positions, noWindows};
    return result;
  }

  testsupport::TemporaryFolder folder;
  // The object code's records: static, in its window.
  static inline char path[260], minutes[16];
  static inline uint8_t append, replace, match, only, autoSave, keepBackup;
  static inline int32_t positions, noWindows;
};

TEST_F(WindowsDialogs, TheOpenDatabaseDialogAnswersTheKindByExtension) {
  const struct {
    const char* name;
    uint32_t kind;
  } cases[] = {{"x.DVX", FourCharCode("WQDB")}, {"set.dvz", FourCharCode("WQFS")}, {"t.txt", FourCharCode("TEXT")},
               {"page.html", FourCharCode("TEXT")}};
  for (const auto& c : cases) {
    // The last of the four types is picked first so that all of these files can be selected,
    // whatever their extension.
    const OpenResult r = Open({Filter(3), Select(folder.File(c.name)), kOK});
    EXPECT_EQ(uint32_t(r.result), c.kind) << c.name;
    EXPECT_EQ(std::string(path), folder.File(c.name));
  }
  const OpenResult cancelled = Open({kCancelStep});
  EXPECT_EQ(cancelled.result, 0);
  EXPECT_EQ(path[0], 0) << "cleared first";
  EXPECT_EQ(cancelled.append, 0) << "the bytes are written on every return";
  EXPECT_EQ(cancelled.match, 0);
  const auto& request = macshim::LastChooserRequest();
  ASSERT_EQ(request.filters.size(), 4u);
  EXPECT_EQ(request.filters[0].label, "Dorvatix Database Files {*.dvx}");
  // The label names one pattern, but the filter matches both database extensions.
  EXPECT_EQ(request.filters[0].patterns, (std::vector<std::string>{"*.dvx", "*.dvz"}));
  ASSERT_EQ(request.extras.size(), 4u);
  EXPECT_EQ(request.extras[3].text, "New");
}

TEST_F(WindowsDialogs, NewAnswersOneWhateverWasSelected) {
  // The selected x.DVX would answer 'WQDB' on OK; New overrides that with 1, and the Append state
  // is still reported.
  const OpenResult r = Open({Select(folder.File("x.DVX")), Click(kAppend), Click(kNew), kOK});
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.append, 1);
  // New is answered from the one dialog, without another being opened.
  EXPECT_EQ(macshim::ChoosersRun(), 1);
}

TEST_F(WindowsDialogs, AppendAndReplaceExcludeEachOther) {
  // The bytes are written on cancel too, which lets these cases read the boxes without choosing a
  // file.
  OpenResult r = Open({Click(kReplace), Click(kAppend), kCancelStep});
  EXPECT_EQ(r.append, 1);
  EXPECT_EQ(r.replace, 0);
  r = Open({Click(kAppend), Click(kReplace), kCancelStep});
  EXPECT_EQ(r.append, 0);
  EXPECT_EQ(r.replace, 1);
  r = Open({Click(kAppend), Click(kAppend), kCancelStep});
  EXPECT_EQ(r.append, 0) << "a second click unchecks";
}

// Match is live before anything is selected. Once there is a selection it needs a database file
// together with Append or Replace, and a click on it while grey changes nothing.
TEST_F(WindowsDialogs, MatchTakesClicksOnlyForADatabaseWithAppendOrReplace) {
  const struct {
    const char* name;
    std::vector<ChooserStep> steps;
    uint8_t match;
  } cases[] = {
      {"clickable right after opening", {Click(kMatch), kCancelStep}, 1},
      {"x.DVX with Append", {Select(folder.File("x.DVX")), Click(kAppend), Click(kMatch), kCancelStep}, 1},
      {"x.DVX with Replace, twice", {Select(folder.File("x.DVX")), Click(kReplace), Click(kMatch), Click(kMatch),
                                     kCancelStep}, 0},
      {"x.DVX alone", {Select(folder.File("x.DVX")), Click(kMatch), kCancelStep}, 0},
      {"a text file with Append", {Filter(3), Select(folder.File("t.txt")), Click(kAppend), Click(kMatch),
                                   kCancelStep}, 0},
      {"Append before the selection greys it",
       {Click(kAppend), Filter(3), Select(folder.File("t.txt")), Click(kMatch), kCancelStep}, 0},
  };
  // Each case is a fresh dialog, so no box state carries over from one row to the next.
  for (const auto& c : cases) EXPECT_EQ(Open(c.steps).match, c.match) << c.name;
}

TEST_F(WindowsDialogs, TheBoxesShowTheirStateOrNeither) {
  // Values are 0 for unchecked, 1 for checked and 2 for a greyed box that shows neither. at()
  // throws for an item the dialog did not have, so a wrong number fails the test.
  auto shown = [](int id) { return macshim::LastChooserItemValues().at(id); };
  Open({kCancelStep});
  EXPECT_EQ(shown(kMatch), 0) << "unchecked right after opening";
  Open({Select(folder.File("x.DVX")), Click(kReplace), kCancelStep});
  EXPECT_EQ(shown(kMatch), 0) << "live, and unchecked as each dialog starts";
  EXPECT_EQ(shown(kReplace), 1);
  Open({Select(folder.File("x.DVX")), Click(kAppend), Click(kMatch), kCancelStep});
  EXPECT_EQ(shown(kMatch), 1);
  // Replace is checked, yet the text file alone is enough to grey Match.
  Open({Click(kReplace), Filter(3), Select(folder.File("t.txt")), kCancelStep});
  EXPECT_EQ(shown(kMatch), 2) << "neither state";

  // autoSave and noWindows are on. Every Save in this test ends in a cancel, so the same options
  // can be used again for each one.
  SaveOptions options{1, 0, 0, 1};
  std::strcpy(path, "");
  Save({kCancelStep}, 0, &options);
  EXPECT_EQ(shown(kAutoSave), 1);
  EXPECT_EQ(shown(kKeepBackup), 0);
  EXPECT_EQ(shown(kNoWindows), 1);
  Save({Filter(2), kCancelStep}, 0, &options);
  for (int box : {kAutoSave, kKeepBackup, kPositions, kNoWindows}) EXPECT_EQ(shown(box), 2) << box;
  // Greying hides the flags without losing them: going to the third type and back shows autoSave
  // as 1 again.
  Save({Filter(2), Filter(0), kCancelStep}, 0, &options);
  EXPECT_EQ(shown(kAutoSave), 1) << "the flags as they were";
  EXPECT_EQ(shown(kPositions), 0);
  // With the database-only flag set the boxes are grey from the start, with no change of type
  // needed.
  Save({kCancelStep}, 1, &options);
  for (int box : {kAutoSave, kKeepBackup, kPositions, kNoWindows}) EXPECT_EQ(shown(box), 2) << box;
}

TEST_F(WindowsDialogs, PositionsAndNoWindowsExcludeEachOtherAndOKNormalises) {
  // The proposed path also supplies the folder: the bare name "db" typed below lands beside it.
  std::strcpy(path, folder.File("proposed.dvx").c_str());
  std::strcpy(minutes, "15");
  // 3 and 9 count as set. The click on No Windows clears positions, so 9 ends as 0 and noWindows
  // as 1, while the untouched 3 is normalised to 0xFF.
  SaveOptions options{3, 0, 9, 0};
  EXPECT_EQ(Save({Click(kNoWindows), Type("db"), kOK}, 0, &options), 10);
  EXPECT_EQ(std::string(path), folder.path().string() + "/db.dvx") << "the default extension";
  EXPECT_EQ(options.autoSave, 0xFF);
  EXPECT_EQ(options.positions, 0);
  EXPECT_EQ(options.noWindows, 1);
  options = {0, 0, 0, 1};
  // A full path may be typed as well as a bare name. The click on Positions now clears noWindows,
  // the same exclusion from the other side.
  EXPECT_EQ(Save({Click(kPositions), Click(kKeepBackup), Type(folder.File("db2")), kOK}, 0, &options), 10);
  EXPECT_EQ(options.positions, 1);
  EXPECT_EQ(options.noWindows, 0);
  EXPECT_EQ(options.keepBackup, 0xFF);
  options = {1, 1, 1, 0};
  // The click unchecks the box, but 1 comes back, neither 0 nor the normalised 0xFF.
  EXPECT_EQ(Save({Click(kAutoSave), kCancelStep}, 0, &options), 0);
  EXPECT_EQ(options.autoSave, 1) << "nothing written back on cancel";
}

TEST_F(WindowsDialogs, AnotherFileTypeGreysTheOptionsAndBlocksTheirClicks) {
  std::strcpy(path, folder.File("out").c_str());
  SaveOptions options{0, 0, 0, 0};
  // The two clicks made under the text type are ignored. Returning to the database type makes the
  // boxes live again, so the last click counts and keepBackup becomes 0xFF.
  EXPECT_EQ(Save({Filter(1), Click(kAutoSave), Click(kPositions), Filter(0), Click(kKeepBackup), kOK}, 0, &options),
            10);
  EXPECT_EQ(options.autoSave, 0);
  EXPECT_EQ(options.positions, 0);
  EXPECT_EQ(options.keepBackup, 0xFF);
  // OK writes the chosen name with its extension into path, so the bare name is put back before
  // each save for the next type to add its own.
  std::strcpy(path, folder.File("out").c_str());
  EXPECT_EQ(Save({Filter(1), kOK}, 0, &options), 11);
  EXPECT_EQ(std::string(path), folder.File("out.txt"));
  std::strcpy(path, folder.File("out").c_str());
  // The answers do not simply follow the filter index: types 0, 1 and 2 give 10, 11 and 13.
  EXPECT_EQ(Save({Filter(2), kOK}, 0, &options), 13);
  EXPECT_EQ(std::string(path), folder.File("out.dvz"));
}

TEST_F(WindowsDialogs, DatabaseOnlyOffersOneTypeWithTheOptionsGrey) {
  std::strcpy(path, folder.File("only").c_str());
  SaveOptions options{5, 0, 0, 2};
  // The clicks fall on grey boxes and there is no second type to switch to, so the answer stays
  // 10. The options are still normalised on OK: 5 becomes 0xFF and 2 becomes 1.
  EXPECT_EQ(Save({Click(kAutoSave), Click(kPositions), Filter(1), kOK}, 1, &options), 10);
  EXPECT_EQ(macshim::LastChooserRequest().filters.size(), 1u);
  EXPECT_EQ(options.autoSave, 0xFF);
  EXPECT_EQ(options.positions, 0);
  EXPECT_EQ(options.noWindows, 1);
}

TEST_F(WindowsDialogs, TheMinutesComeBackAsAtMostNineCharacters) {
  std::strcpy(path, folder.File("m").c_str());
  // Ten digits and the terminator fit the 16-byte buffer; the dialog hands back the first nine.
  std::strcpy(minutes, "1234567890");
  SaveOptions options;
  EXPECT_EQ(Save({kOK}, 0, &options), 10);
  EXPECT_STREQ(minutes, "123456789");
  std::strcpy(minutes, "60");
  // 2115 is the item that holds the minutes; typing there replaces the 60 the dialog started with.
  EXPECT_EQ(Save({{ChooserStep::TypeItem, "45", 2115}, kCancelStep}, 0, &options), 0);
  EXPECT_STREQ(minutes, "60") << "written back only on OK";
  EXPECT_EQ(Save({{ChooserStep::TypeItem, "45", 2115}, kOK}, 0, &options), 10);
  EXPECT_STREQ(minutes, "45");
}

TEST_F(WindowsDialogs, AnExistingFileIsReplacedOnlyWhenTheAlertSaysSo) {
  std::strcpy(path, folder.File("t.txt").c_str());
  SaveOptions options;
  // The alert appears inside the dialog, so its answer is queued before the save that raises it.
  macshim::QueueAlertAnswer(cancel);
  EXPECT_EQ(Save({Filter(1), kOK}, 0, &options), 0);
  ASSERT_FALSE(macshim::RecordedAlerts().empty());
  EXPECT_NE(macshim::RecordedAlerts().back().text.find("already exists"), std::string::npos);
  macshim::QueueAlertAnswer(ok);
  // path is not set again: the refused save left it alone, so this one proposes the same existing
  // file.
  EXPECT_EQ(Save({Filter(1), kOK}, 0, &options), 11);
}

TEST_F(WindowsDialogs, TheGenericDialogs) {
  // No script is queued, so the dialog ends as a cancel.
  EXPECT_EQ(Call(kGenericOpen, {Pointer(path), Long(0)}), 0u);
  macshim::QueueChooserScript({Select(folder.File("t.txt")), kOK});
  // A label and its pattern, each ended by a null. The literal's own terminator adds the second
  // null that closes the list.
  static const char filter[] = "Text {*.txt}\0*.txt\0";
  EXPECT_EQ(int32_t(Call(kGenericOpen, {Pointer(path), Pointer(filter)})), -1);
  EXPECT_EQ(std::string(path), folder.File("t.txt"));
  macshim::QueueChooserScript({Select(folder.File("missing.txt")), kOK});
  EXPECT_EQ(Call(kGenericOpen, {Pointer(path), Pointer(filter)}), 0u) << "the file must exist";

  std::strcpy(path, folder.File("new.txt").c_str());
  macshim::QueueChooserScript({kOK});
  EXPECT_NE(Call(kGenericSave, {Pointer(path), Long(0), Long(0)}), 0u);
  EXPECT_EQ(std::string(path), folder.File("new.txt"));
  const auto& request = macshim::LastChooserRequest();
  ASSERT_EQ(request.filters.size(), 1u);
  // With no filter passed, the dialog supplies a single type that takes every file.
  EXPECT_EQ(request.filters[0].label, "All Files {*.*}");
  std::memset(path, 'A', sizeof path);  // no end of its own: read within its 260 bytes
  macshim::QueueChooserScript({kCancelStep});
  EXPECT_EQ(Call(kGenericSave, {Pointer(path), Long(0), Long(0)}), 0u);
  // 259 characters, because one of the 260 bytes is kept for the terminator.
  EXPECT_EQ(macshim::LastChooserRequest().name, std::string(259, 'A'));
  static const char title[] = "Export";
  macshim::QueueChooserScript({kCancelStep});
  EXPECT_EQ(Call(kGenericSave, {Pointer(path), Pointer(title), Long(0)}), 0u);
  EXPECT_EQ(macshim::LastChooserRequest().title, "Export");
}

}  // namespace
