/*
 * Writes a one-part projection in the chosen format, edge by edge. Calls must go begin(), then
 * edge() for each edge, then end(): in the formats that nest, begin() leaves an element, array or
 * block open that edge() fills and end() closes. The edge counter ties them together, as it gives
 * the edge ids, tells JSON whether a comma is due and answers edgeCount(). Flushing and checking
 * for write errors is left to the caller. For CSV the nodes go to a second output through
 * writeProjectedNodes.
 */
#include "ProjectionWriter.h"

#include "Escape.h"

namespace dyadform {

namespace {

// Writes its strings without escaping, so they must hold no XML special characters; the calls in
// begin() pass literals that hold none.
void putGraphmlKey(OutBuffer& out, const char* id, const char* domain, const char* name, const char* type) {
  out.put("  <key id=\"");
  out.put(id);
  out.put("\" for=\"");
  out.put(domain);
  out.put("\" attr.name=\"");
  out.put(name);
  out.put("\" attr.type=\"");
  out.put(type);
  out.put("\"/>\n");
}

void putGexfAttribute(OutBuffer& out, const char* id, const char* title, const char* type) {
  out.put("        <attribute id=\"");
  out.put(id);
  out.put("\" title=\"");
  out.put(title);
  out.put("\" type=\"");
  out.put(type);
  out.put("\"/>\n");
}

}  // namespace

ProjectionWriter::ProjectionWriter(Format f, const ProjectedGraph& g, OutBuffer& o) : format(f), graph(g), out(o) {}

// A count arrives as a double but is written as an integer: 3.0 gives 3, which fits the long type
// that begin() declares for it in GraphML.
void ProjectionWriter::putWeight(double weight) {
  if (graph.weight == ProjectionWeight::COUNT) {
    out.putUnsigned(std::uint64_t(weight));
  } else {
    out.putDouble(weight);
  }
}

void ProjectionWriter::begin() {
  // All nodes come from one part, so the part's name and number are worked out once and repeated
  // on each node.
  const std::string& partName = graph.source->partNames[graph.part];
  const char* bipartite = graph.part == 0 ? "0" : "1";
  bool integral = graph.weight == ProjectionWeight::COUNT;
  switch (format) {
    case Format::GRAPHML:
      out.put(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\" "
          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
          "xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns "
          "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n");
      putGraphmlKey(out, "g0", "graph", "name", "string");
      putGraphmlKey(out, "d0", "node", "bipartite", "long");
      putGraphmlKey(out, "d1", "node", "part", "string");
      putGraphmlKey(out, "d2", "node", "name", "string");
      // The prefix "a" keeps these ids apart from d0 to d3 and has to match the one given to
      // putGraphmlData below.
      putGraphmlKeys(out, "node", graph.nodeAttributes, "a");
      putGraphmlKey(out, "d3", "edge", "weight", integral ? "long" : "double");
      out.put("  <graph id=\"G\" edgedefault=\"undirected\">\n    <data key=\"g0\">");
      putXmlText(out, graph.name);
      out.put("</data>\n");
      for (std::size_t i = 0; i < graph.nodeCount(); ++i) {
        out.put("    <node id=\"");
        putNodeId(out, i);
        out.put("\"><data key=\"d0\">");
        out.put(bipartite);
        out.put("</data><data key=\"d1\">");
        putXmlText(out, partName);
        out.put("</data><data key=\"d2\">");
        putXmlText(out, graph.text(i));
        out.put("</data>");
        putGraphmlData(out, graph.nodeAttributes, i, "a");
        out.put("</node>\n");
      }
      break;
    case Format::GEXF:
      out.put(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<gexf xmlns=\"http://www.gexf.net/1.2draft\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
          "xsi:schemaLocation=\"http://www.gexf.net/1.2draft http://www.gexf.net/1.2draft/gexf.xsd\" "
          "version=\"1.2\">\n"
          "  <meta>\n    <creator>dyadform</creator>\n    <description>");
      putXmlText(out, graph.name);
      out.put(
          "</description>\n  </meta>\n"
          "  <graph mode=\"static\" defaultedgetype=\"undirected\">\n"
          "    <attributes class=\"node\">\n");
      // The ids 0, 1 and 2 are what the attvalue elements below name in their "for" attribute, so
      // the two must change together.
      putGexfAttribute(out, "0", "bipartite", "integer");
      putGexfAttribute(out, "1", "part", "string");
      putGexfAttribute(out, "2", "name", "string");
      putGexfDeclarations(out, graph.nodeAttributes, "a");
      out.put("    </attributes>\n    <nodes>\n");
      for (std::size_t i = 0; i < graph.nodeCount(); ++i) {
        out.put("      <node id=\"");
        putNodeId(out, i);
        out.put("\" label=\"");
        putXmlAttribute(out, graph.text(i));
        out.put("\"><attvalues><attvalue for=\"0\" value=\"");
        out.put(bipartite);
        out.put("\"/><attvalue for=\"1\" value=\"");
        putXmlAttribute(out, partName);
        out.put("\"/><attvalue for=\"2\" value=\"");
        putXmlAttribute(out, graph.text(i));
        out.put("\"/>");
        putGexfValues(out, graph.nodeAttributes, i, "a");
        out.put("</attvalues></node>\n");
      }
      out.put("    </nodes>\n    <edges>\n");
      break;
    case Format::JSON:
      out.put("{\"directed\": false, \"multigraph\": false, \"graph\": {\"name\": ");
      putJsonString(out, graph.name);
      out.put("},\n\"nodes\": [");
      for (std::size_t i = 0; i < graph.nodeCount(); ++i) {
        out.put(i == 0 ? "\n{\"id\": \"" : ",\n{\"id\": \"");
        putNodeId(out, i);
        out.put("\", \"bipartite\": ");
        out.put(bipartite);
        out.put(", \"part\": ");
        putJsonString(out, partName);
        out.put(", \"name\": ");
        putJsonString(out, graph.text(i));
        putJsonMembers(out, graph.nodeAttributes, i);
        out.put("}");
      }
      // The array stays open for edge(); without any edge, end() still closes it into a valid
      // empty list.
      out.put("],\n\"links\": [");
      break;
    case Format::DOT:
      out.put("graph ");
      putDotString(out, graph.name);
      out.put(" {\n  node [shape=box];\n");
      for (std::size_t i = 0; i < graph.nodeCount(); ++i) {
        out.put("  ");
        putNodeId(out, i);
        out.put(" [label=");
        putDotString(out, graph.text(i));
        out.put(", bipartite=");
        out.put(bipartite);
        out.put(", part=");
        putDotString(out, partName);
        putDotAttributes(out, graph.nodeAttributes, i);
        out.put("];\n");
      }
      break;
    case Format::CSV: out.put("source,target,weight\r\n"); break;
    case Format::SVG: break;
  }
}

// u and v are positions among the projected nodes, not indexes into the source graph, in line with
// text() and the ids that begin() wrote. The unnamed third argument, the shared count, is not
// written in any format.
void ProjectionWriter::edge(std::uint32_t u, std::uint32_t v, std::uint32_t, double weight) {
  switch (format) {
    case Format::GRAPHML:
      out.put("    <edge id=\"");
      putEdgeId(out, edges);
      out.put("\" source=\"");
      putNodeId(out, u);
      out.put("\" target=\"");
      putNodeId(out, v);
      out.put("\"><data key=\"d3\">");
      putWeight(weight);
      out.put("</data></edge>\n");
      break;
    case Format::GEXF:
      out.put("      <edge id=\"");
      putEdgeId(out, edges);
      out.put("\" source=\"");
      putNodeId(out, u);
      out.put("\" target=\"");
      putNodeId(out, v);
      out.put("\" weight=\"");
      putWeight(weight);
      out.put("\"/>\n");
      break;
    case Format::JSON:
      // An edge cannot know whether another follows, so the comma goes before each edge but the
      // first.
      out.put(edges == 0 ? "\n{\"source\": \"" : ",\n{\"source\": \"");
      putNodeId(out, u);
      out.put("\", \"target\": \"");
      putNodeId(out, v);
      out.put("\", \"weight\": ");
      // putDouble can write nan or inf, which JSON has no tokens for, so a double goes through
      // putJsonDouble instead of putWeight.
      if (graph.weight == ProjectionWeight::COUNT) {
        putWeight(weight);
      } else {
        putJsonDouble(out, weight);
      }
      out.put("}");
      break;
    case Format::DOT:
      out.put("  ");
      putNodeId(out, u);
      out.put(" -- ");
      putNodeId(out, v);
      out.put(" [label=\"");
      putWeight(weight);
      // A count of 3 gives [label="3", weight=3], while a double of 0.5 gives only [label="0.5"].
      if (graph.weight == ProjectionWeight::COUNT) {
        out.put("\", weight=");
        putWeight(weight);
        out.put("];\n");
      } else {
        out.put("\"];\n");
      }
      break;
    case Format::CSV:
      // The CSV edge list names nodes by their text, not their ids, so the fields go through
      // putCsvField with the delimiter in use.
      putCsvField(out, graph.text(u), ',');
      out.put(',');
      putCsvField(out, graph.text(v), ',');
      out.put(',');
      putWeight(weight);
      out.put("\r\n");
      break;
    case Format::SVG: break;
  }
  // Raised after writing, so the first edge gets number 0 and finds edges == 0 in the JSON branch.
  ++edges;
}

void ProjectionWriter::end() {
  switch (format) {
    case Format::GRAPHML: out.put("  </graph>\n</graphml>\n"); break;
    case Format::GEXF: out.put("    </edges>\n  </graph>\n</gexf>\n"); break;
    case Format::JSON: out.put("]}\n"); break;
    case Format::DOT: out.put("}\n"); break;
    case Format::CSV:
    case Format::SVG: break;
  }
}

// Each row follows the header's order: id, text, bipartite, part, then the node attributes, whose
// names and values come from the same vector and so line up. Rows end in CR LF, as RFC 4180 has
// it.
void writeProjectedNodes(const ProjectedGraph& graph, OutBuffer& out) {
  out.put("id,text,bipartite,part");
  putCsvNames(out, graph.nodeAttributes);
  out.put("\r\n");
  const std::string& partName = graph.source->partNames[graph.part];
  for (std::size_t i = 0; i < graph.nodeCount(); ++i) {
    putNodeId(out, i);
    out.put(',');
    putCsvField(out, graph.text(i), ',');
    out.put(graph.part == 0 ? ",0," : ",1,");
    putCsvField(out, partName, ',');
    putCsvValues(out, graph.nodeAttributes, i);
    out.put("\r\n");
  }
}

}  // namespace dyadform
