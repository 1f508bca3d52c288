// Names and texts of the fields the command computes.
//
// Names of computed fields never take a name the writers already use: a node attribute
// named like a fixed one (reservedNodeNames() of model/TwoPartGraph.h: id, text,
// bipartite, type, part, name, label) or like an earlier one gets "_" and its rule
// appended ("name_first"); the merged count is "count", or "count_records" when the edge
// value is itself called count; the times (Times.h) are time, first_time and last_time,
// or those with "_time" appended.
#ifndef DYADFORM_FIELDNAMES_H
#define DYADFORM_FIELDNAMES_H

#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

// The separator that joins the values of a list aggregate into one text. Lists are
// texts in every format (GraphML and GEXF have no list type), readable back with
// --split COLUMN=';'.
constexpr std::string_view LIST_SEPARATOR = ";";

// `name`, or `name` with "_" and `suffix` appended (then a number) until it is none of
// `taken`.
std::string freeName(const std::string& name, const std::string& suffix, const std::vector<std::string>& taken);

}  // namespace dyadform

#endif
