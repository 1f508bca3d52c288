#include "ColumnTable.h"

#include "model/MessageText.h"
#include "model/Table.h"
#include "model/Utf8.h"
#include "model/ValueColumn.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

namespace py = pybind11;

namespace dyadform::python {

namespace {

bool isMissing(PyObject* value) {
  if (value == Py_None) return true;
  if (PyFloat_Check(value)) return std::isnan(PyFloat_AS_DOUBLE(value));
  // pandas' NaT and numpy's datetime NaT answer False to x == x; pandas' NA answers NA,
  // whose truth is an error. (PyObject_RichCompareBool would take an object for equal
  // to itself without asking it.)
  PyObject* equal = PyObject_RichCompare(value, value, Py_EQ);
  int self = equal == nullptr ? -1 : PyObject_IsTrue(equal);
  Py_XDECREF(equal);
  if (self >= 0) return self == 0;
  PyErr_Clear();
  std::string_view type = Py_TYPE(value)->tp_name;
  return type.size() >= 6 && type.substr(type.size() - 6) == "NAType";
}

bool isUtf8(const char* text, std::size_t size) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const auto* end = p + size;
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    std::size_t n = utf8SequenceLength(p, end);
    if (n == 0) return false;
    p += n;
  }
  return true;
}

// Appends the text of one object cell; false for bytes that are not UTF-8 (appended as
// they are, so the places of the cells after them stay right).
bool appendObjectText(TextColumn& column, PyObject* value) {
  if (PyUnicode_Check(value)) {
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(value, &size);
    if (text == nullptr) throw py::error_already_set();
    column.append(text, std::size_t(size));
  } else if (isMissing(value)) {
    column.append(std::string_view());
  } else if (PyBytes_Check(value)) {
    const char* bytes = PyBytes_AS_STRING(value);
    const std::size_t size = std::size_t(PyBytes_GET_SIZE(value));
    column.append(bytes, size);
    return isUtf8(bytes, size);
  } else {
    py::str text(value);
    Py_ssize_t size = 0;
    const char* bytes = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (bytes == nullptr) throw py::error_already_set();
    column.append(bytes, std::size_t(size));
  }
  return true;
}

// Texts of an int64 column; false when a value is past 32 bits.
bool appendIntegers(TextColumn& column, const std::int64_t* values, std::size_t count) {
  bool narrow = true;
  char buffer[24];
  for (std::size_t i = 0; i < count; ++i) {
    std::int64_t v = values[i];
    narrow = narrow && v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
    auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    column.append(buffer, std::size_t(end - buffer));
  }
  return narrow;
}

void appendDoubles(TextColumn& column, const double* values, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text.clear();
    appendDoubleText(text, values[i]);
    column.append(text);
  }
}

void appendBooleans(TextColumn& column, const bool* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) column.append(values[i] ? std::string_view("true") : "false");
}

}  // namespace

void makeColumnTable(const std::vector<std::string>& names, const std::vector<py::array>& columns,
                     const std::string& source, CsvTable& table,
                     std::vector<std::pair<std::string, ColumnType>>& types) {
  if (names.empty()) throw py::value_error("no columns; give at least two");
  std::set<std::string> seen;
  for (const std::string& name : names) {
    if (name.empty()) throw py::value_error("a column has an empty name; name every column");
    if (!seen.insert(name).second) throw py::value_error("two columns are named \"" + name + "\"; rename one");
  }
  const std::size_t rows = std::size_t(columns.front().size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].ndim() != 1)
      throw py::value_error("column \"" + names[c] + "\" has " + std::to_string(columns[c].ndim()) +
                            " dimensions; give one value per row");
    if (std::size_t(columns[c].size()) != rows)
      throw py::value_error("column \"" + names[c] + "\" has " + std::to_string(columns[c].size()) +
                            " values and column \"" + names[0] + "\" " + std::to_string(rows) +
                            "; give columns of one length");
  }

  table = CsvTable();
  table.source = source;
  table.rowCount = rows;
  table.columns.resize(names.size());
  std::uint64_t headerColumn = 1;
  for (std::size_t c = 0; c < names.size(); ++c) {
    table.columns[c].name = names[c];
    table.headerPositions.push_back(SourcePosition{1, headerColumn});
    headerColumn += names[c].size() + 1;
  }

  // Object columns need the GIL for every value; the numeric ones are read without it.
  struct Numeric {
    std::size_t column;
    char kind;
    const void* data;
  };
  std::vector<Numeric> numeric;
  // The first cell of bytes that are not UTF-8, by row then column.
  std::size_t badRow = rows, badColumn = 0;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const py::array& column = columns[c];
    if (!(column.flags() & py::array::c_style)) throw py::value_error("column \"" + names[c] + "\" is not contiguous");
    char kind = column.dtype().kind();
    if (kind == 'O') {
      TextColumn& texts = table.columns[c];
      PyObject* const* values = static_cast<PyObject* const*>(column.data());
      for (std::size_t r = 0; r < rows; ++r) {
        if (!appendObjectText(texts, values[r]) && r < badRow) {
          badRow = r;
          badColumn = c;
        }
      }
      types.emplace_back(names[c], ColumnType::STRING);
    } else if ((kind == 'i' && column.itemsize() == 8) || (kind == 'f' && column.itemsize() == 8) || kind == 'b') {
      numeric.push_back(Numeric{c, kind, column.data()});
    } else {
      throw py::value_error("column \"" + names[c] + "\" has the dtype " + std::string(py::str(column.dtype())) +
                            "; give int64, float64, bool or object values");
    }
  }
  std::vector<char> narrow(columns.size(), 1);
  {
    py::gil_scoped_release release;
    for (const Numeric& n : numeric) {
      TextColumn& texts = table.columns[n.column];
      switch (n.kind) {
        case 'i':
          narrow[n.column] = appendIntegers(texts, static_cast<const std::int64_t*>(n.data), rows) ? 1 : 0;
          break;
        case 'f': appendDoubles(texts, static_cast<const double*>(n.data), rows); break;
        default: appendBooleans(texts, static_cast<const bool*>(n.data), rows); break;
      }
    }
  }
  if (badRow < rows) {
    throw InvalidCell(positionPrefix(source, table.cellPosition(badRow, badColumn)) +
                      "this cell holds bytes that are not UTF-8 text; decode the column's bytes to str first (with "
                      "pandas: df[\"" +
                      visible(names[badColumn]) + "\"].str.decode(\"latin1\") for Latin-1 bytes)");
  }
  for (const Numeric& n : numeric) {
    const std::string& name = names[n.column];
    if (n.kind == 'f') types.emplace_back(name, ColumnType::DOUBLE);
    if (n.kind == 'b') types.emplace_back(name, ColumnType::BOOLEAN);
    if (n.kind == 'i' && narrow[n.column]) types.emplace_back(name, ColumnType::INTEGER);
  }
}

}  // namespace dyadform::python
