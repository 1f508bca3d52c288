/*
 * Turns rows with multi-valued cells into one record per combination of values. The rules are
 * first resolved to one separator per column, and a bad rule is refused before the output is
 * touched. Each row is then split, its number of combinations checked against the limit, and its
 * records appended by counting through the combinations like an odometer.
 */
#include "input/Split.h"

#include "model/MessageText.h"

#include <algorithm>

namespace dyadform {

namespace {

// Each record becomes a node of the table's graph and the source of a node and an edge
// of the result, all under 32-bit ids: half of that range keeps clear of the limit.
constexpr std::uint64_t RECORD_LIMIT = std::uint64_t(1) << 31;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

bool parseSplitRule(std::string_view text, SplitRule& rule, std::string& message) {
  std::size_t at = text.find('=');
  // An '=' at the front leaves no column and one at the end no separator. The second matters to
  // splitCell, whose loop relies on a separator of at least one character.
  if (at == std::string_view::npos || at == 0 || at + 1 == text.size()) {
    message = "--split needs COLUMN=SEPARATOR, for example --split 'author=; ' (got \"" + std::string(text) + "\")";
    return false;
  }
  rule.column = std::string(text.substr(0, at));
  rule.separator = std::string(text.substr(at + 1));
  return true;
}

void splitCell(std::string_view cell, std::string_view separator, bool trim, std::vector<std::string_view>& values) {
  values.clear();
  for (;;) {
    // An empty separator would match at 0 and never shorten the cell. The values are views into
    // the cell's bytes, so they last only as long as those do.
    std::size_t at = cell.find(separator);
    // When nothing is found, `at` is npos and substr takes all that remains, which makes the last
    // value.
    std::string_view value = cell.substr(0, at);
    values.push_back(trim ? trimmed(value) : value);
    if (at == std::string_view::npos) break;
    cell.remove_prefix(at + separator.size());
  }
}

bool splitTable(const CsvTable& table, const std::vector<SplitRule>& rules, bool trim, CsvTable& records,
                std::string& message) {
  std::size_t ncols = table.columns.size();
  // The separator of each column, or null for a column that is copied.
  std::vector<const std::string*> separators(ncols, nullptr);
  for (const SplitRule& rule : rules) {
    int column = table.findColumn(rule.column);
    if (column < 0) {
      // Worded as the other options' unknown columns are, at the header's line.
      message = visible(table.source) + ":1: no column is named \"" + visible(rule.column) + "\" (--split); the columns are " +
                table.columnList();
      return false;
    }
    if (separators[std::size_t(column)] != nullptr) {
      message = "--split gives the column \"" + rule.column + "\" twice; give one separator per column";
      return false;
    }
    separators[std::size_t(column)] = &rule.separator;
  }

  // The output is emptied before the rows are read, so `records` must be another object than
  // `table`.
  records.source = table.source;
  records.headerPositions = table.headerPositions;
  records.columns.clear();
  records.columns.resize(ncols);
  for (std::size_t c = 0; c < ncols; ++c) records.columns[c].name = table.columns[c].name;
  records.rowCount = 0;
  records.lineJumps.clear();

  std::vector<std::size_t> splitColumns;
  for (std::size_t c = 0; c < ncols; ++c)
    if (separators[c] != nullptr) splitColumns.push_back(c);
  std::vector<std::vector<std::string_view>> values(splitColumns.size());
  std::vector<std::size_t> pick(splitColumns.size());
  // Where each column's cell of the current record comes from.
  std::vector<std::string_view> cells(ncols);
  std::uint64_t previousLine = 0;

  for (std::size_t row = 0; row < table.rowCount; ++row) {
    std::uint64_t count = 1;
    for (std::size_t k = 0; k < splitColumns.size(); ++k) {
      std::size_t c = splitColumns[k];
      splitCell(table.columns[c].cell(row), *separators[c], trim, values[k]);
      count *= values[k].size();
      // Stopping here keeps the product from wrapping 64 bits. Later columns then keep stale
      // values, but the check below refuses the row before they are used.
      if (count > RECORD_LIMIT) break;
    }
    if (records.rowCount + count > RECORD_LIMIT) {
      message = positionPrefix(table.source, {table.rowLine(row), 1}) + "splitting the cells makes more than " +
                std::to_string(RECORD_LIMIT) + " records, more than a graph can hold; split fewer columns";
      return false;
    }
    for (std::size_t c = 0; c < ncols; ++c) cells[c] = table.columns[c].cell(row);
    std::uint64_t line = table.rowLine(row);
    std::fill(pick.begin(), pick.end(), 0);
    for (std::uint64_t r = 0; r < count; ++r) {
      for (std::size_t k = 0; k < splitColumns.size(); ++k) cells[splitColumns[k]] = values[k][pick[k]];
      for (std::size_t c = 0; c < ncols; ++c) records.columns[c].append(cells[c].data(), cells[c].size());
      if (records.rowCount == 0 || line != previousLine + 1) records.lineJumps.emplace_back(records.rowCount, line);
      previousLine = line;
      ++records.rowCount;
      // The rightmost split column varies fastest.
      for (std::size_t k = splitColumns.size(); k-- > 0;) {
        if (++pick[k] < values[k].size()) break;
        pick[k] = 0;
      }
    }
  }
  return true;
}

}  // namespace dyadform
