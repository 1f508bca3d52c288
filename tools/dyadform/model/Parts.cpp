/*
 * Converts between part numbers, which start at 0, and option names, which start at 1.
 */
#include "model/Parts.h"

namespace dyadform {

std::string partChoice(unsigned char part) { return "part" + std::to_string(part + 1); }

std::vector<std::string> partChoices() {
  std::vector<std::string> names;
  for (unsigned char part = 0; part < PART_COUNT; ++part) names.push_back(partChoice(part));
  return names;
}

bool parsePartChoice(std::string_view name, unsigned char& part) {
  for (unsigned char p = 0; p < PART_COUNT; ++p) {
    // Comparing with the generated names keeps both directions in step; "part3" matches none.
    if (name != partChoice(p)) continue;
    part = p;
    return true;
  }
  return false;
}

}  // namespace dyadform
