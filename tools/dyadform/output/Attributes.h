// The fields the command computed itself (merged-edge counts and aggregates, node
// attributes from other columns), written beside the fixed fields of each format.
//
// Their integers are declared "long" (they may outgrow 32 bits). Doubles that JSON
// cannot carry (nan, inf) are written there as null.
#ifndef DYADFORM_ATTRIBUTES_H
#define DYADFORM_ATTRIBUTES_H

#include "model/ValueColumn.h"
#include "output/ByteSink.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

// Writes a value that is not a string (the caller escapes strings for its format):
// integers in decimal, doubles in the shortest text that reads back to the same value,
// booleans true/false.
void putScalar(OutBuffer& out, const ValueColumn& column, std::size_t i);

// GraphML's attr.type and GEXF's attribute type of a column.
const char* graphmlAttributeType(ColumnType type);
const char* gexfAttributeType(ColumnType type);

// A double as a JSON number that reads back as one: the shortest text, with ".0" added
// when that text has the look of an integer (a reader would take 3 for an int), and
// null for nan and the infinities, which JSON cannot write.
void putJsonDouble(OutBuffer& out, double value);

// The attributes of one element in each format, for the writers. GraphML keys and
// GEXF attribute ids are `prefix` followed by the column's index.
void putGraphmlKeys(OutBuffer& out, const char* domain, const std::vector<ValueColumn>& columns,
                    std::string_view prefix);
void putGraphmlData(OutBuffer& out, const std::vector<ValueColumn>& columns, std::size_t i, std::string_view prefix);
void putGexfDeclarations(OutBuffer& out, const std::vector<ValueColumn>& columns, std::string_view prefix);
void putGexfValues(OutBuffer& out, const std::vector<ValueColumn>& columns, std::size_t i, std::string_view prefix);
// ", \"name\": value" for each column.
void putJsonMembers(OutBuffer& out, const std::vector<ValueColumn>& columns, std::size_t i);
// ", \"name\"=\"value\"" for each column.
void putDotAttributes(OutBuffer& out, const std::vector<ValueColumn>& columns, std::size_t i);
// ",name" and ",value" for each column.
void putCsvNames(OutBuffer& out, const std::vector<ValueColumn>& columns);
void putCsvValues(OutBuffer& out, const std::vector<ValueColumn>& columns, std::size_t i);

}  // namespace dyadform

#endif
