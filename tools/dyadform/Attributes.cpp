#include "Attributes.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace dyadform {

std::size_t AttributeColumn::size() const {
  switch (type) {
    case ColumnType::INTEGER: return integers.size();
    case ColumnType::DOUBLE: return doubles.size();
    case ColumnType::BOOLEAN: return booleans.size();
    case ColumnType::STRING: break;
  }
  return strings.size();
}

std::string AttributeColumn::text(std::size_t i) const {
  std::string out;
  switch (type) {
    case ColumnType::INTEGER: appendIntegerText(out, integers[i]); break;
    case ColumnType::DOUBLE: appendDoubleText(out, doubles[i]); break;
    case ColumnType::BOOLEAN: out = booleans[i] ? "true" : "false"; break;
    case ColumnType::STRING: out = strings[i]; break;
  }
  return out;
}

void AttributeColumn::putScalar(OutBuffer& out, std::size_t i) const {
  switch (type) {
    case ColumnType::INTEGER: out.putInt(integers[i]); break;
    case ColumnType::DOUBLE: out.putDouble(doubles[i]); break;
    case ColumnType::BOOLEAN: out.put(booleans[i] ? "true" : "false"); break;
    case ColumnType::STRING: out.put(strings[i]); break;
  }
}

bool AttributeColumn::isFiniteOrNotDouble(std::size_t i) const {
  return type != ColumnType::DOUBLE || std::isfinite(doubles[i]);
}

const char* graphmlAttributeType(ColumnType type) {
  switch (type) {
    case ColumnType::INTEGER: return "long";
    case ColumnType::DOUBLE: return "double";
    case ColumnType::BOOLEAN: return "boolean";
    case ColumnType::STRING: break;
  }
  return "string";
}

const char* gexfAttributeType(ColumnType type) {
  switch (type) {
    case ColumnType::INTEGER: return "long";
    case ColumnType::DOUBLE: return "double";
    case ColumnType::BOOLEAN: return "boolean";
    case ColumnType::STRING: break;
  }
  return "string";
}

void appendIntegerText(std::string& out, std::int64_t value) {
  char buffer[24];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void appendDoubleText(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  char buffer[32];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string freeName(const std::string& name, const std::string& suffix, const std::vector<std::string>& taken) {
  auto isTaken = [&](const std::string& candidate) {
    return std::find(taken.begin(), taken.end(), candidate) != taken.end();
  };
  if (!isTaken(name)) return name;
  std::string candidate = name + "_" + suffix;
  for (int n = 2; isTaken(candidate); ++n) candidate = name + "_" + suffix + std::to_string(n);
  return candidate;
}

}  // namespace dyadform
