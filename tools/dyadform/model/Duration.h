// A length of time as --window, --step and --within give it: a number and a unit of the
// calendar ("30d", "12h", "1y", "1.5h"), or a bare number for times of no calendar
// ("5" years of a column of years, "0.5" of a column of decimal numbers).
//
// The units: us, ms, s, min, h, d (86,400 s), w (7 d), and the calendar's mo and y: a
// month or a year later is the same day and time of the day in the month or the year
// that many later, the day taken back to the month's last when that month is shorter
// (2020-01-31 plus 1mo is 2020-02-29; 2020-02-29 plus 1y is 2021-02-28). "m" is refused as
// it could mean either minutes or months.
#ifndef DYADFORM_DURATION_H
#define DYADFORM_DURATION_H

#include <cstdint>
#include <string>
#include <string_view>

namespace dyadform {

struct Duration {
  // A bare number: for times of no calendar, `amount` of them.
  bool bare = false;
  double amount = 0;
  // With a unit: whole months (mo, y) and microseconds (the rest), one of them nonzero.
  std::int64_t months = 0;
  std::int64_t microseconds = 0;
};

// Reads `text` ("30d", "1y", "12", "1.5h"); the amount must be above 0, whole for mo and
// y, and a whole number of microseconds for the others. Answers false with a message
// that quotes the text otherwise.
bool parseDuration(std::string_view text, Duration& duration, std::string& message);

// The instant `months` months and then `microseconds` after `instant` (microseconds
// since the epoch), the months on the calendar. False when the result is past the years
// 1 to 9999 that ISO 8601 writes (or the amounts past anything within them).
bool shiftInstant(std::int64_t instant, std::int64_t months, std::int64_t microseconds, std::int64_t& shifted);

}  // namespace dyadform

#endif
