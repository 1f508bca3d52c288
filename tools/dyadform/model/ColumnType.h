// The value types of the table's columns and of every value the command writes, one
// row each (model/Choices.h).
#ifndef DYADFORM_COLUMNTYPE_H
#define DYADFORM_COLUMNTYPE_H

#include "model/Choices.h"

#include <string_view>
#include <vector>

namespace dyadform {

enum class ColumnType { STRING, INTEGER, DOUBLE, BOOLEAN };

const std::vector<Choice<ColumnType>>& columnTypeTable();

// "string", "integer", "double", "boolean".
const char* columnTypeName(ColumnType type);
// Accepts the names above and their aliases "str", "int", "float", "bool".
bool parseColumnType(std::string_view name, ColumnType& type);

}  // namespace dyadform

#endif
