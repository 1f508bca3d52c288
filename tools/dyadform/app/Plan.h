// What a run is asked to do, in the terms of its steps rather than of the command line:
// the command makes one from its options, other callers (the fuzzer, the tests, a
// module) fill one themselves.
#ifndef DYADFORM_PLAN_H
#define DYADFORM_PLAN_H

#include "input/Split.h"
#include "model/ColumnType.h"
#include "model/Format.h"
#include "model/ProjectedGraph.h"
#include "shape/EdgeMerge.h"
#include "shape/NodeAttributes.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dyadform {

struct ProjectionRequest {
  // 0 for part 1, 1 for part 2.
  unsigned char part = 0;
  ProjectionWeight weight = ProjectionWeight::COUNT;
  std::optional<double> minWeight;
};

struct Plan {
  // The table.
  char delimiter = ',';
  std::vector<SplitRule> splits;
  bool trim = false;
  // Columns by name; unset means by position (the first, the second, the third or the
  // framework's viewMetric when there is no third).
  std::optional<std::string> part1, part2, edge;
  std::vector<std::pair<std::string, ColumnType>> types;

  // The result.
  std::vector<NodeAttributeRule> nodeAttributes;
  EdgePolicy edges = EdgePolicy::KEEP;
  // Unset: the default for the edge column's type.
  std::optional<Aggregate> aggregate;
  std::optional<ProjectionRequest> project;
  // Only the projection's size is worked out; nothing is written.
  bool estimate = false;
  Format format = Format::GRAPHML;
};

}  // namespace dyadform

#endif
