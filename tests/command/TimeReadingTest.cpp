// A column read as times: each form a cell may take, to the instant it names, the cells
// that are no time with what is said about them, and the form a whole column settles on.
#include "input/TimeReading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace dyadform;

// Instants of dates, date-times and epoch numbers count microseconds from 1970-01-01T00:00:00Z, so
// this is one second.
constexpr std::int64_t S = 1000000;

// An empty unit stands for a column read without --time-unit. For the INTEGER form, instant holds
// the number as written, not microseconds: "1999" gives 1999.
struct ReadCase {
  const char* text;
  std::optional<TimeUnit> unit;
  TimeForm form;
  std::int64_t instant;
};

// Instants checked against Python's datetime.fromisoformat, naive ones taken as UTC.
TEST(TimeReadingTest, EachFormNamesItsInstant) {
  // A zone offset is subtracted to reach UTC: 10:00 at +02:00 is 1583056800 - 7200 = 1583049600
  // seconds, and at -01:30 it is 1583056800 + 5400 = 1583062200. Going to UTC may change the day,
  // as with 12:00 at +14:00, which is 22:00 the day before. With a unit, the minus sign covers the
  // decimals too, so "-0.5" seconds is -500000 although its whole part is zero.
  const std::vector<ReadCase> cases = {
      {"1970-01-01", std::nullopt, TimeForm::DATE, 0},
      {"2020-03-01", std::nullopt, TimeForm::DATE, 1583020800 * S},
      {"2000-02-29", std::nullopt, TimeForm::DATE, 951782400 * S},
      {"1900-01-01", std::nullopt, TimeForm::DATE, -2208988800 * S},
      {"0001-01-01", std::nullopt, TimeForm::DATE, -62135596800 * S},
      {"2020-03-01T10:00", std::nullopt, TimeForm::DATE_TIME, 1583056800 * S},  // no zone: UTC
      {"2020-03-01T10:00:00Z", std::nullopt, TimeForm::DATE_TIME, 1583056800 * S},
      {"2020-03-01 10:00:00z", std::nullopt, TimeForm::DATE_TIME, 1583056800 * S},
      {"2020-03-01t10:00:00+00:00", std::nullopt, TimeForm::DATE_TIME, 1583056800 * S},
      {"2020-03-01T10:00:00+02:00", std::nullopt, TimeForm::DATE_TIME, 1583049600 * S},
      {"2020-03-01T10:00:00+0200", std::nullopt, TimeForm::DATE_TIME, 1583049600 * S},
      {"2020-03-01T10:00+02", std::nullopt, TimeForm::DATE_TIME, 1583049600 * S},
      {"2020-03-01T10:00:00.25-01:30", std::nullopt, TimeForm::DATE_TIME, 1583062200 * S + 250000},
      {"2020-03-01T10:00:00,250000000-01:30", std::nullopt, TimeForm::DATE_TIME, 1583062200 * S + 250000},
      {"2020-02-29T12:00:00+14:00", std::nullopt, TimeForm::DATE_TIME, 1582927200 * S},
      {"1969-12-31T23:59:59.999999Z", std::nullopt, TimeForm::DATE_TIME, -1},
      {"9999-12-31T23:59:59Z", std::nullopt, TimeForm::DATE_TIME, 253402300799 * S},
      {"1999", std::nullopt, TimeForm::INTEGER, 1999},
      {"-44", std::nullopt, TimeForm::INTEGER, -44},
      {"+7", std::nullopt, TimeForm::INTEGER, 7},
      {"9223372036854775807", std::nullopt, TimeForm::INTEGER, INT64_MAX},
      {"1583020800", TimeUnit::SECOND, TimeForm::EPOCH, 1583020800 * S},
      {"1583020800.5", TimeUnit::SECOND, TimeForm::EPOCH, 1583020800 * S + 500000},
      {"1583020800.000001", TimeUnit::SECOND, TimeForm::EPOCH, 1583020800 * S + 1},
      {"-1", TimeUnit::SECOND, TimeForm::EPOCH, -S},
      {"-0.5", TimeUnit::SECOND, TimeForm::EPOCH, -500000},
      {"1583020800123", TimeUnit::MILLISECOND, TimeForm::EPOCH, 1583020800123000},
      {"1.5", TimeUnit::MILLISECOND, TimeForm::EPOCH, 1500},
      {"1583020800123456", TimeUnit::MICROSECOND, TimeForm::EPOCH, 1583020800123456},
      {"7.000", TimeUnit::MICROSECOND, TimeForm::EPOCH, 7},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.text);
    TimeCell cell;
    std::string why;
    // An assertion, not an expectation, since the cell's fields mean nothing to compare once
    // reading has failed.
    ASSERT_TRUE(readTimeCell(c.text, c.unit, cell, why)) << why;
    EXPECT_EQ(cell.form, c.form);
    EXPECT_EQ(cell.instant, c.instant);
  }
  // A decimal without a unit is checked apart because its value lands in number, not in instant.
  // The comparison can be exact: 2000.5 has an exact binary form.
  TimeCell cell;
  std::string why;
  ASSERT_TRUE(readTimeCell("2000.5", std::nullopt, cell, why));
  EXPECT_EQ(cell.form, TimeForm::DOUBLE);
  EXPECT_EQ(cell.number, 2000.5);
}

// why is compared whole, so rewording a reason in the reader means changing it here as well.
struct BadCase {
  const char* text;
  std::optional<TimeUnit> unit;
  const char* why;
};

TEST(TimeReadingTest, ACellThatIsNoTimeSaysWhy) {
  // Years divisible by 100 are leap years only when 400 divides them too, so 1900-02-29 is refused
  // while 2000-02-29 reads well above. The decimals allowed depend on the unit, as nothing finer
  // than a microsecond is kept: six for s, none for us. 9999999999999 seconds fits 64 bits as
  // written, but times 1000000 it is about 10^19, past the limit of about 9.22 x 10^18.
  const std::vector<BadCase> cases = {
      {"2021-02-29", std::nullopt, "February 2021 has 28 days"},
      {"1900-02-29", std::nullopt, "February 1900 has 28 days"},
      {"2020-04-31", std::nullopt, "April 2020 has 30 days"},
      {"2020-00-10", std::nullopt, "the month 0 is none: months are 01 to 12"},
      {"2020-3-01", std::nullopt, "a date is written YYYY-MM-DD, with two digits of the month and of the day"},
      {"2020-03-01T25:00", std::nullopt, "the hour 25 is none: hours are 00 to 23"},
      {"2020-03-01T10:60", std::nullopt, "the minute 60 is none: minutes are 00 to 59"},
      {"2020-03-01T23:59:60Z", std::nullopt, "the second 60 is none: seconds are 00 to 59"},
      {"2020-03-01T10", std::nullopt,
       "a date-time is written YYYY-MM-DDThh:mm, then :ss if wanted and a zone (Z, +hh:mm) if wanted"},
      {"2020-03-01T10:00:00.", std::nullopt, "a decimal point of the seconds is followed by digits"},
      {"2020-03-01T10:00:00.0000001", std::nullopt,
       "the time is finer than a microsecond, the finest this command keeps"},
      {"2020-03-01T10:00+5", std::nullopt,
       "the time ends with its zone, Z, +hh:mm, -hh:mm, +hhmm or +hh, or with nothing for UTC (got \"+5\")"},
      {"2020-03-01T10:00+24:00", std::nullopt, "the zone offset +24:00 is none: offsets are -23:59 to +23:59"},
      {"2020-03-01T10:00 UTC", std::nullopt,
       "the time ends with its zone, Z, +hh:mm, -hh:mm, +hhmm or +hh, or with nothing for UTC (got \" UTC\")"},
      {"March 1", std::nullopt, "it is neither a date, a date-time nor a number"},
      {"inf", std::nullopt, "it is neither a date, a date-time nor a number"},
      {"nan", std::nullopt, "it is neither a date, a date-time nor a number"},
      {"1,5", std::nullopt, "it is neither a date, a date-time nor a number"},
      {" 1999", std::nullopt, "it is neither a date, a date-time nor a number"},
      {"99999999999999999999", std::nullopt, "it is a whole number beyond 64 bits"},
      {"1583020800.0000001", TimeUnit::SECOND,
       "with --time-unit s, a time is a whole number of microseconds (at most 6 decimals)"},
      {"1.5", TimeUnit::MICROSECOND,
       "with --time-unit us, a time is a whole number of microseconds (at most 0 decimals)"},
      {"1.5e9", TimeUnit::SECOND,
       "with --time-unit s, a time is a number of the unit since 1970-01-01T00:00:00Z, such as 1583020800 or "
       "1583020800.5, written without an exponent"},
      {"9999999999999", TimeUnit::SECOND,
       "it is too far from 1970 to count in microseconds of 64 bits (about 292,000 years each way)"},
      {"2020-03-01", TimeUnit::SECOND,
       "it is a date, and --time-unit s reads the column's times as numbers of the unit since 1970; leave "
       "--time-unit out for dates and date-times"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.text);
    TimeCell cell;
    std::string why;
    EXPECT_FALSE(readTimeCell(c.text, c.unit, cell, why));
    EXPECT_EQ(why, c.why);
  }
}

// An empty string makes a cell without a time. The cells end at their first NUL, so a text
// containing one cannot be built this way.
Texts textsOf(const std::vector<const char*>& cells) {
  Texts texts;
  for (const char* cell : cells) texts.append(cell);
  return texts;
}

// Row r's cell starts on line r + 2, column 7.
SourcePosition placeOf(std::size_t row) { return {row + 2, 7}; }

// instants is the type of the stored values, which can differ from how the cells were written;
// shown has one entry per cell, empty where there is no time.
struct ColumnCase {
  const char* name;
  std::vector<const char*> cells;
  std::optional<TimeUnit> unit;
  TimeForm form;
  ColumnType instants;
  // What the formats carry: the texts as written, or the numbers.
  std::vector<std::string> shown;
};

TEST(TimeReadingTest, AColumnSettlesOnOneForm) {
  // The wider form wins: one date-time makes a column of dates DATE_TIME, and one decimal makes
  // whole numbers DOUBLE. Empty cells have no say, and a column of nothing else settles on
  // INTEGER. With a unit, decimals do not lead to DOUBLE: 1583020800.25 seconds is a whole number
  // of microseconds, so the instants remain INTEGER.
  const std::vector<ColumnCase> cases = {
      {"dates",
       {"2020-03-01", "", "2020-01-31"},
       std::nullopt,
       TimeForm::DATE,
       ColumnType::INTEGER,
       {"2020-03-01", "", "2020-01-31"}},
      {"a date-time among dates",
       {"2020-03-01", "2020-03-01T10:00+02:00"},
       std::nullopt,
       TimeForm::DATE_TIME,
       ColumnType::INTEGER,
       {"2020-03-01", "2020-03-01T10:00+02:00"}},
      {"years", {"", "1999", "2001"}, std::nullopt, TimeForm::INTEGER, ColumnType::INTEGER, {"", "1999", "2001"}},
      {"a decimal among whole numbers",
       {"1999", "", "2000.5"},
       std::nullopt,
       TimeForm::DOUBLE,
       ColumnType::DOUBLE,
       {"1999", "", "2000.5"}},
      {"whole epoch seconds",
       {"1583020800", ""},
       TimeUnit::SECOND,
       TimeForm::EPOCH,
       ColumnType::INTEGER,
       {"1583020800", ""}},
      {"epoch seconds with decimals",
       {"1583020800", "1583020800.25", "-1"},
       TimeUnit::SECOND,
       TimeForm::EPOCH,
       ColumnType::INTEGER,
       {"1583020800", "1583020800.25", "-1"}},
      {"no time at all", {"", ""}, std::nullopt, TimeForm::INTEGER, ColumnType::INTEGER, {"", ""}},
  };
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(c.name);
    TimeColumn times;
    std::string message;
    ASSERT_TRUE(readTimeColumn(textsOf(c.cells), c.unit, "t.csv", "when", placeOf, times, message)) << message;
    EXPECT_EQ(times.form, c.form);
    EXPECT_EQ(times.instants.type(), c.instants);
    // Both sizes are asserted before the loop below, which uses the same row index on the cells,
    // the times and the shown column.
    ASSERT_EQ(times.size(), c.cells.size());
    ASSERT_EQ(times.shown().size(), c.cells.size());
    EXPECT_EQ(times.shown().name, "when");
    for (std::size_t r = 0; r < c.cells.size(); ++r) {
      EXPECT_EQ(times.has(r), c.cells[r][0] != '\0') << r;
      // The text is asked for only where the row has a value; a row without one counts as an empty
      // string, matching the expected list.
      EXPECT_EQ(times.shown().has(r) ? times.shown().text(r) : std::string(), c.shown[r]) << r;
    }
  }
}

TEST(TimeReadingTest, TimesCompareAsInstantsWhateverTheirZone) {
  TimeColumn times;
  std::string message;
  // 10:00 at +02:00 is 08:00 UTC, before 09:00 UTC, which is before 10:00 without a zone.
  ASSERT_TRUE(readTimeColumn(textsOf({"2020-03-01T10:00+02:00", "2020-03-01T09:00Z", "2020-03-01T10:00"}), std::nullopt,
                             "t.csv", "when", placeOf, times, message))
      << message;
  // Compared as text, the rows would sort 1, 2, 0; as instants they sort 0, 1, 2. The last check
  // asks in the reverse direction, so an answer of true for every pair would fail.
  EXPECT_TRUE(times.earlier(0, 1));
  EXPECT_TRUE(times.earlier(1, 2));
  EXPECT_FALSE(times.earlier(2, 0));
}

// message is a std::string, unlike the reasons of BadCase, because some expected messages are
// joined from a literal and the shared ending.
struct RefusedCase {
  const char* name;
  std::vector<const char*> cells;
  std::optional<TimeUnit> unit;
  std::string message;
};

TEST(TimeReadingTest, ARefusedCellIsNamedByItsPlace) {
  // The ending of messages about a cell that is wrong by itself. A cell that clashes with the
  // column's first time or with the unit gets other advice, so those cases spell out their whole
  // message.
  const std::string write =
      "; write an ISO 8601 date or date-time (2020-03-01, 2020-03-01T10:00:00Z, 2020-03-01 10:00:00+02:00) or a "
      "number, or leave the cell empty for a missing time";
  const std::vector<RefusedCase> cases = {
      {"a bad day",
       {"2020-03-01", "", "2020-02-30"},
       std::nullopt,
       "t.csv:4:7: \"2020-02-30\" does not read as a time of column \"when\" (--time): February 2020 has 29 days" +
           write},
      {"a number among dates",
       {"", "2020-03-01T10:00", "2021"},
       std::nullopt,
       "t.csv:4:7: \"2021\" does not read as a time of column \"when\" (--time): it is a number, and the column's "
       "first time, on line 3, is a date-time; write every time of the column in one way, dates and date-times or "
       "numbers"},
      {"a date among numbers",
       {"1999", "2020-03-01"},
       std::nullopt,
       "t.csv:3:7: \"2020-03-01\" does not read as a time of column \"when\" (--time): it is a date, and the "
       "column's first time, on line 2, is a number; write every time of the column in one way, dates and "
       "date-times or numbers"},
      {"a date with a unit",
       {"5", "2020-03-01"},
       TimeUnit::MILLISECOND,
       "t.csv:3:7: \"2020-03-01\" does not read as a time of column \"when\" (--time): it is a date, and "
       "--time-unit ms reads the column's times as numbers of the unit since 1970; leave --time-unit out for "
       "dates and date-times"},
      {"a control character",
       {"19\x01"
        "99"},
       std::nullopt,
       "t.csv:2:7: \"19\\x0199\" does not read as a time of column \"when\" (--time): it is neither a date, a "
       "date-time nor a number" +
           write},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TimeColumn times;
    std::string message;
    EXPECT_FALSE(readTimeColumn(textsOf(c.cells), c.unit, "t.csv", "when", placeOf, times, message));
    EXPECT_EQ(message, c.message);
  }
}

TEST(TimeReadingTest, UtcTextsOfInstants) {
  // The fraction appears only when it is not zero, and without trailing zeros: 250000 microseconds
  // gives .25. An instant of -1 has to fall in the second before 1970, which takes rounding down,
  // not towards zero.
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "1970-01-01T00:00:00Z"},
      {-1, "1969-12-31T23:59:59.999999Z"},
      {1583049600 * S + 250000, "2020-03-01T08:00:00.25Z"},
      {-62135596800 * S, "0001-01-01T00:00:00Z"},
      {253402300799 * S, "9999-12-31T23:59:59Z"},
  };
  for (const auto& [instant, text] : cases) {
    // A new string for each case, since appendUtcText adds to what is already there.
    std::string out;
    appendUtcText(out, instant, false);
    EXPECT_EQ(out, text);
  }
  std::string day;
  // With true as the last argument only the day is written. One microsecond before 1970 belongs to
  // 1969-12-31; dividing with truncation would give 1970-01-01.
  appendUtcText(day, -1, true);
  EXPECT_EQ(day, "1969-12-31");
}

// Every instant of years 0001 to 9999 written in UTC reads back as itself, as a
// date-time and, at midnight, as a date: the calendar's days both ways agree.
TEST(TimeReadingTest, UtcTextsReadBackAsTheirInstants) {
  // The fixed seed repeats the same instants on each run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937_64 random(11);
  // The start of year 1 and the last whole second of year 9999, both included in the draw. The
  // first is itself a midnight, so rounding down to midnight below never leaves the range.
  const std::int64_t first = -62135596800 * S, last = 253402300799 * S;
  std::uniform_int_distribution<std::int64_t> anywhen(first, last);
  for (int k = 0; k < 20000; ++k) {
    const std::int64_t instant = anywhen(random);
    std::string text;
    appendUtcText(text, instant, false);
    TimeCell cell;
    std::string why;
    // Assertions end the test at the first instant that fails, where expectations could repeat a
    // failure thousands of times.
    ASSERT_TRUE(readTimeCell(text, std::nullopt, cell, why)) << text << ": " << why;
    ASSERT_EQ(cell.instant, instant) << text;
    // In C++ the remainder of a negative number is negative or zero, so a day is added and the
    // remainder taken again to bring it into 0 up to a day. For -1 that gives one microsecond less
    // than a day, and subtracting it lands on the midnight that starts 1969-12-31, not on
    // 1970-01-01.
    const std::int64_t midnight =
        instant - ((instant % MICROSECONDS_PER_DAY) + MICROSECONDS_PER_DAY) % MICROSECONDS_PER_DAY;
    // Without this the date would be appended to the date-time written above.
    text.clear();
    appendUtcText(text, midnight, true);
    ASSERT_TRUE(readTimeCell(text, std::nullopt, cell, why)) << text << ": " << why;
    // The form is checked as well as the instant, because a date-time at midnight would give the
    // same number.
    ASSERT_EQ(cell.form, TimeForm::DATE);
    ASSERT_EQ(cell.instant, midnight) << text;
  }
}

}  // namespace
