// A table of typed columns, one value per row in each: what the framework's graph is
// built from and what node attributes read. The CSV reader makes one from text
// (input/ColumnTyping.h); a caller that holds its columns in memory may fill one itself.
//
// Messages about a column name the place of its header: "SOURCE:LINE:COLUMN: " for a
// CSV file; a table from memory may give any places it likes (line 1, column k).
#ifndef DYADFORM_TABLE_H
#define DYADFORM_TABLE_H

#include "model/ValueColumn.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

struct SourcePosition {
  std::uint64_t line = 1;
  std::uint64_t column = 1;
};

// "SOURCE:LINE:COLUMN: ".
std::string positionPrefix(const std::string& source, SourcePosition position);

struct Table {
  // How messages name the table: its path, or "<stdin>".
  std::string source;
  std::vector<ValueColumn> columns;
  std::size_t rowCount = 0;
  // Where each column's header starts.
  std::vector<SourcePosition> headerPositions;
  // Whether each column's type was read off its cells rather than given: an inferred
  // integer column may be widened to doubles where doubles are wanted.
  std::vector<bool> inferred;

  // The index of the column of that name, or -1.
  int findColumn(std::string_view name) const;
};

}  // namespace dyadform

#endif
