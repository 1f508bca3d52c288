// A fast reading of a piece of CSV text made only of well-formed records, for the pieces
// a parallel read parses side by side (CsvTable.h).
//
// libcsv hands each byte to a state machine and each cell to a callback, which the
// reader then follows with a scan of its own for the quotes: about a tenth of what a
// core can read. This reads the same records directly, a cell at a time, and gives what
// libcsv and the reader's rules give for them (cells, whether each was quoted, rows,
// lines, the rows whose line jumps), but gives up at anything else: a quote inside an
// unquoted cell, text after a closing quote, a quote never closed, a row of another
// width, a cell that is not UTF-8, a piece that does not end at a record. The caller
// then reads the piece with libcsv, which words and places the fault as one pass does;
// libcsv remains the reference, and the fuzzer compares the two.
#ifndef DYADFORM_PLAINRECORDS_H
#define DYADFORM_PLAINRECORDS_H

#include "input/CsvTable.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace dyadform {

struct PlainRecordsRead {
  // The line breaks the piece holds, and the line its last row starts on (from 1).
  std::uint64_t lines = 0;
  std::uint64_t lastRowLine = 0;
  // The bytes of each column's cells together, as they are kept (quotes undone).
  std::vector<std::size_t> bytes;
};

// Reads the records of `text`, which starts where a record starts (`atEnd`: and ends the
// input), in two passes, so that a column of several pieces is written once, straight
// where it goes. The first appends to `table` (whose columns are sized to the header's)
// the rows, whether each cell was quoted and the line jumps (lines from 1, the first row
// a jump), but leaves its texts as they were: it answers the bytes of each column's
// cells instead. It answers false at anything but well-formed records of that width,
// `table` then half filled.
bool measurePlainRecords(std::string_view text, char delimiter, bool atEnd, CsvTable& table, PlainRecordsRead& read);
// The second, on the same bytes once measured: writes the cells of each column through
// its placer, which has room for the texts and bytes the first pass counted.
void placePlainRecords(std::string_view text, char delimiter, bool atEnd, std::vector<Texts::Placer>& columns);

}  // namespace dyadform

#endif
