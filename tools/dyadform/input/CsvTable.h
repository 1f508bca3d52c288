// Reading a CSV table (RFC 4180, UTF-8, one header row) into text columns.
//
// The parser is Debian's libcsv: small, long maintained, a plain C state machine that
// takes the input in blocks of any size (so standard input and large files stream
// through one fixed buffer), and in strict mode refuses what RFC 4180 refuses. It is used
// with spaces kept as data (nothing is trimmed), every line break reported (so line
// numbers stay exact) and a quote left open at the end of the input reported as an error.
//
// The reader skips a byte-order mark and blank lines, takes the first row as the column
// names, and keeps the cells of each column back to back in one byte buffer with one
// end offset per cell (8 bytes a cell beyond its text). It refuses, with a message
// "SOURCE:LINE:COLUMN: what; what to do": an empty input, a header cell that is empty or
// repeats another, a row with more or fewer cells than the header, a quote in an
// unquoted cell or text after a closing quote, a quote never closed, and bytes that are
// not UTF-8. Columns count characters from 1.
//
// Cost: one pass over the input; memory is the cells' bytes plus 8 bytes a cell.
#ifndef DYADFORM_CSVTABLE_H
#define DYADFORM_CSVTABLE_H

#include "input/ByteSource.h"
#include "model/TextColumn.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dyadform {

struct SourcePosition {
  std::uint64_t line = 1;
  std::uint64_t column = 1;
};

class CsvTable {
 public:
  // How messages name the input: its path, or "<stdin>".
  std::string source;
  std::vector<TextColumn> columns;
  std::size_t rowCount = 0;
  // Where each column's header cell starts.
  std::vector<SourcePosition> headerPositions;

  // Line on which data row `row` (from 0) starts.
  std::uint64_t rowLine(std::size_t row) const;
  // Where a cell starts. Exact unless a cell before it on the same line was quoted
  // without needing to be, which the parser does not report.
  SourcePosition cellPosition(std::size_t row, std::size_t column) const;
  // The index of the column of that name, or -1.
  int findColumn(std::string_view name) const;
  // The column names joined by ", ", for messages.
  std::string columnList() const;

  // Rows whose line is not the line after the previous row's, with their line.
  std::vector<std::pair<std::size_t, std::uint64_t>> lineJumps;
};

struct CsvOptions {
  char delimiter = ',';
  // Called after each block read with the bytes read so far.
  std::function<void(std::uint64_t)> progress;
};

// Reads the whole of `source`. On failure answers false with the message in `message`.
bool readCsv(ByteSource& source, const CsvOptions& options, CsvTable& table, std::string& message);

// "SOURCE:LINE:COLUMN: ".
std::string positionPrefix(const std::string& source, SourcePosition position);

}  // namespace dyadform

#endif
