/*
 * Checks the tick and date clocks, the conversion between dates and seconds since 1904, and the
 * application name held in low memory. Clocks and name are global state, so these tests reset them
 * first and put them back afterwards. The date tests convert in both directions, against fixed
 * cases and against the C library's calendar.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <random>
#include <string>

#include "macshim/osutils/LowMem.h"
#include "macshim/osutils/OSUtils.h"
#include "win/kernel.h"

namespace {

TEST(OSClocks, VirtualClockMovesOnlyWhenMoved) {
  macshim::ResetOSUtils();
  macshim::SetVirtualClock(true);
  macshim::SetVirtualTicks(100);
  macshim::SetVirtualDateTime(3786825600u);
  EXPECT_EQ(TickCount(), 100u);
  UInt32 finalTicks = 0;
  // Delay moves the virtual clock on by 90 ticks, from 100 to 190, and reports the new count.
  Delay(90, &finalTicks);  // advances instead of sleeping
  EXPECT_EQ(finalTicks, 190u);
  UInt32 now = 0;
  GetDateTime(&now);
  EXPECT_EQ(now, 3786825601u);  // 90 ticks: one whole second, 30 ticks carried
  // These 30 ticks join the 30 left over from the delay; together they make the 60 of one more
  // second.
  macshim::AdvanceVirtualTicks(30);
  GetDateTime(&now);
  EXPECT_EQ(now, 3786825602u);
  macshim::ResetOSUtils();
}

TEST(OSClocks, RealClockCountsSixtiethsAndSecondsSince1904) {
  macshim::ResetOSUtils();
  UInt32 before = TickCount();
  Delay(6, nullptr);  // a tenth of a second
  // Unsigned subtraction gives the right difference even if the counter wraps between the
  // readings.
  UInt32 elapsed = TickCount() - before;
  // One tick fewer than asked for is accepted, as the readings may fall anywhere within a tick;
  // the upper bound of ten seconds leaves room for a busy machine.
  EXPECT_GE(elapsed, 5u);
  EXPECT_LT(elapsed, 600u);
  UInt32 now = 0;
  const UInt32 first = macshim::UnixToMacSeconds(time(nullptr));
  GetDateTime(&now);
  const UInt32 last = macshim::UnixToMacSeconds(time(nullptr));
  EXPECT_GE(now, first);  // a second may turn between the readings
  EXPECT_LE(now, last);
  // 1970-01-01 00:00 UTC is 2,082,844,800 seconds after 1904 began, shifted by the local zone.
  tm local;
  time_t epoch = 0;
  localtime_r(&epoch, &local);
  // The offset is the one in force in 1970: in a zone one hour east of UTC the result is
  // 2082848400.
  EXPECT_EQ(macshim::UnixToMacSeconds(0), UInt32(2082844800 + local.tm_gmtoff));
  EXPECT_EQ(macshim::MacToUnixSeconds(macshim::UnixToMacSeconds(1700000000)), 1700000000);
}

struct DateCase {
  UInt32 seconds;
  // dayOfWeek runs from 1 for Sunday to 7 for Saturday.
  DateTimeRec date;
};

TEST(OSDates, SecondsAndDatesConvertBothWays) {
  const DateCase cases[] = {
      {0, {1904, 1, 1, 0, 0, 0, 6}},                 // day 0, a Friday
      {5101323, {1904, 2, 29, 1, 2, 3, 2}},          // the first leap day
      {3034670400u, {2000, 2, 29, 12, 0, 0, 3}},     // a leap century
      {3786825600u, {2023, 12, 31, 0, 0, 0, 1}},     // a Sunday
      {0xFFFFFFFFu, {2040, 2, 6, 6, 28, 15, 2}},     // the last second
  };
  for (const DateCase& c : cases) {
    DateTimeRec date{};
    SecondsToDate(c.seconds, &date);
    // Comparing the records as bytes includes the day of the week.
    EXPECT_EQ(std::memcmp(&date, &c.date, sizeof date), 0)
        << c.seconds << ": " << date.year << "-" << date.month << "-" << date.day << " " << date.hour << ":"
        << date.minute << ":" << date.second << " day " << date.dayOfWeek;
    // Starts at 1 because the first case expects 0, which a call that wrote nothing must not
    // match.
    UInt32 seconds = 1;
    DateToSeconds(&c.date, &seconds);
    EXPECT_EQ(seconds, c.seconds);
  }
}

// Against the C library's calendar (UTC, so no zone enters), over the whole range.
TEST(OSDates, AgreeWithTheCalendarOfTheCLibrary) {
  std::mt19937 random(41);
  for (int i = 0; i < 2000; ++i) {
    const UInt32 seconds = UInt32(random());
    DateTimeRec date;
    SecondsToDate(seconds, &date);
    // Widened to 64 bits before subtracting, since dates before 1970 give a negative Unix time.
    const time_t unixTime = time_t(int64_t(seconds) - macshim::kMacEpochOffset);
    tm utc;
    gmtime_r(&unixTime, &utc);
    ASSERT_EQ(date.year, utc.tm_year + 1900) << seconds;
    ASSERT_EQ(date.month, utc.tm_mon + 1) << seconds;
    ASSERT_EQ(date.day, utc.tm_mday) << seconds;
    ASSERT_EQ(date.hour * 3600 + date.minute * 60 + date.second, utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec);
    ASSERT_EQ(date.dayOfWeek, utc.tm_wday + 1) << seconds;
    UInt32 back = 0;
    DateToSeconds(&date, &back);
    ASSERT_EQ(back, seconds);
  }
}

TEST(OSDates, FieldsOutOfRangeCarryIntoTheNextField) {
  const struct {
    DateTimeRec date;
    // The same moment with its fields in range: 30 February 2024 at hour 24 is 1 March plus a day,
    // so 2 March.
    DateTimeRec same;
  } cases[] = {
      {{2023, 13, 15, 0, 0, 0, 0}, {2024, 1, 15, 0, 0, 0, 0}},
      {{2024, 3, 1, 0, 0, -1, 0}, {2024, 2, 29, 23, 59, 59, 0}},
      {{2024, 0, 31, 0, 0, 0, 0}, {2023, 12, 31, 0, 0, 0, 0}},
      {{2024, 2, 30, 24, 0, 0, 0}, {2024, 3, 2, 0, 0, 0, 0}},
      {{2024, 1, 1, 0, 90, 0, 7}, {2024, 1, 1, 1, 30, 0, 1}},  // dayOfWeek is not read
  };
  for (const auto& c : cases) {
    // The two start out different, so conversions that wrote nothing would not compare equal.
    UInt32 seconds = 0, expected = 1;
    DateToSeconds(&c.date, &seconds);
    DateToSeconds(&c.same, &expected);
    EXPECT_EQ(seconds, expected) << c.date.year << "-" << c.date.month << "-" << c.date.day;
  }
}

class CurApName : public ::testing::Test {
 protected:
  void TearDown() override {
    win::SetModuleFileName("");
    macshim::ResetLowMem();
  }
  // Resets low memory first, so the name is worked out from the module path now set and not kept
  // from an earlier case.
  static std::string Name() {
    macshim::ResetLowMem();
    const StringPtr name = LMGetCurApName();
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
  }
};

TEST_F(CurApName, IsTheProgramFileNameWithoutFolderOrExtensionInMacRoman) {
  const struct {
    // The name starts after the last slash and loses just its last extension, so "Data
    // Base.v2.exe" keeps ".v2". The result is cut to 31 characters.
    const char* path;
    std::string name;
  } cases[] = {
      {"/opt/dorvatix/DorvatixPC.exe", "DorvatixPC"},
      {"/opt/dorvatix/tembrel", "tembrel"},
      {"/opt/a.b/Data Base.v2.exe", "Data Base.v2"},
      {"/opt/Caf\xc3\xa9", "Caf\x8e"},  // é in Mac Roman
      {"/opt/An application name longer than 31 characters", "An application name longer than"},
  };
  for (const auto& c : cases) {
    win::SetModuleFileName(c.path);
    EXPECT_EQ(Name(), c.name) << c.path;
  }
}

TEST_F(CurApName, SetNameIsKeptAndCutTo31) {
  // The length byte 0x28 says 40. The literal is split because the digits that follow would
  // otherwise be read as part of the hex escape.
  static const unsigned char longName[] = "\x28" "0123456789012345678901234567890123456789";
  LMSetCurApName(longName);
  const StringPtr name = LMGetCurApName();
  EXPECT_EQ(name[0], 31);
  EXPECT_EQ(std::memcmp(name + 1, longName + 1, 31), 0);
  EXPECT_EQ(LMGetCurApName(), name) << "one global, the same address on every call";
}

}  // namespace
