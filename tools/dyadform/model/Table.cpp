/*
 * Builds the place prefix of messages and finds columns by name.
 */
#include "model/Table.h"

#include "model/MessageText.h"

namespace dyadform {

std::string positionPrefix(const std::string& source, SourcePosition position) {
  // The source may be a user's file name, so it is escaped before it reaches a terminal.
  return visible(source) + ":" + std::to_string(position.line) + ":" + std::to_string(position.column) + ": ";
}

int Table::findColumn(std::string_view name) const {
  // With duplicate names the first column wins; the match is exact.
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].name == name) return int(i);
  return -1;
}

}  // namespace dyadform
