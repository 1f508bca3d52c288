// The units that whole or decimal numbers of a time column count since the Unix epoch
// (1970-01-01T00:00:00Z) when --time-unit names one, one row each (model/Choices.h).
// Without a unit, numbers are times of no calendar (years, steps, days of a study).
#ifndef DYADFORM_TIMEUNIT_H
#define DYADFORM_TIMEUNIT_H

#include <cstdint>
#include <string_view>
#include <vector>

namespace dyadform {

enum class TimeUnit { SECOND, MILLISECOND, MICROSECOND };

struct TimeUnitInfo {
  TimeUnit value;
  const char* name;
  const char* alias;
  const char* help;
  // Microseconds in one unit: the instants of calendar times are microseconds.
  std::int64_t microseconds;
  // Decimals a number of the unit may have and still be a whole microsecond.
  int decimals;
};

const std::vector<TimeUnitInfo>& timeUnitTable();

// "s", "ms", "us".
bool parseTimeUnit(std::string_view name, TimeUnit& unit);
const char* timeUnitName(TimeUnit unit);
const TimeUnitInfo& timeUnitInfo(TimeUnit unit);

}  // namespace dyadform

#endif
