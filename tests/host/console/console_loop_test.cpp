// The console loop: the script run one line per idle event, "race" when it runs out, "do", the wheel
// events, Command-Q, and the start-up script's failures on standard error.
#include <cstring>

#include "host/console/console_fixture.h"
#include "vm/run_guard.h"

namespace {

// Events the test hands to the loop, one per turn; an idle turn when none is queued.
std::vector<host::ConsoleEventRecord> queued;
bool QueuedEvent(uint16_t, host::ConsoleEventRecord* event, uint32_t) {
  if (queued.empty()) return false;
  *event = queued.front();
  queued.erase(queued.begin());
  return true;
}

class ConsoleLoopTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    queued.clear();
    host::WaitForConsoleEvent = QueuedEvent;
  }
  void SetScript(const std::string& text) {
    WriteFile("script.txt", text);
    host::ConsoleScript = host::ReadWholeFile("script.txt", nullptr);
    host::ConsoleScriptPosition = 0;
    ASSERT_NE(host::ConsoleScript, nullptr);
  }
  static host::ConsoleEventRecord Key(char c, uint16_t modifiers) {
    host::ConsoleEventRecord event{};
    event.what = host::kKeyDownEvent;
    event.message = uint8_t(c);
    event.modifiers = modifiers;
    return event;
  }
};

TEST_F(ConsoleLoopTest, OneLinePerIdleEventInOrder) {
  WriteApp();
  SetScript("target app\r\nbase64 Man\r\n");
  EXPECT_TRUE(host::DoConsoleEvent());
  EXPECT_NE(vm::ObjectCodeHandle, nullptr);
  EXPECT_STREQ(host::ConsoleMessage, "");
  EXPECT_TRUE(host::DoConsoleEvent());
  EXPECT_STREQ(host::ConsoleMessage, "TWFu");
  EXPECT_NE(host::ConsoleScript, nullptr);  // "race" comes with the next idle event
}

TEST_F(ConsoleLoopTest, LongLinesAreCutAndEveryLineEndEndsALine) {
  SetScript("unbase64 " + std::string(111, 'A') + "\r\ncc 18\r\n");
  host::DoConsoleEvent();
  EXPECT_EQ(std::strlen(host::CommandLineBuffer), 99u);
  host::DoConsoleEvent();
  EXPECT_STREQ(host::ConsoleMessage, "OK");  // the next line starts after the CR

  // CR, LF and CR LF each end one line; an LF after a CR makes no empty line of its own.
  SetScript("cc 18\ncc 19\rcc 18\r\ncc 19\n\ncc 18");
  for (const char* line : {"cc 18", "cc 19", "cc 18", "cc 19", "", "cc 18"}) {
    host::DoConsoleEvent();
    EXPECT_STREQ(host::CommandLineBuffer, line);
  }
}

TEST_F(ConsoleLoopTest, DoReplacesTheScriptAndAFileItCannotReadIsReportedAndTheScriptGoesOn) {
  WriteFile("other.txt", "cc 19\r\n");
  SetScript("do other.txt\r\ncc 18\r\n");
  host::DoConsoleEvent();
  host::DoConsoleEvent();
  EXPECT_STREQ(host::ConsoleMessage, "Error");  // other.txt's line, not the rest of the first script

  WriteFile("empty.txt", "");
  struct Case {
    const char* line;
    const char* message;
  };
  for (Case c : {Case{"do missing.txt", "the file cannot be read (no such file, or not a file)"},
                 Case{"do -1", "the file cannot be read (no such file, or not a file)"},
                 Case{"do /dev/zero", "the file cannot be read (no such file, or not a file)"},
                 Case{"do empty.txt", "the file is empty, or not a regular file"}}) {
    SetScript(std::string(c.line) + "\r\ncc 18\r\n");
    ::testing::internal::CaptureStderr();
    host::DoConsoleEvent();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, std::string("tembrel: ") + c.line + ": " + c.message + "\n");
    EXPECT_NE(host::ConsoleScript, nullptr) << c.line;
    host::DoConsoleEvent();
    EXPECT_STREQ(host::ConsoleMessage, "OK") << c.line << ": the script goes on";
  }
}

TEST_F(ConsoleLoopTest, SpeedTestsEndOnAQuitRequest) {
  vm::RequestStop();
  SetScript("jumpspeed 10000\r\nswitchspeed 10000\r\n");
  host::DoConsoleEvent();  // ten billion rounds each, unless the request ends them at once
  host::DoConsoleEvent();
  vm::ClearStopRequest();
}

TEST_F(ConsoleLoopTest, AnExhaustedScriptRacesAndWithoutAnImageExitsWithAnError) {
  SetScript("cc 18\r\n");
  host::DoConsoleEvent();
  EXPECT_EXIT(host::DoConsoleEvent(), ::testing::ExitedWithCode(1), "race: no object code is loaded");
}

TEST_F(ConsoleLoopTest, AnEmptyScriptRacesAtOnce) {
  SetScript(std::string());
  EXPECT_EXIT(host::DoConsoleEvent(), ::testing::ExitedWithCode(1), "no object code");
}

TEST_F(ConsoleLoopTest, FailingScriptLinesSayWhyOnStandardError) {
  SetScript("target missing\r\ncc\r\n\r\n");
  ::testing::internal::CaptureStderr();
  host::DoConsoleEvent();
  host::DoConsoleEvent();  // fails without a message: nothing to say
  host::DoConsoleEvent();  // a blank line: "Invalid command", but nothing worth saying
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "tembrel: target missing: .LIT or .BIN file (object code) not found\n");
}

TEST_F(ConsoleLoopTest, CommandQEndsTheLoopAndPlainKeysDoNothing) {
  SetScript("cc 18\r\n");
  queued = {Key('q', 0), Key('Q', host::kCommandKeyModifier)};
  EXPECT_TRUE(host::DoConsoleEvent());
  EXPECT_FALSE(host::DoConsoleEvent());  // also while a script is pending
  EXPECT_STREQ(host::ConsoleMessage, "");
}

TEST_F(ConsoleLoopTest, WheelNotchesBecomeOneEvent) {
  host::ConsoleEventRecord event{};
  host::AddWheelDelta(120, 10, 20, 3, 0);
  host::AddWheelDelta(240, 11, 21, 3, 0);  // any delta above 0 is one notch
  ASSERT_TRUE(host::FetchNextEvent(0, &event, 0));
  EXPECT_EQ(event.what, host::kWheelEvent);
  EXPECT_EQ(int32_t(event.message), 6);
  EXPECT_EQ(event.where.h, 11);
  EXPECT_EQ(event.where.v, 21);
  EXPECT_FALSE(host::FetchNextEvent(0, &event, 0));  // delivered once
  EXPECT_EQ(event.what, host::kNullEvent);

  host::AddWheelDelta(120, 0, 0, 3, 0);
  host::AddWheelDelta(-120, 0, 0, 3, 0);
  EXPECT_FALSE(host::FetchNextEvent(0, &event, 0));  // opposite notches cancel out
  host::AddWheelDelta(0, 0, 0, 3, 0);
  ASSERT_TRUE(host::FetchNextEvent(0, &event, 0));
  EXPECT_EQ(int32_t(event.message), -3);  // a delta of 0 counts downward
}

}  // namespace
