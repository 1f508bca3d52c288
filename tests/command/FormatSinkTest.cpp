// The sink of each format, writing to memory: a small two-part graph, its projection
// and an empty graph in every format, byte for byte, through a buffer so small that the
// texts cross its flushes.
#include "output/FormatSink.h"

#include "model/ProjectedGraph.h"
#include "model/TwoPartGraph.h"
#include "output/ByteSink.h"
#include "output/Values.h"
#include "output/Writers.h"
#include "shape/EdgeMerge.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace dyadform;

// Gives back the complete text that the drive writes through the sink of one format. The expected
// texts of the table and the drawing of the merged graph are both compared through this one path,
// so they see the same buffer size and the same flush.
std::string through(Format format, const std::function<void(FormatSink&)>& drive) {
  StringSink bytes;
  OutBuffer out(bytes, 7);
  // The sink is declared after the buffer, and the buffer after the bytes it fills. Locals are
  // destroyed in reverse order, so the sink goes first and whatever it writes to is still alive
  // until then. Keep the three declarations in this order.
  std::unique_ptr<FormatSink> sink = makeFormatSink(format, out);
  drive(*sink);
  // Whatever the buffer still holds has to be pushed out before the text is read. Without this
  // call the tail of the document could be absent from the result and the byte comparison would
  // fail at its end.
  out.flush();
  return bytes.text;
}

// Builds a string column whose row i is values[i], so the caller has to list the values in the
// order of the rows they belong to. For a node attribute that is the order of nodeTexts.
ValueColumn texts(std::string name, const std::vector<std::string>& values) {
  Texts column;
  for (const std::string& value : values) column.append(value);
  return ValueColumn(std::move(name), ValueColumn::Values(std::move(column)));
}

// Two women, one event, three records (ann went twice); the texts hold what each
// format must escape.
TwoPartGraph smallGraph() {
  // Nodes and edges are parallel arrays joined by position. Entry i of nodeTexts, nodeParts and
  // each node attribute speaks of node i, and entry i of sources, targets, labels and edgeValue of
  // record i. Adding a node or a record means extending every array of its group, and then the
  // expected texts below.
  TwoPartGraph graph;
  // The name holds the three characters that the XML formats must replace: GraphML, GEXF and SVG
  // expect &lt;&amp;&gt;, while JSON and DOT expect the name as it stands.
  graph.name = "who <&> where";
  graph.partNames[0] = "woman";
  graph.partNames[1] = "event";
  // The quotes and the comma test different rules. CSV puts both texts in quotes and doubles the
  // inner ones, JSON and DOT put a backslash before a quote, and GEXF writes &quot; because the
  // text sits in an attribute. GraphML leaves the quote alone, as it sits in element text.
  graph.nodeTexts = {"ann \"A\"", "party, big", "bob"};
  // Each number indexes partNames and is also what the formats write as bipartite. The event
  // stands between the two women on purpose of numbering: a node's place in its part is not its
  // index here, so bob is node 2 of the graph but the second woman.
  graph.nodeParts = {0, 1, 0};
  // Sources and targets are indices into nodeTexts. Records 0 and 2 both run from node 0 to node
  // 1, which gives a parallel pair: JSON, for example, writes them as two links with keys 0 and 2,
  // while SVG draws a single line for both.
  graph.sources = {0, 2, 0};
  graph.targets = {1, 1, 1};
  for (const char* label : {"ann \"A\"->party, big", "bob->party, big", "ann \"A\"->party, big"})
    graph.labels.append(label);
  graph.edgeValue = ValueColumn("day", ValueColumn::Values(Integers{3, 4, 5}));
  // This flag picks the narrower integer name in the type declarations. With it false, the GraphML
  // key of day is declared as int, where a wide integer column is declared as long, as the
  // TypeNames test shows.
  graph.edgeValue.wide = false;
  // The line break inside Rome shows how each format carries one. GEXF writes it as &#10;, JSON
  // and DOT as a backslash and an n, while GraphML and SVG keep the raw break, which is why their
  // expected texts go on in a new line there.
  graph.nodeAttributes.push_back(texts("city", {"Oslo", "Rome\n", "Bergen"}));
  // Whole numbers in a double column are the telling case. 2 and 41 are expected as 2.0 and 41.0
  // in JSON but as plain 2 and 41 in the other formats that write them, and 30.5 reads the same
  // everywhere.
  graph.nodeAttributes.push_back(ValueColumn("age", ValueColumn::Values(Doubles{30.5, 2, 41})));
  return graph;
}

// Has names for the graph and both parts but no node and no record, so what the formats write for
// it is their fixed frame: heads, declarations, headings and closing lines.
TwoPartGraph emptyGraph() {
  TwoPartGraph graph;
  graph.name = "nothing";
  graph.partNames[0] = "left";
  graph.partNames[1] = "right";
  // The column is given a type but no values. Its name and type are still written where a format
  // declares its fields, so GraphML has a string key named value and CSV a header line with a
  // value column, even with no record to follow.
  graph.edgeValue = ValueColumn("value", ColumnType::STRING);
  return graph;
}

// The projection of smallGraph() on the women: ann and bob share the party.
void writeProjection(const TwoPartGraph& graph, FormatSink& sink, ProjectionWeight weight) {
  // These are indices into the nodes of the source graph, those of part 0 in smallGraph(). The
  // function therefore fits only a graph with nodes 0 and 2 and at least one node attribute; the
  // empty graph cannot be passed. The projection holds the address of this vector, so it has to
  // outlive the writer, which a static does.
  static const std::vector<std::uint32_t> women = {0, 2};
  ProjectedGraph projected;
  projected.name = "woman";
  projected.part = 0;
  // The projection points at the graph and is given no node texts of its own, yet the expected
  // texts name ann and bob, so the graph must stay alive and unchanged until end() has returned.
  projected.source = &graph;
  projected.nodes = &women;
  projected.weight = weight;
  // Picks rows 0 and 2 of city, Oslo and Bergen, so that row i now belongs to the i-th woman and
  // no longer to node i of the source graph. The age column is not carried over, so the projected
  // texts declare a0 but no a1.
  projected.nodeAttributes.push_back(graph.nodeAttributes[0].select(women));
  ProjectionWriter writer(projected, sink);
  writer.begin();
  // The ends are positions in the list of women, not nodes of the source graph: 1 is bob, source
  // node 2, who is written as n1. The weight is handed in here rather than computed, 1 for a count
  // and 0.5 otherwise, and must come out with just that value. The edge goes between begin() and
  // end(), as the expected texts close their frame after it.
  writer.edge(0, 1, 1, weight == ProjectionWeight::COUNT ? 1 : 0.5);
  writer.end();
}

// One row of the table: what to write, in which format, and the exact bytes wanted. Name and
// format together tell the rows apart in a failure message, since each name is used with several
// formats.
struct Case {
  const char* name;
  Format format;
  std::function<void(FormatSink&)> drive;
  std::string expected;
};

// Declared ahead so that the test can stand before the long table that defines it.
std::vector<Case> cases();

// The loop goes on after a mismatch, so one run reports every format that differs. The graphs used
// by the table are defined further down at namespace scope, which is fine because they are built
// during start-up, before the test bodies run.
TEST(FormatSinkTest, EachFormatWritesTheGraphItIsGiven) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(std::string(c.name) + " as " + formatName(c.format));
    std::string written = through(c.format, c.drive);
    // This must stay an EXPECT: an ASSERT would leave the test at the first mismatch, and the text
    // that differs would never reach the dump below.
    EXPECT_EQ(written, c.expected);
    // When the variable is set, its value is the path of a file to which each written text is
    // added under a line with its case and format. This shows the actual output when a format
    // changes. The file is opened for appending because it is reopened for each case, so a second
    // run adds to what the first one left.
    if (const char* dump = std::getenv("FORMAT_SINK_PRINT")) {
      FILE* f = std::fopen(dump, "a");
      std::fprintf(f, "=== %s %s\n%s", c.name, formatName(c.format), written.c_str());
      std::fclose(f);
    }
  }
}

// Both graphs are shared by all cases and are const, so writing one format cannot alter what the
// next one reads. A test that changes a graph has to build its own, as the merge test does.
const TwoPartGraph SMALL = smallGraph();
const TwoPartGraph EMPTY = emptyGraph();

// These four functions bind a graph, and for the projections a weight, so that the table can treat
// every case as a call that takes only a sink.
void small(FormatSink& sink) { writeGraph(SMALL, sink); }
void empty(FormatSink& sink) { writeGraph(EMPTY, sink); }
// The two projections write the same nodes and the same edge and differ only in the weight.
// GraphML declares a count as long and the other as double, and DOT adds a weight attribute beside
// the label only for the count.
void projectedCount(FormatSink& sink) { writeProjection(SMALL, sink, ProjectionWeight::COUNT); }
void projectedNewman(FormatSink& sink) { writeProjection(SMALL, sink, ProjectionWeight::NEWMAN); }

// The small and the empty graph appear in all six formats, the projections in all but SVG. The
// texts pin down layout as well as content: JSON writes an empty list as [] on one line, DOT keeps
// both rank groups of a two-part graph even when they are empty, and CSV ends its lines with a
// carriage return and a line feed. A changed space or line end fails a case.
std::vector<Case> cases() {
  // The SVG figures can be checked by hand. The two columns are 320 apart, and the margin beside
  // each fits 24 plus 7.2 for each character of the longest text there: the seven characters of
  // ann "A" give 50.4 + 24 = 74.4, and the ten of party, big give 96, so the width is 74.4 + 320 +
  // 96 = 490.4. The women stand 22 apart at 75 and 97, and the lone event halfway at 86. Changing
  // a name in smallGraph() moves these numbers.
  return {
      {"small", Format::GRAPHML, small,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\" "
       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
       "xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns "
       "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n"
       "  <key id=\"g0\" for=\"graph\" attr.name=\"name\" attr.type=\"string\"/>\n"
       "  <key id=\"d0\" for=\"node\" attr.name=\"bipartite\" attr.type=\"long\"/>\n"
       "  <key id=\"d1\" for=\"node\" attr.name=\"part\" attr.type=\"string\"/>\n"
       "  <key id=\"d2\" for=\"node\" attr.name=\"name\" attr.type=\"string\"/>\n"
       "  <key id=\"a0\" for=\"node\" attr.name=\"city\" attr.type=\"string\"/>\n"
       "  <key id=\"a1\" for=\"node\" attr.name=\"age\" attr.type=\"double\"/>\n"
       "  <key id=\"d3\" for=\"edge\" attr.name=\"day\" attr.type=\"int\"/>\n"
       "  <key id=\"d4\" for=\"edge\" attr.name=\"label\" attr.type=\"string\"/>\n"
       "  <graph id=\"G\" edgedefault=\"directed\">\n"
       "    <data key=\"g0\">who &lt;&amp;&gt; where</data>\n"
       "    <node id=\"n0\"><data key=\"d0\">0</data><data key=\"d1\">woman</data><data key=\"d2\">ann "
       "\"A\"</data><data key=\"a0\">Oslo</data><data key=\"a1\">30.5</data></node>\n"
       "    <node id=\"n1\"><data key=\"d0\">1</data><data key=\"d1\">event</data><data key=\"d2\">party, "
       "big</data><data key=\"a0\">Rome\n"
       "</data><data key=\"a1\">2</data></node>\n"
       "    <node id=\"n2\"><data key=\"d0\">0</data><data key=\"d1\">woman</data><data key=\"d2\">bob</data><data "
       "key=\"a0\">Bergen</data><data key=\"a1\">41</data></node>\n"
       "    <edge id=\"e0\" source=\"n0\" target=\"n1\"><data key=\"d3\">3</data><data key=\"d4\">ann \"A\"-&gt;party, "
       "big</data></edge>\n"
       "    <edge id=\"e1\" source=\"n2\" target=\"n1\"><data key=\"d3\">4</data><data key=\"d4\">bob-&gt;party, "
       "big</data></edge>\n"
       "    <edge id=\"e2\" source=\"n0\" target=\"n1\"><data key=\"d3\">5</data><data key=\"d4\">ann \"A\"-&gt;party, "
       "big</data></edge>\n"
       "  </graph>\n"
       "</graphml>\n"},
      {"small", Format::GEXF, small,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<gexf xmlns=\"http://www.gexf.net/1.2draft\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
       "xsi:schemaLocation=\"http://www.gexf.net/1.2draft http://www.gexf.net/1.2draft/gexf.xsd\" version=\"1.2\">\n"
       "  <meta>\n"
       "    <creator>dyadform</creator>\n"
       "    <description>who &lt;&amp;&gt; where</description>\n"
       "  </meta>\n"
       "  <graph mode=\"static\" defaultedgetype=\"directed\">\n"
       "    <attributes class=\"node\">\n"
       "        <attribute id=\"0\" title=\"bipartite\" type=\"integer\"/>\n"
       "        <attribute id=\"1\" title=\"part\" type=\"string\"/>\n"
       "        <attribute id=\"2\" title=\"name\" type=\"string\"/>\n"
       "        <attribute id=\"a0\" title=\"city\" type=\"string\"/>\n"
       "        <attribute id=\"a1\" title=\"age\" type=\"double\"/>\n"
       "    </attributes>\n"
       "    <attributes class=\"edge\">\n"
       "        <attribute id=\"3\" title=\"day\" type=\"integer\"/>\n"
       "    </attributes>\n"
       "    <nodes>\n"
       "      <node id=\"n0\" label=\"ann &quot;A&quot;\"><attvalues><attvalue for=\"0\" value=\"0\"/><attvalue "
       "for=\"1\" value=\"woman\"/><attvalue for=\"2\" value=\"ann &quot;A&quot;\"/><attvalue for=\"a0\" "
       "value=\"Oslo\"/><attvalue for=\"a1\" value=\"30.5\"/></attvalues></node>\n"
       "      <node id=\"n1\" label=\"party, big\"><attvalues><attvalue for=\"0\" value=\"1\"/><attvalue for=\"1\" "
       "value=\"event\"/><attvalue for=\"2\" value=\"party, big\"/><attvalue for=\"a0\" value=\"Rome&#10;\"/><attvalue "
       "for=\"a1\" value=\"2\"/></attvalues></node>\n"
       "      <node id=\"n2\" label=\"bob\"><attvalues><attvalue for=\"0\" value=\"0\"/><attvalue for=\"1\" "
       "value=\"woman\"/><attvalue for=\"2\" value=\"bob\"/><attvalue for=\"a0\" value=\"Bergen\"/><attvalue "
       "for=\"a1\" value=\"41\"/></attvalues></node>\n"
       "    </nodes>\n"
       "    <edges>\n"
       "      <edge id=\"e0\" source=\"n0\" target=\"n1\" label=\"ann &quot;A&quot;-&gt;party, "
       "big\"><attvalues><attvalue for=\"3\" value=\"3\"/></attvalues></edge>\n"
       "      <edge id=\"e1\" source=\"n2\" target=\"n1\" label=\"bob-&gt;party, big\"><attvalues><attvalue for=\"3\" "
       "value=\"4\"/></attvalues></edge>\n"
       "      <edge id=\"e2\" source=\"n0\" target=\"n1\" label=\"ann &quot;A&quot;-&gt;party, "
       "big\"><attvalues><attvalue for=\"3\" value=\"5\"/></attvalues></edge>\n"
       "    </edges>\n"
       "  </graph>\n"
       "</gexf>\n"},
      {"small", Format::JSON, small,
       "{\"directed\": true, \"multigraph\": true, \"graph\": {\"name\": \"who <&> where\"},\n"
       "\"nodes\": [\n"
       "{\"id\": \"n0\", \"bipartite\": 0, \"part\": \"woman\", \"name\": \"ann \\\"A\\\"\", \"city\": \"Oslo\", "
       "\"age\": 30.5},\n"
       "{\"id\": \"n1\", \"bipartite\": 1, \"part\": \"event\", \"name\": \"party, big\", \"city\": \"Rome\\n\", "
       "\"age\": 2.0},\n"
       "{\"id\": \"n2\", \"bipartite\": 0, \"part\": \"woman\", \"name\": \"bob\", \"city\": \"Bergen\", \"age\": "
       "41.0}],\n"
       "\"links\": [\n"
       "{\"source\": \"n0\", \"target\": \"n1\", \"key\": 0, \"day\": 3, \"label\": \"ann \\\"A\\\"->party, big\"},\n"
       "{\"source\": \"n2\", \"target\": \"n1\", \"key\": 1, \"day\": 4, \"label\": \"bob->party, big\"},\n"
       "{\"source\": \"n0\", \"target\": \"n1\", \"key\": 2, \"day\": 5, \"label\": \"ann \\\"A\\\"->party, "
       "big\"}]}\n"},
      {"small", Format::DOT, small,
       "digraph \"who <&> where\" {\n"
       "  rankdir=LR;\n"
       "  node [shape=box];\n"
       "  n0 [label=\"ann \\\"A\\\"\", bipartite=0, part=\"woman\", \"city\"=\"Oslo\", \"age\"=\"30.5\"];\n"
       "  n1 [label=\"party, big\", bipartite=1, part=\"event\", \"city\"=\"Rome\\n\", \"age\"=\"2\"];\n"
       "  n2 [label=\"bob\", bipartite=0, part=\"woman\", \"city\"=\"Bergen\", \"age\"=\"41\"];\n"
       "  {rank=same; n0; n2;}\n"
       "  {rank=same; n1;}\n"
       "  n0 -> n1 [label=\"ann \\\"A\\\"->party, big\", \"day\"=\"3\"];\n"
       "  n2 -> n1 [label=\"bob->party, big\", \"day\"=\"4\"];\n"
       "  n0 -> n1 [label=\"ann \\\"A\\\"->party, big\", \"day\"=\"5\"];\n"
       "}\n"},
      {"small", Format::CSV, small,
       "source,target,day,label\r\n"
       "\"ann \"\"A\"\"\",\"party, big\",3,\"ann \"\"A\"\"->party, big\"\r\n"
       "bob,\"party, big\",4,\"bob->party, big\"\r\n"
       "\"ann \"\"A\"\"\",\"party, big\",5,\"ann \"\"A\"\"->party, big\"\r\n"},
      {"small", Format::SVG, small,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"490.4\" height=\"124\" viewBox=\"0 0 490.4 124\" "
       "font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"12\">\n"
       "  <title>who &lt;&amp;&gt; where</title>\n"
       "  <rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
       "  <text x=\"74.4\" y=\"32\" text-anchor=\"end\" font-weight=\"bold\">woman</text>\n"
       "  <text x=\"394.4\" y=\"32\" text-anchor=\"start\" font-weight=\"bold\">event</text>\n"
       "  <g stroke=\"#3b6ea5\" stroke-opacity=\"0.45\" fill=\"none\">\n"
       "    <line x1=\"74.4\" y1=\"75\" x2=\"394.4\" y2=\"86\" stroke-width=\"2\"><title>ann \"A\"-&gt;party, big "
       "\xC3\x97"
       "2</title></line>\n"
       "    <line x1=\"74.4\" y1=\"97\" x2=\"394.4\" y2=\"86\" stroke-width=\"1\"><title>bob-&gt;party, "
       "big</title></line>\n"
       "  </g>\n"
       "  <circle cx=\"74.4\" cy=\"75\" r=\"4\" fill=\"#c0392b\"><title>ann \"A\"\n"
       "city: Oslo\n"
       "age: 30.5</title></circle>\n"
       "  <text x=\"66.4\" y=\"79\" text-anchor=\"end\">ann \"A\"</text>\n"
       "  <circle cx=\"74.4\" cy=\"97\" r=\"4\" fill=\"#c0392b\"><title>bob\n"
       "city: Bergen\n"
       "age: 41</title></circle>\n"
       "  <text x=\"66.4\" y=\"101\" text-anchor=\"end\">bob</text>\n"
       "  <circle cx=\"394.4\" cy=\"86\" r=\"4\" fill=\"#27ae60\"><title>party, big\n"
       "city: Rome\n"
       "\n"
       "age: 2</title></circle>\n"
       "  <text x=\"402.4\" y=\"90\" text-anchor=\"start\">party, big</text>\n"
       "</svg>\n"},
      {"empty", Format::GRAPHML, empty,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\" "
       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
       "xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns "
       "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n"
       "  <key id=\"g0\" for=\"graph\" attr.name=\"name\" attr.type=\"string\"/>\n"
       "  <key id=\"d0\" for=\"node\" attr.name=\"bipartite\" attr.type=\"long\"/>\n"
       "  <key id=\"d1\" for=\"node\" attr.name=\"part\" attr.type=\"string\"/>\n"
       "  <key id=\"d2\" for=\"node\" attr.name=\"name\" attr.type=\"string\"/>\n"
       "  <key id=\"d3\" for=\"edge\" attr.name=\"value\" attr.type=\"string\"/>\n"
       "  <key id=\"d4\" for=\"edge\" attr.name=\"label\" attr.type=\"string\"/>\n"
       "  <graph id=\"G\" edgedefault=\"directed\">\n"
       "    <data key=\"g0\">nothing</data>\n"
       "  </graph>\n"
       "</graphml>\n"},
      {"empty", Format::GEXF, empty,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<gexf xmlns=\"http://www.gexf.net/1.2draft\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
       "xsi:schemaLocation=\"http://www.gexf.net/1.2draft http://www.gexf.net/1.2draft/gexf.xsd\" version=\"1.2\">\n"
       "  <meta>\n"
       "    <creator>dyadform</creator>\n"
       "    <description>nothing</description>\n"
       "  </meta>\n"
       "  <graph mode=\"static\" defaultedgetype=\"directed\">\n"
       "    <attributes class=\"node\">\n"
       "        <attribute id=\"0\" title=\"bipartite\" type=\"integer\"/>\n"
       "        <attribute id=\"1\" title=\"part\" type=\"string\"/>\n"
       "        <attribute id=\"2\" title=\"name\" type=\"string\"/>\n"
       "    </attributes>\n"
       "    <attributes class=\"edge\">\n"
       "        <attribute id=\"3\" title=\"value\" type=\"string\"/>\n"
       "    </attributes>\n"
       "    <nodes>\n"
       "    </nodes>\n"
       "    <edges>\n"
       "    </edges>\n"
       "  </graph>\n"
       "</gexf>\n"},
      {"empty", Format::JSON, empty,
       "{\"directed\": true, \"multigraph\": true, \"graph\": {\"name\": \"nothing\"},\n"
       "\"nodes\": [],\n"
       "\"links\": []}\n"},
      {"empty", Format::DOT, empty,
       "digraph \"nothing\" {\n"
       "  rankdir=LR;\n"
       "  node [shape=box];\n"
       "  {rank=same;}\n"
       "  {rank=same;}\n"
       "}\n"},
      {"empty", Format::CSV, empty, "source,target,value,label\r\n"},
      {"empty", Format::SVG, empty,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"432.8\" height=\"102\" viewBox=\"0 0 432.8 102\" "
       "font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"12\">\n"
       "  <title>nothing</title>\n"
       "  <rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
       "  <text x=\"52.8\" y=\"32\" text-anchor=\"end\" font-weight=\"bold\">left</text>\n"
       "  <text x=\"372.8\" y=\"32\" text-anchor=\"start\" font-weight=\"bold\">right</text>\n"
       "  <g stroke=\"#3b6ea5\" stroke-opacity=\"0.45\" fill=\"none\">\n"
       "  </g>\n"
       "</svg>\n"},
      {"projectedCount", Format::GRAPHML, projectedCount,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\" "
       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
       "xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns "
       "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n"
       "  <key id=\"g0\" for=\"graph\" attr.name=\"name\" attr.type=\"string\"/>\n"
       "  <key id=\"d0\" for=\"node\" attr.name=\"bipartite\" attr.type=\"long\"/>\n"
       "  <key id=\"d1\" for=\"node\" attr.name=\"part\" attr.type=\"string\"/>\n"
       "  <key id=\"d2\" for=\"node\" attr.name=\"name\" attr.type=\"string\"/>\n"
       "  <key id=\"a0\" for=\"node\" attr.name=\"city\" attr.type=\"string\"/>\n"
       "  <key id=\"d3\" for=\"edge\" attr.name=\"weight\" attr.type=\"long\"/>\n"
       "  <graph id=\"G\" edgedefault=\"undirected\">\n"
       "    <data key=\"g0\">woman</data>\n"
       "    <node id=\"n0\"><data key=\"d0\">0</data><data key=\"d1\">woman</data><data key=\"d2\">ann "
       "\"A\"</data><data key=\"a0\">Oslo</data></node>\n"
       "    <node id=\"n1\"><data key=\"d0\">0</data><data key=\"d1\">woman</data><data key=\"d2\">bob</data><data "
       "key=\"a0\">Bergen</data></node>\n"
       "    <edge id=\"e0\" source=\"n0\" target=\"n1\"><data key=\"d3\">1</data></edge>\n"
       "  </graph>\n"
       "</graphml>\n"},
      {"projectedCount", Format::GEXF, projectedCount,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<gexf xmlns=\"http://www.gexf.net/1.2draft\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
       "xsi:schemaLocation=\"http://www.gexf.net/1.2draft http://www.gexf.net/1.2draft/gexf.xsd\" version=\"1.2\">\n"
       "  <meta>\n"
       "    <creator>dyadform</creator>\n"
       "    <description>woman</description>\n"
       "  </meta>\n"
       "  <graph mode=\"static\" defaultedgetype=\"undirected\">\n"
       "    <attributes class=\"node\">\n"
       "        <attribute id=\"0\" title=\"bipartite\" type=\"integer\"/>\n"
       "        <attribute id=\"1\" title=\"part\" type=\"string\"/>\n"
       "        <attribute id=\"2\" title=\"name\" type=\"string\"/>\n"
       "        <attribute id=\"a0\" title=\"city\" type=\"string\"/>\n"
       "    </attributes>\n"
       "    <nodes>\n"
       "      <node id=\"n0\" label=\"ann &quot;A&quot;\"><attvalues><attvalue for=\"0\" value=\"0\"/><attvalue "
       "for=\"1\" value=\"woman\"/><attvalue for=\"2\" value=\"ann &quot;A&quot;\"/><attvalue for=\"a0\" "
       "value=\"Oslo\"/></attvalues></node>\n"
       "      <node id=\"n1\" label=\"bob\"><attvalues><attvalue for=\"0\" value=\"0\"/><attvalue for=\"1\" "
       "value=\"woman\"/><attvalue for=\"2\" value=\"bob\"/><attvalue for=\"a0\" "
       "value=\"Bergen\"/></attvalues></node>\n"
       "    </nodes>\n"
       "    <edges>\n"
       "      <edge id=\"e0\" source=\"n0\" target=\"n1\" weight=\"1\"/>\n"
       "    </edges>\n"
       "  </graph>\n"
       "</gexf>\n"},
      {"projectedCount", Format::JSON, projectedCount,
       "{\"directed\": false, \"multigraph\": false, \"graph\": {\"name\": \"woman\"},\n"
       "\"nodes\": [\n"
       "{\"id\": \"n0\", \"bipartite\": 0, \"part\": \"woman\", \"name\": \"ann \\\"A\\\"\", \"city\": \"Oslo\"},\n"
       "{\"id\": \"n1\", \"bipartite\": 0, \"part\": \"woman\", \"name\": \"bob\", \"city\": \"Bergen\"}],\n"
       "\"links\": [\n"
       "{\"source\": \"n0\", \"target\": \"n1\", \"weight\": 1}]}\n"},
      {"projectedCount", Format::DOT, projectedCount,
       "graph \"woman\" {\n"
       "  node [shape=box];\n"
       "  n0 [label=\"ann \\\"A\\\"\", bipartite=0, part=\"woman\", \"city\"=\"Oslo\"];\n"
       "  n1 [label=\"bob\", bipartite=0, part=\"woman\", \"city\"=\"Bergen\"];\n"
       "  n0 -- n1 [label=\"1\", weight=1];\n"
       "}\n"},
      {"projectedCount", Format::CSV, projectedCount,
       "source,target,weight\r\n"
       "\"ann \"\"A\"\"\",bob,1\r\n"},
      {"projectedNewman", Format::GRAPHML, projectedNewman,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\" "
       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
       "xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns "
       "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n"
       "  <key id=\"g0\" for=\"graph\" attr.name=\"name\" attr.type=\"string\"/>\n"
       "  <key id=\"d0\" for=\"node\" attr.name=\"bipartite\" attr.type=\"long\"/>\n"
       "  <key id=\"d1\" for=\"node\" attr.name=\"part\" attr.type=\"string\"/>\n"
       "  <key id=\"d2\" for=\"node\" attr.name=\"name\" attr.type=\"string\"/>\n"
       "  <key id=\"a0\" for=\"node\" attr.name=\"city\" attr.type=\"string\"/>\n"
       "  <key id=\"d3\" for=\"edge\" attr.name=\"weight\" attr.type=\"double\"/>\n"
       "  <graph id=\"G\" edgedefault=\"undirected\">\n"
       "    <data key=\"g0\">woman</data>\n"
       "    <node id=\"n0\"><data key=\"d0\">0</data><data key=\"d1\">woman</data><data key=\"d2\">ann "
       "\"A\"</data><data key=\"a0\">Oslo</data></node>\n"
       "    <node id=\"n1\"><data key=\"d0\">0</data><data key=\"d1\">woman</data><data key=\"d2\">bob</data><data "
       "key=\"a0\">Bergen</data></node>\n"
       "    <edge id=\"e0\" source=\"n0\" target=\"n1\"><data key=\"d3\">0.5</data></edge>\n"
       "  </graph>\n"
       "</graphml>\n"},
      {"projectedNewman", Format::GEXF, projectedNewman,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<gexf xmlns=\"http://www.gexf.net/1.2draft\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
       "xsi:schemaLocation=\"http://www.gexf.net/1.2draft http://www.gexf.net/1.2draft/gexf.xsd\" version=\"1.2\">\n"
       "  <meta>\n"
       "    <creator>dyadform</creator>\n"
       "    <description>woman</description>\n"
       "  </meta>\n"
       "  <graph mode=\"static\" defaultedgetype=\"undirected\">\n"
       "    <attributes class=\"node\">\n"
       "        <attribute id=\"0\" title=\"bipartite\" type=\"integer\"/>\n"
       "        <attribute id=\"1\" title=\"part\" type=\"string\"/>\n"
       "        <attribute id=\"2\" title=\"name\" type=\"string\"/>\n"
       "        <attribute id=\"a0\" title=\"city\" type=\"string\"/>\n"
       "    </attributes>\n"
       "    <nodes>\n"
       "      <node id=\"n0\" label=\"ann &quot;A&quot;\"><attvalues><attvalue for=\"0\" value=\"0\"/><attvalue "
       "for=\"1\" value=\"woman\"/><attvalue for=\"2\" value=\"ann &quot;A&quot;\"/><attvalue for=\"a0\" "
       "value=\"Oslo\"/></attvalues></node>\n"
       "      <node id=\"n1\" label=\"bob\"><attvalues><attvalue for=\"0\" value=\"0\"/><attvalue for=\"1\" "
       "value=\"woman\"/><attvalue for=\"2\" value=\"bob\"/><attvalue for=\"a0\" "
       "value=\"Bergen\"/></attvalues></node>\n"
       "    </nodes>\n"
       "    <edges>\n"
       "      <edge id=\"e0\" source=\"n0\" target=\"n1\" weight=\"0.5\"/>\n"
       "    </edges>\n"
       "  </graph>\n"
       "</gexf>\n"},
      {"projectedNewman", Format::JSON, projectedNewman,
       "{\"directed\": false, \"multigraph\": false, \"graph\": {\"name\": \"woman\"},\n"
       "\"nodes\": [\n"
       "{\"id\": \"n0\", \"bipartite\": 0, \"part\": \"woman\", \"name\": \"ann \\\"A\\\"\", \"city\": \"Oslo\"},\n"
       "{\"id\": \"n1\", \"bipartite\": 0, \"part\": \"woman\", \"name\": \"bob\", \"city\": \"Bergen\"}],\n"
       "\"links\": [\n"
       "{\"source\": \"n0\", \"target\": \"n1\", \"weight\": 0.5}]}\n"},
      {"projectedNewman", Format::DOT, projectedNewman,
       "graph \"woman\" {\n"
       "  node [shape=box];\n"
       "  n0 [label=\"ann \\\"A\\\"\", bipartite=0, part=\"woman\", \"city\"=\"Oslo\"];\n"
       "  n1 [label=\"bob\", bipartite=0, part=\"woman\", \"city\"=\"Bergen\"];\n"
       "  n0 -- n1 [label=\"0.5\"];\n"
       "}\n"},
      {"projectedNewman", Format::CSV, projectedNewman,
       "source,target,weight\r\n"
       "\"ann \"\"A\"\"\",bob,0.5\r\n"},
  };
}

// A merged edge stands for its records: the drawing of the merged graph is that of the
// graph with every record, one line a pair, as wide as its records.
TEST(FormatSinkTest, SvgDrawsTheRecordsAMergedEdgeStandsFor) {
  // A graph of its own, because the merge rewrites its argument in place.
  TwoPartGraph merged = smallGraph();
  mergeParallelEdges(merged, Aggregate::SUM);
  // Three records over two pairs must leave two edges. Were nothing merged, the drawing would
  // match that of the small graph anyway and the test would prove nothing, so it stops here in
  // that case.
  ASSERT_EQ(merged.edgeCount(), 2u);
  std::string drawing = through(Format::SVG, [&](FormatSink& sink) { writeGraph(merged, sink); });
  // The reference is drawn from the graph with all three records, so the merged edge has to
  // remember how many records it took in.
  EXPECT_EQ(drawing, through(Format::SVG, small));
  // Matching drawings could still share a mistake, so the width and the count are checked
  // outright. The 2 is the number of records, not the sum of their days, which would be 3 + 5 = 8.
  // The bytes C3 97 are the multiplication sign in UTF-8, and the literal is split after them
  // because a hex escape takes in all hex digits that follow, so the 2 would otherwise become part
  // of it.
  EXPECT_NE(drawing.find("stroke-width=\"2\"><title>ann \"A\"-&gt;party, big \xC3\x97"
                         "2</title>"),
            std::string::npos)
      << drawing;
}

TEST(FormatSinkTest, TypeNames) {
  struct TypeCase {
    Field field;
    const char* graphml;
    const char* gexf;
  };
  // Only integers come in two widths, chosen by the last member of the field: GraphML says long or
  // int, GEXF long or integer. The remaining types are listed once. The fixed bipartite field does
  // not follow this table, being long in GraphML but integer in GEXF.
  const std::vector<TypeCase> types = {
      {{"s", ColumnType::STRING, true}, "string", "string"},    {{"i", ColumnType::INTEGER, true}, "long", "long"},
      {{"i", ColumnType::INTEGER, false}, "int", "integer"},    {{"d", ColumnType::DOUBLE, true}, "double", "double"},
      {{"b", ColumnType::BOOLEAN, true}, "boolean", "boolean"},
  };
  for (const TypeCase& t : types) {
    SCOPED_TRACE(columnTypeName(t.field.type));
    // The names are C strings, so their characters have to be compared; a plain equality check
    // would compare addresses.
    EXPECT_STREQ(graphmlTypeName(t.field), t.graphml);
    EXPECT_STREQ(gexfTypeName(t.field), t.gexf);
  }
}

// The node list is the same for the two-part graph and the projection: ids in the order
// written, then the fixed fields and the node's own.
TEST(FormatSinkTest, NodeList) {
  // Repeats the steps of through() because the node list has its own factory and is not one of the
  // Format values.
  auto nodes = [](const std::function<void(FormatSink&)>& drive) {
    StringSink bytes;
    OutBuffer out(bytes, 7);
    // The sink is a temporary that lives until the end of this statement, so it lasts for the
    // whole drive and is gone before the flush, which needs only the buffer.
    drive(*makeNodeListSink(out));
    out.flush();
    return bytes.text;
  };
  // The writer is called with a third argument here, unlike in the table, and the expected list
  // holds nodes alone. The break inside Rome is a bare line feed within quotes, so a reader must
  // not split records at every line feed.
  EXPECT_EQ(nodes([](FormatSink& sink) { writeGraph(SMALL, sink, false); }),
            "id,text,bipartite,part,city,age\r\n"
            "n0,\"ann \"\"A\"\"\",0,woman,Oslo,30.5\r\n"
            "n1,\"party, big\",1,event,\"Rome\n\",2\r\n"
            "n2,bob,0,woman,Bergen,41\r\n");
  // This drive does hand the sink an edge, and the list must show no trace of it. Bob is n1 here
  // but n2 above, so ids from the two lists cannot be mixed: each belongs to the output written
  // from the same graph.
  EXPECT_EQ(nodes(projectedCount),
            "id,text,bipartite,part,city\r\n"
            "n0,\"ann \"\"A\"\"\",0,woman,Oslo\r\n"
            "n1,bob,0,woman,Bergen\r\n");
}

}  // namespace
