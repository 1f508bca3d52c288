// The parts of a table's graph as options name them: "part1" for the first, "part2" for
// the second. The graph has PART_COUNT parts, numbered from 0.
#ifndef DYADFORM_PARTS_H
#define DYADFORM_PARTS_H

#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

constexpr unsigned char PART_COUNT = 2;

// "part1" for part 0.
std::string partChoice(unsigned char part);
// Every part's name, in order.
std::vector<std::string> partChoices();
// "part1" -> 0, "part2" -> 1.
bool parsePartChoice(std::string_view name, unsigned char& part);

}  // namespace dyadform

#endif
