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

namespace dyadform {

struct PlainRecordsRead {
  // The line breaks the piece holds, and the line its last row starts on (from 1).
  std::uint64_t lines = 0;
  std::uint64_t lastRowLine = 0;
};

// Appends the records of `text`, which starts where a record starts (`atEnd`: and ends
// the input), to `table`, whose columns are sized to the header's; its line jumps count
// lines from 1, the first row a jump. Answers false at anything but well-formed records
// of that width, `table` then half filled.
bool readPlainRecords(std::string_view text, char delimiter, bool atEnd, CsvTable& table, PlainRecordsRead& read);

}  // namespace dyadform

#endif
