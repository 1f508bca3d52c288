/*
 * Writes columns of computed values beside an element's fixed fields, in the syntax of GraphML,
 * GEXF, JSON, DOT and CSV. The declaring functions read only column names and types; the value
 * functions take a row i and walk the same vector in the same order. GraphML and GEXF tie the two
 * together by column position, so both calls need the same columns and prefix. Strings pass
 * through the escaper of the format, while the other types mostly go through putScalar.
 */
#include "output/Attributes.h"

#include "output/Escape.h"
#include "output/Writers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace dyadform {

void putScalar(OutBuffer& out, const ValueColumn& column, std::size_t i) {
  switch (column.type()) {
    case ColumnType::INTEGER: out.putInt(column.integer(i)); break;
    case ColumnType::DOUBLE: out.putDouble(column.real(i)); break;
    case ColumnType::BOOLEAN: out.put(column.boolean(i) ? "true" : "false"); break;
    case ColumnType::STRING: out.put(column.string(i)); break;
  }
}

const char* graphmlAttributeType(ColumnType type) {
  switch (type) {
    case ColumnType::INTEGER: return "long";
    case ColumnType::DOUBLE: return "double";
    case ColumnType::BOOLEAN: return "boolean";
    // Leaves the switch for the shared return below, which also gives the function a result for a
    // value outside the enum.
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

void putJsonDouble(OutBuffer& out, double value) {
  // JSON has no spelling for nan or the infinities, and the text search below would take "inf" for
  // an integer.
  if (!std::isfinite(value)) return out.put("null");
  char buffer[32];
  char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  std::string_view text(buffer, std::size_t(end - buffer));
  out.put(text);
  // 3.0 comes out of to_chars as "3" and becomes "3.0"; 0.5 and 1e+30 already hold a '.' or an 'e'
  // and stay as they are.
  if (text.find_first_of(".e") == std::string_view::npos) out.put(".0");
}

void putGraphmlKeys(OutBuffer& out, const char* domain, const std::vector<ValueColumn>& columns,
                    std::string_view prefix) {
  // The id is built from the column's position, so with prefix "x" the third column is declared as
  // x2, which putGraphmlData must spell the same way.
  for (std::size_t k = 0; k < columns.size(); ++k)
    putGraphmlKey(out, std::string(prefix) + std::to_string(k), domain, columns[k].name,
                  graphmlAttributeType(columns[k].type()));
}

void putGraphmlData(OutBuffer& out, const std::vector<ValueColumn>& columns, std::size_t i, std::string_view prefix) {
  for (std::size_t k = 0; k < columns.size(); ++k) {
    // Skipping a column does not renumber the rest: with only columns 0 and 2 filled, the keys end
    // in 0 and 2.
    if (!columns[k].has(i)) continue;
    out.put("<data key=\"");
    out.put(prefix);
    out.putUnsigned(k);
    out.put("\">");
    if (columns[k].type() == ColumnType::STRING) {
      putXmlText(out, columns[k].string(i));
    } else {
      putScalar(out, columns[k], i);
    }
    out.put("</data>");
  }
}

void putGexfDeclarations(OutBuffer& out, const std::vector<ValueColumn>& columns, std::string_view prefix) {
  for (std::size_t k = 0; k < columns.size(); ++k)
    putGexfAttribute(out, std::string(prefix) + std::to_string(k), columns[k].name,
                     gexfAttributeType(columns[k].type()));
}

void putGexfValues(OutBuffer& out, const std::vector<ValueColumn>& columns, std::size_t i, std::string_view prefix) {
  for (std::size_t k = 0; k < columns.size(); ++k) {
    if (!columns[k].has(i)) continue;
    out.put("<attvalue for=\"");
    out.put(prefix);
    out.putUnsigned(k);
    out.put("\" value=\"");
    if (columns[k].type() == ColumnType::STRING) {
      // The value sits between quotes here, so it needs the attribute escaper rather than the text
      // escaper used for GraphML.
      putXmlAttribute(out, columns[k].string(i));
    } else {
      putScalar(out, columns[k], i);
    }
    out.put("\"/>");
  }
}

void putJsonMembers(OutBuffer& out, const std::vector<ValueColumn>& columns, std::size_t i) {
  for (const ValueColumn& column : columns) {
    if (!column.has(i)) continue;
    // The comma comes first, so the caller must already have written a member of the object.
    out.put(", ");
    putJsonString(out, column.name);
    out.put(": ");
    if (column.type() == ColumnType::STRING) {
      putJsonString(out, column.string(i));
    } else if (column.type() == ColumnType::DOUBLE) {
      // putScalar would write nan and inf as bare words, which are not JSON.
      putJsonDouble(out, column.real(i));
    } else {
      putScalar(out, column, i);
    }
  }
}

void putDotAttributes(OutBuffer& out, const std::vector<ValueColumn>& columns, std::size_t i) {
  for (const ValueColumn& column : columns) {
    if (!column.has(i)) continue;
    out.put(", ");
    putDotString(out, column.name);
    out.put('=');
    // Values of every type are written as DOT strings, so no case on the type is needed.
    putDotString(out, column.text(i));
  }
}

void putCsvNames(OutBuffer& out, const std::vector<ValueColumn>& columns) {
  for (const ValueColumn& column : columns) {
    out.put(',');
    putCsvField(out, column.name, ',');
  }
}

void putCsvValues(OutBuffer& out, const std::vector<ValueColumn>& columns, std::size_t i) {
  for (const ValueColumn& column : columns) {
    // The comma goes out before the check for a value, which keeps later cells under their names:
    // 1, nothing, 3 gives ",1,,3".
    out.put(',');
    if (!column.has(i)) continue;  // an empty cell
    if (column.type() == ColumnType::STRING) {
      putCsvField(out, column.string(i), ',');
    } else {
      putScalar(out, column, i);
    }
  }
}

}  // namespace dyadform
