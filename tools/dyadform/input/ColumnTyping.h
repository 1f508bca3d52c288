// The columns' types, settled once: each column of a text table is read as the type
// given for it (--type, under the lenient rules of CellReading.h) or as the type its
// cells show (the strict rules), and the typed table keeps the values so read for every
// later use. Nothing reads a cell's text as a value again.
//
// An empty cell of a typed column is a missing value: the column keeps the type its
// other cells show or that was given, and the element has no value (ValueColumn's
// `present`). A column whose every cell is empty is a string column. In the columns
// `emptyIsText` names (the part columns, where every text is a node's, the empty one
// too) an empty cell is a text like any other: it makes an inferred column a string
// column, and a given type refuses it.
//
// Cost: each cell is read once per type tried (integer, double, boolean, in that order,
// stopping at the first cell that refuses); memory is 8 bytes a cell for the numeric
// columns, while string columns hand their texts over without a copy.
#ifndef DYADFORM_COLUMNTYPING_H
#define DYADFORM_COLUMNTYPING_H

#include "input/CsvTable.h"
#include "model/ColumnType.h"
#include "model/Table.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

class WorkPool;

// Fills `typed` from `text`, whose cells it takes (`text` keeps its names and places).
// `forced[c]` is the type given for column c, if any; `emptyIsText[c]` says column c
// takes an empty cell as a text (columns past its end take it as a missing value). On a
// cell that does not read as
// its given type, answers false with a message naming the cell's place, and leaves
// `text` as it was. With a `pool`, each column's cells are read in ranges side by side;
// the types, the values and the cell named are those of one pass.
bool typeColumns(CsvTable& text, const std::vector<std::optional<ColumnType>>& forced,
                 const std::vector<bool>& emptyIsText, Table& typed, std::string& message, WorkPool* pool = nullptr);

// One column typed as typeColumns types each: as `forced` when given, else as its cells
// show. A column that stays text gets empty Texts in `values`, the cells being the
// caller's to hand over. Answers false, with `refused` the row of the first cell that
// does not read as the given type.
bool typeColumn(const Texts& cells, std::optional<ColumnType> forced, bool emptyIsText, ValueColumn::Values& values,
                std::vector<unsigned char>& present, std::size_t& refused, WorkPool* pool = nullptr);

// The message for a cell at `place` that does not read as `type`, the type given to its
// column.
std::string refusedCellMessage(const std::string& source, SourcePosition place, std::string_view cell, ColumnType type,
                               std::string_view column);

// The type the strict rules give a column of these cells, an empty one a missing value.
ColumnType inferredType(const Texts& cells);

}  // namespace dyadform

#endif
