// The value types of the table's columns and of every value the command writes.
#ifndef DYADFORM_COLUMNTYPE_H
#define DYADFORM_COLUMNTYPE_H

#include <string_view>

namespace dyadform {

enum class ColumnType { STRING, INTEGER, DOUBLE, BOOLEAN };

// "string", "integer", "double", "boolean".
const char* columnTypeName(ColumnType type);
// Accepts the names above and "str", "int", "float", "bool".
bool parseColumnType(std::string_view name, ColumnType& type);

}  // namespace dyadform

#endif
