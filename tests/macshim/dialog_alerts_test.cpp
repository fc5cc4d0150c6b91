// The Dialog Manager's alerts: parameter texts, recording, scripted answers, never waiting; their stages;
// alerts shown as dialogs and answered through ModalDialog from the input script.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "macshim/dialogs/Dialogs.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/events/Events.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/sound/Sound.h"
#include "macshim/windows/Windows.h"
#include "macshim/files/Files.h"
#include "macshim/resources/ResourceCompiler.h"
#include "macshim/resources/Resources.h"
#include "support/temporary_folder.h"

namespace {

class AlertStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    macshim::ResetDialogs();
    macshim::SetAlertEcho(false);
  }
  void TearDown() override { macshim::ResetDialogs(); }
};

TEST_F(AlertStandIn, AlertShowsParameterTextsAndAnswersDefaultItem) {
  ParamText((const unsigned char*)"\x08OpenPort", nullptr, nullptr, nullptr);
  EXPECT_EQ(Alert(500, nullptr), 1);
  ASSERT_EQ(macshim::RecordedAlerts().size(), 1u);
  const macshim::ShownAlert& shown = macshim::RecordedAlerts()[0];
  EXPECT_EQ(shown.kind, macshim::AlertKind::Plain);
  EXPECT_EQ(shown.alertID, 500);
  EXPECT_EQ(shown.text, "OpenPort");
  EXPECT_EQ(shown.params[0], "OpenPort");
  EXPECT_EQ(shown.params[1], "");
  EXPECT_EQ(shown.itemHit, 1);
}

TEST_F(AlertStandIn, NilParameterClearsAnEarlierText) {
  ParamText((const unsigned char*)"\x01" "a", (const unsigned char*)"\x01" "b", (const unsigned char*)"\x01" "c",
            (const unsigned char*)"\x01" "d");
  ParamText((const unsigned char*)"\x01" "x", nullptr, nullptr, nullptr);
  EXPECT_EQ(macshim::CurrentParamText(0), "x");
  for (int n = 1; n < 4; ++n) EXPECT_EQ(macshim::CurrentParamText(n), "");
}

TEST_F(AlertStandIn, TemplateSubstitutesCaretParameters) {
  macshim::SetAlertText(500, "Trap ^0 is not implemented (^1^3) ^9 ^");
  ParamText((const unsigned char*)"\x06Gizmo!", (const unsigned char*)"\x02xy", nullptr,
            (const unsigned char*)"\x01z");
  StopAlert(500, nullptr);
  EXPECT_EQ(macshim::RecordedAlerts().back().text, "Trap Gizmo! is not implemented (xyz) ^9 ^");
  EXPECT_EQ(macshim::RecordedAlerts().back().kind, macshim::AlertKind::Stop);
}

TEST_F(AlertStandIn, ScriptedAnswersComeFirstInFirstOutThenTheDefault) {
  macshim::QueueAlertAnswer(2);
  macshim::QueueAlertAnswer(3);
  EXPECT_EQ(NoteAlert(128, nullptr), 2);
  EXPECT_EQ(CautionAlert(129, nullptr), 3);
  EXPECT_EQ(Alert(130, nullptr), 1);
  ASSERT_EQ(macshim::RecordedAlerts().size(), 3u);
  EXPECT_EQ(macshim::RecordedAlerts()[0].kind, macshim::AlertKind::Note);
  EXPECT_EQ(macshim::RecordedAlerts()[1].kind, macshim::AlertKind::Caution);
}

TEST_F(AlertStandIn, LongestParameterTextIsKeptWhole) {
  unsigned char text[256];
  text[0] = 255;
  for (int i = 1; i <= 255; ++i) text[i] = 'a' + i % 26;
  ParamText(text, nullptr, nullptr, nullptr);
  Alert(500, nullptr);
  EXPECT_EQ(macshim::RecordedAlerts().back().text.size(), 255u);
}

TEST_F(AlertStandIn, EchoPrintsTheAlertToStandardError) {
  macshim::SetAlertEcho(true);
  ParamText((const unsigned char*)"\x05Hello", nullptr, nullptr, nullptr);
  testing::internal::CaptureStderr();
  Alert(500, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Alert 500: Hello\n");
}

// ---- Alerts described by the application's resources ----------------------------------------------------

class AlertFromResources : public AlertStandIn {
 protected:
  void SetUp() override {
    AlertStandIn::SetUp();
    macshim::ResetResourceManager();
    macshim::ResetFileManager();
    vRefNum_ = macshim::MountFolder(folder_);
    ASSERT_NE(vRefNum_, 0);
  }
  void TearDown() override {
    macshim::ResetResourceManager();
    macshim::ResetFileManager();
    AlertStandIn::TearDown();
  }
  // Compiles the resources into a file and opens it, so that GetResource finds them.
  void OpenResources(const std::string& source) {
    std::string image, error;
    ASSERT_TRUE(macshim::CompileResources(source, folder_, &image, &error)) << error;
    std::ofstream(folder_ + "/Alerts.rsrc", std::ios::binary) << image;
    ASSERT_GT(OpenRFPerm((const unsigned char*)"\x0b" "Alerts.rsrc", vRefNum_, fsRdPerm), 0);
  }
  // Writes raw bytes as resource data through the compiler's hex item.
  static std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
      out += digits[c >> 4];
      out += digits[c & 15];
      out += ' ';
    }
    return out;
  }
  testsupport::TemporaryFolder temporary_;
  std::string folder_ = temporary_.path().string();
  SInt16 vRefNum_ = 0;
};

TEST_F(AlertFromResources, TextComesFromTheStaticItemsAndDefaultFromTheFirstStage) {
  OpenResources(R"rsrc(
    resource 'ALRT' 500 { alert 40 40 150 400 ditl 500 stages 0x5555 }
    resource 'DITL' 500 { items {
      button 80 300 100 360 "OK"
      statictext 10 60 60 350 "The call ^0 is not available."
      statictext 60 60 70 350 disabled "(^1)"
    } }
    resource 'ALRT' 501 { alert 40 40 150 400 ditl 501 stages 0xCCCC }
    resource 'DITL' 501 { items { button 80 300 100 360 "OK" button 80 200 100 260 "Cancel" } }
  )rsrc");
  ParamText((const unsigned char*)"\x08OpenPort", (const unsigned char*)"\x03" "abc", nullptr, nullptr);
  EXPECT_EQ(Alert(500, nullptr), 1);
  EXPECT_EQ(macshim::RecordedAlerts().back().text, "The call OpenPort is not available. (abc)");
  // A bold second item (with the drawn bit) makes Cancel the default; an alert without static text shows
  // its parameters.
  EXPECT_EQ(CautionAlert(501, nullptr), 2);
  EXPECT_EQ(macshim::RecordedAlerts().back().text, "OpenPort abc");
  // A queued answer still wins.
  macshim::QueueAlertAnswer(1);
  EXPECT_EQ(CautionAlert(501, nullptr), 1);
}

TEST_F(AlertFromResources, DamagedTemplatesAndItemListsAreReadOnlyAsFarAsTheyAreWhole) {
  // A 10-byte template (too short), an item list claiming 50 items of which one is whole and the second
  // runs past the end, and one whose text length runs past the end.
  std::string whole = std::string(12, '\0') + "\x08\x05" "Hello";
  whole += '\0';  // padding to even
  std::string cut = std::string(12, '\0') + "\x08\x40" "short";
  OpenResources("resource 'ALRT' 600 { hex \"" + Hex(std::string(10, '\0')) + "\" }\n" +
                "resource 'ALRT' 601 { rect 0 0 10 10 int16 601 int16 0 }\n" +
                "resource 'DITL' 601 { int16 49 hex \"" + Hex(whole + std::string(20, '\x08')) + "\" }\n" +
                "resource 'ALRT' 602 { rect 0 0 10 10 int16 602 int16 0 }\n" +
                "resource 'DITL' 602 { int16 0 hex \"" + Hex(cut) + "\" }\n");
  ParamText((const unsigned char*)"\x01x", nullptr, nullptr, nullptr);
  EXPECT_EQ(Alert(600, nullptr), 1);
  EXPECT_EQ(macshim::RecordedAlerts().back().text, "x");
  Alert(601, nullptr);
  EXPECT_EQ(macshim::RecordedAlerts().back().text, "Hello");
  Alert(602, nullptr);
  EXPECT_EQ(macshim::RecordedAlerts().back().text, "x");
}

TEST_F(AlertFromResources, StagesAdvanceWithTheSameAlertAndDecideSoundDrawingAndDefault) {
  // Stage 1 drawn and silent, 2 drawn with a beep, 3 drawn with two beeps and Cancel the default, 4 not
  // drawn with three beeps.
  OpenResources(R"rsrc(
    resource 'ALRT' 700 { alert 40 40 150 400 ditl 700 stages 0x3E54 }
    resource 'ALRT' 701 { alert 40 40 150 400 ditl 700 stages 0x4444 }
    resource 'DITL' 700 { items { button 80 300 100 360 "OK" button 80 200 100 260 "Cancel" } }
  )rsrc");
  macshim::ResetSound();
  struct Step {
    SInt16 alert;
    SInt16 stage;
    SInt16 answer;
    int beeps;
  };
  const Step steps[] = {{700, 1, 1, 0}, {700, 2, 1, 1}, {700, 3, 2, 2}, {700, 4, -1, 3}, {700, 4, -1, 3},
                        {701, 1, 1, 0}, {700, 1, 1, 0}, {700, 2, 1, 1}};
  for (const Step& step : steps) {
    const int before = macshim::SysBeepCount();
    EXPECT_EQ(Alert(step.alert, nullptr), step.answer) << "alert " << step.alert << " stage " << step.stage;
    EXPECT_EQ(macshim::SysBeepCount() - before, step.beeps) << "stage " << step.stage;
    const macshim::ShownAlert& shown = macshim::RecordedAlerts().back();
    EXPECT_EQ(shown.stage, step.stage);
    EXPECT_EQ(shown.drawn, step.answer != -1);
  }
  // A stage that draws nothing leaves the queued answer to the next drawn alert.
  Alert(700, nullptr);
  Alert(700, nullptr);
  macshim::QueueAlertAnswer(2);
  EXPECT_EQ(Alert(700, nullptr), -1);
  EXPECT_EQ(Alert(701, nullptr), 2);
  // The alert stage starts over after a reset.
  macshim::ResetDialogs();
  macshim::SetAlertEcho(false);
  EXPECT_EQ(Alert(700, nullptr), 1);
  EXPECT_EQ(macshim::RecordedAlerts().back().stage, 1);
}

// ---- Alerts shown as dialogs --------------------------------------------------------------------------------

class AlertDialogs : public AlertFromResources {
 protected:
  void SetUp() override {
    AlertFromResources::SetUp();
    macshim::ResetWindowManager();
    macshim::ResetEvents();
    macshim::SetVirtualClock(true);
    macshim::SetVirtualTicks(100);
    macshim::SetAlertsAsDialogs(true);
  }
  void TearDown() override {
    macshim::ResetWindowManager();
    macshim::ResetEvents();
    macshim::ResetOSUtils();
    AlertFromResources::TearDown();
  }
  void Script(const std::string& text) {
    std::string error;
    ASSERT_TRUE(macshim::SetInputScript(text, &error)) << error;
  }
  // A click at a point local to a dialog whose content starts at the global top-left `origin`.
  static std::string ClickAt(Point origin, SInt16 h, SInt16 v) {
    const std::string at = std::to_string(origin.h + h) + " " + std::to_string(origin.v + v);
    return "2 down " + at + "\n2 up " + at + "\n";
  }
};

TEST_F(AlertDialogs, AnAlertIsADialogAnsweredByItsItemsAndDisposedOfAfterwards) {
  OpenResources(R"rsrc(
    resource 'ALRT' 128 { alert 40 40 150 400 ditl 128 stages 0x4444 }
    resource 'ALRT' 129 { alert 40 40 150 400 ditl 128 stages 0xCCCC }
    resource 'DITL' 128 { items {
      button 80 300 100 360 "OK"
      button 80 200 100 260 "Cancel"
      statictext 10 60 60 350 "Really ^0?"
    } }
  )rsrc");
  const Rect plainBounds{300, 300, 400, 500};
  WindowPtr plain = NewCWindow(nullptr, &plainBounds, nullptr, true, documentProc, nullptr, false, 0);
  ParamText((const unsigned char*)"\x04quit", nullptr, nullptr, nullptr);

  // A click on Cancel answers 2; the alert's window goes and the screen is the application's again.
  Script(ClickAt(Point{40, 40}, 230, 90) + "50 key x\n");
  EXPECT_EQ(StopAlert(128, nullptr), 2);
  EXPECT_TRUE(macshim::InputScriptPending()) << "it ended on the click, not for want of input";
  EXPECT_EQ(macshim::WindowCount(), 1);
  EXPECT_EQ(FrontWindow(), plain);
  EXPECT_EQ(macshim::RecordedAlerts().back().text, "Really quit?");
  EXPECT_EQ(macshim::RecordedAlerts().back().itemHit, 2);

  // Return answers the stage's default item; so does an alert that no input can answer.
  Script("2 key return\n");
  EXPECT_EQ(CautionAlert(129, nullptr), 2);
  macshim::ResetEvents();
  EXPECT_EQ(NoteAlert(128, nullptr), 1);
  EXPECT_EQ(CautionAlert(129, nullptr), 2);
  // A queued answer still answers at once.
  macshim::QueueAlertAnswer(3);
  EXPECT_EQ(Alert(128, nullptr), 3);
  EXPECT_EQ(macshim::WindowCount(), 1);
}

TEST_F(AlertDialogs, AnAlertWithoutResourcesShowsItsTextAndAnOKButton) {
  ParamText((const unsigned char*)"\x08OpenPort", nullptr, nullptr, nullptr);
  // The built-in alert is 400 by 120, centred across and a third of the way down; OK at 300..380, 86..106.
  const Rect screen = macshim::ScreenRect();
  const Point origin{SInt16((screen.bottom - 120) / 3), SInt16((screen.right - 400) / 2)};
  Script(ClickAt(origin, 340, 96) + "50 key x\n");
  EXPECT_EQ(Alert(500, nullptr), 1);
  EXPECT_TRUE(macshim::InputScriptPending()) << "the click on OK answered it";
  EXPECT_EQ(macshim::RecordedAlerts().back().text, "OpenPort");
  EXPECT_EQ(macshim::WindowCount(), 0);
}

}  // namespace
