// A table made of columns already in memory (numpy arrays, a DataFrame's columns): the
// typed table the pipeline runs on, each column's type taken from its dtype rather
// than inferred from texts, its values handed over as they are.
//
// dtypes: int64 is an integer column when every value fits the framework's 32-bit
// integers; past them the column is typed from its values' texts, as the same CSV would
// be (a double, or a string past 15 digits), since the framework holds no wider
// integer. float64 is a double column (nan and inf values included); bool a boolean
// column; object a string column, where None and other missing values (NaN, pd.NA, NaT)
// are empty texts, as in a CSV, bytes are their text when they are UTF-8 (else the table
// is refused at that cell, as a CSV of them would be), and other objects are their
// str(). An object column of a nullable type (a pandas nullable integer, double or
// boolean column with missing values) is of that type, its missing values missing,
// except in a part column, where an empty text is a node's and the column stays text.
// The caller brings other dtypes to one of these four.
//
// Texts are made only where the rules act on texts: a column split into records, a
// column given a type other than its dtype's (read under the lenient rules of
// input/CellReading.h) and an int64 column past 32 bits.
//
// Places in messages are those of the table written as a CSV: the header on line 1,
// row i on line i + 2, a cell's column counted over the texts of the cells before it.
//
// Cost: one pass over the values; numeric columns are copied (8 bytes a cell, 1 for a
// boolean), object columns become texts (8 bytes a cell beyond its text).
#ifndef DYADFORM_PYTHON_COLUMNTABLE_H
#define DYADFORM_PYTHON_COLUMNTABLE_H

#include "app/Plan.h"
#include "input/CsvTable.h"
#include "model/ColumnType.h"
#include "model/Table.h"

#include <pybind11/numpy.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace dyadform::python {

// A cell the table cannot hold; what() is the message, "SOURCE:LINE:COLUMN: what".
class InvalidCell : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ColumnTable {
 public:
  // Takes the columns, with the GIL held (it lets go of it for the numeric columns).
  // `nullable` names the object columns of a nullable type and that type's name. Throws
  // ValueError for columns of unequal lengths, empty or repeated names, or a dtype of
  // none of the four kinds, and InvalidCell for the first cell, in row order, of bytes
  // that are not UTF-8.
  ColumnTable(const std::vector<std::string>& names, const std::vector<pybind11::array>& columns,
              const std::vector<std::pair<std::string, std::string>>& nullable, const Plan& plan,
              const std::string& source);

  // Without the GIL: splits the cells into records and reads the columns that are read
  // from their texts, as plan.splits and plan.types ask, then hands the table over.
  // Answers false with the pipeline's message for a rule that does not fit the table or
  // a cell that does not read as its column's type.
  bool finish(Table& table, std::string& message);

  // The rows given, and, once finished with split rules, the records they became.
  std::size_t rowCount() const { return rows; }
  std::optional<std::size_t> recordCount;

 private:
  // Where the cell of `row` (of the table as given) in `column` starts.
  SourcePosition cellPosition(std::size_t row, std::size_t column) const;

  Plan plan;
  std::size_t rows = 0;
  // The columns of their dtype's type; those read from texts are empty here.
  Table typed;
  // The texts of the columns read from them; the others' have no cells (or, with split
  // rules, empty ones that splitting copies).
  CsvTable texts;
  std::vector<bool> fromTexts;
  // The type each column read from its texts is read as; unset: inferred.
  std::vector<std::optional<ColumnType>> forced;
  // Whether the plan fits the table's columns, and else why not.
  bool planned = false;
  std::string unplanned;
  ColumnPlan columnPlan;
};

}  // namespace dyadform::python

#endif
