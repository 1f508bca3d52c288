// Reading a column as times (--time COLUMN, with --time-unit for epoch numbers): the
// forms of model/TimeColumn.h, told by the cells.
//
// A cell reads as
//   a date       YYYY-MM-DD, a day of the Gregorian calendar (years 0000 to 9999);
//   a date-time  a date, 'T' (or a space), hh:mm, then :ss and up to six decimals of
//                the second if wanted, then the zone: Z, +hh:mm, -hh:mm, +hhmm or +hh,
//                or nothing for UTC; hours 00 to 23, seconds 00 to 59;
//   a number     a whole one (-?[0-9]+, 64 bits), or a decimal one ([0-9]*.[0-9]+ or
//                with an exponent). Without --time-unit it is a time of no calendar,
//                a year or a step; with one, the number of that unit since
//                1970-01-01T00:00:00Z, written without an exponent and to at most a
//                whole microsecond.
// An empty cell is a missing time. Every time of a column is of one kind: dates and
// date-times together, or numbers. A cell that reads otherwise is refused, with its
// place, what was wrong and what to write instead.
//
// Cost: one pass over the cells; memory 8 bytes a cell, and the texts of dates and
// date-times once more (kept as written for the outputs).
#ifndef DYADFORM_TIMEREADING_H
#define DYADFORM_TIMEREADING_H

#include "model/Table.h"
#include "model/Texts.h"
#include "model/TimeColumn.h"
#include "model/TimeUnit.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dyadform {

// One cell read alone: its form (DATE, DATE_TIME, EPOCH with a unit, else INTEGER or
// DOUBLE) and its instant (`number` for DOUBLE; for EPOCH, `count` or `number` is the
// number as written).
struct TimeCell {
  TimeForm form = TimeForm::INTEGER;
  std::int64_t instant = 0;
  double number = 0;
  // An EPOCH number without decimals (or only zeros), and that number.
  bool whole = true;
  std::int64_t count = 0;
};

// Answers false, with `why` saying what is wrong ("February 2021 has 28 days"), for a
// text that is no time. `text` must not be empty.
bool readTimeCell(std::string_view text, std::optional<TimeUnit> unit, TimeCell& cell, std::string& why);

// Reads `cells`, the column named `column` of the table `source`, into `times` (named
// after the column). `placeOf(row)` is where a row's cell starts. On a cell that is no
// time, or not of the kind of the column's first time, answers false with the message
// "SOURCE:LINE:COLUMN: ...".
bool readTimeColumn(const Texts& cells, std::optional<TimeUnit> unit, const std::string& source,
                    const std::string& column, const std::function<SourcePosition(std::size_t)>& placeOf,
                    TimeColumn& times, std::string& message);

}  // namespace dyadform

#endif
