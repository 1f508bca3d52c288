#include "ColumnTable.h"

#include "input/ColumnTyping.h"
#include "input/Split.h"
#include "model/MessageText.h"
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
bool appendObjectText(Texts& column, PyObject* value) {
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

// The values of an object column of a nullable type: a missing object is an element
// of no value, the others that type's Python objects (an integer within 32 bits, a
// float or an integer for a double, a bool). False, with nothing left pending, for an
// object of another kind: the column is then read from its texts.
bool readNullable(PyObject* const* objects, std::size_t count, ColumnType type, ValueColumn& column) {
  column.present.assign(count, 1);
  auto each = [&](auto& values, auto read) {
    values.resize(count);
    for (std::size_t r = 0; r < count; ++r) {
      if (isMissing(objects[r])) {
        column.present[r] = 0;
        continue;
      }
      if (!read(objects[r], values[r])) {
        PyErr_Clear();
        return false;
      }
    }
    return true;
  };
  switch (type) {
    case ColumnType::INTEGER:
      return each(std::get<Integers>(column.values), [](PyObject* o, std::int64_t& v) {
        if (!PyLong_Check(o) || PyBool_Check(o)) return false;
        int overflow = 0;
        v = PyLong_AsLongLongAndOverflow(o, &overflow);
        return overflow == 0 && !PyErr_Occurred() && v >= std::numeric_limits<std::int32_t>::min() &&
               v <= std::numeric_limits<std::int32_t>::max();
      });
    case ColumnType::DOUBLE:
      return each(std::get<Doubles>(column.values), [](PyObject* o, double& v) {
        if (!PyFloat_Check(o) && !(PyLong_Check(o) && !PyBool_Check(o))) return false;
        v = PyFloat_AsDouble(o);
        return !PyErr_Occurred();
      });
    case ColumnType::BOOLEAN:
      return each(std::get<Booleans>(column.values), [](PyObject* o, unsigned char& v) {
        if (!PyBool_Check(o)) return false;
        v = o == Py_True ? 1 : 0;
        return true;
      });
    case ColumnType::STRING: break;
  }
  return false;
}

bool fitsInteger(const std::int64_t* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (values[i] < std::numeric_limits<std::int32_t>::min() || values[i] > std::numeric_limits<std::int32_t>::max())
      return false;
  return true;
}

// The texts a CSV of the values would hold.
void appendTexts(Texts& column, char kind, const void* data, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text.clear();
    switch (kind) {
      case 'i': appendIntegerText(text, static_cast<const std::int64_t*>(data)[i]); break;
      case 'f': appendDoubleText(text, static_cast<const double*>(data)[i]); break;
      default: text = static_cast<const bool*>(data)[i] ? "true" : "false"; break;
    }
    column.append(text);
  }
}

ValueColumn numericColumn(const std::string& name, char kind, const void* data, std::size_t count) {
  switch (kind) {
    case 'i': {
      const auto* values = static_cast<const std::int64_t*>(data);
      return ValueColumn(name, Integers(values, values + count));
    }
    case 'f': {
      const auto* values = static_cast<const double*>(data);
      return ValueColumn(name, Doubles(values, values + count));
    }
    default: {
      const auto* values = static_cast<const unsigned char*>(data);
      return ValueColumn(name, Booleans(values, values + count));
    }
  }
}

}  // namespace

ColumnTable::ColumnTable(const std::vector<std::string>& names, const std::vector<py::array>& columns,
                         const std::vector<std::pair<std::string, std::string>>& nullable, const Plan& runPlan,
                         const std::string& source)
    : plan(runPlan) {
  if (names.empty()) throw py::value_error("no columns; give at least two");
  std::set<std::string> seen;
  for (const std::string& name : names) {
    if (name.empty()) throw py::value_error("a column has an empty name; name every column");
    if (!seen.insert(name).second) throw py::value_error("two columns are named \"" + name + "\"; rename one");
  }
  rows = std::size_t(columns.front().size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].ndim() != 1)
      throw py::value_error("column \"" + names[c] + "\" has " + std::to_string(columns[c].ndim()) +
                            " dimensions; give one value per row");
    if (std::size_t(columns[c].size()) != rows)
      throw py::value_error("column \"" + names[c] + "\" has " + std::to_string(columns[c].size()) +
                            " values and column \"" + names[0] + "\" " + std::to_string(rows) +
                            "; give columns of one length");
  }
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const py::array& column = columns[c];
    if (!(column.flags() & py::array::c_style)) throw py::value_error("column \"" + names[c] + "\" is not contiguous");
    const char kind = column.dtype().kind();
    if (!(kind == 'O' || (kind == 'i' && column.itemsize() == 8) || (kind == 'f' && column.itemsize() == 8) ||
          (kind == 'b' && column.itemsize() == 1)))
      throw py::value_error("column \"" + names[c] + "\" has the dtype " + std::string(py::str(column.dtype())) +
                            "; give int64, float64, bool or object values");
  }

  const std::size_t ncols = names.size();
  typed.source = texts.source = source;
  typed.rowCount = texts.rowCount = rows;
  typed.columns.resize(ncols);
  texts.columns.resize(ncols);
  std::uint64_t headerColumn = 1;
  for (std::size_t c = 0; c < ncols; ++c) {
    typed.columns[c].name = texts.columns[c].name = names[c];
    typed.headerPositions.push_back(SourcePosition{1, headerColumn});
    headerColumn += names[c].size() + 1;
  }
  texts.headerPositions = typed.headerPositions;

  // A plan that does not fit the table is refused once the cells are split, as the
  // pipeline refuses it; meanwhile no column plays a part.
  planned = planColumns(plan, source, names, columnPlan, unplanned);
  auto isPart = [&](std::size_t c) { return planned && (int(c) == columnPlan.part1 || int(c) == columnPlan.part2); };
  // The type asked for each column (the plan holds one a column) and the columns split.
  std::vector<std::optional<ColumnType>> asked(ncols);
  for (const auto& [name, type] : plan.types) {
    const int c = typed.findColumn(name);
    if (c >= 0) asked[std::size_t(c)] = type;
  }
  std::vector<bool> split(ncols, false);
  for (const SplitRule& rule : plan.splits) {
    const int c = typed.findColumn(rule.column);
    if (c >= 0) split[std::size_t(c)] = true;
  }
  fromTexts.assign(ncols, false);
  forced.assign(ncols, std::nullopt);
  // Whether the column of this dtype's type is read from its texts: split, given
  // another type, or of no type of the framework's (`own` unset).
  auto readFromTexts = [&](std::size_t c, std::optional<ColumnType> own) {
    if (!split[c] && own && (!asked[c] || *asked[c] == *own)) return false;
    fromTexts[c] = true;
    forced[c] = asked[c] ? asked[c] : own;
    return true;
  };

  // Object columns need the GIL for every value; the numeric ones are read without it.
  // The first cell of bytes that are not UTF-8, by row then column.
  std::size_t badRow = rows, badColumn = 0;
  auto textsOfObjects = [&](std::size_t c, Texts& into) {
    PyObject* const* values = static_cast<PyObject* const*>(columns[c].data());
    for (std::size_t r = 0; r < rows; ++r) {
      if (!appendObjectText(into, values[r]) && r < badRow) {
        badRow = r;
        badColumn = c;
      }
    }
  };
  for (std::size_t c = 0; c < ncols; ++c) {
    if (columns[c].dtype().kind() != 'O') continue;
    std::optional<ColumnType> own = ColumnType::STRING;
    for (const auto& [name, typeName] : nullable) {
      ColumnType type;
      if (name == names[c] && !isPart(c) && parseColumnType(typeName, type)) own = type;
    }
    if (readFromTexts(c, own)) {
      textsOfObjects(c, texts.columns[c]);
    } else if (*own == ColumnType::STRING) {
      Texts values;
      textsOfObjects(c, values);
      typed.columns[c].values = std::move(values);
    } else {
      typed.columns[c] = ValueColumn(names[c], *own);
      if (!readNullable(static_cast<PyObject* const*>(columns[c].data()), rows, *own, typed.columns[c])) {
        // Read as the texts of its objects are, under the type's lenient rules.
        typed.columns[c] = ValueColumn(names[c], ColumnType::STRING);
        fromTexts[c] = true;
        forced[c] = own;
        textsOfObjects(c, texts.columns[c]);
      } else if (!typed.columns[c].hasMissing()) {
        typed.columns[c].present.clear();
      }
    }
  }
  {
    py::gil_scoped_release release;
    for (std::size_t c = 0; c < ncols; ++c) {
      const char kind = columns[c].dtype().kind();
      if (kind == 'O') continue;
      const void* data = columns[c].data();
      std::optional<ColumnType> own = kind == 'f'   ? ColumnType::DOUBLE
                                      : kind == 'b' ? ColumnType::BOOLEAN
                                      : fitsInteger(static_cast<const std::int64_t*>(data), rows)
                                          ? std::optional<ColumnType>(ColumnType::INTEGER)
                                          : std::nullopt;
      if (readFromTexts(c, own))
        appendTexts(texts.columns[c], kind, data, rows);
      else
        typed.columns[c] = numericColumn(names[c], kind, data, rows);
    }
    // Splitting copies every column's cells: those of the typed columns are empty, and
    // their values are copied to the records afterwards.
    if (!plan.splits.empty()) {
      for (std::size_t c = 0; c < ncols; ++c) {
        if (fromTexts[c]) continue;
        texts.columns[c].reserve(rows, 0);
        for (std::size_t r = 0; r < rows; ++r) texts.columns[c].append(std::string_view());
      }
    }
  }
  if (badRow < rows) {
    throw InvalidCell(positionPrefix(source, cellPosition(badRow, badColumn)) +
                      "this cell holds bytes that are not UTF-8 text; decode the column's bytes to str first (with "
                      "pandas: df[\"" +
                      visible(names[badColumn]) + "\"].str.decode(\"latin1\") for Latin-1 bytes)");
  }
}

SourcePosition ColumnTable::cellPosition(std::size_t row, std::size_t column) const {
  // The row alone, as a CSV of it would be written.
  CsvTable written;
  written.columns.resize(column + 1);
  for (std::size_t k = 0; k <= column; ++k) {
    if (fromTexts[k]) {
      written.columns[k].append(texts.columns[k].cell(row));
    } else {
      const ValueColumn& values = typed.columns[k];
      written.columns[k].append(values.has(row) ? values.text(row) : std::string());
    }
  }
  written.rowCount = 1;
  written.lineJumps.emplace_back(0, std::uint64_t(row) + 2);
  return written.cellPosition(0, column);
}

bool ColumnTable::finish(Table& table, std::string& message) {
  CsvTable records;
  const bool splitting = !plan.splits.empty();
  if (splitting && !splitTable(texts, plan.splits, plan.trim, records, message)) return false;
  if (!planned) {
    message = unplanned;
    return false;
  }
  CsvTable& read = splitting ? records : texts;
  const std::size_t ncols = typed.columns.size();
  std::vector<bool> emptyIsText(ncols, false);
  emptyIsText[std::size_t(columnPlan.part1)] = emptyIsText[std::size_t(columnPlan.part2)] = true;

  // Every column is read before any text is handed over: a message about a cell needs
  // the cells before it on its row.
  std::vector<ValueColumn::Values> values(ncols);
  std::vector<std::vector<unsigned char>> present(ncols);
  for (std::size_t c = 0; c < ncols; ++c) {
    if (!fromTexts[c]) continue;
    std::size_t r = 0;
    if (!typeColumn(read.columns[c], forced[c], emptyIsText[c], values[c], present[c], r)) {
      const std::size_t row = splitting ? records.sourceRows[r] : r;
      message = refusedCellMessage(typed.source, cellPosition(row, c), read.columns[c].cell(r), *forced[c],
                                   typed.columns[c].name);
      return false;
    }
  }

  table = Table();
  table.source = typed.source;
  table.rowCount = read.rowCount;
  table.headerPositions = typed.headerPositions;
  table.inferred.assign(ncols, false);
  recordCount = splitting ? std::optional<std::size_t>(records.rowCount) : std::nullopt;
  for (std::size_t c = 0; c < ncols; ++c) {
    ValueColumn& given = typed.columns[c];
    if (fromTexts[c]) {
      table.inferred[c] = !forced[c];
      if (std::holds_alternative<Texts>(values[c])) values[c] = std::move(static_cast<Texts&>(read.columns[c]));
      table.columns.emplace_back(given.name, std::move(values[c]));
      table.columns.back().present = std::move(present[c]);
    } else if (splitting) {
      table.columns.push_back(given.select(records.sourceRows));
    } else {
      table.columns.push_back(std::move(given));
    }
  }
  typed = Table();
  texts = CsvTable();
  return true;
}

}  // namespace dyadform::python
