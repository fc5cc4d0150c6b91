// The console loop on the Event Manager: it idles on the clock, runs its script without pausing, and
// takes its keys from the input script.
#include <memory>

#include "host/console/console_fixture.h"
#include "support/event_input.h"

namespace {

class ConsoleEvents : public ConsoleTest {
 protected:
  // The clock starts once the console fixture has reset the Toolbox layer.
  void SetUp() override {
    ConsoleTest::SetUp();
    clock = std::make_unique<test::VirtualEventClock>(100);
  }
  void TearDown() override {
    clock.reset();
    ConsoleTest::TearDown();
  }
  std::unique_ptr<test::VirtualEventClock> clock;
};

TEST_F(ConsoleEvents, IdlesTwentyTicksWithoutAScriptAndNoneWithOne) {
  EXPECT_TRUE(host::DoConsoleEvent());
  EXPECT_EQ(TickCount(), 120u);

  WriteFile("script.txt", "cc 18\r\n");
  host::ConsoleScript = host::ReadWholeFile("script.txt", nullptr);
  host::ConsoleScriptPosition = 0;
  EXPECT_TRUE(host::DoConsoleEvent());
  EXPECT_STREQ(host::ConsoleMessage, "OK");
  EXPECT_EQ(TickCount(), 120u);
}

TEST_F(ConsoleEvents, ScriptedCommandQEndsTheLoop) {
  ASSERT_TRUE(macshim::SetInputScript("30 key q\n10 key q command\n", nullptr));
  EXPECT_TRUE(host::DoConsoleEvent());  // idle until tick 120
  EXPECT_TRUE(host::DoConsoleEvent());  // q at 130 does nothing without Command
  EXPECT_EQ(TickCount(), 130u);
  EXPECT_FALSE(host::DoConsoleEvent());
  EXPECT_EQ(TickCount(), 140u);
}

}  // namespace
