/*
 * Cuts a column of times into windows of one length, spaced one step apart from the earliest time,
 * and finds the records that fall in each. Making them runs in order: the lengths' units are
 * checked against the times, the timed records are sorted by time, the bounds are laid out, and
 * two marks sweep the sorted records. Calendar times, whole numbers and real numbers take separate
 * paths that differ in the key type and in how the bounds are written as columns. A window's
 * records are kept as a range of positions in the shared time order, so overlapping windows copy
 * nothing until one is asked for.
 */
#include "shape/TimeWindows.h"

#include "model/MessageText.h"
#include "model/TimeUnit.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace dyadform {

namespace {

// The bounds of every window as keys of the records' order (instants, or numbers), and
// the bounds' fields.
template <typename Key>
struct Bounds {
  // Parallel vectors: window k takes keys from starts[k] up to, but not including, ends[k].
  std::vector<Key> starts, ends;
};

std::string lengthText(const Duration& d) {
  std::string text;
  appendDoubleText(text, d.amount);
  return text;
}

// Returns false so that a caller can set the message and fail in one statement.
bool tooMany(std::string& message) {
  message = "the windows would be more than " + groupedCount(TimeWindows::MOST) + "; take a longer --step or --window";
  return false;
}

// Calendar instants: the bounds counted from the earliest one.
bool calendarBounds(std::int64_t earliest, std::int64_t latest, const Duration& window, const Duration& step,
                    Bounds<std::int64_t>& bounds, std::string& message) {
  // Each bound is shifted from the earliest instant by k whole steps, not from the bound before
  // it, so an adjustment at a short month's end is not carried into later windows.
  for (std::int64_t k = 0;; ++k) {
    if (std::size_t(k) >= TimeWindows::MOST) return tooMany(message);
    std::int64_t start = 0, end = 0;
    // k ≤ MOST keeps these products far inside 64 bits.
    if (!shiftInstant(earliest, step.months * k, step.microseconds * k, start) ||
        !shiftInstant(earliest, step.months * k + window.months, step.microseconds * k + window.microseconds, end)) {
      message = "the windows reach past the years 1 to 9999";
      return false;
    }
    // A window starting exactly at the latest instant is still kept, since the end is exclusive
    // and the last record may lie in no earlier window.
    if (start > latest) return true;
    bounds.starts.push_back(start);
    bounds.ends.push_back(end);
  }
}

// From 0 to 10 with window 5 and step 4, the starts are 0, 4 and 8 and the ends 5, 9 and 13; the
// next start, 12, is past the latest. Multiplying by k keeps rounding from piling up with real
// keys. A step of zero never passes the latest key, so the count is what ends the loop.
template <typename Key>
bool numberBounds(Key earliest, Key latest, Key window, Key step, Bounds<Key>& bounds, std::string& message) {
  for (std::size_t k = 0;; ++k) {
    if (k >= TimeWindows::MOST) return tooMany(message);
    const Key start = Key(earliest + step * Key(k));
    if (start > latest) return true;
    bounds.starts.push_back(start);
    bounds.ends.push_back(Key(start + window));
  }
}

// The records of each window: two marks moving along the records by time.
template <typename Key, typename KeyOf>
void rangesOf(const Bounds<Key>& bounds, const std::vector<std::uint32_t>& byTime, KeyOf keyOf,
              std::vector<std::uint64_t>& first, std::vector<std::uint64_t>& last) {
  // Neither mark moves back, which needs byTime sorted by the same key and the bounds in
  // increasing order. For times 0, 3, 4 with window 2 and step 4, the ranges are 0 to 1 and 2 to
  // 3, and the record at 3 is in no window.
  std::size_t from = 0, to = 0;
  for (std::size_t k = 0; k < bounds.starts.size(); ++k) {
    while (from < byTime.size() && keyOf(byTime[from]) < bounds.starts[k]) ++from;
    // When the step is longer than the window, this jumps the records lying in the gap.
    to = std::max(to, from);
    while (to < byTime.size() && keyOf(byTime[to]) < bounds.ends[k]) ++to;
    first.push_back(from);
    last.push_back(to);
  }
}

}  // namespace

// The result counts only when this returns true: a failure after the sort leaves byTime filled
// without columns.
bool TimeWindows::make(const TimeColumn& times, const Duration& window, const Duration& step, TimeWindows& windows,
                       std::string& message) {
  windows = TimeWindows();
  if (times.calendar() && (window.bare || step.bare)) {
    message = "the times are " + std::string(timeFormName(times.form)) + ": give --window and --step with a unit, " +
              "such as 30d, 12h or 1y (got " + lengthText(window.bare ? window : step) + ")";
    return false;
  }
  if (!times.calendar() && (!window.bare || !step.bare)) {
    message = "the times are " + std::string(timeFormName(times.form)) +
              " of no calendar: give --window and --step as numbers of them, without a unit";
    return false;
  }
  // Sorted as (time, record) pairs: ties stay in the records' order, and the keys are
  // compared without going through the column.
  auto sortBy = [&](const auto& keys) {
    using Key = std::decay_t<decltype(keys[0])>;
    std::vector<std::pair<Key, std::uint32_t>> pairs;
    pairs.reserve(times.size());
    // Records without a time are left out here, so they belong to no window.
    for (std::size_t r = 0; r < times.size(); ++r)
      if (times.has(r)) pairs.emplace_back(keys[r], std::uint32_t(r));
    std::sort(pairs.begin(), pairs.end());
    windows.byTime.reserve(pairs.size());
    for (const auto& pair : pairs) windows.byTime.push_back(pair.second);
  };
  // The form must match the type the column holds, as std::get throws on the other one.
  if (times.form == TimeForm::DOUBLE)
    sortBy(std::get<Doubles>(times.instants.values));
  else
    sortBy(std::get<Integers>(times.instants.values));
  if (windows.byTime.empty()) {
    message = "no record has a time: there is no window to make";
    return false;
  }
  const std::uint32_t earliest = windows.byTime.front(), latest = windows.byTime.back();

  Texts startTexts, endTexts;
  if (times.calendar()) {
    Bounds<std::int64_t> bounds;
    if (!calendarBounds(times.instants.integer(earliest), times.instants.integer(latest), window, step, bounds,
                        message))
      return false;
    rangesOf(
        bounds, windows.byTime, [&](std::uint32_t r) { return times.instants.integer(r); }, windows.firstRecord,
        windows.lastRecord);
    if (times.form == TimeForm::EPOCH) {
      // In the column's unit, as its numbers are.
      const std::int64_t unit = timeUnitInfo(times.unit.value_or(TimeUnit::SECOND)).microseconds;
      // One flag covers both columns, so starts and ends share a type. In seconds, a single bound
      // at 1500000 microseconds makes them all real numbers, that one being 1.5.
      bool whole = true;
      for (std::size_t k = 0; k < bounds.starts.size(); ++k)
        whole = whole && bounds.starts[k] % unit == 0 && bounds.ends[k] % unit == 0;
      auto column = [&](const std::vector<std::int64_t>& instants, const char* name) {
        if (whole) {
          Integers values;
          for (std::int64_t instant : instants) values.push_back(instant / unit);
          return ValueColumn(name, ValueColumn::Values(std::move(values)));
        }
        Doubles values;
        for (std::int64_t instant : instants) values.push_back(double(instant) / double(unit));
        return ValueColumn(name, ValueColumn::Values(std::move(values)));
      };
      windows.starts = column(bounds.starts, "window_start");
      windows.ends = column(bounds.ends, "window_end");
      return true;
    }
    // A single bound off midnight, as a 12h step can give, changes the flag for all the texts,
    // which keeps one form throughout. The remainder test also holds for instants before 1970,
    // whose multiples of a day leave 0 too.
    bool midnights = times.form == TimeForm::DATE;
    for (std::size_t k = 0; k < bounds.starts.size() && midnights; ++k)
      midnights = bounds.starts[k] % MICROSECONDS_PER_DAY == 0 && bounds.ends[k] % MICROSECONDS_PER_DAY == 0;
    std::string text;
    for (std::size_t k = 0; k < bounds.starts.size(); ++k) {
      text.clear();
      appendUtcText(text, bounds.starts[k], midnights);
      startTexts.append(text);
      text.clear();
      appendUtcText(text, bounds.ends[k], midnights);
      endTexts.append(text);
    }
    windows.starts = ValueColumn("window_start", ValueColumn::Values(std::move(startTexts)));
    windows.ends = ValueColumn("window_end", ValueColumn::Values(std::move(endTexts)));
    return true;
  }

  // Below 9e15 a double holds every whole number exactly, so the casts to 64 bits lose nothing.
  // Integer times with a fractional length take the real-number path below.
  const bool wholeLengths = window.amount == std::floor(window.amount) && step.amount == std::floor(step.amount) &&
                            window.amount < 9e15 && step.amount < 9e15;
  if (times.form == TimeForm::INTEGER && wholeLengths) {
    Bounds<std::int64_t> bounds;
    const std::int64_t first = times.instants.integer(earliest), end = times.instants.integer(latest);
    // Far-apart numbers with a short step would make too many windows anyway.
    const double span = (double(end) - double(first)) / step.amount;
    // The span is taken in double because the difference of two far-apart 64-bit integers could
    // overflow.
    if (span >= double(MOST)) return tooMany(message);
    if (!numberBounds<std::int64_t>(first, end, std::int64_t(window.amount), std::int64_t(step.amount), bounds,
                                    message))
      return false;
    rangesOf(
        bounds, windows.byTime, [&](std::uint32_t r) { return times.instants.integer(r); }, windows.firstRecord,
        windows.lastRecord);
    windows.starts = ValueColumn("window_start", ValueColumn::Values(std::move(bounds.starts)));
    windows.ends = ValueColumn("window_end", ValueColumn::Values(std::move(bounds.ends)));
    return true;
  }
  // Integer times reach this point too. byTime was sorted by their integers, and converting to
  // double never reverses an order, so the sweep still works.
  auto keyOf = [&](std::uint32_t r) {
    return times.form == TimeForm::DOUBLE ? times.instants.real(r) : double(times.instants.integer(r));
  };
  const double first = keyOf(earliest), end = keyOf(latest);
  if ((end - first) / step.amount >= double(MOST)) return tooMany(message);
  Bounds<double> bounds;
  if (!numberBounds<double>(first, end, window.amount, step.amount, bounds, message)) return false;
  rangesOf(bounds, windows.byTime, keyOf, windows.firstRecord, windows.lastRecord);
  windows.starts = ValueColumn("window_start", ValueColumn::Values(std::move(bounds.starts)));
  windows.ends = ValueColumn("window_end", ValueColumn::Values(std::move(bounds.ends)));
  return true;
}

// Replaces what `records` held. The slice comes in time order, and sorting puts it back in the
// records' own order; k must be an existing window, as it is not checked.
void TimeWindows::recordsOf(std::size_t k, std::vector<std::uint32_t>& records) const {
  records.assign(byTime.begin() + std::ptrdiff_t(firstRecord[k]), byTime.begin() + std::ptrdiff_t(lastRecord[k]));
  std::sort(records.begin(), records.end());
}

}  // namespace dyadform
