// The windows of --window and --step over the times of a graph's records (its edges
// before merging, shape/Times.h): the first starts at the earliest time, each next one a
// step later, and window k holds the records whose time t has start_k <= t < end_k, with
// end_k one window after start_k; the last is the last that starts at or before the
// latest time. Records without a time are in none. Windows may overlap (a step shorter
// than the window), leave gaps (a longer one) or hold no record.
//
// Calendar times (dates, date-times, epoch numbers) take lengths with a unit
// (model/Duration.h), counted from the earliest instant; times of no calendar (whole or
// decimal numbers) take bare numbers. Bounds with months are each counted from the first
// start, so that windows of 1mo stepped by 1mo meet end to start whatever the days.
//
// Cost: one sort of the records by time; then each window's records are found by moving
// two marks along that order, so a window costs what its records cost.
#ifndef DYADFORM_TIMEWINDOWS_H
#define DYADFORM_TIMEWINDOWS_H

#include "model/Duration.h"
#include "model/TimeColumn.h"
#include "model/ValueColumn.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dyadform {

class TimeWindows {
 public:
  // More windows than this are refused: they would be walked one by one.
  static constexpr std::size_t MOST = 1000000;

  // The windows of `window` stepped by `step` over `times`, one a record. False with the
  // message when a length does not fit the times (a unit for numbers of no calendar,
  // none for calendar times), no record has a time, or the windows would be too many.
  static bool make(const TimeColumn& times, const Duration& window, const Duration& step, TimeWindows& windows,
                   std::string& message);

  std::size_t size() const { return firstRecord.size(); }
  // The records of window k, in the graph's order.
  void recordsOf(std::size_t k, std::vector<std::uint32_t>& records) const;
  std::size_t recordCount(std::size_t k) const { return std::size_t(lastRecord[k] - firstRecord[k]); }

  // The bounds, one value a window, as the fields window_start and window_end carry
  // them: calendar bounds as ISO 8601 texts in UTC (dates for a column of dates whose
  // bounds all fall at midnight), epoch bounds as numbers of the column's unit, others as
  // numbers.
  ValueColumn starts = ValueColumn("window_start", ColumnType::STRING);
  ValueColumn ends = ValueColumn("window_end", ColumnType::STRING);

 private:
  // The records with a time, by time (ties in the graph's order), and each window's
  // range in it.
  std::vector<std::uint32_t> byTime;
  std::vector<std::uint64_t> firstRecord, lastRecord;
};

}  // namespace dyadform

#endif
