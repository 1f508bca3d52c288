// Helpers the command's unit suites share: tables from text, typed columns from cells,
// texts from lists. Everything stays in memory.
#ifndef DYADFORM_COMMANDTESTSUPPORT_H
#define DYADFORM_COMMANDTESTSUPPORT_H

#include "input/ByteSource.h"
#include "input/ColumnTyping.h"
#include "input/CsvTable.h"
#include "model/Texts.h"
#include "model/ValueColumn.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dyadform::testing {

// Reads `text` as a CSV table named "t.csv", handed over in blocks of `block` bytes so
// that cells straddle blocks as they do on a pipe.
inline bool readText(const std::string& text, CsvTable& table, std::string& message, char delimiter = ',',
                     std::size_t block = 5) {
  MemorySource source(text, "t.csv", block);
  CsvOptions options;
  options.delimiter = delimiter;
  return readCsv(source, options, table, message);
}

inline Texts textsOf(const std::vector<std::string>& texts) {
  Texts column;
  for (const std::string& text : texts) column.append(text);
  return column;
}

// The cells read as a column of `type` (unquoted cells, under the rules of a type given
// with --type), as the table's typing reads them.
inline ValueColumn typedColumn(const std::string& name, const std::vector<std::string>& cells, ColumnType type) {
  CsvTable text;
  text.columns.resize(1);
  text.columns[0].name = name;
  for (const std::string& cell : cells) text.columns[0].append(cell);
  text.rowCount = cells.size();
  Table table;
  std::string message;
  EXPECT_TRUE(typeColumns(text, {type}, {}, table, message)) << message;
  return table.columns.empty() ? ValueColumn() : table.columns[0];
}

}  // namespace dyadform::testing

#endif
