/*
 * Maps the column types to their names and back through one shared table, built on first use.
 */
#include "model/ColumnType.h"

namespace dyadform {

const std::vector<Choice<ColumnType>>& columnTypeTable() {
  static const std::vector<Choice<ColumnType>> table = {
      {ColumnType::STRING, "string", "str", "string (or str)"},
      {ColumnType::INTEGER, "integer", "int", "integer (int)"},
      {ColumnType::DOUBLE, "double", "float", "double (float)"},
      {ColumnType::BOOLEAN, "boolean", "bool", "boolean (bool)"},
  };
  return table;
}

const char* columnTypeName(ColumnType type) { return choiceRow(columnTypeTable(), type).name; }

bool parseColumnType(std::string_view name, ColumnType& type) {
  const Choice<ColumnType>* row = findChoice(columnTypeTable(), name);
  // The alias matches as well, so "int" gives INTEGER; an unknown name leaves `type` untouched.
  if (row == nullptr) return false;
  type = row->value;
  return true;
}

}  // namespace dyadform
