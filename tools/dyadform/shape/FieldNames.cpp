/*
 * Picks a name outside a taken list by linear search: with "count" and "count_records" both taken,
 * suffix "records" gives "count_records2", as the numbering starts at 2.
 */
#include "shape/FieldNames.h"

#include <algorithm>

namespace dyadform {

std::string freeName(const std::string& name, const std::string& suffix, const std::vector<std::string>& taken) {
  auto isTaken = [&](const std::string& candidate) {
    return std::find(taken.begin(), taken.end(), candidate) != taken.end();
  };
  if (!isTaken(name)) return name;
  const std::string stem = name + "_" + suffix;
  std::string candidate = stem;
  for (int n = 2; isTaken(candidate); ++n) candidate = stem + std::to_string(n);
  return candidate;
}

}  // namespace dyadform
