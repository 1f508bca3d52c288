// Lengths of time as --window, --step and --within read them, the calendar's months and
// years, and the windows laid over a column of times: their bounds as written, the
// records of each (ties, records without a time, overlaps and gaps), and the refusals.
#include "shape/TimeWindows.h"

#include "model/Duration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dyadform {
namespace {

// Checks three steps that build on each other: parseDuration turns text into a Duration,
// shiftInstant moves an instant by such a length, and TimeWindows::make lays windows of one
// length, a step apart, over a column of times. Small helpers build the input (at, columnOf,
// lengthOf) and turn the windows into plain texts and record lists to compare (textsOf,
// recordsOfEach). The cases sit in tables inside each test and share no state, so a row can be
// added without touching another test.
std::int64_t at(std::int64_t year, unsigned month, unsigned day, std::int64_t hours = 0) {
  return daysFromCivil(year, month, day) * MICROSECONDS_PER_DAY + hours * 3600 * MICROSECONDS_PER_SECOND;
}

TEST(DurationTest, ReadsLengthsWithTheirUnits) {
  struct Case {
    const char* text;
    // Set for a number without a unit. Such a length has 0 in both months and microseconds, so a
    // reader must ask for bare first.
    bool bare;
    std::int64_t months, microseconds;
  };
  const std::int64_t second = MICROSECONDS_PER_SECOND;
  // Fractions are multiplied out (1.5h is 5400 seconds, the same as 90min), while years become
  // calendar months (2y is 24) and leave microseconds at 0.
  for (const Case& c : {Case{"30d", false, 0, 30 * MICROSECONDS_PER_DAY}, Case{"1.5h", false, 0, 5400 * second},
                        Case{"90min", false, 0, 5400 * second}, Case{"2w", false, 0, 14 * MICROSECONDS_PER_DAY},
                        Case{"250ms", false, 0, 250000}, Case{"7us", false, 0, 7}, Case{"3mo", false, 3, 0},
                        Case{"2y", false, 24, 0}, Case{"5", true, 0, 0}, Case{"0.25", true, 0, 0}}) {
    Duration d;
    std::string message;
    ASSERT_TRUE(parseDuration(c.text, d, message)) << c.text << ": " << message;
    EXPECT_EQ(d.bare, c.bare) << c.text;
    EXPECT_EQ(d.months, c.months) << c.text;
    EXPECT_EQ(d.microseconds, c.microseconds) << c.text;
  }
}

TEST(DurationTest, RefusesWhatIsNoLength) {
  struct Case {
    const char* text;
    const char* said;
  };
  // A refusal names its reason. 1m is sent to min instead of being guessed at, 3 d fails on the
  // blank before its unit, and 1e3d is refused for its unit, not read as 1000 days.
  for (const Case& c :
       {Case{"", "a number above 0"}, Case{"0d", "a number above 0"}, Case{"-3d", "a number above 0"},
        Case{"d", "a number above 0"}, Case{"nan", "a number above 0"}, Case{"1m", "min for minutes"},
        Case{"1.5y", "counted whole"}, Case{"0.5us", "whole number of microseconds"}, Case{"3 d", "unknown unit"},
        Case{"1e3d", "unknown unit"}, Case{"4fortnights", "unknown unit"}, Case{"99999999y", "up to 10000 years"}}) {
    Duration d;
    std::string message;
    EXPECT_FALSE(parseDuration(c.text, d, message)) << c.text;
    EXPECT_NE(message.find(c.said), std::string::npos) << c.text << ": " << message;
  }
}

TEST(DurationTest, MonthsFollowTheCalendarAndKeepTheTimeOfDay) {
  struct Case {
    std::int64_t from;
    std::int64_t months, microseconds;
    std::int64_t to;
  };
  // A day the target month lacks becomes that month's last day: January 31 plus one month is
  // February 29 in 2020 but February 28 in 2021. In the last row two months lead to February 28,
  // 23:00, and the extra hour then reaches March 1.
  for (const Case& c :
       {Case{at(2020, 1, 31, 5), 1, 0, at(2020, 2, 29, 5)}, Case{at(2021, 1, 31), 1, 0, at(2021, 2, 28)},
        Case{at(2020, 2, 29), 12, 0, at(2021, 2, 28)}, Case{at(2020, 2, 29), 48, 0, at(2024, 2, 29)},
        Case{at(2019, 12, 15), 1, 0, at(2020, 1, 15)}, Case{at(2020, 3, 31), -1, 0, at(2020, 2, 29)},
        Case{at(1969, 12, 31, 23), 2, 3600 * MICROSECONDS_PER_SECOND, at(1970, 3, 1)}}) {
    std::int64_t shifted = 0;
    ASSERT_TRUE(shiftInstant(c.from, c.months, c.microseconds, shifted));
    EXPECT_EQ(shifted, c.to);
  }
  std::int64_t shifted = 0;
  // Results stay within the years 1 to 9999: a month past December 9999 and a microsecond before
  // year 1 both return false.
  EXPECT_FALSE(shiftInstant(at(9999, 12, 1), 1, 0, shifted));
  EXPECT_FALSE(shiftInstant(at(1, 1, 1), 0, -1, shifted));
}

// With present left empty every record counts as having a time; otherwise it needs one flag for
// each instant, and the instant under a 0 flag is only a filler.
TimeColumn columnOf(TimeForm form, Integers instants, std::vector<unsigned char> present = {}) {
  TimeColumn times;
  times.form = form;
  times.instants = ValueColumn("t", ValueColumn::Values(std::move(instants)));
  times.instants.present = std::move(present);
  return times;
}

// EXPECT_TRUE is used because the ASSERT macros return without a value and so cannot stand in a
// function that returns one.
Duration lengthOf(const char* text) {
  Duration d;
  std::string message;
  EXPECT_TRUE(parseDuration(text, d, message)) << message;
  return d;
}

std::vector<std::string> textsOf(const ValueColumn& column) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < column.size(); ++i) texts.push_back(column.text(i));
  return texts;
}

std::vector<std::vector<std::uint32_t>> recordsOfEach(const TimeWindows& windows) {
  std::vector<std::vector<std::uint32_t>> all(windows.size());
  for (std::size_t k = 0; k < windows.size(); ++k) windows.recordsOf(k, all[k]);
  return all;
}

// Bounds are counted from the first time, not from the bound before. Two months after January 31
// is March 31, whereas one month after February 29 would be March 29 and would leave out record 0
// on March 30. An end is outside its window, so record 2 on February 29 is only in the second.
TEST(TimeWindowsTest, MonthlyWindowsMeetEndToStartFromTheLastDayOfAMonth) {
  // Records 0..4; record 3 has no time; records 1 and 4 share an instant.
  const TimeColumn times = columnOf(
      TimeForm::DATE, {at(2020, 3, 30), at(2020, 1, 31), at(2020, 2, 29), 0, at(2020, 1, 31)}, {1, 1, 1, 0, 1});
  TimeWindows windows;
  std::string message;
  ASSERT_TRUE(TimeWindows::make(times, lengthOf("1mo"), lengthOf("1mo"), windows, message)) << message;
  EXPECT_EQ(textsOf(windows.starts), (std::vector<std::string>{"2020-01-31", "2020-02-29"}));
  EXPECT_EQ(textsOf(windows.ends), (std::vector<std::string>{"2020-02-29", "2020-03-31"}));
  EXPECT_EQ(recordsOfEach(windows), (std::vector<std::vector<std::uint32_t>>{{1, 4}, {0, 2}}));
}

TEST(TimeWindowsTest, OverlapsGapsAndBoundsOfNumbers) {
  const TimeColumn times = columnOf(TimeForm::INTEGER, {10, 3, 7, 1, 4, 12});
  struct Case {
    const char *window, *step;
    std::vector<std::string> starts, ends;
    std::vector<std::vector<std::uint32_t>> records;
  };
  // The first window starts at the least value, 1, and no window starts after the greatest, 12.
  // With window 1 and step 5 the second window runs from 6 up to but not including 7, so record 2,
  // whose value is 7, falls in a gap and the window stays, empty.
  for (const Case& c : {Case{"4", "4", {"1", "5", "9"}, {"5", "9", "13"}, {{1, 3, 4}, {2}, {0, 5}}},
                        Case{"4",
                             "2",
                             {"1", "3", "5", "7", "9", "11"},
                             {"5", "7", "9", "11", "13", "15"},
                             {{1, 3, 4}, {1, 4}, {2}, {0, 2}, {0, 5}, {5}}},
                        Case{"1", "5", {"1", "6", "11"}, {"2", "7", "12"}, {{3}, {}, {}}},
                        Case{"2.5", "5", {"1", "6", "11"}, {"3.5", "8.5", "13.5"}, {{3, 1}, {2}, {5}}}}) {
    TimeWindows windows;
    std::string message;
    ASSERT_TRUE(TimeWindows::make(times, lengthOf(c.window), lengthOf(c.step), windows, message)) << message;
    EXPECT_EQ(textsOf(windows.starts), c.starts) << c.window << " by " << c.step;
    EXPECT_EQ(textsOf(windows.ends), c.ends) << c.window << " by " << c.step;
    std::vector<std::vector<std::uint32_t>> expected = c.records;
    // recordsOf gives record numbers in ascending order, not in time order, so the lists written
    // by time, such as {3, 1}, are sorted before comparing.
    for (auto& records : expected) std::sort(records.begin(), records.end());
    EXPECT_EQ(recordsOfEach(windows), expected) << c.window << " by " << c.step;
  }
}

TEST(TimeWindowsTest, RefusesLengthsThatDoNotFitTheTimes) {
  struct Case {
    TimeColumn times;
    const char *window, *said;
  };
  const TimeColumn dates = columnOf(TimeForm::DATE, {at(2020, 1, 1), at(2021, 1, 1)});
  // A step of 1 from 0 to 5,000,000 would need 5,000,001 windows, above the limit of 1,000,000.
  // The dates above span 366 days, which is 31,622,400 steps of a second.
  const TimeColumn numbers = columnOf(TimeForm::INTEGER, {0, 5000000});
  for (const Case& c : {Case{dates, "30", "with a unit"}, Case{numbers, "30d", "without a unit"},
                        Case{dates, "1s", "more than 1,000,000"}, Case{numbers, "1", "more than 1,000,000"},
                        Case{columnOf(TimeForm::INTEGER, {0}, {0}), "1", "no record has a time"}}) {
    TimeWindows windows;
    std::string message;
    EXPECT_FALSE(TimeWindows::make(c.times, lengthOf(c.window), lengthOf(c.window), windows, message)) << c.window;
    EXPECT_NE(message.find(c.said), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace dyadform
