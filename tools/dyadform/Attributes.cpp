/*
 * Turns typed columns of attribute values into the text of GraphML, GEXF, JSON, DOT and CSV
 * output. A column keeps its values in the vector that its type selects, so each access switches
 * on the type before it indexes. For the two XML formats, one function declares the columns and
 * another writes one row's values, and the two agree only through the prefix and the column's
 * position. CSV names and values are likewise matched by position alone. A caller must therefore
 * pass the same column list, in the same order, to both halves.
 */
#include "Attributes.h"

#include "Escape.h"
#include "Writers.h"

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

// Gives the bare value with no quoting or escaping, which is left to the caller, as
// putDotAttributes does with putDotString.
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

// Strings go out unescaped here, so the format writers below test for STRING first and send those
// through their own escaping.
void AttributeColumn::putScalar(OutBuffer& out, std::size_t i) const {
  switch (type) {
    case ColumnType::INTEGER: out.putInt(integers[i]); break;
    case ColumnType::DOUBLE: out.putDouble(doubles[i]); break;
    case ColumnType::BOOLEAN: out.put(booleans[i] ? "true" : "false"); break;
    case ColumnType::STRING: out.put(strings[i]); break;
  }
}

// The type is tested first because doubles[i] may only be read in a DOUBLE column.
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
  // The longest value, -9223372036854775808, takes 20 characters. to_chars writes no terminating
  // NUL, so the returned end pointer bounds the append.
  char buffer[24];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void appendDoubleText(std::string& out, double value) {
  // Handled apart so that every NaN has one spelling, whatever its sign or payload. Infinities go
  // on to to_chars and become "inf" or "-inf".
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  char buffer[32];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void putJsonDouble(OutBuffer& out, double value) {
  // JSON has no number for NaN or the infinities.
  if (!std::isfinite(value)) return out.put("null");
  char buffer[32];
  char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  std::string_view text(buffer, std::size_t(end - buffer));
  out.put(text);
  // Keeps a whole double recognisable as one: 3.0 comes from to_chars as "3" and is written "3.0",
  // while "0.5" and "1e+20" stay as they are.
  if (text.find_first_of(".e") == std::string_view::npos) out.put(".0");
}

// The key id is the prefix plus the column's index, so column 2 under prefix "n" is "n2", the id
// putGraphmlData refers to.
void putGraphmlKeys(OutBuffer& out, const char* domain, const std::vector<AttributeColumn>& columns,
                    std::string_view prefix) {
  for (std::size_t k = 0; k < columns.size(); ++k)
    putGraphmlKey(out, std::string(prefix) + std::to_string(k), domain, columns[k].name,
                  graphmlAttributeType(columns[k].type));
}

void putGraphmlData(OutBuffer& out, const std::vector<AttributeColumn>& columns, std::size_t i,
                    std::string_view prefix) {
  for (std::size_t k = 0; k < columns.size(); ++k) {
    out.put("<data key=\"");
    out.put(prefix);
    out.putUnsigned(k);
    out.put("\">");
    if (columns[k].type == ColumnType::STRING) {
      putXmlText(out, columns[k].strings[i]);
    } else {
      columns[k].putScalar(out, i);
    }
    out.put("</data>");
  }
}

void putGexfDeclarations(OutBuffer& out, const std::vector<AttributeColumn>& columns, std::string_view prefix) {
  for (std::size_t k = 0; k < columns.size(); ++k)
    putGexfAttribute(out, std::string(prefix) + std::to_string(k), columns[k].name, gexfAttributeType(columns[k].type));
}

void putGexfValues(OutBuffer& out, const std::vector<AttributeColumn>& columns, std::size_t i,
                   std::string_view prefix) {
  for (std::size_t k = 0; k < columns.size(); ++k) {
    out.put("<attvalue for=\"");
    out.put(prefix);
    out.putUnsigned(k);
    out.put("\" value=\"");
    if (columns[k].type == ColumnType::STRING) {
      // The value stands inside a quoted XML attribute here, not in element text as in
      // putGraphmlData, hence the other escaping function.
      putXmlAttribute(out, columns[k].strings[i]);
    } else {
      columns[k].putScalar(out, i);
    }
    out.put("\"/>");
  }
}

// Every member starts with a comma, so the caller must already have written one into the open
// object.
void putJsonMembers(OutBuffer& out, const std::vector<AttributeColumn>& columns, std::size_t i) {
  for (const AttributeColumn& column : columns) {
    out.put(", ");
    putJsonString(out, column.name);
    out.put(": ");
    if (column.type == ColumnType::STRING) {
      putJsonString(out, column.strings[i]);
    } else if (column.type == ColumnType::DOUBLE) {
      putJsonDouble(out, column.doubles[i]);
    } else {
      column.putScalar(out, i);
    }
  }
}

// Numbers and booleans are written as DOT strings too, through text().
void putDotAttributes(OutBuffer& out, const std::vector<AttributeColumn>& columns, std::size_t i) {
  for (const AttributeColumn& column : columns) {
    out.put(", ");
    putDotString(out, column.name);
    out.put('=');
    putDotString(out, column.text(i));
  }
}

void putCsvNames(OutBuffer& out, const std::vector<AttributeColumn>& columns) {
  for (const AttributeColumn& column : columns) {
    out.put(',');
    putCsvField(out, column.name, ',');
  }
}

void putCsvValues(OutBuffer& out, const std::vector<AttributeColumn>& columns, std::size_t i) {
  for (const AttributeColumn& column : columns) {
    out.put(',');
    if (column.type == ColumnType::STRING) {
      putCsvField(out, column.strings[i], ',');
    } else {
      column.putScalar(out, i);
    }
  }
}

// The result is not added to taken, so a caller naming several columns must record each one before
// asking for the next.
std::string freeName(const std::string& name, const std::string& suffix, const std::vector<std::string>& taken) {
  auto isTaken = [&](const std::string& candidate) {
    return std::find(taken.begin(), taken.end(), candidate) != taken.end();
  };
  if (!isTaken(name)) return name;
  std::string candidate = name + "_" + suffix;
  // With "weight" and "weight_source" taken, name "weight" and suffix "source" give
  // "weight_source2". The loop ends because taken is finite and each number makes a new candidate.
  for (int n = 2; isTaken(candidate); ++n) candidate = name + "_" + suffix + std::to_string(n);
  return candidate;
}

}  // namespace dyadform
