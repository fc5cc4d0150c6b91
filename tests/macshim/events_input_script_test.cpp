// The input script and the mouse and keyboard it drives: a scripted click seen through Button, StillDown,
// WaitMouseUp and GetMouse (global and local), keystrokes with modifiers and held keys in GetKeys, and
// scripts that are refused whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/event_input.h"

namespace {

class InputScript : public ::testing::Test {
 protected:
  static void Load(const char* text) {
    std::string error;
    ASSERT_TRUE(macshim::SetInputScript(text, &error)) << error;
  }
  static bool KeyBit(const KeyMap keys, int code) {
    return (reinterpret_cast<const UInt8*>(keys)[code >> 3] >> (code & 7)) & 1;
  }

  test::VirtualEventClock clock{500};
};

TEST_F(InputScript, AScriptedClickDrivesButtonStillDownAndGetMouse) {
  Load("# a drag\n"
       "0 down 210 120\n"
       "4 move 230 125\n"
       "6 up\n");
  EXPECT_TRUE(Button());  // each poll lets a tick pass on the virtual clock
  Point where;
  GetMouse(&where);
  EXPECT_EQ(where.h, 210);
  EXPECT_EQ(where.v, 120);

  // The mouse-down still waits in the queue: the click is not "still down" until it is taken.
  EXPECT_FALSE(StillDown());
  EventRecord event;
  ASSERT_TRUE(GetNextEvent(everyEvent, &event));
  EXPECT_EQ(event.what, mouseDown);
  EXPECT_EQ(UInt32(event.when), 500u);
  EXPECT_EQ(event.modifiers & btnState, 0);

  // A tracking loop: polls until the release comes due, following the mouse in local coordinates.
  clock.OpenPortAt(200, 100);
  int polls = 0;
  while (StillDown() && polls < 100) {
    GetMouse(&where);
    ++polls;
  }
  EXPECT_EQ(polls, 8);  // ticks 502..509; the release is due at 510
  EXPECT_EQ(where.h, 30);
  EXPECT_EQ(where.v, 25);
  EXPECT_FALSE(Button());
  EXPECT_FALSE(macshim::InputScriptPending());

  // WaitMouseUp takes the waiting mouse-up off the queue.
  EXPECT_FALSE(WaitMouseUp());
  EXPECT_FALSE(EventAvail(mUpMask, &event));
  EXPECT_EQ(event.modifiers & btnState, btnState);
}

TEST_F(InputScript, KeystrokesCarryTheirCodesAndModifiers) {
  Load("0 key q command\n"
       "1 key A shift\n"
       "1 key return\n"
       "1 key ? option control\n");
  macshim::AdvanceVirtualTicks(3);
  struct Expected {
    UInt32 message;
    EventModifiers modifiers;
  };
  const Expected expected[] = {{0x0C00 | 'q', cmdKey},
                               {0x0000 | 'A', shiftKey},
                               {0x2400 | 13, 0},
                               {0x2C00 | '?', optionKey | controlKey}};
  for (const Expected& e : expected) {
    EventRecord event;
    ASSERT_TRUE(GetNextEvent(everyEvent, &event));
    EXPECT_EQ(event.what, keyDown);
    EXPECT_EQ(UInt32(event.message), e.message);
    EXPECT_EQ(event.modifiers, e.modifiers | btnState);
  }
  EventRecord none;
  EXPECT_FALSE(GetNextEvent(everyEvent, &none));
  EXPECT_EQ(none.modifiers, btnState);  // every key released again
}

TEST_F(InputScript, HeldKeysShowInGetKeysAndTheModifiers) {
  Load("0 keydown option\n"
       "0 keydown z\n"
       "5 keyup z\n"
       "0 keyup option\n");
  KeyMap keys;
  GetKeys(keys);
  EXPECT_TRUE(KeyBit(keys, kOptionKeyCode));
  EXPECT_TRUE(KeyBit(keys, 0x06));  // z
  EXPECT_FALSE(KeyBit(keys, kCommandKeyCode));
  EventRecord event;
  ASSERT_TRUE(GetNextEvent(everyEvent, &event));
  EXPECT_EQ(UInt32(event.message), 0x0600u | 'z');
  EXPECT_EQ(event.modifiers, optionKey | btnState);

  macshim::AdvanceVirtualTicks(5);
  GetKeys(keys);
  for (int code = 0; code < 128; ++code) EXPECT_FALSE(KeyBit(keys, code)) << code;
  EXPECT_FALSE(GetNextEvent(everyEvent, &event));  // key-ups are off at start
}

TEST_F(InputScript, AHeldKeyRepeatsAsAutoKeyEventsUntilReleased) {
  Load("0 keydown shift\n"
       "0 keydown x\n"
       "40 keyup x\n");
  EventRecord event;
  ASSERT_TRUE(WaitNextEvent(everyEvent, &event, 100, nullptr));
  EXPECT_EQ(event.what, keyDown);
  EXPECT_FALSE(GetNextEvent(everyEvent & ~autoKeyMask, &event));  // not asked for, none made

  auto expectRepeat = [&](UInt32 when) {
    EXPECT_EQ(event.what, autoKey);
    EXPECT_EQ(UInt32(event.message), 0x0700u | 'x');
    EXPECT_EQ(UInt32(event.when), when);
    EXPECT_EQ(event.modifiers, shiftKey | btnState);
  };
  // First after the key threshold, then every repeat threshold; a peek leaves the repeat due.
  macshim::AdvanceVirtualTicks(24);
  ASSERT_TRUE(EventAvail(autoKeyMask, &event));
  expectRepeat(524);
  for (UInt32 when : {524u, 530u, 536u}) {
    ASSERT_TRUE(WaitNextEvent(everyEvent, &event, 100, nullptr));
    expectRepeat(when);
  }
  // Released at 540: the wait runs its whole sleep, and the held shift key alone never repeats.
  EXPECT_FALSE(WaitNextEvent(everyEvent, &event, 100, nullptr));
  EXPECT_EQ(TickCount(), 636u);
}

TEST_F(InputScript, ABadLineRefusesTheWholeScript) {
  Load("5 down 1 2\n");
  struct Case {
    const char* text;
    const char* error;
  };
  for (const Case& c : {Case{"0 move 1 2\nx down\n", "line 2: expected a delay in ticks, found \"x\""},
                        Case{"-1 down\n", "line 1: expected a delay in ticks, found \"-1\""},
                        Case{"0\n", "line 1: no action"},
                        Case{"0 jump\n", "line 1: unknown action \"jump\""},
                        Case{"0 move 1\n", "line 1: move: expected <h> <v>"},
                        Case{"0 move\n", "line 1: move: expected <h> <v>"},
                        Case{"0 down 40000 0\n", "line 1: down: coordinates out of range"},
                        Case{"0 up 1 2 3\n", "line 1: up: expected <h> <v>"},
                        Case{"0 key\n", "line 1: key: expected one key"},
                        Case{"0 keydown a b\n", "line 1: keydown: expected one key"},
                        Case{"0 key ab\n", "line 1: unknown key \"ab\""},
                        Case{"0 key a shift x\n", "line 1: not a modifier: \"x\""},
                        Case{"2000000000 move 0 0\n2000000000 move 0 0\n",
                             "line 2: the script runs past its longest time"},
                        Case{"99999999999 move 0 0\n", "line 1: expected a delay in ticks, found \"99999999999\""}}) {
    std::string error;
    EXPECT_FALSE(macshim::SetInputScript(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  // The script before them still plays.
  EXPECT_TRUE(macshim::InputScriptPending());
  macshim::AdvanceVirtualTicks(5);
  EXPECT_TRUE(Button());
}

TEST_F(InputScript, LoadsFromAFileOfAtMostOneMebibyte) {
  std::string error;
  EXPECT_FALSE(macshim::LoadInputScript("/nonexistent/input.txt", &error));
  EXPECT_EQ(error, "cannot read /nonexistent/input.txt");

  char path[] = "/tmp/tembrel-input-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    std::ofstream out(path, std::ios::binary);
    out << "0 down 3 4\r\n\r\n1 up\r\n";
  }
  EXPECT_TRUE(macshim::LoadInputScript(path, &error)) << error;
  EXPECT_TRUE(Button());
  {
    std::ofstream out(path, std::ios::binary);
    out << std::string((1 << 20) + 1, '#');
  }
  EXPECT_FALSE(macshim::LoadInputScript(path, &error));
  EXPECT_EQ(error, std::string(path) + " is larger than 1 MiB");
  std::remove(path);
}

}  // namespace
