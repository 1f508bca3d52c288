// A column of typed values: one value per element (a row, a node, an edge), all of one
// type, kept in the vector of that type. It is the one way the command holds values,
// whatever made them (the table, the plugin's result, an aggregate, a rule).
//
// Integers are 64-bit, since counts and sums outgrow the framework's 32-bit integers;
// `wide` tells a column that may hold such values from one that holds the framework's
// own (formats with sized types declare the former long, the latter int). Booleans are
// 0 or 1. Texts are held in the column, or, for texts that live elsewhere as long as the
// column (the labels the plugin left in the framework's graph), pointed at.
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
// Texts held elsewhere, one pointer each: a column of type STRING like Texts.
using TextRefs = std::vector<const std::string*>;

class ValueColumn {
 public:
  // In the order of ColumnType, then TextRefs (of type STRING).
  using Values = std::variant<Texts, Integers, Doubles, Booleans, TextRefs>;
  static constexpr std::size_t TEXT_REFS = 4;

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

  ColumnType type() const {
    const std::size_t index = values.index();
    return index == TEXT_REFS ? ColumnType::STRING : static_cast<ColumnType>(index);
  }
  std::size_t size() const;
  bool has(std::size_t i) const { return present.empty() || present[i] != 0; }
  // Whether some element has no value, and how many have none.
  bool hasMissing() const;
  std::size_t missingCount() const;

  // The values of the column's type; asking for another type is a fault of the caller.
  std::string_view string(std::size_t i) const {
    if (const Texts* texts = std::get_if<Texts>(&values)) return texts->cell(i);
    return *std::get<TextRefs>(values)[i];
  }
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

// The decimals of a number as its shortest text writes it: 0.25 has 2, 1e-07 has 7,
// 1.5e-07 has 8, 1e+20 none.
int decimalsOf(double value);

// How a format with sized integers declares a field of integers: 64 bits (a column
// that is wide), the framework's 32 bits, or as networkx declares a Python int (GraphML's
// long, GEXF's integer), for the numbers of the parts that networkx's readers and
// writers know.
enum class IntegerWidth { WIDE, NARROW, NETWORKX };

// What a field stands for, where a format has a place of its own for it. Every field is
// written under its name where the format writes fields; those of a role may also, or
// instead, go to the format's own place.
enum class FieldRole {
  // A value of the data (a column, an aggregate, a rule).
  DATA,
  // The node's part: its number (bipartite), its flag (type) and its name (part), which
  // formats that draw (DOT) take as their own attributes and leave out of what they show.
  PART,
  // The node's text, the formats' label of the node.
  TEXT,
  // The edge's label text.
  LABEL,
  // The edge's weight, written in the format's place for a weight (GEXF's weight, DOT's
  // label and weight) and as the entry of a matrix (Pajek, Matrix Market).
  WEIGHT,
  // The value the edge column gave the edge: the entry of a matrix when it is a number.
  VALUE,
  // How many records the edge stands for, once repeated pairs are merged: the entry of
  // a matrix when no number says more, the width of a drawn line.
  RECORDS,
};

// What a format needs to declare a field before its values come: its name, its type and
// what it stands for, and its short ids in the formats that declare their fields by id:
// GraphML's key id and GEXF's attribute id. The ids of a column are the same in both
// ("a0"); those of the fields the command makes (the parts', the node's text, the edge's
// value and label) were numbered in each format as they came ("d5" and "4" for type).
struct Field {
  std::string name;
  ColumnType type = ColumnType::STRING;
  IntegerWidth width = IntegerWidth::WIDE;
  FieldRole role = FieldRole::DATA;
  std::string graphmlKey;
  std::string gexfKey;
};
using Schema = std::vector<Field>;

// The fields of the columns, in order, of role DATA, with the ids `prefix` and their
// index ("a0", "a1"...).
Schema schemaOf(const std::vector<ValueColumn>& columns, char prefix = 'a');
// The field of one column, with those ids.
Field fieldOf(const ValueColumn& column, FieldRole role, std::string graphmlKey, std::string gexfKey);

}  // namespace dyadform

#endif
