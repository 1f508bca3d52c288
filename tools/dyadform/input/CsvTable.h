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
// not UTF-8. Columns count characters from 1, with a doubled quote as two.
// Memory that runs out, in the parser's buffer of a huge cell as anywhere else, throws
// std::bad_alloc, so the caller says what ran out.
//
// libcsv does not say which cells were quoted, and a cell need not have been quoted to
// have been (`"x"` holds x): a scan of each block beside the parser's notes the first
// byte of every cell, so that every place, during reading and after, is exact whatever
// the delimiter and however the cells were written.
//
// Cost: one pass over the input, and one lighter scan; memory is the cells' bytes plus
// 8 bytes and 1 bit a cell.
//
// With a pool, of one thread or several, an input whose whole size is known beforehand (a
// file on disk, bytes in memory) is read in one piece and cut at record boundaries
// (RecordCuts.h) into pieces parsed side by side, each into columns of its own, which are
// then copied to their places in order, a piece a column at a time. A piece of plain
// records (PlainRecords.h) is read directly, and any other by libcsv. One thread reads the
// pieces in turn on the caller: the same pieces, the same result, only later. The rows up to the header's are read first, in
// one pass, so every piece knows the columns. Line numbers are counted within each piece
// and moved by the lines before it, so every place is the one the single pass gives, and
// of the pieces that fail, the first in the file says why. This costs the input's bytes
// once more while it is read. Streams (standard input on a pipe, decompressed text) are
// read in one pass as they come.
#ifndef DYADFORM_CSVTABLE_H
#define DYADFORM_CSVTABLE_H

#include "input/ByteSource.h"
#include "model/Table.h"
#include "model/Texts.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dyadform {

class WorkPool;

// A named column of texts: a column of the table as read, before its type is settled.
class TextColumn : public Texts {
 public:
  std::string name;
};

class CsvTable {
 public:
  // How messages name the input: its path, or "<stdin>".
  std::string source;
  // The delimiter the table was read with.
  char delimiter = ',';
  std::vector<TextColumn> columns;
  std::size_t rowCount = 0;
  // Where each column's header cell starts.
  std::vector<SourcePosition> headerPositions;
  // Whether each cell was written in quotes, by column (a table made by hand may leave
  // them out: its cells count as unquoted).
  std::vector<std::vector<bool>> quoted;

  // A table of records made by splitting (Split.h) keeps what places need: the row
  // each record comes from, and the cells of the split columns as written, by row (the
  // other columns' are empty).
  std::vector<std::uint32_t> sourceRows;
  std::vector<Texts> writtenCells;

  // Line on which data row `row` (from 0) starts.
  std::uint64_t rowLine(std::size_t row) const;
  bool wasQuoted(std::size_t row, std::size_t column) const {
    return column < quoted.size() && row < quoted[column].size() && quoted[column][row];
  }
  // Where a cell starts (for a record, where the cell it comes from starts).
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
  // The threads the reading may use; without a pool the input is read in one pass.
  WorkPool* pool = nullptr;
  // The bytes of each piece parsed on its own (0: from the input's size and the threads).
  std::size_t chunkBytes = 0;
};

// Reads the whole of `source`. On failure answers false with the message in `message`.
bool readCsv(ByteSource& source, const CsvOptions& options, CsvTable& table, std::string& message);

}  // namespace dyadform

#endif
