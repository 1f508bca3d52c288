#include "output/Writers.h"

#include "output/Escape.h"

namespace dyadform {

void putNodeId(OutBuffer& out, std::size_t node) {
  out.put('n');
  out.putUnsigned(node);
}

void putEdgeId(OutBuffer& out, std::size_t edge) {
  out.put('e');
  out.putUnsigned(edge);
}

void putGraphmlOpening(OutBuffer& out) {
  out.put(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns "
      "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n");
}

void putGraphmlKey(OutBuffer& out, std::string_view id, const char* domain, std::string_view name, const char* type) {
  out.put("  <key id=\"");
  out.put(id);
  out.put("\" for=\"");
  out.put(domain);
  out.put("\" attr.name=\"");
  putXmlAttribute(out, name);
  out.put("\" attr.type=\"");
  out.put(type);
  out.put("\"/>\n");
}

void putGraphmlNode(OutBuffer& out, std::size_t node, unsigned char part, std::string_view partName,
                    std::string_view text, const std::vector<ValueColumn>& attributes) {
  out.element();
  out.put("    <node id=\"");
  putNodeId(out, node);
  out.put(part == 0 ? "\"><data key=\"d0\">0</data><data key=\"d1\">"
                    : "\"><data key=\"d0\">1</data><data key=\"d1\">");
  putXmlText(out, partName);
  out.put("</data><data key=\"d2\">");
  putXmlText(out, text);
  out.put("</data>");
  putGraphmlData(out, attributes, node, "a");
  out.put("</node>\n");
}

void putGexfOpening(OutBuffer& out, std::string_view graphName, const char* edgeType) {
  out.put(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gexf xmlns=\"http://www.gexf.net/1.2draft\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xsi:schemaLocation=\"http://www.gexf.net/1.2draft http://www.gexf.net/1.2draft/gexf.xsd\" "
      "version=\"1.2\">\n"
      "  <meta>\n    <creator>dyadform</creator>\n    <description>");
  putXmlText(out, graphName);
  out.put("</description>\n  </meta>\n  <graph mode=\"static\" defaultedgetype=\"");
  out.put(edgeType);
  out.put("\">\n    <attributes class=\"node\">\n");
}

void putGexfAttribute(OutBuffer& out, std::string_view id, std::string_view title, const char* type) {
  out.put("        <attribute id=\"");
  out.put(id);
  out.put("\" title=\"");
  putXmlAttribute(out, title);
  out.put("\" type=\"");
  out.put(type);
  out.put("\"/>\n");
}

void putGexfNode(OutBuffer& out, std::size_t node, unsigned char part, std::string_view partName, std::string_view text,
                 const std::vector<ValueColumn>& attributes) {
  out.element();
  out.put("      <node id=\"");
  putNodeId(out, node);
  out.put("\" label=\"");
  putXmlAttribute(out, text);
  out.put(part == 0 ? "\"><attvalues><attvalue for=\"0\" value=\"0\"/><attvalue for=\"1\" value=\""
                    : "\"><attvalues><attvalue for=\"0\" value=\"1\"/><attvalue for=\"1\" value=\"");
  putXmlAttribute(out, partName);
  out.put("\"/><attvalue for=\"2\" value=\"");
  putXmlAttribute(out, text);
  out.put("\"/>");
  putGexfValues(out, attributes, node, "a");
  out.put("</attvalues></node>\n");
}

void putJsonNode(OutBuffer& out, std::size_t node, unsigned char part, std::string_view partName, std::string_view text,
                 const std::vector<ValueColumn>& attributes) {
  out.element();
  out.put(node == 0 ? "\n{\"id\": \"" : ",\n{\"id\": \"");
  putNodeId(out, node);
  out.put(part == 0 ? "\", \"bipartite\": 0, \"part\": " : "\", \"bipartite\": 1, \"part\": ");
  putJsonString(out, partName);
  out.put(", \"name\": ");
  putJsonString(out, text);
  putJsonMembers(out, attributes, node);
  out.put("}");
}

void putDotNode(OutBuffer& out, std::size_t node, unsigned char part, std::string_view partName, std::string_view text,
                const std::vector<ValueColumn>& attributes) {
  out.element();
  out.put("  ");
  putNodeId(out, node);
  out.put(" [label=");
  putDotString(out, text);
  out.put(part == 0 ? ", bipartite=0, part=" : ", bipartite=1, part=");
  putDotString(out, partName);
  putDotAttributes(out, attributes, node);
  out.put("];\n");
}

void writeGraph(Format format, const TwoPartGraph& graph, OutBuffer& out) {
  switch (format) {
    case Format::GRAPHML: return writeGraphML(graph, out);
    case Format::GEXF: return writeGexf(graph, out);
    case Format::JSON: return writeNodeLinkJson(graph, out);
    case Format::DOT: return writeDot(graph, out);
    case Format::CSV: return writeCsvEdges(graph, out);
    case Format::SVG: return writeSvg(graph, out);
  }
}

}  // namespace dyadform
