/*
 * Implements the typed column by visiting the variant that holds its values, so each operation has
 * one branch per storage type. Texts held in the column and texts pointed at share the type STRING
 * but are read differently. New columns start from emptyValues, which select then fills and
 * release uses to drop the old values. The number formatters and the schema builders serve the
 * code that writes columns out.
 */
#include "model/ValueColumn.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace dyadform {

namespace {

// Joins several lambdas into one callable for std::visit; the overload that fits the held type
// best is run.
template <typename... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// STRING gives Texts, never TextRefs, so a column made from a type alone holds its own texts.
ValueColumn::Values emptyValues(ColumnType type) {
  switch (type) {
    case ColumnType::INTEGER: return Integers();
    case ColumnType::DOUBLE: return Doubles();
    case ColumnType::BOOLEAN: return Booleans();
    case ColumnType::STRING: break;
  }
  return Texts();
}

}  // namespace

ValueColumn::ValueColumn(std::string columnName, ColumnType type)
    : name(std::move(columnName)), values(emptyValues(type)) {}

std::size_t ValueColumn::size() const {
  return std::visit([](const auto& v) { return v.size(); }, values);
}

// `present` is not looked at: for an element without a value this appends the placeholder, so
// callers test has(i) first.
void ValueColumn::appendText(std::string& out, std::size_t i) const {
  std::visit(Overloaded{[&](const Texts& v) { out += v.cell(i); }, [&](const TextRefs& v) { out += *v[i]; },
                        [&](const Integers& v) { appendIntegerText(out, v[i]); },
                        [&](const Doubles& v) { appendDoubleText(out, v[i]); },
                        [&](const Booleans& v) { out += v[i] != 0 ? "true" : "false"; }},
             values);
}

bool ValueColumn::hasMissing() const {
  for (unsigned char has : present)
    if (has == 0) return true;
  return false;
}

std::size_t ValueColumn::missingCount() const {
  std::size_t missing = 0;
  for (unsigned char has : present) missing += has == 0 ? 1 : 0;
  return missing;
}

std::string ValueColumn::text(std::size_t i) const {
  std::string out;
  appendText(out, i);
  return out;
}

ValueColumn ValueColumn::select(const std::vector<std::uint32_t>& elements) const {
  ValueColumn chosen(name, type());
  chosen.wide = wide;
  // When `present` is empty it stays empty, since all the chosen elements have values too.
  if (!present.empty()) {
    chosen.present.reserve(elements.size());
    for (std::uint32_t e : elements) chosen.present.push_back(present[e]);
  }
  std::visit(Overloaded{[&](const Texts& v) {
                          Texts& mine = std::get<Texts>(chosen.values);
                          for (std::uint32_t e : elements) mine.append(v.cell(e));
                        },
                        [&](const TextRefs& v) {
                          // The texts pointed at are copied, as type() is STRING for TextRefs and
                          // `chosen` was therefore made with Texts. The selection does not depend
                          // on where the originals live.
                          Texts& mine = std::get<Texts>(chosen.values);
                          for (std::uint32_t e : elements) mine.append(*v[e]);
                        },
                        [&](const auto& v) {
                          // Reached for Integers, Doubles and Booleans; the two text types match
                          // their own lambdas exactly, which are preferred to this generic one.
                          auto& mine = std::get<std::decay_t<decltype(v)>>(chosen.values);
                          mine.reserve(elements.size());
                          for (std::uint32_t e : elements) mine.push_back(v[e]);
                        }},
             values);
  return chosen;
}

// A column of TextRefs becomes an empty one of Texts, which has the same type().
void ValueColumn::release() { values = emptyValues(type()); }

void appendIntegerText(std::string& out, std::int64_t value) {
  // The longest 64-bit integer, -9223372036854775808, takes 20 characters. to_chars adds no
  // terminating zero, so the end it returns sets the length.
  char buffer[24];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void appendDoubleText(std::string& out, double value) {
  // A nan with its sign set could otherwise be written with a minus.
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  char buffer[32];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

int decimalsOf(double value) {
  char buffer[40];
  const char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  const std::string_view text(buffer, std::size_t(end - buffer));
  const std::size_t e = text.find('e');
  const std::size_t dot = text.find('.');
  // Counts the digits between the point and the exponent: 1 for 1.5e-07, and 0 for 1e-07, which
  // has no point.
  const int mantissa = dot == std::string_view::npos || dot > e ? 0 : int(e - dot - 1);
  return std::max(0, mantissa - std::atoi(text.data() + e + 1));
}

Field fieldOf(const ValueColumn& column, FieldRole role, std::string graphmlKey, std::string gexfKey) {
  return {column.name, column.type(),         column.wide ? IntegerWidth::WIDE : IntegerWidth::NARROW,
          role,        std::move(graphmlKey), std::move(gexfKey)};
}

Schema schemaOf(const std::vector<ValueColumn>& columns, char prefix) {
  Schema schema;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    // The id is the position in `columns`, so it is unique within one call only; two schemas with
    // the same prefix share ids.
    const std::string id = prefix + std::to_string(k);
    schema.push_back(fieldOf(columns[k], FieldRole::DATA, id, id));
  }
  return schema;
}

}  // namespace dyadform
