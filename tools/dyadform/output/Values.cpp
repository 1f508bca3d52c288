#include "output/Values.h"

#include "output/Escape.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace dyadform {

namespace {

struct TypeNames {
  const char* graphml;
  const char* gexf;
};

// In the order of ColumnType; integers as wide ones.
constexpr TypeNames TYPE_NAMES[] = {
    {"string", "string"},
    {"long", "long"},
    {"double", "double"},
    {"boolean", "boolean"},
};
// The framework's own 32-bit integers.
constexpr TypeNames NARROW_INTEGER = {"int", "integer"};
// A Python int as networkx's writers declare it.
constexpr TypeNames NETWORKX_INTEGER = {"long", "integer"};

const TypeNames& typeNames(const Field& field) {
  if (field.type == ColumnType::INTEGER && field.width == IntegerWidth::NARROW) return NARROW_INTEGER;
  if (field.type == ColumnType::INTEGER && field.width == IntegerWidth::NETWORKX) return NETWORKX_INTEGER;
  return TYPE_NAMES[static_cast<std::size_t>(field.type)];
}

}  // namespace

const char* graphmlTypeName(const Field& field) { return typeNames(field).graphml; }

const char* gexfTypeName(const Field& field) { return typeNames(field).gexf; }

std::optional<std::size_t> fieldOfRole(const Schema& fields, FieldRole role) {
  for (std::size_t k = 0; k < fields.size(); ++k)
    if (fields[k].role == role) return k;
  return std::nullopt;
}

std::optional<std::size_t> entryField(const Schema& edgeFields) {
  if (std::optional<std::size_t> weight = fieldOfRole(edgeFields, FieldRole::WEIGHT)) return weight;
  std::optional<std::size_t> value = fieldOfRole(edgeFields, FieldRole::VALUE);
  if (value && (edgeFields[*value].type == ColumnType::INTEGER || edgeFields[*value].type == ColumnType::DOUBLE))
    return value;
  return std::nullopt;
}

void putScalar(OutBuffer& out, const ValueColumn& column, std::size_t i) {
  switch (column.type()) {
    case ColumnType::INTEGER: out.putInt(column.integer(i)); break;
    case ColumnType::DOUBLE: out.putDouble(column.real(i)); break;
    case ColumnType::BOOLEAN: out.put(column.boolean(i) ? "true" : "false"); break;
    case ColumnType::STRING: out.put(column.string(i)); break;
  }
}

void putXmlDouble(OutBuffer& out, double value) {
  if (std::isnan(value)) return out.put("NaN");
  if (std::isinf(value)) return out.put(value > 0 ? "INF" : "-INF");
  out.putDouble(value);
}

void putXmlValue(OutBuffer& out, const ValueColumn& column, std::size_t i) {
  if (column.type() == ColumnType::STRING) return putXmlText(out, column.string(i));
  if (column.type() == ColumnType::DOUBLE) return putXmlDouble(out, column.real(i));
  putScalar(out, column, i);
}

void putXmlAttributeValue(OutBuffer& out, const ValueColumn& column, std::size_t i) {
  if (column.type() == ColumnType::STRING) return putXmlAttribute(out, column.string(i));
  if (column.type() == ColumnType::DOUBLE) return putXmlDouble(out, column.real(i));
  putScalar(out, column, i);
}

void putJsonValue(OutBuffer& out, const ValueColumn& column, std::size_t i) {
  if (column.type() == ColumnType::STRING) return putJsonString(out, column.string(i));
  if (column.type() == ColumnType::DOUBLE) return putJsonDouble(out, column.real(i));
  putScalar(out, column, i);
}

void putJsonDouble(OutBuffer& out, double value) {
  if (!std::isfinite(value)) return out.put("null");
  char buffer[32];
  char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  std::string_view text(buffer, std::size_t(end - buffer));
  out.put(text);
  if (text.find_first_of(".e") == std::string_view::npos) out.put(".0");
}

void putDotValue(OutBuffer& out, const ValueColumn& column, std::size_t i) {
  if (column.type() == ColumnType::STRING) return putDotString(out, column.string(i));
  // No scalar text needs escaping.
  out.put('"');
  putScalar(out, column, i);
  out.put('"');
}

void putCsvValue(OutBuffer& out, const ValueColumn& column, std::size_t i) {
  if (column.type() == ColumnType::STRING) return putCsvField(out, column.string(i), ',');
  putScalar(out, column, i);
}

}  // namespace dyadform
