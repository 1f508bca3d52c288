// The CSV reader on several threads against libcsv in one pass, on the same bytes: the
// input cut at record boundaries into pieces of a few bytes, each parsed on its own and
// joined, must give the one-pass table cell for cell (texts, quotes, lines, every place)
// or refuse it with the very same message; and so must one thread, which reads all
// after the first piece as one. The one pass is handed the bytes in small
// blocks, as from a pipe, so both sides see every cut in different places.
//
// Input: one option byte, then the table.
//   byte 0  bits 0-1 the delimiter (comma, tab, semicolon, bar); bits 2-7 the pieces'
//           size: up to 47, that many bytes and one more (1 to 48); from 48 on, that
//           many less 47 times 64 bytes (64 to 1024), so that the direct reader's pieces
//           also span its blocks of 64 bytes.
#include "input/ByteSource.h"
#include "input/CsvTable.h"
#include "parallel/WorkPool.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void require(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "parallel reading check failed: %s\n", what.c_str());
    std::abort();
  }
}

std::string place(dyadform::SourcePosition at) { return std::to_string(at.line) + ":" + std::to_string(at.column); }

// Everything later steps and messages take from a table, as one text.
std::string describe(const dyadform::CsvTable& table) {
  std::string out = std::to_string(table.rowCount) + " rows\n";
  for (std::size_t c = 0; c < table.columns.size(); ++c)
    out += table.columns[c].name + " at " + place(table.headerPositions[c]) + "\n";
  for (std::size_t r = 0; r < table.rowCount; ++r) {
    out += std::to_string(table.rowLine(r)) + ":";
    for (std::size_t c = 0; c < table.columns.size(); ++c)
      out += " [" + std::string(table.columns[c].cell(r)) + "]" + (table.wasQuoted(r, c) ? "q@" : "@") +
             place(table.cellPosition(r, c));
    out += "\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char delimiters[] = {',', '\t', ';', '|'};
  static dyadform::WorkPool pool(4);
  // One thread reads the same first piece, then all the rest as one.
  static dyadform::WorkPool one(1);
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  dyadform::CsvOptions options;
  options.delimiter = delimiters[data[0] & 3];

  dyadform::MemorySource stream(text, "fuzzed.csv", 1 + size % 17);
  dyadform::CsvTable once;
  std::string onceMessage;
  const bool onceOk = dyadform::readCsv(stream, options, once, onceMessage);

  const std::size_t piece = data[0] >> 2;
  options.chunkBytes = piece < 48 ? piece + 1 : (piece - 47) * 64;
  for (dyadform::WorkPool* threads : {&pool, &one}) {
    options.pool = threads;
    dyadform::MemorySource whole(text, "fuzzed.csv");
    dyadform::CsvTable pieces;
    std::string piecesMessage;
    const bool piecesOk = dyadform::readCsv(whole, options, pieces, piecesMessage);
    const std::string who = threads == &one ? "one thread" : "the pieces";
    require(onceOk == piecesOk, "one pass " + std::string(onceOk ? "took" : "refused") + " the table, " + who + " " +
                                    (piecesOk ? "took it" : "refused it: " + piecesMessage));
    if (!onceOk) {
      require(onceMessage == piecesMessage, "messages differ:\n  " + onceMessage + "\n  " + piecesMessage);
    } else {
      require(describe(once) == describe(pieces), "tables differ:\n" + describe(once) + "--\n" + describe(pieces));
    }
  }
  return 0;
}
