/*
 * Tests two stand-alone parts of the toolbox shim: font lookup with its settings, and sound calls.
 * The font tests replace a process-wide font table, so their fixture resets it before and after
 * each test. The sound test makes its calls in a set order and then reads the shim's event log by
 * index, so an added or moved call shifts the later indexes.
 */
#include <gtest/gtest.h>

#include <string>

#include "macshim/fonts/Fonts.h"
#include "macshim/memory/Memory.h"
#include "macshim/sound/Sound.h"

namespace {

// The length goes into one leading byte, so this works for up to 255 characters; "Arial" becomes a
// byte of 5 and then its letters.
std::string Pascal(const std::string& s) { return std::string(1, char(s.size())) + s; }
// Borrows the string's own buffer, so the string must be a variable that outlives the call.
ConstStr255Param P(const std::string& pascal) { return reinterpret_cast<ConstStr255Param>(pascal.c_str()); }

struct FontsTest : ::testing::Test {
  void SetUp() override { macshim::ResetFonts(); }
  void TearDown() override { macshim::ResetFonts(); }
};

}  // namespace

TEST_F(FontsTest, NamesAndNumbersFromTheTable) {
  // "Chicago" stands under 0 and 8, and the lookup must give 0, the earlier entry.
  macshim::SetFontTable({{0, "Chicago", {}, ""}, {3, "Yankee", {}, ""}, {7, "Block", {9, 12}, ""}, {8, "Chicago", {}, ""}});
  struct Case {
    const char* name;
    SInt16 number;
  } cases[] = {{"Chicago", 0}, {"yankee", 3}, {"BLOCK", 7}, {"Arial", 0}, {"", 0}};
  for (const Case& c : cases) {
    SInt16 number = -1;
    std::string name = Pascal(c.name);
    GetFNum(P(name), &number);
    EXPECT_EQ(number, c.number) << c.name;
  }
  Str255 name;
  GetFontName(3, name);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Yankee");
  GetFontName(99, name);
  EXPECT_EQ(name[0], 0);

  EXPECT_EQ(RealFont(3, 31), 1);
  EXPECT_EQ(RealFont(7, 12), 1);
  EXPECT_EQ(RealFont(7, 10), 0) << "a font with listed sizes is real only in those";
  EXPECT_EQ(RealFont(7, 0), 1);
  EXPECT_EQ(RealFont(99, 12), 0);

  // Number 3 is already "Yankee"; adding it again must replace the name.
  macshim::AddFont({3, "Alpine", {}, ""});
  GetFontName(3, name);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Alpine");
  macshim::ResetFonts();
  SInt16 number = -1;
  std::string arial = Pascal("Arial");
  GetFNum(P(arial), &number);
  EXPECT_EQ(number, applFont);
}

TEST_F(FontsTest, FractionalWidthsSwitch) {
  EXPECT_EQ(LMGetFractEnable(), 0);
  SetFractEnable(0x80);
  // The nonzero 0x80 reads back as 1.
  EXPECT_EQ(LMGetFractEnable(), 1);
  LMSetFractEnable(false);
  EXPECT_EQ(LMGetFractEnable(), 0);
}

TEST(Sound, CallsAreRecordedAndChannelsChecked) {
  macshim::ResetSound();
  SysBeep(30);
  SysBeep(1);
  EXPECT_EQ(macshim::SysBeepCount(), 2);

  SndChannelPtr made = nullptr;
  ASSERT_EQ(SndNewChannel(&made, 5, 0, nullptr), noErr);
  ASSERT_NE(made, nullptr);
  EXPECT_LT(uintptr_t(made), 0x80000000u);
  Handle sound = NewHandle(100);
  EXPECT_EQ(SndPlay(made, sound, false), noErr);
  EXPECT_EQ(SndPlay(nullptr, sound, true), noErr);
  EXPECT_EQ(SndPlay(made, nullptr, false), badFormat);
  EXPECT_EQ(SndDisposeChannel(made, true), noErr);
  EXPECT_EQ(SndDisposeChannel(made, true), badChannel) << "a channel is disposed once";
  EXPECT_EQ(SndPlay(made, sound, false), badChannel);

  static SndChannel own;
  SndChannelPtr mine = &own;
  EXPECT_EQ(SndNewChannel(&mine, 0, 0, nullptr), noErr);
  EXPECT_EQ(mine, &own) << "the caller's record is used";
  EXPECT_EQ(SndDisposeChannel(mine, false), noErr);

  const auto& events = macshim::RecordedSounds();
  // Eleven calls were made and the three that returned an error are not logged, which leaves
  // eight.
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events[0].call, "SysBeep");
  EXPECT_EQ(events[0].value, 30);
  EXPECT_EQ(events[2].call, "SndNewChannel");
  EXPECT_EQ(events[2].value, 5);
  EXPECT_EQ(events[3].call, "SndPlay");
  EXPECT_EQ(events[3].value, 100);
  EXPECT_EQ(events[4].channel, nullptr);
  EXPECT_EQ(events[5].call, "SndDisposeChannel");
  DisposeHandle(sound);
  macshim::ResetSound();
  EXPECT_TRUE(macshim::RecordedSounds().empty());
}
