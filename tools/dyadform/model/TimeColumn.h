// The times of a column read with --time, one per element (a row, an edge, a node), as
// one typed column that can be sorted and compared: what a dynamic graph is made of.
//
// How a column's times are written settles its form, one for the whole column:
//   DATE       ISO 8601 dates (2020-03-01);
//   DATE_TIME  ISO 8601 date-times (2020-03-01T10:00:00, with a zone offset or Z or
//              none), dates among them standing for their midnight;
//   EPOCH      numbers counted in a --time-unit since 1970-01-01T00:00:00Z;
//   INTEGER    whole numbers of no calendar (years, steps);
//   DOUBLE     decimal numbers of no calendar, whole ones among them.
// The instants of the first three are microseconds since 1970-01-01T00:00:00Z (UTC):
// a date-time with an offset is that many hours from UTC, one without an offset is
// taken as UTC, so every two times of a column compare as the instants they name.
// Those of INTEGER are the numbers themselves (Integers), those of DOUBLE too (Doubles).
//
// `written` keeps the times as the table gives them, for the formats that carry them
// as ordinary fields: the texts as written for DATE and DATE_TIME (an offset stays as
// it was), the numbers as read for EPOCH (Integers, or Doubles when some have
// decimals). For INTEGER and DOUBLE it is empty: the instants are the numbers.
//
// An element without a time (an empty cell, a node none of whose records has one) has
// `present` 0 in both columns.
#ifndef DYADFORM_TIMECOLUMN_H
#define DYADFORM_TIMECOLUMN_H

#include "model/TimeUnit.h"
#include "model/ValueColumn.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dyadform {

enum class TimeForm { DATE, DATE_TIME, EPOCH, INTEGER, DOUBLE };

// "dates", "date-times", "epoch numbers", "whole numbers", "decimal numbers".
const char* timeFormName(TimeForm form);

// Microseconds in a day, an hour, a minute, a second.
constexpr std::int64_t MICROSECONDS_PER_SECOND = 1000000;
constexpr std::int64_t MICROSECONDS_PER_DAY = 86400 * MICROSECONDS_PER_SECOND;

struct TimeColumn {
  // The element that selectAt takes as having no time.
  static constexpr std::uint32_t NONE = ~std::uint32_t(0);

  TimeForm form = TimeForm::INTEGER;
  // The unit EPOCH numbers were counted in.
  std::optional<TimeUnit> unit;
  ValueColumn instants;
  ValueColumn written;

  std::size_t size() const { return instants.size(); }
  bool has(std::size_t i) const { return instants.has(i); }
  // Whether the instants are microseconds of the calendar.
  bool calendar() const { return form == TimeForm::DATE || form == TimeForm::DATE_TIME || form == TimeForm::EPOCH; }
  // Whether element i's time comes before element j's; both must have one.
  bool earlier(std::size_t i, std::size_t j) const {
    if (form == TimeForm::DOUBLE) return instants.real(i) < instants.real(j);
    return instants.integer(i) < instants.integer(j);
  }
  // The times as the formats carry them as fields: `written`, or the instants.
  const ValueColumn& shown() const { return written.size() == instants.size() ? written : instants; }

  // The times of `elements`, in that order; NONE gives an element without a time.
  TimeColumn selectAt(const std::vector<std::uint32_t>& elements) const;
};

// Times of each element of a set, in time order: element i's are entries starts[i] to
// starts[i + 1] - 1, each the record whose time it is (an index into the records' time
// column) and a value from that time on. The nodes' distinct times, a merged pair's
// distinct times with the records it has counted by then.
struct TimeSeries {
  std::vector<std::uint64_t> starts = std::vector<std::uint64_t>(1, 0);
  std::vector<std::uint32_t> records;
  Integers values;

  std::size_t size() const { return starts.size() - 1; }
};

// The time of element i as XML Schema writes the member of GEXF's time type its form
// has: an xs:date for DATE ("2020-03-01"), an xs:dateTime in UTC for DATE_TIME and
// EPOCH ("2020-03-01T08:00:00Z"), an xs:integer or an xs:double. The element must
// have a time.
void appendSchemaTime(std::string& out, const TimeColumn& times, std::size_t i);

// The text of a calendar instant in UTC: "2020-03-01" with `dateOnly` (the instant's
// day), else "2020-03-01T08:00:00Z", with as many decimals of the second as it needs
// ("2020-03-01T08:00:00.25Z").
void appendUtcText(std::string& out, std::int64_t instant, bool dateOnly);

// Days since 1970-01-01 of a day of the proleptic Gregorian calendar, and back.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day);
void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day);

}  // namespace dyadform

#endif
