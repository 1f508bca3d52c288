/*
 * Writes the projection of one part of a two-part graph as GraphML, GEXF, JSON, DOT or CSV text.
 * begin() puts the header and, except for CSV, the nodes; edge() then adds one edge a call, and
 * end() closes what begin() left open, so they must run in that order. The format given to the
 * constructor picks the branch in each of them, and the edge counter links the calls by giving
 * edge ids and the JSON commas. writeProjectedNodes() stands apart and writes a CSV table of the
 * nodes, under the same node ids.
 */
#include "output/ProjectionWriter.h"

#include "output/Attributes.h"
#include "output/Escape.h"
#include "output/Writers.h"

namespace dyadform {

ProjectionWriter::ProjectionWriter(Format f, const ProjectedGraph& g, OutBuffer& o) : format(f), graph(g), out(o) {}

// Counts come in as doubles but are printed as whole numbers, so 3 shared neighbours read "3"; the
// cast would drop a fraction. Other weights keep theirs.
void ProjectionWriter::putWeight(double weight) {
  if (graph.weight == ProjectionWeight::COUNT) {
    out.putUnsigned(std::uint64_t(weight));
  } else {
    out.putDouble(weight);
  }
}

void ProjectionWriter::begin() {
  const std::string& partName = graph.source->partNames[graph.part];
  // The type declared for the weight has to agree with what putWeight() prints: "long" for counts,
  // "double" for the rest.
  bool integral = graph.weight == ProjectionWeight::COUNT;
  switch (format) {
    case Format::GRAPHML:
      putGraphmlOpening(out);
      putGraphmlKey(out, "g0", "graph", "name", "string");
      putGraphmlKey(out, "d0", "node", "bipartite", "long");
      putGraphmlKey(out, "d1", "node", "part", "string");
      putGraphmlKey(out, "d2", "node", "name", "string");
      putGraphmlKeys(out, "node", graph.nodeAttributes, "a");
      // edge() names this key, d3, in its data element, so the two must change together.
      putGraphmlKey(out, "d3", "edge", "weight", integral ? "long" : "double");
      out.put("  <graph id=\"G\" edgedefault=\"undirected\">\n    <data key=\"g0\">");
      putXmlText(out, graph.name);
      out.put("</data>\n");
      for (std::size_t i = 0; i < graph.nodeCount(); ++i)
        putGraphmlNode(out, i, graph.part, partName, graph.text(i), graph.nodeAttributes);
      break;
    case Format::GEXF:
      putGexfOpening(out, graph.name, "undirected");
      putGexfAttribute(out, "0", "bipartite", "integer");
      putGexfAttribute(out, "1", "part", "string");
      putGexfAttribute(out, "2", "name", "string");
      putGexfDeclarations(out, graph.nodeAttributes, "a");
      // Closes the attribute list that the opening began, so the declarations have to come before
      // this line.
      out.put("    </attributes>\n    <nodes>\n");
      for (std::size_t i = 0; i < graph.nodeCount(); ++i)
        putGexfNode(out, i, graph.part, partName, graph.text(i), graph.nodeAttributes);
      out.put("    </nodes>\n    <edges>\n");
      break;
    case Format::JSON:
      // The node-link layout that networkx reads. The "links" array stays open for edge() to fill
      // and end() to close.
      out.put("{\"directed\": false, \"multigraph\": false, \"graph\": {\"name\": ");
      putJsonString(out, graph.name);
      out.put("},\n\"nodes\": [");
      for (std::size_t i = 0; i < graph.nodeCount(); ++i)
        putJsonNode(out, i, graph.part, partName, graph.text(i), graph.nodeAttributes);
      out.put("],\n\"links\": [");
      break;
    case Format::DOT:
      out.put("graph ");
      putDotString(out, graph.name);
      out.put(" {\n  node [shape=box];\n");
      for (std::size_t i = 0; i < graph.nodeCount(); ++i)
        putDotNode(out, i, graph.part, partName, graph.text(i), graph.nodeAttributes);
      break;
    // Edges name their nodes by text here, so a node without edges leaves no trace in this file;
    // writeProjectedNodes() does list it.
    case Format::CSV: out.put("source,target,weight\r\n"); break;
    case Format::SVG: break;
  }
}

// u and v are the node positions begin() counted from 0, so the ids written here match the nodes'
// ids.
void ProjectionWriter::edge(std::uint32_t u, std::uint32_t v, std::uint32_t, double weight) {
  out.element();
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
      // The comma goes before each link but the first, since no call knows whether another edge
      // will follow.
      out.put(edges == 0 ? "\n{\"source\": \"" : ",\n{\"source\": \"");
      putNodeId(out, u);
      out.put("\", \"target\": \"");
      putNodeId(out, v);
      out.put("\", \"weight\": ");
      // JSON has no infinity or NaN, so weights that are not counts go through putJsonDouble(),
      // which writes those as null and a whole 2 as 2.0.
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
      // The label shows any weight, but the layout attribute is written for counts only:
      // Graphviz's dot expects whole numbers there.
      if (graph.weight == ProjectionWeight::COUNT) {
        out.put("\", weight=");
        putWeight(weight);
        out.put("];\n");
      } else {
        out.put("\"];\n");
      }
      break;
    case Format::CSV:
      putCsvField(out, graph.text(u), ',');
      out.put(',');
      putCsvField(out, graph.text(v), ',');
      out.put(',');
      putWeight(weight);
      out.put("\r\n");
      break;
    case Format::SVG: break;
  }
  // Raised after the edge is written, so ids start at e0.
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

void writeProjectedNodes(const ProjectedGraph& graph, OutBuffer& out) {
  out.put("id,text,bipartite,part");
  // No comma is put before the attributes here or in the rows, so both helpers must bring their
  // own.
  putCsvNames(out, graph.nodeAttributes);
  out.put("\r\n");
  const std::string& partName = graph.source->partNames[graph.part];
  for (std::size_t i = 0; i < graph.nodeCount(); ++i) {
    out.element();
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
