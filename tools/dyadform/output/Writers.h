// The writers of each output format for the two-part graph (model/TwoPartGraph.h).
//
// Node i is written with the id "n<i>", edge i with "e<i>" (edge ids are unique even
// between parallel edges). The edge column's value is written under the column's name,
// with "_value" appended when that name is taken by the format itself (label, id, key,
// source, target).
//
// Every writer streams: it keeps nothing per element and goes straight to the buffer.
#ifndef DYADFORM_WRITERS_H
#define DYADFORM_WRITERS_H

#include "model/Format.h"
#include "model/TwoPartGraph.h"
#include "output/Attributes.h"
#include "output/ByteSink.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

// The largest graph the SVG drawing takes; beyond it the drawing would be unreadable.
constexpr std::size_t SVG_NODE_LIMIT = 500;

void putNodeId(OutBuffer& out, std::size_t node);
void putEdgeId(OutBuffer& out, std::size_t edge);

// Pieces that the two-part writers and the projection's writer share: the openings of
// the XML documents, their attribute declarations, and one value-node (its id, part,
// part name, text and the command's node attributes) in each format.
void putGraphmlOpening(OutBuffer& out);
void putGraphmlKey(OutBuffer& out, std::string_view id, const char* domain, std::string_view name, const char* type);
void putGraphmlNode(OutBuffer& out, std::size_t node, unsigned char part, std::string_view partName,
                    std::string_view text, const std::vector<ValueColumn>& attributes);
// Up to the node attributes' declarations; `edgeType` is "directed" or "undirected".
void putGexfOpening(OutBuffer& out, std::string_view graphName, const char* edgeType);
void putGexfAttribute(OutBuffer& out, std::string_view id, std::string_view title, const char* type);
void putGexfNode(OutBuffer& out, std::size_t node, unsigned char part, std::string_view partName, std::string_view text,
                 const std::vector<ValueColumn>& attributes);
// `node` 0 opens the list.
void putJsonNode(OutBuffer& out, std::size_t node, unsigned char part, std::string_view partName, std::string_view text,
                 const std::vector<ValueColumn>& attributes);
void putDotNode(OutBuffer& out, std::size_t node, unsigned char part, std::string_view partName, std::string_view text,
                const std::vector<ValueColumn>& attributes);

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
