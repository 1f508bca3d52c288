#include "model/ColumnType.h"

namespace dyadform {

const char* columnTypeName(ColumnType type) {
  switch (type) {
    case ColumnType::INTEGER: return "integer";
    case ColumnType::DOUBLE: return "double";
    case ColumnType::BOOLEAN: return "boolean";
    case ColumnType::STRING: break;
  }
  return "string";
}

bool parseColumnType(std::string_view name, ColumnType& type) {
  if (name == "string" || name == "str") {
    type = ColumnType::STRING;
  } else if (name == "integer" || name == "int") {
    type = ColumnType::INTEGER;
  } else if (name == "double" || name == "float") {
    type = ColumnType::DOUBLE;
  } else if (name == "boolean" || name == "bool") {
    type = ColumnType::BOOLEAN;
  } else {
    return false;
  }
  return true;
}

}  // namespace dyadform
