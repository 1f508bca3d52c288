/*
 * Turns the text cells of a column into times. readTimeCell picks a reader for each cell by its
 * look and by whether a unit is given: calendar text, epoch numbers or plain numbers.
 * readTimeColumn feeds it row by row and keeps several arrays in step, one entry a row, widening
 * whole numbers to doubles when the first decimal one turns up. The column's form is thus settled
 * only after the last row, and the arrays are then moved into the result.
 */
#include "input/TimeReading.h"

#include "model/MessageText.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace dyadform {

namespace {

const char* const MONTH_NAMES[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// What the column takes, said after what was wrong.
constexpr const char* WHAT_TO_WRITE =
    "write an ISO 8601 date or date-time (2020-03-01, 2020-03-01T10:00:00Z, 2020-03-01 10:00:00+02:00) or a "
    "number, or leave the cell empty for a missing time";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number of `count` digits at `at`, or false.
bool digitsAt(std::string_view text, std::size_t at, std::size_t count, unsigned& value) {
  // The bounds are checked here, so callers may ask for digits past the end of the text. On a
  // false answer `value` may be partly overwritten.
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!isDigit(text[i])) return false;
    value = value * 10 + unsigned(text[i] - '0');
  }
  return true;
}

bool leapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned daysInMonth(unsigned year, unsigned month) {
  static const unsigned DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `month` must be 1 to 12, as it indexes the table; readDateTime checks it before calling.
  return month == 2 && leapYear(year) ? 29 : DAYS[month - 1];
}

// Whether `text` starts like a date ("dddd-"): what follows is then read as one, and
// what is wrong with it said as of a date.
bool looksLikeDate(std::string_view text) {
  unsigned year = 0;
  return digitsAt(text, 0, 4, year) && text.size() > 4 && text[4] == '-';
}

bool readDateTime(std::string_view text, TimeCell& cell, std::string& why) {
  unsigned year = 0, month = 0, day = 0;
  // The length comes first, as the separators are then indexed directly.
  if (text.size() < 10 || !digitsAt(text, 0, 4, year) || text[4] != '-' || !digitsAt(text, 5, 2, month) ||
      text[7] != '-' || !digitsAt(text, 8, 2, day)) {
    why = "a date is written YYYY-MM-DD, with two digits of the month and of the day";
    return false;
  }
  if (month < 1 || month > 12) {
    why = "the month " + std::to_string(month) + " is none: months are 01 to 12";
    return false;
  }
  if (day < 1 || day > daysInMonth(year, month)) {
    why = std::string(MONTH_NAMES[month - 1]) + " " + std::to_string(year) + " has " +
          std::to_string(daysInMonth(year, month)) + " days";
    return false;
  }
  std::int64_t instant = daysFromCivil(year, month, day) * MICROSECONDS_PER_DAY;
  if (text.size() == 10) {
    cell.form = TimeForm::DATE;
    cell.instant = instant;
    return true;
  }
  const char separator = text[10];
  unsigned hour = 0, minute = 0, second = 0;
  // The order of the tests guards the indexing: text[13] is read only once the text is known to
  // have 16 characters.
  if ((separator != 'T' && separator != 't' && separator != ' ') || !digitsAt(text, 11, 2, hour) || text.size() < 16 ||
      text[13] != ':' || !digitsAt(text, 14, 2, minute)) {
    why = "a date-time is written YYYY-MM-DDThh:mm, then :ss if wanted and a zone (Z, +hh:mm) if wanted";
    return false;
  }
  std::size_t at = 16;
  std::int64_t fraction = 0;
  if (at < text.size() && text[at] == ':') {
    if (!digitsAt(text, at + 1, 2, second)) {
      why = "the seconds are written with two digits, hh:mm:ss";
      return false;
    }
    // Steps over ":ss", so `at` stands on a decimal mark, a zone or the end.
    at += 3;
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
      const std::size_t first = ++at;
      while (at < text.size() && isDigit(text[at])) ++at;
      const std::size_t decimals = at - first;
      if (decimals == 0) {
        why = "a decimal point of the seconds is followed by digits";
        return false;
      }
      // Digits past the microsecond count only when they are zeros.
      for (std::size_t k = first; k < at; ++k) {
        if (k - first < 6) {
          fraction = fraction * 10 + (text[k] - '0');
        } else if (text[k] != '0') {
          why = "the time is finer than a microsecond, the finest this command keeps";
          return false;
        }
      }
      // Pads the fraction to microseconds: ".25" was read as 25, and four more factors of 10 make
      // it 250000. With six decimals or more nothing is left to pad.
      for (std::size_t k = decimals; k < 6; ++k) fraction *= 10;
    }
  }
  // The ranges are checked after the seconds are read, so a fault in how those are written is
  // reported before an hour or minute out of range.
  if (hour > 23) {
    why = "the hour " + std::to_string(hour) + " is none: hours are 00 to 23";
    return false;
  }
  if (minute > 59) {
    why = "the minute " + std::to_string(minute) + " is none: minutes are 00 to 59";
    return false;
  }
  if (second > 59) {
    why = "the second " + std::to_string(second) + " is none: seconds are 00 to 59";
    return false;
  }
  instant += ((std::int64_t(hour) * 60 + minute) * 60 + second) * MICROSECONDS_PER_SECOND + fraction;
  std::int64_t offsetMinutes = 0;
  if (at < text.size()) {
    const char sign = text[at];
    unsigned offsetHours = 0, offsetMinute = 0;
    bool ok = false;
    if ((sign == 'Z' || sign == 'z') && at + 1 == text.size()) {
      ok = true;
    } else if ((sign == '+' || sign == '-') && digitsAt(text, at + 1, 2, offsetHours)) {
      // What follows the sign and hour digits. digitsAt has just found both digits, so the
      // subtraction cannot wrap. The lengths 0, 3 and 2 stand for +hh, +hh:mm and +hhmm; any other
      // leaves `ok` false.
      const std::size_t rest = text.size() - (at + 3);
      if (rest == 0)
        ok = true;
      else if (rest == 3 && text[at + 3] == ':')
        ok = digitsAt(text, at + 4, 2, offsetMinute);
      else if (rest == 2)
        ok = digitsAt(text, at + 3, 2, offsetMinute);
      if (ok && (offsetHours > 23 || offsetMinute > 59)) {
        why = "the zone offset " + std::string(text.substr(at)) + " is none: offsets are -23:59 to +23:59";
        return false;
      }
      // The sign covers hours and minutes together: -05:30 gives -330. After a Z both parts are
      // still 0.
      offsetMinutes = (std::int64_t(offsetHours) * 60 + offsetMinute) * (sign == '-' ? -1 : 1);
    }
    if (!ok) {
      why = "the time ends with its zone, Z, +hh:mm, -hh:mm, +hhmm or +hh, or with nothing for UTC (got \"" +
            visible(text.substr(at)) + "\")";
      return false;
    }
  }
  // 10:00+02:00 is 08:00 in UTC.
  cell.form = TimeForm::DATE_TIME;
  cell.instant = instant - offsetMinutes * 60 * MICROSECONDS_PER_SECOND;
  return true;
}

// A decimal number of `unit` since the epoch, in microseconds, read digit by digit so
// that none is lost to a double's rounding.
bool readEpoch(std::string_view text, TimeUnit unit, TimeCell& cell, std::string& why) {
  const TimeUnitInfo& info = timeUnitInfo(unit);
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++at;
  std::int64_t whole = 0, fraction = 0;
  std::size_t wholeDigits = 0, decimals = 0;
  bool overflow = false;
  while (at < text.size() && isDigit(text[at])) {
    // Once `overflow` is set the arithmetic is skipped but the digits are still consumed, so a
    // badly written number is reported as such rather than as too far away.
    overflow = overflow || __builtin_mul_overflow(whole, 10, &whole) ||
               __builtin_add_overflow(whole, std::int64_t(text[at] - '0'), &whole);
    ++at;
    ++wholeDigits;
  }
  bool point = false;
  if (at < text.size() && text[at] == '.') {
    point = true;
    ++at;
    while (at < text.size() && isDigit(text[at])) {
      // Digits beyond the unit's resolution are accepted when they are zeros; they count in
      // `decimals` but leave `fraction` alone.
      if (decimals < std::size_t(info.decimals)) {
        fraction = fraction * 10 + (text[at] - '0');
      } else if (text[at] != '0') {
        why = "with --time-unit " + std::string(info.name) + ", a time is a whole number of microseconds (at most " +
              std::to_string(info.decimals) + " decimals)";
        return false;
      }
      ++decimals;
      ++at;
    }
  }
  // Digits are needed on at least one side of the point, and after it when there is one: ".5"
  // passes, "5." and "-" do not.
  if (at != text.size() || wholeDigits + decimals == 0 || (point && decimals == 0)) {
    why = "with --time-unit " + std::string(info.name) +
          ", a time is a number of the unit since 1970-01-01T00:00:00Z, such as 1583020800 or 1583020800.5, "
          "written without an exponent";
    return false;
  }
  // Brings the fraction to microseconds: for a unit of six decimals, ".5" goes from 5 to 500000.
  for (std::size_t k = decimals; k < std::size_t(info.decimals); ++k) fraction *= 10;
  std::int64_t instant = 0;
  if (overflow || __builtin_mul_overflow(whole, info.microseconds, &instant) ||
      __builtin_add_overflow(instant, fraction, &instant)) {
    why = "it is too far from 1970 to count in microseconds of 64 bits (about 292,000 years each way)";
    return false;
  }
  cell.form = TimeForm::EPOCH;
  // The sign is applied last, to whole part and fraction together, so -1.5 seconds becomes
  // -1500000 and not -500000.
  cell.instant = negative ? -instant : instant;
  cell.whole = decimals == 0 || fraction == 0;
  cell.count = negative ? -whole : whole;
  cell.number = double(cell.count);
  // The number is read again from the text, because `count` holds just the whole part and would
  // lose the sign of "-0.5". The '+' is dropped as from_chars does not take one.
  if (!cell.whole) {
    double number = 0;
    const std::string_view digits = text[0] == '+' ? text.substr(1) : text;
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    cell.number = number;
  }
  return true;
}

bool readNumber(std::string_view text, TimeCell& cell, std::string& why) {
  std::string_view digits = text;
  // from_chars accepts '-' but not '+', so a leading '+' is removed. "+-5" keeps its '+' and is
  // refused, rather than being read as -5.
  if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') digits.remove_prefix(1);
  std::int64_t whole = 0;
  const char* end = digits.data() + digits.size();
  auto [wholeEnd, wholeError] = std::from_chars(digits.data(), end, whole);
  // The whole text must be consumed: for "1.5" the integer read stops at the point, and the text
  // goes on to be tried as a double.
  if (wholeError == std::errc() && wholeEnd == end) {
    cell.form = TimeForm::INTEGER;
    cell.instant = whole;
    return true;
  }
  // A whole number that does not fit is refused here; as a double it would be silently rounded.
  if (wholeError == std::errc::result_out_of_range && wholeEnd == end) {
    why = "it is a whole number beyond 64 bits";
    return false;
  }
  double number = 0;
  auto [numberEnd, numberError] = std::from_chars(digits.data(), end, number);
  bool decimal = numberError == std::errc() && numberEnd == end;
  // from_chars takes "inf" and "nan", which are no times.
  for (char c : digits) decimal = decimal && (isDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+');
  if (!decimal || !std::isfinite(number)) {
    why = "it is neither a date, a date-time nor a number";
    return false;
  }
  cell.form = TimeForm::DOUBLE;
  cell.number = number;
  return true;
}

// "dates and date-times" or "numbers": the kinds a column's times are of.
bool calendarText(TimeForm form) { return form == TimeForm::DATE || form == TimeForm::DATE_TIME; }

const char* kindName(TimeForm form) {
  switch (form) {
    case TimeForm::DATE: return "a date";
    case TimeForm::DATE_TIME: return "a date-time";
    default: break;
  }
  return "a number";
}

}  // namespace

bool readTimeCell(std::string_view text, std::optional<TimeUnit> unit, TimeCell& cell, std::string& why) {
  // The caller reuses one cell for all rows, and the readers set only the fields of their own
  // form, so the leftovers of the last row are cleared.
  cell = TimeCell();
  // The look of the text decides before the unit does, so a date under --time-unit gets a message
  // about dates rather than one about a malformed number.
  if (looksLikeDate(text)) {
    if (!readDateTime(text, cell, why)) return false;
    if (unit) {
      why = std::string("it is ") + kindName(cell.form) + ", and --time-unit " + timeUnitName(*unit) +
            " reads the column's times as numbers of the unit since 1970; leave --time-unit out for dates and "
            "date-times";
      return false;
    }
    return true;
  }
  if (unit) return readEpoch(text, *unit, cell, why);
  return readNumber(text, cell, why);
}

bool readTimeColumn(const Texts& cells, std::optional<TimeUnit> unit, const std::string& source,
                    const std::string& column, const std::function<SourcePosition(std::size_t)>& placeOf,
                    TimeColumn& times, std::string& message) {
  const std::size_t rows = cells.size();
  Integers instants;
  Doubles numbers;
  instants.reserve(rows);
  std::vector<unsigned char> present;
  Texts texts;
  // Epoch numbers as written: whole ones until one has decimals.
  Integers wholeEpochs;
  Doubles epochs;
  bool epochDecimals = false;
  bool decimals = false;
  std::optional<std::size_t> firstRow;
  TimeForm form = TimeForm::INTEGER, firstForm = TimeForm::INTEGER;
  TimeCell cell;
  std::string why;
  auto refuse = [&](std::size_t row, const std::string& reason) {
    message = positionPrefix(source, placeOf(row)) + "\"" + visible(cells.cell(row)) +
              "\" does not read as a time of column \"" + visible(column) + "\" (--time): " + reason;
    return false;
  };
  for (std::size_t r = 0; r < rows; ++r) {
    const std::string_view text = cells.cell(r);
    if (text.empty()) {
      // `present` stays empty until the first missing cell, which marks the rows before it as
      // present: a first gap in the third row gives 1, 1, 0.
      if (present.empty()) present.assign(r, 1);
      present.push_back(0);
      instants.push_back(0);
      // Each array in use takes a placeholder, so that an index remains a row number. Before the
      // first time is seen neither the texts nor the epochs are in use; they are filled up when it
      // comes.
      if (decimals) numbers.push_back(0);
      if (calendarText(form) && firstRow) texts.append(text);
      if (form == TimeForm::EPOCH) epochDecimals ? epochs.push_back(0) : wholeEpochs.push_back(0);
      continue;
    }
    if (!readTimeCell(text, unit, cell, why)) {
      // A date under --time-unit is told what to leave out; other cells what to write.
      return refuse(r, unit && looksLikeDate(text) ? why : why + "; " + WHAT_TO_WRITE);
    }
    if (!firstRow) {
      firstRow = r;
      firstForm = cell.form;
      // A decimal first cell leaves `form` at INTEGER; `decimals` carries that fact and sets
      // DOUBLE after the loop. `firstForm` keeps the cell's own form for the message below.
      form = cell.form == TimeForm::DOUBLE ? TimeForm::INTEGER : cell.form;
      // The texts of the rows before, all empty.
      if (calendarText(form))
        for (std::size_t k = 0; k < r; ++k) texts.append(std::string_view());
      if (form == TimeForm::EPOCH) wholeEpochs.assign(r, 0);
    } else if (calendarText(form) != calendarText(cell.form)) {
      const SourcePosition first = placeOf(*firstRow);
      return refuse(r, std::string("it is ") + kindName(cell.form) + ", and the column's first time, on line " +
                           std::to_string(first.line) + ", is " + kindName(firstForm) +
                           "; write every time of the column in one way, dates and date-times or numbers");
    }
    if (calendarText(form)) {
      // One date-time makes the whole column DATE_TIME, and later plain dates do not turn it back.
      if (cell.form == TimeForm::DATE_TIME) form = TimeForm::DATE_TIME;
      texts.append(text);
    }
    if (cell.form == TimeForm::DOUBLE && !decimals) {
      // The whole numbers before are decimal numbers too.
      decimals = true;
      numbers.reserve(rows);
      // `instants` does not hold this row yet, so the copy covers just the rows before; the row's
      // own number is appended further down. Pushing the instant first would enter the row twice.
      for (std::int64_t whole : instants) numbers.push_back(double(whole));
    }
    if (form == TimeForm::EPOCH) {
      // The same widening for the numbers as written; the whole ones are then released. The
      // instants stay integers, since an epoch time is a whole count of microseconds even when
      // written with decimals.
      if (!cell.whole && !epochDecimals) {
        epochDecimals = true;
        epochs.reserve(rows);
        for (std::int64_t whole : wholeEpochs) epochs.push_back(double(whole));
        Integers().swap(wholeEpochs);
      }
      if (epochDecimals)
        epochs.push_back(cell.number);
      else
        wholeEpochs.push_back(cell.count);
    }
    instants.push_back(cell.instant);
    if (decimals) numbers.push_back(cell.form == TimeForm::DOUBLE ? cell.number : double(cell.instant));
    if (!present.empty()) present.push_back(1);
  }
  // A column with no time at all keeps the initial INTEGER, even under a unit, and all its rows
  // are marked missing.
  if (decimals) form = TimeForm::DOUBLE;

  times = TimeColumn();
  times.form = form;
  if (form == TimeForm::EPOCH) times.unit = unit;
  if (decimals) {
    times.instants = ValueColumn(column, std::move(numbers));
  } else {
    times.instants = ValueColumn(column, std::move(instants));
  }
  // Copied here because the last step may move `present` into the written column.
  times.instants.present = present;
  if (calendarText(form)) {
    times.written = ValueColumn(column, std::move(texts));
  } else if (form == TimeForm::EPOCH) {
    times.written =
        epochDecimals ? ValueColumn(column, std::move(epochs)) : ValueColumn(column, std::move(wholeEpochs));
  } else {
    // Plain numbers have no separate written values, so this column gets just the type of the
    // instants.
    times.written = ValueColumn(column, times.instants.type());
  }
  // The marks of missing rows go along only when the written column has one value per row.
  if (times.written.size() == rows) times.written.present = std::move(present);
  return true;
}

}  // namespace dyadform
