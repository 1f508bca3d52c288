// A column of typed values: one value per element (a row, a node, an edge), all of one
// type, kept in the vector of that type. It is the one way the command holds values,
// whatever made them (the table, the plugin's result, an aggregate, a rule).
//
// Integers are 64-bit, since counts and sums outgrow the framework's 32-bit integers;
// `wide` tells a column that may hold such values from one that holds the framework's
// own (formats with sized types declare the former long, the latter int). Booleans are
// 0 or 1.
#ifndef DYADFORM_VALUECOLUMN_H
#define DYADFORM_VALUECOLUMN_H

#include "model/ColumnType.h"
#include "model/Texts.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace dyadform {

using Integers = std::vector<std::int64_t>;
using Doubles = std::vector<double>;
using Booleans = std::vector<unsigned char>;

class ValueColumn {
 public:
  // In the order of ColumnType.
  using Values = std::variant<Texts, Integers, Doubles, Booleans>;

  std::string name;
  Values values;
  bool wide = true;
  // Which elements have a value: empty when all do; else 0 for an element that has
  // none (an empty cell of a typed column, a node attribute of one part only, an
  // aggregate of no values), whose value is then a placeholder that the writers leave
  // out.
  std::vector<unsigned char> present;

  ValueColumn() = default;
  ValueColumn(std::string columnName, ColumnType type);
  ValueColumn(std::string columnName, Values columnValues)
      : name(std::move(columnName)), values(std::move(columnValues)) {}

  ColumnType type() const { return static_cast<ColumnType>(values.index()); }
  std::size_t size() const;
  bool has(std::size_t i) const { return present.empty() || present[i] != 0; }
  // Whether some element has no value, and how many have none.
  bool hasMissing() const;
  std::size_t missingCount() const;

  // The values of the column's type; asking for another type is a fault of the caller.
  std::string_view string(std::size_t i) const { return std::get<Texts>(values).cell(i); }
  std::int64_t integer(std::size_t i) const { return std::get<Integers>(values)[i]; }
  double real(std::size_t i) const { return std::get<Doubles>(values)[i]; }
  bool boolean(std::size_t i) const { return std::get<Booleans>(values)[i] != 0; }

  // The value's text: strings as they are, integers in decimal, doubles in the shortest
  // text that reads back to the same value ("nan" for a nan), booleans true/false.
  std::string text(std::size_t i) const;
  void appendText(std::string& out, std::size_t i) const;

  // The column of the values at `elements`, in that order.
  ValueColumn select(const std::vector<std::uint32_t>& elements) const;
  // Frees the values; the name and type stay.
  void release();
};

// Texts of the values of the table's types, as the framework writes them.
void appendIntegerText(std::string& out, std::int64_t value);
void appendDoubleText(std::string& out, double value);

// What a format needs to declare a field before its values come: its name and type.
struct Field {
  std::string name;
  ColumnType type = ColumnType::STRING;
  bool wide = true;
};
using Schema = std::vector<Field>;

// The fields of the columns, in order.
Schema schemaOf(const std::vector<ValueColumn>& columns);

}  // namespace dyadform

#endif
