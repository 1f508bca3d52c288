// What the command does to the table before the plugin's run (--split) and to its
// result after it (--node-attr, --edges merge, --project), on the command's side only:
// the plugin sees an ordinary table and makes its ordinary two-part graph.
//
// Names of computed attributes never take a name the writers already use: a node
// attribute named like a fixed one (bipartite, part, name, id, label) or like an earlier
// one gets "_" and its rule appended ("name_first"); the merged count is "count", or
// "count_records" when the edge column is itself called count.
#ifndef DYADFORM_RESHAPE_H
#define DYADFORM_RESHAPE_H

#include "CsvTable.h"
#include "EdgeMerge.h"
#include "NodeAttributes.h"
#include "Options.h"
#include "OutputFile.h"
#include "Projection.h"
#include "Writers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dyadform {

// Replaces `table` by its records when there are --split rules; answers false with a
// message for a rule the table cannot take.
bool applySplits(const Options& options, CsvTable& table, std::string& message);

// The node attributes asked for, with the cells they are taken from: copies of the
// columns, made before the graph is built (building releases the table's cells).
struct NodeAttributeSources {
  std::vector<NodeAttributeRule> rules;
  std::vector<TextColumn> columns;
  std::vector<int> indexes;
};
// `indexes[k]` is the table column of options.nodeAttributes[k].
void keepNodeAttributeSources(const Options& options, const CsvTable& table, const std::vector<int>& indexes,
                              NodeAttributeSources& sources);
// Fills result.nodeAttributes; `types` are the columns' types as the graph was built.
void addNodeAttributes(const NodeAttributeSources& sources, const std::vector<ColumnType>& types, TwoPartGraph& result);

// A two-part graph with one edge per distinct pair: its edge value is the aggregate,
// its edge attribute the count; the labels are those of the pair's first edge.
class MergedTwoPartGraph : public TwoPartGraph {
 public:
  // Requires checkAggregate(aggregate, base.edgeValueType, ...). `base` must outlive
  // this graph.
  MergedTwoPartGraph(const TwoPartGraph& base, Aggregate aggregate);

  std::string_view label(std::size_t edge) const override;
  std::string_view stringValue(std::size_t edge) const override;
  int integerValue(std::size_t edge) const override;
  double doubleValue(std::size_t edge) const override;
  bool booleanValue(std::size_t edge) const override;
  void putScalar(OutBuffer& out, std::size_t edge) const override;

 private:
  const TwoPartGraph& base;
  MergedEdges merged;
};

struct ProjectionSummary {
  std::size_t nodes = 0;
  std::uint64_t edges = 0;
};

// Computes the projection of `result` asked by `options` and writes it to `output`
// (and the node list to `nodes` when given) while computing. False with a message when
// a write fails.
bool writeProjection(const Options& options, const TwoPartGraph& result, OutputFile& output, OutputFile* nodes,
                     ProjectionSummary& summary, std::string& message);

// The text --estimate prints: the projection's nodes and exact number of edges, and
// the memory the computation needs, found by the walk without keeping or writing edges.
std::string projectionEstimate(const Options& options, const TwoPartGraph& result);

}  // namespace dyadform

#endif
