// The Navigation Services dialogs through their callbacks, answered by the file chooser's script: what
// each answers for a choice and a cancel, what it writes into the caller's records and when.
#include <gtest/gtest.h>

#include <cstring>

#include "bridge/callbacks/callback_fixture.h"
#include "macshim/files/Files.h"
#include "macshim/dialogs/Dialogs.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/navigation/FileChooser.h"
#include "macshim/navigation/Navigation.h"
#include "support/temporary_folder.h"
#include "vm/shared_variables.h"

namespace {

using bridge_test::Long;
using bridge_test::Pointer;
using macshim::ChooserStep;

// Callback numbers for Call. The open and flash ones take the same five arguments, so OpenWith can
// serve both.
constexpr int kOpenFile = 102, kSaveDatabase = 115, kSaveText = 116, kOpenFlash = 117;

// Each test queues a chooser script, runs a callback by number and then inspects the static
// records it was given. The script has to be queued before the call, because the dialog runs to
// its end inside it.
class NavigationDialogs : public bridge_test::CallbackTest {
 protected:
  void SetUp() override {
    CallbackTest::SetUp();
    folder.Write("a.dvx", "data");
    folder.Write("b.txt", "text");
    SetType("a.dvx", FourCharCode("WQDB"));
    SetType("b.txt", FourCharCode("TEXT"));
    // Statics outlive a test, so both records restart from a non-zero pattern. Leftovers of an
    // earlier test cannot pass for something the callback wrote.
    std::memset(&spec, 0x5A, sizeof spec);
    std::memset(&info, 0x5A, sizeof info);
  }
  // Stamps the file type that the type lists are matched against. ASSERT_EQ needs a void function,
  // and a failure leaves this helper only, so SetUp goes on.
  void SetType(const char* name, OSType type) {
    FSSpec file;
    ASSERT_EQ(macshim::PathToFSSpec(folder.File(name), &file), noErr);
    FInfo finder{};
    finder.fdType = type;
    ASSERT_EQ(FSpSetFInfo(&file, &finder), noErr);
  }
  // Only queues the steps; the next dialog consumes them, so each call that is to choose something
  // needs its own Choose.
  void Choose(const char* name) {
    macshim::QueueChooserScript({{ChooserStep::Select, folder.File(name)}, {ChooserStep::OK}});
  }
  // The answer comes back as a raw 32-bit word. Tests that expect -1 cast it to int32_t first,
  // since the word then reads 0xFFFFFFFF.
  uint32_t OpenWith(int callback, const OSType* listed, int32_t count) {
    return Call(callback, {Pointer(&spec), Pointer(&info), Long(0), Pointer(listed), Long(uint32_t(count))});
  }
  // Uses EXPECT because a function that returns a value cannot use ASSERT; a failed conversion is
  // reported and the comparison in the caller still runs.
  std::string PathOf(const FSSpec& file) {
    std::string path;
    EXPECT_EQ(macshim::FSSpecToPath(&file, &path), noErr);
    return path;
  }
  // Records the object code reads and writes lie in its window: static.
  static inline FSSpec spec;
  static inline FInfo info;
  // a.dvx carries the first of these types and b.txt carries neither, which makes b.txt the file a
  // listed dialog refuses.
  static inline OSType types[2] = {FourCharCode("WQDB"), FourCharCode("WQFS")};
  testsupport::TemporaryFolder folder;
};

// The same choice gives -1 from the open callback and 1 from the flash one, so the two cannot
// share a check for success.
TEST_F(NavigationDialogs, OpenAndFlashAnswerTheirOwnValuesForTheSameChoiceAndZeroOnCancel) {
  Choose("a.dvx");
  EXPECT_EQ(int32_t(OpenWith(kOpenFile, types, 2)), -1);
  EXPECT_EQ(PathOf(spec), folder.File("a.dvx"));
  EXPECT_EQ(info.fdType, FourCharCode("WQDB"));

  Choose("a.dvx");
  EXPECT_EQ(OpenWith(kOpenFlash, types, 2), 1u);
  EXPECT_EQ(PathOf(spec), folder.File("a.dvx"));

  // The record still holds the earlier choice here. A cancel must leave it byte for byte, not
  // clear it.
  const FSSpec before = spec;
  for (int callback : {kOpenFile, kOpenFlash}) {
    macshim::QueueChooserScript({{ChooserStep::Cancel}});
    EXPECT_EQ(OpenWith(callback, types, 2), 0u);
    EXPECT_EQ(std::memcmp(&spec, &before, sizeof spec), 0);
    EXPECT_EQ(OpenWith(callback, types, 2), 0u) << "no script and no input: cancelled";
  }
  // Counts strings still alive after all the dialogs above, cancelled ones included, so a missing
  // release on either path shows up.
  EXPECT_EQ(macshim::LiveStrings(), 0);
}

TEST_F(NavigationDialogs, ATypeListOffersItsTypesAndNoListOffersEveryFile) {
  Choose("b.txt");  // not of the listed types: refused, and the script's end cancels
  EXPECT_EQ(OpenWith(kOpenFile, types, 2), 0u);
  // The refusal is put to the user as an alert; the file is not silently passed over.
  ASSERT_FALSE(macshim::RecordedAlerts().empty());
  Choose("b.txt");
  // A count of 0 means no list even with a valid pointer, and the call with a null pointer and
  // count 2 below means the same. Either one alone lifts the restriction.
  EXPECT_EQ(int32_t(OpenWith(kOpenFile, types, 0)), -1);
  EXPECT_EQ(info.fdType, FourCharCode("TEXT"));
  Choose("b.txt");
  EXPECT_EQ(int32_t(OpenWith(kOpenFile, nullptr, 2)), -1);
  // The second entry of the type pop-up offers every document.
  macshim::QueueChooserScript({{ChooserStep::Filter, "", 1}, {ChooserStep::Select, folder.File("b.txt")},
                               {ChooserStep::OK}});
  EXPECT_EQ(int32_t(OpenWith(kOpenFile, types, 2)), -1);
}

TEST_F(NavigationDialogs, TheDatabaseSaveAnswersZeroAndNormalisesTheOptionsOnlyOnOK) {
  static uint8_t autoSave, keepBackup;
  static int32_t positions, noWindows;
  // Passes the same static variables on every call, so each check reads what the last dialog left
  // in them.
  auto save = [&] {
    return Call(kSaveDatabase, {Pointer(&spec), Long(0), Pointer(&autoSave), Long(30), Pointer(&keepBackup),
                                Pointer(&positions), Pointer(&noWindows)});
  };
  // Pascal string: the length byte 7 and seven characters, hence 8 bytes copied and no terminator.
  std::memcpy(spec.name, "\x07new.dvx", 8);
  // 7 and 5 are neither 0 nor a normalised value, so both a write on cancel and the conversion on
  // OK can be seen.
  autoSave = 7, keepBackup = 0, positions = 5, noWindows = 0;
  macshim::QueueChooserScript({{ChooserStep::Cancel}});
  EXPECT_EQ(save(), 0u);
  EXPECT_EQ(autoSave, 7);
  EXPECT_EQ(positions, 5);
  EXPECT_EQ(spec.name[0], 7);

  macshim::QueueChooserScript({{ChooserStep::Select, folder.File("x")}, {ChooserStep::Type, "saved.dvx"},
                               {ChooserStep::OK}});
  // This callback answers 0 for OK as well as for cancel. The rewritten record and options are
  // what tell the two apart.
  EXPECT_EQ(save(), 0u);
  // Non-zero byte flags become 0xFF and non-zero 32-bit ones become 1: 7 turns into 0xFF and 5
  // into 1, while the two zeros stay 0.
  EXPECT_EQ(autoSave, 0xFF);
  EXPECT_EQ(keepBackup, 0);
  EXPECT_EQ(positions, 1);
  EXPECT_EQ(noWindows, 0);
  EXPECT_EQ(PathOf(spec), folder.File("saved.dvx"));
  EXPECT_EQ(macshim::LastChooserRequest().name, "new.dvx");
  EXPECT_TRUE(macshim::LastChooserRequest().filters.empty()) << "no type pop-up";
  EXPECT_EQ(macshim::LiveStrings(), 0);
}

TEST_F(NavigationDialogs, TheTextSaveTakesItsTitleFromTheSharedVariableAndClearsItOnlyAfterOK) {
  // The literal is split because E is a hex digit and would otherwise be read as part of the
  // length escape. The length is 10, as "Export Foo" has ten characters.
  static unsigned char title[] = "\x0a" "Export Foo";
  std::memcpy(spec.name, "\x08notes.tx", 9);
  vm::SetShared32(vm::kSaveDialogTitle, vm::HostAddress(title));
  macshim::QueueChooserScript({{ChooserStep::Cancel}});
  EXPECT_EQ(Call(kSaveText, {Pointer(&spec)}), 0u);
  EXPECT_EQ(macshim::LastChooserRequest().title, "Export Foo");
  EXPECT_EQ(vm::GetShared32(vm::kSaveDialogTitle), vm::HostAddress(title)) << "kept for the next one";

  macshim::QueueChooserScript({{ChooserStep::Select, folder.File("out.txt")}, {ChooserStep::OK}});
  // Unlike the database save, the text save answers -1 for OK.
  EXPECT_EQ(int32_t(Call(kSaveText, {Pointer(&spec)})), -1);
  EXPECT_EQ(PathOf(spec), folder.File("out.txt"));
  EXPECT_EQ(vm::GetShared32(vm::kSaveDialogTitle), 0u);

  macshim::QueueChooserScript({{ChooserStep::Cancel}});
  Call(kSaveText, {Pointer(&spec)});
  // With the variable back at 0 the dialog falls back to its own title.
  EXPECT_EQ(macshim::LastChooserRequest().title, "Save");
}

TEST_F(NavigationDialogs, ReplacingAFileIsAskedFirst) {
  std::memcpy(spec.name, "\x05" "b.txt", 6);
  // The alert comes up while the dialog is running, so its answer is queued before the call. After
  // the refusal the script has no steps left, and the dialog ends as a cancel.
  macshim::QueueAlertAnswer(cancel);
  macshim::QueueChooserScript({{ChooserStep::Select, folder.File("b.txt")}, {ChooserStep::OK}});
  EXPECT_EQ(Call(kSaveText, {Pointer(&spec)}), 0u);
  macshim::QueueAlertAnswer(ok);
  macshim::QueueChooserScript({{ChooserStep::Select, folder.File("b.txt")}, {ChooserStep::OK}});
  EXPECT_EQ(int32_t(Call(kSaveText, {Pointer(&spec)})), -1);
}

TEST_F(NavigationDialogs, AnItemThatCannotBeReadOrANameWithoutPlaceInTheRecordIsNoChoice) {
  std::memcpy(spec.name, "\x03old", 4);
  const FSSpec before = spec;
  // A name the chooser takes but the system encoding cannot hold.
  macshim::QueueChooserScript({{ChooserStep::Select, folder.File("\xE6\xBC\xA2.txt")}, {ChooserStep::OK}});
  EXPECT_EQ(Call(kSaveText, {Pointer(&spec)}), 0u);
  EXPECT_EQ(std::memcmp(&spec, &before, sizeof spec), 0);
  // A reply whose first item is no file specification.
  for (int callback : {kOpenFile, kOpenFlash}) {
    Choose("a.dvx");
    // Spoils one reply only, so it is repeated for each callback. The choice itself is valid,
    // which leaves the reply as the only reason for the 0.
    macshim::SpoilNextNavigationReply();
    EXPECT_EQ(OpenWith(callback, types, 2), 0u);
    EXPECT_EQ(std::memcmp(&spec, &before, sizeof spec), 0);
  }
  Choose("x.dvx");
  macshim::SpoilNextNavigationReply();
  // One byte stands in for both byte flags and one integer for both 32-bit ones. Normalising would
  // turn the 1 in flag into 0xFF, but would leave value at 1, so flag is the one checked.
  static uint8_t flag = 1;
  static int32_t value = 1;
  EXPECT_EQ(Call(kSaveDatabase, {Pointer(&spec), Long(0), Pointer(&flag), Long(30), Pointer(&flag),
                                 Pointer(&value), Pointer(&value)}), 0u);
  EXPECT_EQ(flag, 1) << "not normalised: no choice";
  EXPECT_EQ(std::memcmp(&spec, &before, sizeof spec), 0);
}

TEST(NavigationStrings, PascalStringsGoBothWaysAndRefuseWhatDoesNotFit) {
  const unsigned char mac[] = "\x04" "caf\x8E";  // é in Mac Roman
  CFStringRef s = CFStringCreateWithPascalString(nullptr, mac, kCFStringEncodingMacRoman);
  ASSERT_NE(s, nullptr);
  unsigned char out[256];
  ASSERT_TRUE(CFStringGetPascalString(s, out, sizeof out, kCFStringEncodingMacRoman));
  EXPECT_EQ(std::memcmp(out, mac, 5), 0);
  // In UTF-8 the last letter takes two bytes, so the four characters come out with a length byte
  // of 5.
  ASSERT_TRUE(CFStringGetPascalString(s, out, sizeof out, kCFStringEncodingUTF8));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "caf\xC3\xA9");
  // The string needs five bytes, the length byte and four characters, so a buffer of 4 is refused
  // instead of being cut short.
  EXPECT_FALSE(CFStringGetPascalString(s, out, 4, kCFStringEncodingMacRoman));
  const unsigned char utf8[] = "\x03\xE2\x82\xAC";  // the euro sign has no place in Mac Roman's lower half
  CFStringRef euro = CFStringCreateWithPascalString(nullptr, utf8, kCFStringEncodingUTF8);
  EXPECT_TRUE(CFStringGetPascalString(euro, out, sizeof out, kCFStringEncodingMacRoman));  // 0xDB
  const unsigned char han[] = "\x03\xE6\xBC\xA2";
  CFStringRef other = CFStringCreateWithPascalString(nullptr, han, kCFStringEncodingUTF8);
  EXPECT_FALSE(CFStringGetPascalString(other, out, sizeof out, kCFStringEncodingMacRoman));
  // An encoding that is not accepted gives null, so there is nothing to release for it.
  EXPECT_EQ(CFStringCreateWithPascalString(nullptr, mac, 0x0600), nullptr);
  CFRelease(s);
  CFRelease(euro);
  CFRelease(other);
  CFRelease(&out);  // not a string: ignored
  // Three strings were created and three released; neither the refused creation nor the release of
  // a non-string may upset the count.
  EXPECT_EQ(macshim::LiveStrings(), 0);
}

}  // namespace
