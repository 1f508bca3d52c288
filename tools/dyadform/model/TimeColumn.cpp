/*
 * Selects elements of a time column and turns times into text. For the calendar forms,
 * appendSchemaTime hands the instant to appendUtcText, which splits the microseconds into a day
 * count and a time of day and lets civilFromDays turn the count into a date. daysFromCivil is the
 * inverse of that last step. Both count years from March, in eras of 400 years, which have 146097
 * days each.
 */
#include "model/TimeColumn.h"

#include <cstdio>

namespace dyadform {

const char* timeFormName(TimeForm form) {
  switch (form) {
    case TimeForm::DATE: return "dates";
    case TimeForm::DATE_TIME: return "date-times";
    case TimeForm::EPOCH: return "epoch numbers";
    case TimeForm::INTEGER: return "whole numbers";
    case TimeForm::DOUBLE: return "decimal numbers";
  }
  return "times";
}

namespace {

// The column of `column`'s values at `elements`, an element NONE having none.
ValueColumn selectWithNone(const ValueColumn& column, const std::vector<std::uint32_t>& elements) {
  bool someNone = false;
  std::vector<std::uint32_t> taken;
  taken.reserve(elements.size());
  for (std::uint32_t e : elements) {
    someNone = someNone || e == TimeColumn::NONE;
    // Any element stands in for one without a time: its value is a placeholder.
    taken.push_back(e == TimeColumn::NONE ? 0 : e);
  }
  // Without values (no record at all), only elements without a time can be asked for.
  if (column.size() == 0) {
    ValueColumn none(column.name, column.type());
    none.wide = column.wide;
    return none;
  }
  ValueColumn chosen = column.select(taken);
  if (someNone) {
    // An empty `present` means that every element has a value, so it is filled with ones before
    // single entries can be cleared.
    if (chosen.present.empty()) chosen.present.assign(elements.size(), 1);
    for (std::size_t k = 0; k < elements.size(); ++k)
      if (elements[k] == TimeColumn::NONE) chosen.present[k] = 0;
  }
  return chosen;
}

}  // namespace

TimeColumn TimeColumn::selectAt(const std::vector<std::uint32_t>& elements) const {
  TimeColumn chosen;
  chosen.form = form;
  chosen.unit = unit;
  chosen.instants = selectWithNone(instants, elements);
  // An empty `written` must not be indexed by `elements`; its name and type are kept, and shown()
  // falls back to the instants when the sizes differ.
  if (written.size() == instants.size() && written.size() > 0)
    chosen.written = selectWithNone(written, elements);
  else
    chosen.written = ValueColumn(written.name, written.type());
  return chosen;
}

// Howard Hinnant's algorithms for the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // January and February count with the year before, so a leap day is the last day of its year.
  // For 2020-03-01 the era is 5, the year of the era 20 and the day of the year 0, so the day of
  // the era is 7305 and the result 5 * 146097 + 7305 - 719468 = 18322.
  year -= month <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are shifted first: year -1 gives era -1 and
  // year 399 of it, never a negative year of the era.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  // (153 * m + 2) / 5 is the number of days before month m counted from March: 0 for March, 31 for
  // April, 61 for May.
  const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  // Takes out the leap days passed so far, so that dividing by 365 gives whole years: day 7305
  // loses 5, and 7300 / 365 is 20. The last term keeps day 146096, the end of the era, in year
  // 399.
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  day = unsigned(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  month = unsigned(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

void appendSchemaTime(std::string& out, const TimeColumn& times, std::size_t i) {
  // The form decides which type `instants` is read as: only DOUBLE holds Doubles, and std::get
  // throws when the type asked for is not the one held.
  switch (times.form) {
    case TimeForm::DATE: return appendUtcText(out, times.instants.integer(i), true);
    case TimeForm::DATE_TIME:
    case TimeForm::EPOCH: return appendUtcText(out, times.instants.integer(i), false);
    case TimeForm::INTEGER: return appendIntegerText(out, times.instants.integer(i));
    case TimeForm::DOUBLE: return appendDoubleText(out, times.instants.real(i));
  }
}

void appendUtcText(std::string& out, std::int64_t instant, bool dateOnly) {
  // Floor division: an instant before 1970 belongs to the day that starts before it.
  std::int64_t days = instant / MICROSECONDS_PER_DAY;
  std::int64_t within = instant % MICROSECONDS_PER_DAY;
  // The instant -1 divides to day 0 with remainder -1, which becomes day -1 with 86399999999:
  // 1969-12-31T23:59:59.999999Z.
  if (within < 0) {
    within += MICROSECONDS_PER_DAY;
    --days;
  }
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  civilFromDays(days, year, month, day);
  char buffer[64];
  // XML Schema's years: at least four digits, a sign before those of the years before 1 BC.
  int length = std::snprintf(buffer, sizeof buffer, "%s%04lld-%02u-%02u", year < 0 ? "-" : "",
                             static_cast<long long>(year < 0 ? -year : year), month, day);
  out.append(buffer, std::size_t(length));
  if (dateOnly) return;
  const std::int64_t seconds = within / MICROSECONDS_PER_SECOND;
  std::int64_t fraction = within % MICROSECONDS_PER_SECOND;
  length = std::snprintf(buffer, sizeof buffer, "T%02d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60),
                         int(seconds % 60));
  out.append(buffer, std::size_t(length));
  // A fraction of 250000 prints as ".250000" and is cut to ".25"; being nonzero, it has a digit
  // that stops the loop before the point.
  if (fraction != 0) {
    length = std::snprintf(buffer, sizeof buffer, ".%06lld", static_cast<long long>(fraction));
    while (buffer[length - 1] == '0') --length;
    out.append(buffer, std::size_t(length));
  }
  out += 'Z';
}

}  // namespace dyadform
