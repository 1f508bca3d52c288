// What becomes of repeated pairs, one row each (model/Choices.h): the edge policy (one
// edge per record, or one per distinct pair) and the aggregates that combine a merged
// pair's edge values. Merging itself is shape/EdgeMerge.h.
#ifndef DYADFORM_EDGEAGGREGATE_H
#define DYADFORM_EDGEAGGREGATE_H

#include "model/Choices.h"

#include <string_view>
#include <vector>

namespace dyadform {

enum class EdgePolicy { KEEP, MERGE };
enum class Aggregate { SUM, MEAN, MIN, MAX, FIRST, LAST, LIST };

struct AggregateInfo {
  Aggregate value;
  const char* name;
  const char* alias;
  const char* help;
  // It combines numbers: an integer or double edge column only.
  bool numbersOnly;
};

// The first is the default.
const std::vector<Choice<EdgePolicy>>& edgePolicyTable();
const std::vector<AggregateInfo>& aggregateTable();

// "keep", "merge".
bool parseEdgePolicy(std::string_view name, EdgePolicy& policy);
const char* edgePolicyName(EdgePolicy policy);
// "sum", "mean", "min", "max", "first", "last", "list".
bool parseAggregate(std::string_view name, Aggregate& aggregate);
const char* aggregateName(Aggregate aggregate);

}  // namespace dyadform

#endif
