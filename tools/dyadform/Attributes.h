// Attributes computed by the command itself (merged-edge counts and aggregates, node
// attributes from other columns), written beside the fixed attributes of each format.
//
// A column holds one value per element, of one type. Integers here are 64-bit, since
// counts and sums outgrow the framework's 32-bit integers; the writers declare them as
// "long". Doubles that JSON cannot carry (nan, inf) are written there as null.
#ifndef DYADFORM_ATTRIBUTES_H
#define DYADFORM_ATTRIBUTES_H

#include "ColumnType.h"
#include "OutputFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

// The separator that joins the values of a list aggregate into one text. Lists are
// texts in every format (GraphML and GEXF have no list type), readable back with
// --split COLUMN=';'.
constexpr std::string_view LIST_SEPARATOR = ";";

struct AttributeColumn {
  std::string name;
  ColumnType type = ColumnType::STRING;
  // Only the vector of `type` is filled.
  std::vector<std::string> strings;
  std::vector<std::int64_t> integers;
  std::vector<double> doubles;
  std::vector<unsigned char> booleans;

  std::size_t size() const;
  // The value's text: strings as they are, integers in decimal, doubles in the shortest
  // text that reads back to the same value, booleans true/false.
  std::string text(std::size_t i) const;
  // Writes a value that is not a string (the caller escapes strings for its format).
  void putScalar(OutBuffer& out, std::size_t i) const;
  bool isFiniteOrNotDouble(std::size_t i) const;
};

// GraphML's attr.type and GEXF's attribute type of a column.
const char* graphmlAttributeType(ColumnType type);
const char* gexfAttributeType(ColumnType type);

// Texts of the values of the table's types, as the framework writes them.
void appendIntegerText(std::string& out, std::int64_t value);
void appendDoubleText(std::string& out, double value);
// A double as a JSON number that reads back as one: the shortest text, with ".0" added
// when that text has the look of an integer (a reader would take 3 for an int), and
// null for nan and the infinities, which JSON cannot write.
void putJsonDouble(OutBuffer& out, double value);

// The attributes of one element in each format, for the writers. GraphML keys and
// GEXF attribute ids are `prefix` followed by the column's index.
void putGraphmlKeys(OutBuffer& out, const char* domain, const std::vector<AttributeColumn>& columns,
                    std::string_view prefix);
void putGraphmlData(OutBuffer& out, const std::vector<AttributeColumn>& columns, std::size_t i,
                    std::string_view prefix);
void putGexfDeclarations(OutBuffer& out, const std::vector<AttributeColumn>& columns, std::string_view prefix);
void putGexfValues(OutBuffer& out, const std::vector<AttributeColumn>& columns, std::size_t i, std::string_view prefix);
// ", \"name\": value" for each column.
void putJsonMembers(OutBuffer& out, const std::vector<AttributeColumn>& columns, std::size_t i);
// ", \"name\"=\"value\"" for each column.
void putDotAttributes(OutBuffer& out, const std::vector<AttributeColumn>& columns, std::size_t i);
// ",name" and ",value" for each column.
void putCsvNames(OutBuffer& out, const std::vector<AttributeColumn>& columns);
void putCsvValues(OutBuffer& out, const std::vector<AttributeColumn>& columns, std::size_t i);

// `name`, or `name` with "_" and `suffix` appended (then a number) until it is none of
// `taken`.
std::string freeName(const std::string& name, const std::string& suffix, const std::vector<std::string>& taken);

}  // namespace dyadform

#endif
