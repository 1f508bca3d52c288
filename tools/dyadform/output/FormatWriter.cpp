/*
 * Takes a graph's elements one by one or as text formatted apart, and keeps one count for both
 * ways, so numbering goes on across them. The step between nodes and edges runs once, before any
 * edge text. Once the writer has failed, elements and the ending are dropped.
 */
#include "output/FormatWriter.h"

#include "output/FormatWriters.h"

namespace dyadform {

FormatWriter::~FormatWriter() = default;

void FormatWriter::begin(const GraphInfo& graph) {
  graphInfo = graph;
  refused.clear();
  refusedAny = false;
  nodes = edges = 0;
  nodesDone = false;
  putBegin();
}

void FormatWriter::refuseAt(std::uint64_t element, std::string why) {
  std::lock_guard<std::mutex> lock(refusing);
  // The lowest element wins whatever order threads report in: edge 7, then edge 3, leaves edge 3's
  // reason. refuse() passes the largest number, so it yields to an edge's reason, and a second
  // refuse() changes nothing.
  if (refusedAny && refusedAt <= element) return;
  refused = std::move(why);
  refusedAt = element;
  refusedAny = true;
}

void FormatWriter::node(const NodeRecord& node) {
  if (failed()) return;
  out.element();
  putNode(out, nodes++, node);
}

void FormatWriter::formattedNodes(std::uint64_t count, std::string_view text) {
  if (failed()) return;
  out.put(text);
  out.element(count);
  // After 100 nodes handed over as text, the next node() gets number 100.
  nodes += count;
}

void FormatWriter::edgesBegin() {
  // The flag makes repeated calls harmless: a driver may call this before formatting edges apart,
  // and edge(), formattedEdges() and end() call it again.
  if (nodesDone || failed()) return;
  nodesDone = true;
  putNodesDone();
}

void FormatWriter::edge(const EdgeRecord& edge) {
  if (failed()) return;
  edgesBegin();
  out.element();
  putEdge(edgeBuffer(), edges++, edge);
}

void FormatWriter::formattedEdges(std::uint64_t count, std::string_view text) {
  if (failed()) return;
  edgesBegin();
  edgeBuffer().put(text);
  out.element(count);
  edges += count;
  putFormattedEdges();
}

void FormatWriter::end() {
  if (failed()) return;
  edgesBegin();
  putEnd();
}

std::unique_ptr<FormatWriter> makeFormatWriter(Format format, OutBuffer& out) {
  switch (format) {
    case Format::GEXF: return makeGexfWriter(out);
    case Format::JSON: return makeJsonWriter(out);
    case Format::DOT: return makeDotWriter(out);
    case Format::CSV: return makeCsvWriter(out);
    case Format::SVG: return makeSvgWriter(out);
    case Format::PAJEK: return makePajekWriter(out);
    case Format::MTX: return makeMatrixMarketWriter(out);
    case Format::HTML: return makeHtmlWriter(out);
    case Format::GRAPHML: break;
  }
  return makeGraphMLWriter(out);
}

}  // namespace dyadform
