// Node attributes taken from other columns: each value-node gets a column's value over
// the records it stands for (the records whose part-1 or part-2 text is the node's).
//
// Rules, over those records in their order:
//   first           the first record's value, in the column's type (the default);
//   last            the last record's value, in the column's type;
//   count-distinct  the number of distinct values, an integer;
//   list            the distinct values in the order first met, their texts joined by
//                   LIST_SEPARATOR, a string.
// A record without a value (an empty cell of a typed column) is skipped by every rule:
// first and last are the first and last values there are, count-distinct and list
// count and join only those. A node none of whose records has a value has no value
// under first, last and list, and a count-distinct of 0.
//
// Values are told apart by their text as the framework writes it: byte for byte for a
// string column, by value for a typed one ("1.50" and "1.5" in a double column are one
// value, read once when the table was typed).
//
// Record r is the r-th row of the table as the plugin read it, and the r-th edge of its
// result: edge r runs from the part-1 node of record r to its part-2 node.
//
// Cost: one pass over the records with a hash look-up per record (two for
// count-distinct and list); memory is one entry per distinct value and, for those two
// rules, one per distinct (node, value) pair.
#ifndef DYADFORM_NODEATTRIBUTES_H
#define DYADFORM_NODEATTRIBUTES_H

#include "model/ColumnType.h"
#include "model/NodeRule.h"
#include "model/Table.h"
#include "model/TwoPartGraph.h"
#include "model/ValueColumn.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

struct NodeAttributeRule {
  std::string column;
  NodeRule rule = NodeRule::FIRST;
  // The part whose nodes get the attribute (0 or 1); unset: both.
  std::optional<unsigned char> part;
};

// Reads "[part1:|part2:]COLUMN[=RULE]" (the rule after the last '='; a column whose
// name starts with "part1:" or "part2:" is named after a "both:" prefix). Answers false
// with a message for an empty column or an unknown rule.
bool parseNodeAttributeRule(std::string_view text, NodeAttributeRule& rule, std::string& message);

// The attribute of every node of a graph of `nodeCount` nodes whose edge r joins
// sources[r] and targets[r]; `column` holds one value per record. The attribute is named
// after the column.
ValueColumn computeNodeAttribute(const ValueColumn& column, NodeRule rule, const std::vector<std::uint32_t>& sources,
                                 const std::vector<std::uint32_t>& targets, std::size_t nodeCount);

// Appends to result.nodeAttributes the attribute of each rule, rules[k] reading the
// table's column columns[k] (a column the table kept when the graph was built).
// Attributes named like a fixed field or an earlier one are renamed (FieldNames.h).
void addNodeAttributes(const std::vector<NodeAttributeRule>& rules, const Table& table, const std::vector<int>& columns,
                       TwoPartGraph& result);

}  // namespace dyadform

#endif
