// The Dialog Manager stand-in's alerts: parameter texts, recording, scripted answers, never waiting.
#include <gtest/gtest.h>

#include "macshim/dialogs/Dialogs.h"
#include "macshim/dialogs/DialogsTest.h"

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
  // The first byte is the length, as Pascal strings have it. No template is set for alert 500, so
  // the text shown is the parameter text itself.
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
  // The literals are split because a hex escape takes all the hex digits that follow: "\x01a"
  // would be one character.
  ParamText((const unsigned char*)"\x01" "a", (const unsigned char*)"\x01" "b", (const unsigned char*)"\x01" "c",
            (const unsigned char*)"\x01" "d");
  ParamText((const unsigned char*)"\x01" "x", nullptr, nullptr, nullptr);
  EXPECT_EQ(macshim::CurrentParamText(0), "x");
  for (int n = 1; n < 4; ++n) EXPECT_EQ(macshim::CurrentParamText(n), "");
}

TEST_F(AlertStandIn, TemplateSubstitutesCaretParameters) {
  // ^0 to ^3 stand for the four parameters, so "^1^3" becomes "xy" and "z" joined. ^9 names no
  // parameter and the last ^ has no digit; both stay as written.
  macshim::SetAlertText(500, "Trap ^0 is not implemented (^1^3) ^9 ^");
  ParamText((const unsigned char*)"\x06Gizmo!", (const unsigned char*)"\x02xy", nullptr,
            (const unsigned char*)"\x01z");
  StopAlert(500, nullptr);
  EXPECT_EQ(macshim::RecordedAlerts().back().text, "Trap Gizmo! is not implemented (xyz) ^9 ^");
  EXPECT_EQ(macshim::RecordedAlerts().back().kind, macshim::AlertKind::Stop);
}

TEST_F(AlertStandIn, ScriptedAnswersComeFirstInFirstOutThenTheDefault) {
  // Two answers for three alerts: the third finds the queue empty and gets item 1. The queue is
  // not tied to an alert's ID or kind.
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
  // 255 is the most a length byte can hold, so the buffer needs 256 bytes.
  text[0] = 255;
  for (int i = 1; i <= 255; ++i) text[i] = 'a' + i % 26;
  ParamText(text, nullptr, nullptr, nullptr);
  Alert(500, nullptr);
  EXPECT_EQ(macshim::RecordedAlerts().back().text.size(), 255u);
}

TEST_F(AlertStandIn, EchoPrintsTheAlertToStandardError) {
  macshim::SetAlertEcho(true);
  ParamText((const unsigned char*)"\x05Hello", nullptr, nullptr, nullptr);
  // Capturing must start before the alert, since the echo is written during the call.
  testing::internal::CaptureStderr();
  Alert(500, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Alert 500: Hello\n");
}

}  // namespace
