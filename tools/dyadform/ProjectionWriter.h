// Writing the one-part projection while the walk finds its edges, so the projected
// edges never sit in memory: begin() writes everything before the edges (the graph's
// attributes, the declarations, the nodes), each edge goes straight to the buffer, end()
// closes the document.
//
// The projection is an undirected simple graph. Its nodes are those of the projected
// part, with the ids "n0", "n1"... in their order, and the attributes of their two-part
// node (bipartite, part, name, then the --node-attr ones). Each edge carries "weight":
// an integer for count, a double for newman and jaccard. By format:
//   GraphML  edgedefault="undirected", weight as a typed key;
//   GEXF     defaultedgetype="undirected", GEXF's own weight attribute of the edge;
//   JSON     node-link with "directed": false and "multigraph": false;
//   DOT      a graph with -- edges, the weight as the edge's label (and, for count, as
//            its weight, which Graphviz wants integral);
//   CSV      source text, target text, weight; the node list with --nodes.
// SVG is not offered: its two-column drawing is made for two parts.
#ifndef DYADFORM_PROJECTIONWRITER_H
#define DYADFORM_PROJECTIONWRITER_H

#include "Attributes.h"
#include "Format.h"
#include "OutputFile.h"
#include "Projection.h"
#include "Writers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dyadform {

struct ProjectedGraph {
  std::string name;
  // The part projected on: 0 or 1 of `source`.
  unsigned char part = 0;
  const TwoPartGraph* source = nullptr;
  // Indexes into `source` of the projected nodes, in order.
  const std::vector<std::uint32_t>* nodes = nullptr;
  ProjectionWeight weight = ProjectionWeight::COUNT;
  // One value per projected node.
  std::vector<AttributeColumn> nodeAttributes;

  std::size_t nodeCount() const { return nodes->size(); }
  const std::string& text(std::size_t i) const { return source->nodeTexts[(*nodes)[i]]; }
};

class ProjectionWriter : public ProjectedEdgeSink {
 public:
  // `format` is anything but SVG.
  ProjectionWriter(Format format, const ProjectedGraph& graph, OutBuffer& out);
  void begin();
  void edge(std::uint32_t u, std::uint32_t v, std::uint32_t shared, double weight) override;
  void end();
  std::uint64_t edgeCount() const { return edges; }

 private:
  void putWeight(double weight);

  Format format;
  const ProjectedGraph& graph;
  OutBuffer& out;
  std::uint64_t edges = 0;
};

// The CSV node list of the projection (--nodes).
void writeProjectedNodes(const ProjectedGraph& graph, OutBuffer& out);

}  // namespace dyadform

#endif
