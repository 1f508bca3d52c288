// The two-part graph as the writers see it, and the writers of each output format.
//
// A TwoPartGraph lists its nodes (text and part, in the order the framework made them)
// and its edges (end nodes by index into the node list, in the order made); labels and
// edge values are asked edge by edge, so a graph backed by the framework's properties
// hands them out without copying. Node i is written with the id "n<i>", edge i with
// "e<i>" (edge ids are unique even between parallel edges).
//
// Attributes, the same in every format that carries attributes:
//   node  bipartite  0 for part 1, 1 for part 2 (an integer, as networkx reads it)
//         part       the name of the part's column
//         name       the node's text
//   edge  <column>   the edge column's value, in its type; named after the column, with
//                    "_value" appended when that name is taken by the format itself
//                    (label, id, key, source, target)
//         label      "<part 1 text>-><part 2 text>"
// then the attributes the command computed (nodeAttributes, edgeAttributes), in order.
//
// Every writer streams: it keeps nothing per element and goes straight to the buffer.
#ifndef DYADFORM_WRITERS_H
#define DYADFORM_WRITERS_H

#include "Attributes.h"
#include "ColumnType.h"
#include "Format.h"
#include "OutputFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

class TwoPartGraph {
 public:
  virtual ~TwoPartGraph();

  std::string name;
  std::string partNames[2];
  std::string edgeValueName;
  ColumnType edgeValueType = ColumnType::STRING;
  // Integer edge values outgrow the framework's 32 bits (the sums of merged edges):
  // GraphML and GEXF declare them long instead of int.
  bool edgeValueWide = false;
  std::vector<std::string> nodeTexts;
  std::vector<unsigned char> nodeParts;
  std::vector<std::uint32_t> sources;
  std::vector<std::uint32_t> targets;

  // One value per node, and one per edge (--node-attr, the count of merged edges).
  std::vector<AttributeColumn> nodeAttributes;
  std::vector<AttributeColumn> edgeAttributes;

  std::size_t nodeCount() const { return nodeTexts.size(); }
  std::size_t edgeCount() const { return sources.size(); }

  virtual std::string_view label(std::size_t edge) const = 0;
  // The edge value under its type; only the one of edgeValueType is asked.
  virtual std::string_view stringValue(std::size_t edge) const = 0;
  virtual int integerValue(std::size_t edge) const = 0;
  virtual double doubleValue(std::size_t edge) const = 0;
  virtual bool booleanValue(std::size_t edge) const = 0;
  // Writes the text of an edge value that is not a string, from the typed values above.
  virtual void putScalar(OutBuffer& out, std::size_t edge) const;
};

// A graph that holds its labels and values itself.
class MemoryTwoPartGraph : public TwoPartGraph {
 public:
  std::vector<std::string> labels;
  std::vector<std::string> strings;
  std::vector<int> integers;
  std::vector<double> doubles;
  std::vector<bool> booleans;

  std::string_view label(std::size_t edge) const override { return labels[edge]; }
  std::string_view stringValue(std::size_t edge) const override { return strings[edge]; }
  int integerValue(std::size_t edge) const override { return integers[edge]; }
  double doubleValue(std::size_t edge) const override { return doubles[edge]; }
  bool booleanValue(std::size_t edge) const override { return booleans[edge]; }
};

// The largest graph the SVG drawing takes; beyond it the drawing would be unreadable.
constexpr std::size_t SVG_NODE_LIMIT = 500;

// The name the edge column's value is written under (see above).
std::string edgeValueAttributeName(const TwoPartGraph& graph);
// Writes the value's text for integer, double and boolean values (true/false).
void putScalarValue(OutBuffer& out, const TwoPartGraph& graph, std::size_t edge);
void putNodeId(OutBuffer& out, std::size_t node);
void putEdgeId(OutBuffer& out, std::size_t edge);

// Pieces that the two-part writers and the projection's writer share: the openings of
// the XML documents, their attribute declarations, and one value-node (its id, part,
// part name, text and the command's node attributes) in each format.
void putGraphmlOpening(OutBuffer& out);
void putGraphmlKey(OutBuffer& out, std::string_view id, const char* domain, std::string_view name, const char* type);
void putGraphmlNode(OutBuffer& out, std::size_t node, unsigned char part, std::string_view partName,
                    std::string_view text, const std::vector<AttributeColumn>& attributes);
// Up to the node attributes' declarations; `edgeType` is "directed" or "undirected".
void putGexfOpening(OutBuffer& out, std::string_view graphName, const char* edgeType);
void putGexfAttribute(OutBuffer& out, std::string_view id, std::string_view title, const char* type);
void putGexfNode(OutBuffer& out, std::size_t node, unsigned char part, std::string_view partName, std::string_view text,
                 const std::vector<AttributeColumn>& attributes);
// `node` 0 opens the list.
void putJsonNode(OutBuffer& out, std::size_t node, unsigned char part, std::string_view partName, std::string_view text,
                 const std::vector<AttributeColumn>& attributes);
void putDotNode(OutBuffer& out, std::size_t node, unsigned char part, std::string_view partName, std::string_view text,
                const std::vector<AttributeColumn>& attributes);

void writeGraphML(const TwoPartGraph& graph, OutBuffer& out);
void writeGexf(const TwoPartGraph& graph, OutBuffer& out);
void writeNodeLinkJson(const TwoPartGraph& graph, OutBuffer& out);
void writeDot(const TwoPartGraph& graph, OutBuffer& out);
void writeCsvEdges(const TwoPartGraph& graph, OutBuffer& out);
void writeCsvNodes(const TwoPartGraph& graph, OutBuffer& out);
// The caller checks SVG_NODE_LIMIT first.
void writeSvg(const TwoPartGraph& graph, OutBuffer& out);

void writeGraph(Format format, const TwoPartGraph& graph, OutBuffer& out);

}  // namespace dyadform

#endif
