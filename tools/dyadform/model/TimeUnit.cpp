/*
 * Keeps the time units in one static table, which both the parsing of a name and the lookups by
 * unit read, so a unit's name, size and decimals stay together.
 */
#include "model/TimeUnit.h"

#include "model/Choices.h"

namespace dyadform {

const std::vector<TimeUnitInfo>& timeUnitTable() {
  static const std::vector<TimeUnitInfo> table = {
      {TimeUnit::SECOND, "s", nullptr, "s (seconds)", 1000000, 6},
      {TimeUnit::MILLISECOND, "ms", nullptr, "ms (milliseconds)", 1000, 3},
      {TimeUnit::MICROSECOND, "us", nullptr, "us (microseconds)", 1, 0},
  };
  return table;
}

bool parseTimeUnit(std::string_view name, TimeUnit& unit) {
  const TimeUnitInfo* row = findChoice(timeUnitTable(), name);
  // An unknown name leaves `unit` as it was.
  if (row == nullptr) return false;
  unit = row->value;
  return true;
}

const char* timeUnitName(TimeUnit unit) { return choiceRow(timeUnitTable(), unit).name; }

const TimeUnitInfo& timeUnitInfo(TimeUnit unit) { return choiceRow(timeUnitTable(), unit); }

}  // namespace dyadform
