/*
 * Reads a length of time from text and moves an instant by months and microseconds. parseDuration
 * fills either the months or the microseconds, or marks the number as bare; shiftInstant applies
 * months on the calendar first, then the microseconds. Both work within the years 1 to 9999.
 */
#include "model/Duration.h"

#include "model/TimeColumn.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace dyadform {

namespace {

struct Unit {
  const char* name;
  std::int64_t microseconds;  // 0 for a unit of months
  std::int64_t months;
};

constexpr Unit UNITS[] = {
    {"us", 1, 0},
    {"ms", 1000, 0},
    {"s", MICROSECONDS_PER_SECOND, 0},
    {"min", 60 * MICROSECONDS_PER_SECOND, 0},
    {"h", 3600 * MICROSECONDS_PER_SECOND, 0},
    {"d", MICROSECONDS_PER_DAY, 0},
    {"w", 7 * MICROSECONDS_PER_DAY, 0},
    {"mo", 0, 1},
    {"y", 0, 12},
};

// The instants ISO 8601 writes: the years 1 to 9999.
const std::int64_t EARLIEST = daysFromCivil(1, 1, 1) * MICROSECONDS_PER_DAY;
// The last microsecond before the year 10000, so both bounds are inclusive.
const std::int64_t LATEST = daysFromCivil(10000, 1, 1) * MICROSECONDS_PER_DAY - 1;

}  // namespace

bool parseDuration(std::string_view text, Duration& duration, std::string& message) {
  const std::string quoted = "\"" + std::string(text) + "\"";
  const char* begin = text.data();
  const char* end = begin + text.size();
  double amount = 0;
  // The fixed format takes no exponent: "1e3s" reads as 1 with the unknown unit "e3s".
  auto [stop, ec] = std::from_chars(begin, end, amount, std::chars_format::fixed);
  // Written as !(amount > 0) so that NaN is refused too; from_chars also accepts "inf", hence
  // isfinite.
  if (ec != std::errc() || stop == begin || !(amount > 0) || !std::isfinite(amount)) {
    message =
        "a length of time is a number above 0 with a unit (30d, 12h, 1y) or without one for times of no "
        "calendar (got " +
        quoted + ")";
    return false;
  }
  const std::string_view unit(stop, std::size_t(end - stop));
  // Clears what an earlier parse left; refusals above this point leave `duration` unchanged.
  duration = Duration();
  duration.amount = amount;
  if (unit.empty()) {
    duration.bare = true;
    return true;
  }
  if (unit == "m") {
    message = quoted + ": say min for minutes or mo for months";
    return false;
  }
  for (const Unit& known : UNITS) {
    if (unit != known.name) continue;
    if (known.months != 0) {
      if (amount != std::floor(amount) || amount > 120000) {
        message = quoted + ": months and years are counted whole, up to 10000 years";
        return false;
      }
      duration.months = std::int64_t(amount) * known.months;
      return true;
    }
    const double microseconds = amount * double(known.microseconds);
    // 1.5h gives 5,400,000,000 and passes, while 0.5us is not whole and is refused.
    if (microseconds != std::floor(microseconds) || microseconds > double(LATEST - EARLIEST)) {
      message = quoted + ": a length of time is a whole number of microseconds within 10000 years";
      return false;
    }
    duration.microseconds = std::int64_t(microseconds);
    return true;
  }
  message = "unknown unit of time in " + quoted + "; use us, ms, s, min, h, d, w, mo or y";
  return false;
}

bool shiftInstant(std::int64_t instant, std::int64_t months, std::int64_t microseconds, std::int64_t& shifted) {
  constexpr std::int64_t span = 10000 * 12;
  // Bounding the inputs first keeps the sums below from overflowing.
  if (months < -span || months > span || microseconds < EARLIEST - LATEST || microseconds > LATEST - EARLIEST ||
      instant < EARLIEST || instant > LATEST)
    return false;
  // Rounds down before the epoch too, where plain division would round towards zero: instant -1
  // gives day -1, and `ofDay` is then the day's last microsecond.
  std::int64_t day = instant >= 0 ? instant / MICROSECONDS_PER_DAY : -((-instant - 1) / MICROSECONDS_PER_DAY) - 1;
  const std::int64_t ofDay = instant - day * MICROSECONDS_PER_DAY;
  if (months != 0) {
    std::int64_t year = 0;
    unsigned month = 0, dayOfMonth = 0;
    civilFromDays(day, year, month, dayOfMonth);
    // Months counted from year 0: January 2020 plus 1 is 24241, which splits into year 2020 and
    // remainder 1, February. A count below 12 falls before year 1.
    const std::int64_t count = year * 12 + (month - 1) + months;
    if (count < 12 || count >= 10000 * 12) return false;
    year = count / 12;
    month = unsigned(count % 12) + 1;
    // The month's last day when it is shorter.
    const std::int64_t first = daysFromCivil(year, month, 1);
    const std::int64_t next = month == 12 ? daysFromCivil(year + 1, 1, 1) : daysFromCivil(year, month + 1, 1);
    day = first + std::min<std::int64_t>(dayOfMonth, next - first) - 1;
  }
  shifted = day * MICROSECONDS_PER_DAY + ofDay + microseconds;
  // `shifted` is already written when this range check fails.
  return shifted >= EARLIEST && shifted <= LATEST;
}

}  // namespace dyadform
