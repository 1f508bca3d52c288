/*
 * Holds the rows of the edge policies and the aggregates, and converts between names and enum
 * values by looking a row up. The parsers search by name and the name functions by value, both in
 * the same table. Each table is built on the first call and lives until the program ends, so
 * references to its rows stay valid.
 */
#include "model/EdgeAggregate.h"

namespace dyadform {

const std::vector<Choice<EdgePolicy>>& edgePolicyTable() {
  static const std::vector<Choice<EdgePolicy>> table = {
      {EdgePolicy::KEEP, "keep", nullptr, "keep (one edge per record, the default)"},
      {EdgePolicy::MERGE, "merge", nullptr, "merge (one edge per distinct pair, with its count of records)"},
  };
  return table;
}

// The last field is numbersOnly: first, last and list pick or join values without arithmetic, so
// they are not held to number columns.
const std::vector<AggregateInfo>& aggregateTable() {
  static const std::vector<AggregateInfo> table = {
      {Aggregate::SUM, "sum", nullptr, nullptr, true},
      {Aggregate::MEAN, "mean", nullptr, nullptr, true},
      {Aggregate::MIN, "min", nullptr, nullptr, true},
      {Aggregate::MAX, "max", nullptr, "max (numeric columns)", true},
      {Aggregate::FIRST, "first", nullptr, nullptr, false},
      {Aggregate::LAST, "last", nullptr, nullptr, false},
      {Aggregate::LIST, "list", nullptr, "list (joined by ;)", false},
  };
  return table;
}

bool parseEdgePolicy(std::string_view name, EdgePolicy& policy) {
  const Choice<EdgePolicy>* row = findChoice(edgePolicyTable(), name);
  // An unknown name leaves policy as the caller set it.
  if (row == nullptr) return false;
  policy = row->value;
  return true;
}

const char* edgePolicyName(EdgePolicy policy) { return choiceRow(edgePolicyTable(), policy).name; }

bool parseAggregate(std::string_view name, Aggregate& aggregate) {
  const AggregateInfo* row = findChoice(aggregateTable(), name);
  if (row == nullptr) return false;
  aggregate = row->value;
  return true;
}

const char* aggregateName(Aggregate aggregate) { return choiceRow(aggregateTable(), aggregate).name; }

}  // namespace dyadform
