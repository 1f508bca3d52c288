// The two-part graph the command writes: the plugin's result as read back from the
// framework, after the command's own steps (merged edges, node attributes).
//
// Nodes are listed with their text and part, in the order the framework made them;
// edges with their end nodes as indexes into the node list, in the order made. Part 1
// nodes are the sources of the edges and part 2 the targets. Node i is written with the
// id "n<i>", edge i with "e<i>".
//
// Fields, the same in every format that carries fields:
//   node  bipartite  0 for part 1, 1 for part 2 (an integer, as networkx reads it)
//         part       the name of the part's column
//         name       the node's text
//         then nodeAttributes, in order;
//   edge  the edge column's value (`edgeValue`, named after the column), in its type
//         label      "<part 1 text>-><part 2 text>"
//         then edgeAttributes, in order.
#ifndef DYADFORM_TWOPARTGRAPH_H
#define DYADFORM_TWOPARTGRAPH_H

#include "model/TextColumn.h"
#include "model/ValueColumn.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dyadform {

struct TwoPartGraph {
  std::string name;
  std::string partNames[2];
  std::vector<std::string> nodeTexts;
  std::vector<unsigned char> nodeParts;
  std::vector<std::uint32_t> sources;
  std::vector<std::uint32_t> targets;
  // One per edge.
  Texts labels;
  ValueColumn edgeValue;
  // One value per node, and one per edge (--node-attr, the count of merged edges).
  std::vector<ValueColumn> nodeAttributes;
  std::vector<ValueColumn> edgeAttributes;
  // The edge attribute that holds how many records each edge stands for, once parallel
  // edges are merged; before, each edge is one record.
  std::optional<std::size_t> recordCounts;

  std::size_t nodeCount() const { return nodeTexts.size(); }
  std::size_t edgeCount() const { return sources.size(); }
  std::string_view label(std::size_t edge) const { return labels.cell(edge); }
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
