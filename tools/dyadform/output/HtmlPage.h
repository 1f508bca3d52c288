// The HTML view: one page that opens from disk with no network, holding the drawing
// script (output/PageScript.h) and the graph, laid out, as typed arrays in base64.
//
// In the page's <script type="application/json" id="dyadform-graph">, an object of
//   projected   true for a one-part projection
//   weightName  what the edge weights are called ("weight", "records")
//   parts, texts, fieldNames   text packs: the part names, the node texts, the node fields'
//                names; a text pack is a little-endian uint32 count, the uint32 end offset
//                of each text, then the UTF-8 bytes
//   fieldValues one text pack per node field, a text per node ("" when absent)
//   part        uint8 per node; xy float32 x, y per node
//   ends        uint32 source, target per edge; weights float32 per edge
// so that an edge costs 12 bytes, 16 in base64.
#ifndef DYADFORM_HTMLPAGE_H
#define DYADFORM_HTMLPAGE_H

#include "model/Format.h"
#include "output/ByteSink.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dyadform {

// The most edges the page is written for, beside its nodes' limit (HTML_NODE_LIMIT in
// model/Format.h): past them a browser takes too long to draw it (the README's figures).
constexpr std::size_t HTML_EDGE_LIMIT = 1000000;

struct PageGraph {
  std::string name;
  bool projected = false;
  std::string weightName;
  std::vector<std::string> partNames;
  std::vector<std::string> texts;
  std::vector<unsigned char> parts;
  std::vector<std::string> fieldNames;
  // One per field, one text per node.
  std::vector<std::vector<std::string>> fieldValues;
  std::vector<float> x, y;
  std::vector<std::uint32_t> sources, targets;
  std::vector<float> weights;
};

void putHtmlPage(OutBuffer& out, const PageGraph& graph);

}  // namespace dyadform

#endif
