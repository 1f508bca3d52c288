// The duplicate policy of the written result: one edge per record (the plugin's result,
// kept as it is) or one edge per distinct pair of nodes, with the number of records it
// stands for and the edge values of those records aggregated into one.
//
// Aggregates, over the pair's records in their order:
//   sum, mean, min, max  numbers only (an integer or double edge column). sum, min and
//                        max keep the column's type (integer sums are 64-bit); mean is
//                        a double. A nan among doubles makes the result nan.
//   first, last          any column; the value keeps its type.
//   list                 any column; the values' texts joined by LIST_SEPARATOR, every
//                        record's value in record order (repeats kept), as a string.
// The default is sum for a numeric column and first for any other.
//
// A record without a value (an empty cell of a typed edge column) is skipped by every
// aggregate: first and last are the first and last values there are, list joins only
// those, the mean divides by their number. A pair none of whose records has a value has
// no value (sum and mean of no values are missing, not 0); its count is still every
// record of the pair.
//
// Merged edges come in the order their pairs are first met, and each takes the label
// of its first record (all records of a pair have the same label).
//
// Cost: O(nodes + edges) on every table, whatever its pairs (no hashing); scratch memory
// is 12 bytes an edge and 12 a node.
#ifndef DYADFORM_EDGEMERGE_H
#define DYADFORM_EDGEMERGE_H

#include "model/ColumnType.h"
#include "model/EdgeAggregate.h"
#include "model/TwoPartGraph.h"
#include "model/ValueColumn.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

Aggregate defaultAggregate(ColumnType valueType);
// Answers false, with a message naming the column and its type, for an aggregate that
// needs numbers on a column that holds none.
bool checkAggregate(Aggregate aggregate, ColumnType valueType, const std::string& column, std::string& message);
// The type of the aggregated value.
ColumnType aggregateType(Aggregate aggregate, ColumnType valueType);

struct MergedEdges {
  std::vector<std::uint32_t> sources;
  std::vector<std::uint32_t> targets;
  // The first record's edge of each pair, in the unmerged numbering.
  std::vector<std::uint32_t> firstEdges;
  // Integer column "count".
  ValueColumn counts;
  // Named after the edge column.
  ValueColumn values;

  std::size_t size() const { return sources.size(); }
};

// leaders[e] = the first edge joining the same two nodes as edge e (e itself for a
// pair's first edge); node indices are below `nodeCount`.
void pairLeaders(std::size_t nodeCount, const std::vector<std::uint32_t>& sources,
                 const std::vector<std::uint32_t>& targets, std::vector<std::uint32_t>& leaders);

// Distinct (source, target) pairs that more than one edge joins; node indices are below
// `nodeCount`.
// Cost: O(nodes + edges) time; the scratch memory of pairLeaders.
std::size_t repeatedPairs(std::size_t nodeCount, const std::vector<std::uint32_t>& sources,
                          const std::vector<std::uint32_t>& targets);

// Requires checkAggregate(aggregate, graph.edgeValue.type(), ...) to hold.
void mergeEdges(const TwoPartGraph& graph, Aggregate aggregate, MergedEdges& merged);

// Makes `graph` the graph of one edge per distinct pair: its edge value is the
// aggregate, its edge attribute the count (see FieldNames.h for its name); the labels
// are those of the pair's first edge. Requires checkAggregate as mergeEdges does.
void mergeParallelEdges(TwoPartGraph& graph, Aggregate aggregate);

}  // namespace dyadform

#endif
