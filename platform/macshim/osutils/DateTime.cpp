// Dates in the proleptic Gregorian calendar, counted in days from 1 January 1904, the Toolbox's day 0.
#include "macshim/osutils/OSUtils.h"

namespace macshim {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Rounds toward minus infinity, where C++ division truncates toward zero: -1 by 12 gives -1, not
// 0.
constexpr int64_t FloorDivide(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days from 1 March of year 0 to the date, by eras of 400 years (146,097 days each); month 1..12.
constexpr int64_t DaysFromYearZero(int64_t year, int64_t month, int64_t day) {
  // Years run from March here, so January and February belong to the year before and a leap day
  // comes last, shifting no later month.
  year -= month <= 2;
  const int64_t era = FloorDivide(year, 400);
  const int64_t yearOfEra = year - era * 400;
  // Five months from March take 153 days; for April the month term is (153 + 2) / 5 = 31, the
  // length of March.
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra;
}

constexpr int64_t kDay1904 = DaysFromYearZero(1904, 1, 1);

void DateOfDay(int64_t days, DateTimeRec* d) {
  days += kDay1904;
  const int64_t era = FloorDivide(days, 146097);
  const int64_t dayOfEra = days - era * 146097;
  // Takes out the leap days passed so far before dividing by 365; the era's last day, 146096,
  // gives 145999 / 365 = 399, not 400.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 = March
  d->day = SInt16(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  d->month = SInt16(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  d->year = SInt16(yearOfEra + era * 400 + (d->month <= 2));
}

}  // namespace
}  // namespace macshim

void SecondsToDate(UInt32 secs, DateTimeRec* d) {
  if (!d) return;
  const int64_t days = secs / macshim::kSecondsPerDay;
  const int64_t rest = secs % macshim::kSecondsPerDay;
  macshim::DateOfDay(days, d);
  d->hour = SInt16(rest / 3600);
  d->minute = SInt16(rest / 60 % 60);
  d->second = SInt16(rest % 60);
  d->dayOfWeek = SInt16((days + 5) % 7 + 1);  // 1 January 1904 was a Friday
}

void DateToSeconds(const DateTimeRec* d, UInt32* secs) {
  if (!d || !secs) return;
  // Month 0 gives -1 here, hence December of the year before; month 13 gives 12, hence January of
  // the next.
  const int64_t months = int64_t(d->month) - 1;
  const int64_t year = d->year + macshim::FloorDivide(months, 12);
  const int64_t month = months - macshim::FloorDivide(months, 12) * 12 + 1;
  // The day is added outside the calendar formula, so 0 or 32 simply moves the count.
  const int64_t days = macshim::DaysFromYearZero(year, month, 1) - macshim::kDay1904 + (d->day - 1);
  const int64_t seconds = days * macshim::kSecondsPerDay + int64_t(d->hour) * 3600 + int64_t(d->minute) * 60 +
                          d->second;
  *secs = UInt32(uint64_t(seconds));
}
