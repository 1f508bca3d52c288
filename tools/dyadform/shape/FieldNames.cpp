#include "shape/FieldNames.h"

#include <algorithm>

namespace dyadform {

std::string freeName(const std::string& name, const std::string& suffix, const std::vector<std::string>& taken) {
  auto isTaken = [&](const std::string& candidate) {
    return std::find(taken.begin(), taken.end(), candidate) != taken.end();
  };
  if (!isTaken(name)) return name;
  std::string candidate = name + "_" + suffix;
  for (int n = 2; isTaken(candidate); ++n) candidate = name + "_" + suffix + std::to_string(n);
  return candidate;
}

}  // namespace dyadform
