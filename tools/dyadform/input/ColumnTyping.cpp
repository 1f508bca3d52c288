#include "input/ColumnTyping.h"

#include "input/CellReading.h"
#include "model/MessageText.h"
#include "parallel/WorkPool.h"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <utility>

namespace dyadform {

namespace {

// Rows a thread reads at a time when a column is read on the pool: enough that handing
// out the work costs nothing beside it.
constexpr std::size_t TYPING_GRAIN = std::size_t(1) << 15;

// The cells read by `read` into values of type V, or false at the first that refuses;
// `refused` is then its row. With `missingAllowed`, an empty cell is a missing value
// (0 in `present`, a placeholder in `values`) rather than a cell that refuses; `present`
// stays empty when no cell is.
//
// On a pool, the first rows are read first, alone: a column of another type mostly
// shows it there, before any thread is woken. The rest is cut into ranges read side by
// side into their places; a range stops once one before it has refused, and the first
// range that refused names the row.
template <typename Values, typename Value, typename Read>
bool readAll(const Texts& cells, Read read, bool missingAllowed, Values& values, std::vector<unsigned char>& present,
             std::size_t& refused, WorkPool* pool) {
  const std::size_t count = cells.size();
  const bool onPool = pool != nullptr && pool->threads() > 1 && count >= 2 * TYPING_GRAIN;
  values.clear();
  values.reserve(count);
  present.clear();
  Value value{};
  const std::size_t alone = onPool ? TYPING_GRAIN : count;
  for (std::size_t r = 0; r < alone; ++r) {
    const std::string_view cell = cells.cell(r);
    if (missingAllowed && cell.empty()) {
      if (present.empty()) present.assign(r, 1);
      present.push_back(0);
      values.emplace_back();
      continue;
    }
    if (!read(cell, value)) {
      refused = r;
      return false;
    }
    values.push_back(value);
    if (!present.empty()) present.push_back(1);
  }
  if (!onPool) return true;

  const std::size_t rest = count - alone;
  const std::size_t ranges = std::min<std::size_t>(std::size_t(pool->threads()) * 4, rest / TYPING_GRAIN);
  values.resize(count);
  // Each range's presence, empty while none of its cells is missing.
  std::vector<std::vector<unsigned char>> presence(ranges);
  std::vector<std::size_t> refusedAt(ranges, 0);
  std::atomic<std::size_t> firstRefused{ranges};
  auto rangeStart = [&](std::size_t k) { return alone + rest / ranges * k + std::min(k, rest % ranges); };
  pool->forEach(ranges, [&](std::size_t k) {
    const std::size_t begin = rangeStart(k), end = k + 1 == ranges ? count : rangeStart(k + 1);
    std::vector<unsigned char>& mine = presence[k];
    Value cellValue{};
    for (std::size_t r = begin; r < end; ++r) {
      if (((r - begin) & 4095) == 0 && firstRefused.load(std::memory_order_relaxed) < k) return;
      const std::string_view cell = cells.cell(r);
      if (missingAllowed && cell.empty()) {
        if (mine.empty()) mine.assign(r - begin, 1);
        mine.push_back(0);
        continue;
      }
      if (!read(cell, cellValue)) {
        refusedAt[k] = r;
        std::size_t seen = firstRefused.load(std::memory_order_relaxed);
        while (k < seen && !firstRefused.compare_exchange_weak(seen, k, std::memory_order_relaxed)) {
        }
        return;
      }
      values[r] = cellValue;
      if (!mine.empty()) mine.push_back(1);
    }
  });
  const std::size_t first = firstRefused.load();
  if (first < ranges) {
    refused = refusedAt[first];
    return false;
  }
  bool missing = !present.empty();
  for (const std::vector<unsigned char>& mine : presence) missing = missing || !mine.empty();
  if (missing) {
    if (present.empty()) present.assign(alone, 1);
    present.reserve(count);
    for (std::size_t k = 0; k < ranges; ++k) {
      const std::size_t size = (k + 1 == ranges ? count : rangeStart(k + 1)) - rangeStart(k);
      if (presence[k].empty()) {
        present.insert(present.end(), size, 1);
      } else {
        present.insert(present.end(), presence[k].begin(), presence[k].end());
      }
    }
  }
  return true;
}

// Reads the cells as `type`, strictly or leniently; a string column is left to be
// handed over. Answers false, with `refused` set, when a cell does not read.
bool readAs(const Texts& cells, ColumnType type, bool lenient, bool missingAllowed, ValueColumn::Values& values,
            std::vector<unsigned char>& present, std::size_t& refused, WorkPool* pool) {
  switch (type) {
    case ColumnType::INTEGER: {
      Integers v;
      bool ok = readAll<Integers, int>(cells, lenient ? parseInteger : readsAsInteger, missingAllowed, v, present,
                                       refused, pool);
      values = std::move(v);
      return ok;
    }
    case ColumnType::DOUBLE: {
      Doubles v;
      bool ok = readAll<Doubles, double>(cells, lenient ? parseDouble : readsAsDouble, missingAllowed, v, present,
                                         refused, pool);
      values = std::move(v);
      return ok;
    }
    case ColumnType::BOOLEAN: {
      Booleans v;
      auto read = [lenient](std::string_view text, bool& b) {
        return lenient ? parseBoolean(text, b) : readsAsBoolean(text, b);
      };
      bool ok = readAll<Booleans, bool>(cells, read, missingAllowed, v, present, refused, pool);
      values = std::move(v);
      return ok;
    }
    case ColumnType::STRING: break;
  }
  values = Texts();
  present.clear();
  return true;
}

// Texts of no bytes in all are every one empty.
bool allEmpty(const Texts& cells) { return cells.byteSize() == 0; }

// Tries the types in the order of the strict rules; the first that every cell with a
// text takes. A column without one text (no cell, or only empty ones) is a string
// column: nothing shows another type.
ColumnType infer(const Texts& cells, bool missingAllowed, ValueColumn::Values& values,
                 std::vector<unsigned char>& present, WorkPool* pool) {
  present.clear();
  if (allEmpty(cells)) {
    values = Texts();
    return ColumnType::STRING;
  }
  std::size_t refused = 0;
  for (ColumnType type : {ColumnType::INTEGER, ColumnType::DOUBLE, ColumnType::BOOLEAN})
    if (readAs(cells, type, false, missingAllowed, values, present, refused, pool)) return type;
  values = Texts();
  present.clear();
  return ColumnType::STRING;
}

}  // namespace

bool typeColumn(const Texts& cells, std::optional<ColumnType> forced, bool emptyIsText, ValueColumn::Values& values,
                std::vector<unsigned char>& present, std::size_t& refused, WorkPool* pool) {
  if (forced) return readAs(cells, *forced, true, !emptyIsText, values, present, refused, pool);
  infer(cells, !emptyIsText, values, present, pool);
  return true;
}

std::string refusedCellMessage(const std::string& source, SourcePosition place, std::string_view cell, ColumnType type,
                               std::string_view column) {
  const std::string refused = positionPrefix(source, place) + "\"" + visible(cell) + "\"";
  if (type == ColumnType::INTEGER && integerOutOfRange(cell)) {
    // The framework's integers are 32-bit; its doubles hold every whole number up to
    // 2^53 exactly, and a string keeps any number of digits as written.
    return refused + " is out of the range of integer, the type of column \"" + visible(column) +
           "\" (32 bits: -2147483648 to 2147483647); read the column with --type \"" + visible(column) +
           "=double\" (whole numbers exact up to 9007199254740992) or --type \"" + visible(column) +
           "=string\" (the digits kept as written)";
  }
  return refused + " does not read as " + columnTypeName(type) + ", the type of column \"" + visible(column) +
         "\"; correct the cell or give the column another type with --type";
}

ColumnType inferredType(const Texts& cells) {
  ValueColumn::Values values;
  std::vector<unsigned char> present;
  return infer(cells, true, values, present, nullptr);
}

bool typeColumns(CsvTable& text, const std::vector<std::optional<ColumnType>>& forced,
                 const std::vector<bool>& emptyIsText, Table& typed, std::string& message, WorkPool* pool) {
  const std::size_t ncols = text.columns.size();
  // Every column is read before any text is handed over: a message about a cell needs
  // the cells before it on its row.
  std::vector<ValueColumn::Values> values(ncols);
  std::vector<std::vector<unsigned char>> present(ncols);
  std::vector<bool> inferred(ncols, true);
  for (std::size_t c = 0; c < ncols; ++c) {
    const TextColumn& column = text.columns[c];
    const std::optional<ColumnType> type = c < forced.size() ? forced[c] : std::nullopt;
    inferred[c] = !type;
    std::size_t r = 0;
    if (!typeColumn(column, type, c < emptyIsText.size() && emptyIsText[c], values[c], present[c], r, pool)) {
      message = refusedCellMessage(text.source, text.cellPosition(r, c), column.cell(r), *type, column.name);
      return false;
    }
  }

  typed = Table();
  typed.source = text.source;
  typed.rowCount = text.rowCount;
  typed.headerPositions = text.headerPositions;
  typed.inferred = std::move(inferred);
  for (std::size_t c = 0; c < ncols; ++c) {
    TextColumn& column = text.columns[c];
    if (std::holds_alternative<Texts>(values[c])) {
      values[c] = std::move(static_cast<Texts&>(column));
    }
    column.release();
    typed.columns.emplace_back(column.name, std::move(values[c]));
    typed.columns.back().present = std::move(present[c]);
  }
  return true;
}

}  // namespace dyadform
