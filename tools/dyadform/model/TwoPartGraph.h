// The two-part graph the command writes: the plugin's result as read back from the
// framework, after the command's own steps (merged edges, node attributes).
//
// Nodes are listed with their text and part, in the order the framework made them;
// edges with their end nodes as indexes into the node list, in the order made. A node's
// part is its number in partNames: today the table gives two, part 1 (0) the sources of
// the edges and part 2 (1) the targets. Node i is written with the id "n<i>", edge i
// with "e<i>".
//
// Fields, the same in every format that carries fields (output/Writers.h makes them):
//   node  bipartite  the part's number (an integer, as networkx reads it)
//         type       false for part 1, true for part 2 (a boolean, as igraph reads it)
//         part       the name of the part's column
//         name       the node's text
//         then nodeAttributes, in order;
//   edge  the edge column's value (`edgeValue`, named after the column), in its type
//         label      "<part 1 text>-><part 2 text>"
//         then edgeAttributes, in order.
// With --time, the times (`times`) are written among the attributes too, as ordinary
// fields: each node's first_time and last_time, each edge's time, or once merged each
// pair's first_time and last_time beside its count (shape/Times.h).
#ifndef DYADFORM_TWOPARTGRAPH_H
#define DYADFORM_TWOPARTGRAPH_H

#include "model/Texts.h"
#include "model/TimeColumn.h"
#include "model/ValueColumn.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dyadform {

// The times of a graph made with --time, as typed columns (model/TimeColumn.h), and
// where each is among the graph's attributes.
struct GraphTimes {
  // Each edge's time, the time of its record; once the edges are merged, each pair's
  // first time (`edges`) and last (`lastOfEdges`).
  TimeColumn edges;
  std::optional<TimeColumn> lastOfEdges;
  // The first and the last time of each node's records.
  TimeColumn firstOfNodes, lastOfNodes;
  // For the formats whose times are sets (dynamic GEXF), when asked for: once merged,
  // each record's time (`records`) and each pair's distinct times with the records it
  // has counted by each (`pairRecords`); before, each node's distinct times
  // (`nodeRecords`), whose records are edges.
  std::optional<TimeColumn> records;
  std::optional<TimeSeries> pairRecords, nodeRecords;
  // Their fields: indexes into nodeAttributes and edgeAttributes (none for the edges
  // before they are given theirs).
  std::size_t firstNodeField = 0, lastNodeField = 0;
  std::optional<std::size_t> edgeField, lastEdgeField;

  // The time column the series' records index.
  const TimeColumn& recordTimes() const { return records ? *records : edges; }
};

struct TwoPartGraph {
  std::string name;
  // The name of each part, by its number.
  std::vector<std::string> partNames = std::vector<std::string>(2);
  std::vector<std::string> nodeTexts;
  // The number of each node's part.
  std::vector<unsigned char> nodeParts;
  std::vector<std::uint32_t> sources;
  std::vector<std::uint32_t> targets;
  // One per edge, pointed at (TextRefs). The texts are held elsewhere: for a run's
  // result, by the framework's label property (alive as long as the run's graph, and
  // left unchanged); else by ownLabels (holdLabels).
  ValueColumn labels = ValueColumn("label", ValueColumn::Values(TextRefs()));
  std::vector<std::string> ownLabels;
  ValueColumn edgeValue;
  // One value per node, and one per edge (--node-attr, the count of merged edges).
  std::vector<ValueColumn> nodeAttributes;
  std::vector<ValueColumn> edgeAttributes;
  // The edge attribute that holds how many records each edge stands for, once parallel
  // edges are merged; before, each edge is one record.
  std::optional<std::size_t> recordCounts;
  // With --time.
  std::optional<GraphTimes> times;

  std::size_t nodeCount() const { return nodeTexts.size(); }
  std::size_t edgeCount() const { return sources.size(); }
  std::string_view label(std::size_t edge) const { return labels.string(edge); }
  // Makes the graph hold its labels itself.
  void holdLabels(std::vector<std::string> texts) {
    ownLabels = std::move(texts);
    TextRefs refs;
    refs.reserve(ownLabels.size());
    for (const std::string& text : ownLabels) refs.push_back(&text);
    labels.values = std::move(refs);
  }

  TwoPartGraph() = default;
  // A copy would point at the labels of the original.
  TwoPartGraph(const TwoPartGraph&) = delete;
  TwoPartGraph& operator=(const TwoPartGraph&) = delete;
  TwoPartGraph(TwoPartGraph&&) = default;
  TwoPartGraph& operator=(TwoPartGraph&&) = default;
};

// The names the formats give their own fields, which the fields the command adds never
// take: of a node, id, text (the node list), bipartite, type, part, name, label (GEXF's
// and DOT's); of an edge, id, source, target, source_id, target_id (the CSV edge list),
// key (node-link JSON), label. A field named like one of them, or like an earlier field,
// gets "_" and a suffix appended, then a number from 2 (see shape/FieldNames.h).
const std::vector<std::string>& reservedNodeNames();
const std::vector<std::string>& reservedEdgeNames();

// The name the edge value is written under: the column's, with "_value" appended when
// it is a reserved edge name.
std::string edgeValueAttributeName(const TwoPartGraph& graph);

}  // namespace dyadform

#endif
