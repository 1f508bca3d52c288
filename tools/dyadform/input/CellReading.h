// The rules that read a cell as a value of one of the column types.
//
// Inference keeps every value as written: a column is typed only when each of its cells
// reads under the strict rule of that type, tried in the order integer, double, boolean;
// otherwise it is a string column. The strict rules refuse texts whose value would come
// back written differently in a way that loses information (a leading zero as in a postal
// code "02134", a '+' sign, more digits than a double keeps):
//   integer  -?(0|[1-9][0-9]*) within 32 bits (the framework's integers are 32-bit);
//   double   -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)? or -?.[0-9]+..., at most 15
//            significant digits, finite;
//   boolean  "true" or "false".
// A header alone (no cell) gives string columns.
//
// A type forced with --type reads its cells under the lenient rules: integers with an
// optional sign and leading zeros, any decimal or exponent form of a double including
// "inf" and "nan", and booleans written true/false, yes/no, 1/0 in any letter case.
#ifndef DYADFORM_CELLREADING_H
#define DYADFORM_CELLREADING_H

#include "model/ColumnType.h"

#include <string_view>

namespace dyadform {

bool readsAsInteger(std::string_view text, int& value);
bool readsAsDouble(std::string_view text, double& value);
bool readsAsBoolean(std::string_view text, bool& value);

bool parseInteger(std::string_view text, int& value);
bool parseDouble(std::string_view text, double& value);
bool parseBoolean(std::string_view text, bool& value);

// Whether `text` is a whole number under the lenient rule that does not fit the
// framework's 32-bit integers (2147483648, -99999999999).
bool integerOutOfRange(std::string_view text);

}  // namespace dyadform

#endif
