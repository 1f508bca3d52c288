/*
 * Turns the cells of typed columns into text for each output format, and finds the type names and
 * fields that writers ask for. visitValue() hands a cell to a callable as its own C++ type, and
 * the put functions differ in the callables they pass: how text is escaped and how infinity and
 * NaN are spelled. None of them checks that the cell holds a value, so a caller with optional
 * cells asks has() first, as the Pajek writer does.
 */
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

// Width matters for integers only, so it is tested before the table is used. A NETWORKX integer is
// "long" in GraphML but "integer" in GEXF; one of neither special width is "long" in both.
const TypeNames& typeNames(const Field& field) {
  if (field.type == ColumnType::INTEGER && field.width == IntegerWidth::NARROW) return NARROW_INTEGER;
  if (field.type == ColumnType::INTEGER && field.width == IntegerWidth::NETWORKX) return NETWORKX_INTEGER;
  return TYPE_NAMES[static_cast<std::size_t>(field.type)];
}

// Joins several lambdas into one callable. For a type that one lambda names exactly, that lambda
// wins over a generic `auto` one, which takes the rest.
template <typename... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Calls `f` with value i of the column as what it is: a std::string_view, a std::int64_t,
// a double or a bool. One switch, where asking the column its type, then for the value,
// would test the variant twice.
template <typename F>
void visitValue(const ValueColumn& column, std::size_t i, F&& f) {
  const ValueColumn::Values& values = column.values;
  // The case numbers follow the order of the variant's alternatives; if that order changes,
  // std::get throws. Texts and TextRefs both arrive as a std::string_view, so callers need not
  // tell them apart.
  switch (values.index()) {
    case 0: return f(std::get<Texts>(values).cell(i));
    case 1: return f(std::get<Integers>(values)[i]);
    case 2: return f(std::get<Doubles>(values)[i]);
    // The comparison makes a real bool, so that "true" or "false" is printed and not a number.
    case 3: return f(std::get<Booleans>(values)[i] != 0);
    default: return f(std::string_view(*std::get<TextRefs>(values)[i]));
  }
}

// A value as it is.
void putPlain(OutBuffer& out, std::string_view text) { out.put(text); }
void putPlain(OutBuffer& out, std::int64_t value) { out.putInt(value); }
void putPlain(OutBuffer& out, double value) { out.putDouble(value); }
// Text must come as a std::string_view: a plain char pointer would convert to bool and end up in
// this overload.
void putPlain(OutBuffer& out, bool value) { out.put(value ? "true" : "false"); }

}  // namespace

const char* graphmlTypeName(const Field& field) { return typeNames(field).graphml; }

const char* gexfTypeName(const Field& field) { return typeNames(field).gexf; }

// With several fields of one role, the first is taken.
std::optional<std::size_t> fieldOfRole(const Schema& fields, FieldRole role) {
  for (std::size_t k = 0; k < fields.size(); ++k)
    if (fields[k].role == role) return k;
  return std::nullopt;
}

// A WEIGHT field wins whatever its type. A VALUE field counts only when it is numeric, so text or
// boolean values give no entry.
std::optional<std::size_t> entryField(const Schema& edgeFields) {
  if (std::optional<std::size_t> weight = fieldOfRole(edgeFields, FieldRole::WEIGHT)) return weight;
  std::optional<std::size_t> value = fieldOfRole(edgeFields, FieldRole::VALUE);
  if (value && (edgeFields[*value].type == ColumnType::INTEGER || edgeFields[*value].type == ColumnType::DOUBLE))
    return value;
  return std::nullopt;
}

void putScalar(OutBuffer& out, const ValueColumn& column, std::size_t i) {
  visitValue(column, i, [&](auto value) { putPlain(out, value); });
}

// XML Schema spells these NaN, INF and -INF.
void putXmlDouble(OutBuffer& out, double value) {
  if (std::isnan(value)) return out.put("NaN");
  if (std::isinf(value)) return out.put(value > 0 ? "INF" : "-INF");
  out.putDouble(value);
}

void putXmlValue(OutBuffer& out, const ValueColumn& column, std::size_t i) {
  visitValue(column, i,
             Overloaded{[&](std::string_view text) { putXmlText(out, text); },
                        [&](double value) { putXmlDouble(out, value); }, [&](auto value) { putPlain(out, value); }});
}

// Differs from putXmlValue() in the escaping of text only, as the value stands inside an
// attribute's quotes.
void putXmlAttributeValue(OutBuffer& out, const ValueColumn& column, std::size_t i) {
  visitValue(column, i,
             Overloaded{[&](std::string_view text) { putXmlAttribute(out, text); },
                        [&](double value) { putXmlDouble(out, value); }, [&](auto value) { putPlain(out, value); }});
}

void putJsonValue(OutBuffer& out, const ValueColumn& column, std::size_t i) {
  visitValue(column, i,
             Overloaded{[&](std::string_view text) { putJsonString(out, text); },
                        [&](double value) { putJsonDouble(out, value); }, [&](auto value) { putPlain(out, value); }});
}

void putJsonDouble(OutBuffer& out, double value) {
  if (!std::isfinite(value)) return out.put("null");
  char buffer[32];
  // Gives the shortest digits that read back as the same double, 24 characters at most, so the
  // buffer cannot run out.
  char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  std::string_view text(buffer, std::size_t(end - buffer));
  out.put(text);
  // Keeps a whole number a floating-point one for readers that tell them apart: 3 becomes 3.0,
  // while 0.5 and 1e+20 stay as they are.
  if (text.find_first_of(".e") == std::string_view::npos) out.put(".0");
}

// Numbers are quoted as well, because a form with an exponent such as 1e+20 is not a valid bare
// DOT identifier.
void putDotValue(OutBuffer& out, const ValueColumn& column, std::size_t i) {
  visitValue(column, i,
             Overloaded{[&](std::string_view text) { putDotString(out, text); },
                        [&](auto value) {
                          // No scalar text needs escaping.
                          out.put('"');
                          putPlain(out, value);
                          out.put('"');
                        }});
}

// Numbers and booleans hold no comma, quote or line break, so only text goes through the quoting
// of putCsvField().
void putCsvValue(OutBuffer& out, const ValueColumn& column, std::size_t i) {
  visitValue(column, i,
             Overloaded{[&](std::string_view text) { putCsvField(out, text, ','); },
                        [&](auto value) { putPlain(out, value); }});
}

}  // namespace dyadform
