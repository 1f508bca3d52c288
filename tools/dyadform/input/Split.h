// Multi-valued cells: a cell of a split column that holds several values separated by a
// separator ("Smith; Jones") gives one record per value.
//
// A row gives the cross product of its split cells' values: with the part-1 and the
// part-2 column both split, a row "a;b","x;y" gives the four records a-x, a-y, b-x, b-y
// (the values of the leftmost split column vary slowest). The other cells are copied to
// every record of their row. A value is kept exactly as written, empty values included
// ("a;;b" gives "a", "" and "b"; an empty cell gives one empty value), so a row never
// vanishes; with `trim` each value loses its surrounding ASCII white space (space, tab,
// CR, LF, VT, FF) and nothing else.
//
// Records keep the order of their rows. The split table's line numbers are those of the
// rows the records come from, so messages about a record still name the right line.
//
// Cost: one pass over the table; the split table holds every record's cells, so memory
// grows with the records, not the rows.
#ifndef DYADFORM_SPLIT_H
#define DYADFORM_SPLIT_H

#include "input/CsvTable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

struct SplitRule {
  std::string column;
  std::string separator;
};

// Reads "COLUMN=SEP": the column is what comes before the first '=', so a separator may
// itself hold '='. Answers false with a message for a missing '=', column or separator.
bool parseSplitRule(std::string_view text, SplitRule& rule, std::string& message);

// Expands `table` (as read, not split before) into `records`, which has one row per
// record. Answers false with a
// message for a rule that names no column of the table, a column split twice, or more
// records than a graph can hold (ids are 32-bit).
bool splitTable(const CsvTable& table, const std::vector<SplitRule>& rules, bool trim, CsvTable& records,
                std::string& message);

// The values of one cell under a separator, trimmed when asked.
void splitCell(std::string_view cell, std::string_view separator, bool trim, std::vector<std::string_view>& values);

}  // namespace dyadform

#endif
