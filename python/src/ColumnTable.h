// A table made of columns already in memory (numpy arrays, a DataFrame's columns), in
// the form the pipeline reads a CSV into: each column's values as the texts a CSV of it
// would hold, and its type taken from its dtype rather than inferred from the texts.
//
// dtypes: int64 is an integer column when every value fits the framework's 32-bit
// integers, else its texts are typed as the same CSV would be (a double, or a string
// past 15 digits); float64 is a double column ("nan", "inf" for those values); bool a
// boolean column; object a string column, where None and other missing values (NaN,
// pd.NA, NaT) are empty texts, as in a CSV, bytes are their text when they are UTF-8
// (else the table is refused at that cell, as a CSV of them would be), and other objects
// are their str(). The caller brings other dtypes to one of these four.
//
// Places in messages are those of the table written as a CSV: the header on line 1,
// row i on line i + 2.
//
// Cost: one pass over the values; memory is the texts of every cell (8 bytes a cell
// beyond its text), as for a CSV read.
#ifndef DYADFORM_PYTHON_COLUMNTABLE_H
#define DYADFORM_PYTHON_COLUMNTABLE_H

#include "input/CsvTable.h"
#include "model/ColumnType.h"

#include <pybind11/numpy.h>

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

// With the GIL held (it lets go of it for the numeric columns). `table` gets the
// columns, `types` the type of each column whose dtype decides it. Throws ValueError
// for columns of unequal lengths, empty or repeated names, or a dtype of none of the
// four kinds, and InvalidCell for the first cell, in row order, of bytes that are not
// UTF-8.
void makeColumnTable(const std::vector<std::string>& names, const std::vector<pybind11::array>& columns,
                     const std::string& source, CsvTable& table,
                     std::vector<std::pair<std::string, ColumnType>>& types);

}  // namespace dyadform::python

#endif
