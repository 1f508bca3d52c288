// The writer of each format, writing to memory: a small two-part graph (as it is, merged,
// directed), its projection and an empty graph in every format, byte for byte, through
// a buffer so small that the texts cross its flushes.
#include "output/FormatWriter.h"

#include "model/ProjectedGraph.h"
#include "model/TwoPartGraph.h"
#include "output/ByteSink.h"
#include "output/Escape.h"
#include "output/Values.h"
#include "output/Writers.h"
#include "shape/EdgeMerge.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace dyadform;

std::string through(Format format, const std::function<void(FormatWriter&)>& drive) {
  StringSink bytes;
  OutBuffer out(bytes, 7);
  std::unique_ptr<FormatWriter> writer = makeFormatWriter(format, out);
  drive(*writer);
  out.flush();
  return bytes.text;
}

ValueColumn texts(std::string name, const std::vector<std::string>& values) {
  Texts column;
  for (const std::string& value : values) column.append(value);
  return ValueColumn(std::move(name), ValueColumn::Values(std::move(column)));
}

// Two women, one event, three records (ann went twice); the texts hold what each
// format must escape, a field name that is no XML name token, and doubles without
// digits.
TwoPartGraph smallGraph() {
  TwoPartGraph graph;
  graph.name = "who <&> where";
  graph.partNames[0] = "woman";
  graph.partNames[1] = "event";
  graph.nodeTexts = {"ann \"A\"", "party, big", "bob"};
  graph.nodeParts = {0, 1, 0};
  graph.sources = {0, 2, 0};
  graph.targets = {1, 1, 1};
  graph.holdLabels({"ann \"A\"->party, big", "bob->party, big", "ann \"A\"->party, big"});
  graph.edgeValue = ValueColumn("day", ValueColumn::Values(Integers{3, 4, 5}));
  graph.edgeValue.wide = false;
  graph.nodeAttributes.push_back(texts("home city", {"Oslo", "Rome\n", "Bergen"}));
  graph.nodeAttributes.push_back(ValueColumn("age", ValueColumn::Values(Doubles{30.5, INFINITY, NAN})));
  return graph;
}

TwoPartGraph emptyGraph() {
  TwoPartGraph graph;
  graph.name = "nothing";
  graph.partNames[0] = "left";
  graph.partNames[1] = "right";
  graph.edgeValue = ValueColumn("value", ColumnType::STRING);
  return graph;
}

// The projection of smallGraph() on the women: ann and bob share the party.
void writeProjection(const TwoPartGraph& graph, FormatWriter& writer, ProjectionWeight weight) {
  static const std::vector<std::uint32_t> women = {0, 2};
  ProjectedGraph projected;
  projected.name = "woman";
  projected.part = 0;
  projected.source = &graph;
  projected.nodes = &women;
  projected.weight = weight;
  projected.nodeAttributes.push_back(graph.nodeAttributes[0].select(women));
  ProjectionWriter projection(projected, writer);
  projection.begin(writer.needsEdgeCount() ? std::optional<std::uint64_t>(1) : std::nullopt);
  projection.edge(0, 1, 1, weight == ProjectionWeight::COUNT ? 1 : 0.5);
  projection.end();
}

struct Case {
  const char* name;
  Format format;
  std::function<void(FormatWriter&)> drive;
  std::string expected;
};

std::vector<Case> cases();

TEST(FormatWriterTest, EachFormatWritesTheGraphItIsGiven) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(std::string(c.name) + " as " + formatName(c.format));
    EXPECT_EQ(through(c.format, c.drive), c.expected);
  }
}

const TwoPartGraph SMALL = smallGraph();
const TwoPartGraph EMPTY = emptyGraph();

void write(const TwoPartGraph& graph, FormatWriter& writer, const WriteStyle& style = {}) {
  const bool pairsRepeat = !graph.recordCounts && graph.edgeCount() > 0;  // in the graphs here
  writeGraph(graph, graphInfo(graph, style, pairsRepeat), writer);
}

TwoPartGraph mergedGraph() {
  TwoPartGraph graph = smallGraph();
  mergeParallelEdges(graph, Aggregate::SUM);
  return graph;
}
const TwoPartGraph MERGED = mergedGraph();

void small(FormatWriter& writer) { write(SMALL, writer); }
void merged(FormatWriter& writer) { write(MERGED, writer); }
void empty(FormatWriter& writer) { write(EMPTY, writer); }
void projectedCount(FormatWriter& writer) { writeProjection(SMALL, writer, ProjectionWeight::COUNT); }
void projectedNewman(FormatWriter& writer) { writeProjection(SMALL, writer, ProjectionWeight::NEWMAN); }

std::vector<Case> cases() {
  return {
      {"small", Format::GRAPHML, small,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\" "
       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
       "xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns "
       "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n"
       "  <key id=\"g0\" for=\"graph\" attr.name=\"name\" attr.type=\"string\"/>\n"
       "  <key id=\"d0\" for=\"node\" attr.name=\"bipartite\" attr.type=\"long\"/>\n"
       "  <key id=\"d5\" for=\"node\" attr.name=\"type\" attr.type=\"boolean\"/>\n"
       "  <key id=\"d1\" for=\"node\" attr.name=\"part\" attr.type=\"string\"/>\n"
       "  <key id=\"d2\" for=\"node\" attr.name=\"name\" attr.type=\"string\"/>\n"
       "  <key id=\"a0\" for=\"node\" attr.name=\"home_city\" attr.type=\"string\"><desc>home city</desc></key>\n"
       "  <key id=\"a1\" for=\"node\" attr.name=\"age\" attr.type=\"double\"/>\n"
       "  <key id=\"d3\" for=\"edge\" attr.name=\"day\" attr.type=\"int\"/>\n"
       "  <key id=\"d4\" for=\"edge\" attr.name=\"label\" attr.type=\"string\"/>\n"
       "  <graph id=\"G\" edgedefault=\"undirected\">\n"
       "    <data key=\"g0\">who &lt;&amp;&gt; where</data>\n"
       "    <node id=\"n0\"><data key=\"d0\">0</data><data key=\"d5\">false</data><data key=\"d1\">woman</data><data "
       "key=\"d2\">ann \"A\"</data><data key=\"a0\">Oslo</data><data key=\"a1\">30.5</data></node>\n"
       "    <node id=\"n1\"><data key=\"d0\">1</data><data key=\"d5\">true</data><data key=\"d1\">event</data><data "
       "key=\"d2\">party, big</data><data key=\"a0\">Rome\n"
       "</data><data key=\"a1\">INF</data></node>\n"
       "    <node id=\"n2\"><data key=\"d0\">0</data><data key=\"d5\">false</data><data key=\"d1\">woman</data><data "
       "key=\"d2\">bob</data><data key=\"a0\">Bergen</data><data key=\"a1\">NaN</data></node>\n"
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
       "  <graph mode=\"static\" defaultedgetype=\"undirected\">\n"
       "    <attributes class=\"node\">\n"
       "        <attribute id=\"0\" title=\"bipartite\" type=\"integer\"/>\n"
       "        <attribute id=\"4\" title=\"type\" type=\"boolean\"/>\n"
       "        <attribute id=\"1\" title=\"part\" type=\"string\"/>\n"
       "        <attribute id=\"2\" title=\"name\" type=\"string\"/>\n"
       "        <attribute id=\"a0\" title=\"home city\" type=\"string\"/>\n"
       "        <attribute id=\"a1\" title=\"age\" type=\"double\"/>\n"
       "    </attributes>\n"
       "    <attributes class=\"edge\">\n"
       "        <attribute id=\"3\" title=\"day\" type=\"integer\"/>\n"
       "    </attributes>\n"
       "    <nodes>\n"
       "      <node id=\"n0\" label=\"ann &quot;A&quot;\"><attvalues><attvalue for=\"0\" value=\"0\"/><attvalue "
       "for=\"4\" value=\"false\"/><attvalue for=\"1\" value=\"woman\"/><attvalue for=\"2\" value=\"ann "
       "&quot;A&quot;\"/><attvalue for=\"a0\" value=\"Oslo\"/><attvalue for=\"a1\" "
       "value=\"30.5\"/></attvalues></node>\n"
       "      <node id=\"n1\" label=\"party, big\"><attvalues><attvalue for=\"0\" value=\"1\"/><attvalue for=\"4\" "
       "value=\"true\"/><attvalue for=\"1\" value=\"event\"/><attvalue for=\"2\" value=\"party, big\"/><attvalue "
       "for=\"a0\" value=\"Rome&#10;\"/><attvalue for=\"a1\" value=\"INF\"/></attvalues></node>\n"
       "      <node id=\"n2\" label=\"bob\"><attvalues><attvalue for=\"0\" value=\"0\"/><attvalue for=\"4\" "
       "value=\"false\"/><attvalue for=\"1\" value=\"woman\"/><attvalue for=\"2\" value=\"bob\"/><attvalue for=\"a0\" "
       "value=\"Bergen\"/><attvalue for=\"a1\" value=\"NaN\"/></attvalues></node>\n"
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
       "{\"directed\": false, \"multigraph\": true, \"graph\": {\"name\": \"who <&> where\"},\n"
       "\"nodes\": [\n"
       "{\"id\": \"n0\", \"bipartite\": 0, \"type\": false, \"part\": \"woman\", \"name\": \"ann \\\"A\\\"\", \"home "
       "city\": \"Oslo\", \"age\": 30.5},\n"
       "{\"id\": \"n1\", \"bipartite\": 1, \"type\": true, \"part\": \"event\", \"name\": \"party, big\", \"home "
       "city\": \"Rome\\n\", \"age\": null},\n"
       "{\"id\": \"n2\", \"bipartite\": 0, \"type\": false, \"part\": \"woman\", \"name\": \"bob\", \"home city\": "
       "\"Bergen\", \"age\": null}],\n"
       "\"links\": [\n"
       "{\"source\": \"n0\", \"target\": \"n1\", \"key\": 0, \"day\": 3, \"label\": \"ann \\\"A\\\"->party, big\"},\n"
       "{\"source\": \"n2\", \"target\": \"n1\", \"key\": 1, \"day\": 4, \"label\": \"bob->party, big\"},\n"
       "{\"source\": \"n0\", \"target\": \"n1\", \"key\": 2, \"day\": 5, \"label\": \"ann \\\"A\\\"->party, "
       "big\"}]}\n"},
      {"small", Format::DOT, small,
       "graph \"who <&> where\" {\n"
       "  rankdir=LR;\n"
       "  node [shape=box];\n"
       "  n0 [label=\"ann \\\"A\\\"\", bipartite=0, type=false, part=\"woman\", \"data_home city\"=\"Oslo\", "
       "\"data_age\"=\"30.5\"];\n"
       "  n1 [label=\"party, big\", bipartite=1, type=true, part=\"event\", \"data_home city\"=\"Rome\\n\", "
       "\"data_age\"=\"inf\"];\n"
       "  n2 [label=\"bob\", bipartite=0, type=false, part=\"woman\", \"data_home city\"=\"Bergen\", "
       "\"data_age\"=\"nan\"];\n"
       "  {rank=same; n0; n2;}\n"
       "  {rank=same; n1;}\n"
       "  n0 -- n1 [\"data_day\"=\"3\"];\n"
       "  n2 -- n1 [\"data_day\"=\"4\"];\n"
       "  n0 -- n1 [\"data_day\"=\"5\"];\n"
       "}\n"},
      {"small", Format::CSV, small,
       "source,target,day,label,source_id,target_id\r\n"
       "\"ann \"\"A\"\"\",\"party, big\",3,\"ann \"\"A\"\"->party, big\",n0,n1\r\n"
       "bob,\"party, big\",4,\"bob->party, big\",n2,n1\r\n"
       "\"ann \"\"A\"\"\",\"party, big\",5,\"ann \"\"A\"\"->party, big\",n0,n1\r\n"},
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
       "home city: Oslo\n"
       "age: 30.5</title></circle>\n"
       "  <text x=\"66.4\" y=\"79\" text-anchor=\"end\">ann \"A\"</text>\n"
       "  <circle cx=\"74.4\" cy=\"97\" r=\"4\" fill=\"#c0392b\"><title>bob\n"
       "home city: Bergen\n"
       "age: nan</title></circle>\n"
       "  <text x=\"66.4\" y=\"101\" text-anchor=\"end\">bob</text>\n"
       "  <circle cx=\"394.4\" cy=\"86\" r=\"4\" fill=\"#27ae60\"><title>party, big\n"
       "home city: Rome\n"
       "\n"
       "age: inf</title></circle>\n"
       "  <text x=\"402.4\" y=\"90\" text-anchor=\"start\">party, big</text>\n"
       "</svg>\n"},
      {"small", Format::PAJEK, small,
       "*Vertices 3 2\n"
       "1 \"ann 'A'\"\n"
       "2 \"bob\"\n"
       "3 \"party, big\"\n"
       "*Edges\n"
       "1 3 3\n"
       "2 3 4\n"
       "1 3 5\n"},
      {"small", Format::MTX, small,
       "%%MatrixMarket matrix coordinate integer general\n"
       "% rows \"woman\", columns \"event\", entries \"day\"\n"
       "2 1 2\n"
       "1 1 8\n"
       "2 1 4\n"},
      {"merged", Format::JSON, merged,
       "{\"directed\": false, \"multigraph\": false, \"graph\": {\"name\": \"who <&> where\"},\n"
       "\"nodes\": [\n"
       "{\"id\": \"n0\", \"bipartite\": 0, \"type\": false, \"part\": \"woman\", \"name\": \"ann \\\"A\\\"\", \"home "
       "city\": \"Oslo\", \"age\": 30.5},\n"
       "{\"id\": \"n1\", \"bipartite\": 1, \"type\": true, \"part\": \"event\", \"name\": \"party, big\", \"home "
       "city\": \"Rome\\n\", \"age\": null},\n"
       "{\"id\": \"n2\", \"bipartite\": 0, \"type\": false, \"part\": \"woman\", \"name\": \"bob\", \"home city\": "
       "\"Bergen\", \"age\": null}],\n"
       "\"links\": [\n"
       "{\"source\": \"n0\", \"target\": \"n1\", \"day\": 8, \"label\": \"ann \\\"A\\\"->party, big\", \"count\": 2},\n"
       "{\"source\": \"n2\", \"target\": \"n1\", \"day\": 4, \"label\": \"bob->party, big\", \"count\": 1}]}\n"},
      {"merged", Format::CSV, merged,
       "source,target,day,label,count,source_id,target_id\r\n"
       "\"ann \"\"A\"\"\",\"party, big\",8,\"ann \"\"A\"\"->party, big\",2,n0,n1\r\n"
       "bob,\"party, big\",4,\"bob->party, big\",1,n2,n1\r\n"},
      {"merged", Format::PAJEK, merged,
       "*Vertices 3 2\n"
       "1 \"ann 'A'\"\n"
       "2 \"bob\"\n"
       "3 \"party, big\"\n"
       "*Edges\n"
       "1 3 8\n"
       "2 3 4\n"},
      {"merged", Format::MTX, merged,
       "%%MatrixMarket matrix coordinate integer general\n"
       "% rows \"woman\", columns \"event\", entries \"day\"\n"
       "2 1 2\n"
       "1 1 8\n"
       "2 1 4\n"},
      {"empty", Format::GRAPHML, empty,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\" "
       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
       "xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns "
       "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n"
       "  <key id=\"g0\" for=\"graph\" attr.name=\"name\" attr.type=\"string\"/>\n"
       "  <key id=\"d0\" for=\"node\" attr.name=\"bipartite\" attr.type=\"long\"/>\n"
       "  <key id=\"d5\" for=\"node\" attr.name=\"type\" attr.type=\"boolean\"/>\n"
       "  <key id=\"d1\" for=\"node\" attr.name=\"part\" attr.type=\"string\"/>\n"
       "  <key id=\"d2\" for=\"node\" attr.name=\"name\" attr.type=\"string\"/>\n"
       "  <key id=\"d3\" for=\"edge\" attr.name=\"value\" attr.type=\"string\"/>\n"
       "  <key id=\"d4\" for=\"edge\" attr.name=\"label\" attr.type=\"string\"/>\n"
       "  <graph id=\"G\" edgedefault=\"undirected\">\n"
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
       "  <graph mode=\"static\" defaultedgetype=\"undirected\">\n"
       "    <attributes class=\"node\">\n"
       "        <attribute id=\"0\" title=\"bipartite\" type=\"integer\"/>\n"
       "        <attribute id=\"4\" title=\"type\" type=\"boolean\"/>\n"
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
       "{\"directed\": false, \"multigraph\": false, \"graph\": {\"name\": \"nothing\"},\n"
       "\"nodes\": [],\n"
       "\"links\": []}\n"},
      {"empty", Format::DOT, empty,
       "graph \"nothing\" {\n"
       "  rankdir=LR;\n"
       "  node [shape=box];\n"
       "  {rank=same;}\n"
       "  {rank=same;}\n"
       "}\n"},
      {"empty", Format::CSV, empty, "source,target,value,label,source_id,target_id\r\n"},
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
      {"empty", Format::PAJEK, empty,
       "*Vertices 0 0\n"
       "*Edges\n"},
      {"empty", Format::MTX, empty,
       "%%MatrixMarket matrix coordinate integer general\n"
       "% rows \"left\", columns \"right\", entries the number of records\n"
       "0 0 0\n"},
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
       "  <key id=\"a0\" for=\"node\" attr.name=\"home_city\" attr.type=\"string\"><desc>home city</desc></key>\n"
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
       "        <attribute id=\"a0\" title=\"home city\" type=\"string\"/>\n"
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
       "{\"id\": \"n0\", \"bipartite\": 0, \"part\": \"woman\", \"name\": \"ann \\\"A\\\"\", \"home city\": "
       "\"Oslo\"},\n"
       "{\"id\": \"n1\", \"bipartite\": 0, \"part\": \"woman\", \"name\": \"bob\", \"home city\": \"Bergen\"}],\n"
       "\"links\": [\n"
       "{\"source\": \"n0\", \"target\": \"n1\", \"weight\": 1}]}\n"},
      {"projectedCount", Format::DOT, projectedCount,
       "graph \"woman\" {\n"
       "  node [shape=box];\n"
       "  n0 [label=\"ann \\\"A\\\"\", bipartite=0, part=\"woman\", \"data_home city\"=\"Oslo\"];\n"
       "  n1 [label=\"bob\", bipartite=0, part=\"woman\", \"data_home city\"=\"Bergen\"];\n"
       "  n0 -- n1 [label=\"1\", weight=1];\n"
       "}\n"},
      {"projectedCount", Format::CSV, projectedCount,
       "source,target,weight\r\n"
       "\"ann \"\"A\"\"\",bob,1\r\n"},
      {"projectedCount", Format::PAJEK, projectedCount,
       "*Vertices 2\n"
       "1 \"ann 'A'\"\n"
       "2 \"bob\"\n"
       "*Edges\n"
       "1 2 1\n"},
      {"projectedCount", Format::MTX, projectedCount,
       "%%MatrixMarket matrix coordinate integer symmetric\n"
       "% rows and columns \"woman\", entries \"weight\"\n"
       "2 2 1\n"
       "2 1 1\n"},
  };
}

// A merged edge stands for its records: the drawing of the merged graph is that of the
// graph with every record, one line a pair, as wide as its records.
TEST(FormatWriterTest, SvgDrawsTheRecordsAMergedEdgeStandsFor) {
  ASSERT_EQ(MERGED.edgeCount(), 2u);
  std::string drawing = through(Format::SVG, merged);
  EXPECT_EQ(drawing, through(Format::SVG, small));
  EXPECT_NE(drawing.find("stroke-width=\"2\"><title>ann \"A\"-&gt;party, big \xC3\x97"
                         "2</title>"),
            std::string::npos)
      << drawing;
}

// The same graph written two ways differs only where it should.
struct Changes {
  Format format;
  std::vector<std::pair<std::string, std::string>> changes;
};

void expectChanged(const std::vector<Changes>& formats, const std::function<void(FormatWriter&)>& base,
                   const std::function<void(FormatWriter&)>& changed) {
  for (const Changes& c : formats) {
    SCOPED_TRACE(formatName(c.format));
    std::string expected = through(c.format, base);
    for (const auto& [from, to] : c.changes) {
      std::size_t at = expected.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      for (; at != std::string::npos; at = expected.find(from, at + to.size())) expected.replace(at, from.size(), to);
    }
    EXPECT_EQ(through(c.format, changed), expected);
  }
}

// --directed changes the direction the formats say, and nothing else.
TEST(FormatWriterTest, DirectedChangesOnlyTheDirection) {
  expectChanged(
      {
          {Format::GRAPHML, {{"edgedefault=\"undirected\"", "edgedefault=\"directed\""}}},
          {Format::GEXF, {{"defaultedgetype=\"undirected\"", "defaultedgetype=\"directed\""}}},
          {Format::JSON, {{"{\"directed\": false", "{\"directed\": true"}}},
          {Format::DOT, {{"graph \"who", "digraph \"who"}, {" -- ", " -> "}}},
          {Format::PAJEK, {{"*Edges", "*Arcs"}}},
          {Format::CSV, {}},
          {Format::SVG, {}},
          {Format::MTX, {}},
      },
      small, [](FormatWriter& writer) {
        write(SMALL, writer, {true, false});
      });
}

// DOT draws the edges' labels only when asked; the other formats always carry them.
TEST(FormatWriterTest, DotLabelsOnlyWhenAsked) {
  expectChanged(
      {
          {Format::DOT,
           {{"n0 -- n1 [\"data_day\"=\"3\"]", "n0 -- n1 [label=\"ann \\\"A\\\"->party, big\", \"data_day\"=\"3\"]"},
            {"n2 -- n1 [\"data_day\"=\"4\"]", "n2 -- n1 [label=\"bob->party, big\", \"data_day\"=\"4\"]"},
            {"n0 -- n1 [\"data_day\"=\"5\"]", "n0 -- n1 [label=\"ann \\\"A\\\"->party, big\", \"data_day\"=\"5\"]"}}},
          {Format::GRAPHML, {}},
          {Format::JSON, {}},
          {Format::SVG, {}},
      },
      small, [](FormatWriter& writer) {
        write(SMALL, writer, {false, true});
      });
}

// An edge of no value (bob's: an empty cell of a typed column) is written as having
// none, and nothing else changes.
TEST(FormatWriterTest, AnEdgeOfNoValueHasNone) {
  static const TwoPartGraph unvalued = [] {
    TwoPartGraph graph = smallGraph();
    graph.edgeValue.present = {1, 0, 1};
    return graph;
  }();
  expectChanged(
      {
          {Format::GRAPHML, {{"<edge id=\"e1\" source=\"n2\" target=\"n1\"><data key=\"d3\">4</data>",
                              "<edge id=\"e1\" source=\"n2\" target=\"n1\">"}}},
          {Format::GEXF, {{"big\"><attvalues><attvalue for=\"3\" value=\"4\"/></attvalues>", "big\"><attvalues></attvalues>"}}},
          {Format::JSON, {{"\"key\": 1, \"day\": 4,", "\"key\": 1, \"day\": null,"}}},
          {Format::DOT, {{"n2 -- n1 [\"data_day\"=\"4\"]", "n2 -- n1 []"}}},
          {Format::CSV, {{"bob,\"party, big\",4,", "bob,\"party, big\",,"}}},
          {Format::PAJEK, {{"2 3 4\n", "2 3\n"}}},
          // A pair of no value is nan, which only a real matrix holds.
          {Format::MTX, {{"integer general", "real general"}, {"2 1 4\n", "2 1 nan\n"}}},
          {Format::SVG, {}},
      },
      small, [](FormatWriter& writer) { write(unvalued, writer); });
}

// A pair with a value in some of its records only is the sum of those.
TEST(FormatWriterTest, MatrixEntriesSumTheValuesThereAre) {
  static const TwoPartGraph partly = [] {
    TwoPartGraph graph = smallGraph();
    graph.edgeValue.present = {0, 1, 1};
    return graph;
  }();
  expectChanged({{Format::MTX, {{"1 1 8\n", "1 1 5\n"}}}, {Format::PAJEK, {{"1 3 3\n", "1 3\n"}}}}, small,
                [](FormatWriter& writer) { write(partly, writer); });
}

// A projection's weights other than count are doubles, declared and written as such.
TEST(FormatWriterTest, ProjectionWeightsOfDoubles) {
  expectChanged(
      {
          {Format::GRAPHML,
           {{"attr.name=\"weight\" attr.type=\"long\"", "attr.name=\"weight\" attr.type=\"double\""},
            {">1</data></edge>", ">0.5</data></edge>"}}},
          {Format::GEXF, {{"weight=\"1\"", "weight=\"0.5\""}}},
          {Format::JSON, {{"\"weight\": 1}", "\"weight\": 0.5}"}}},
          // Graphviz's weight must be integral: the label alone says it.
          {Format::DOT, {{"[label=\"1\", weight=1]", "[label=\"0.5\"]"}}},
          {Format::CSV, {{",bob,1\r\n", ",bob,0.5\r\n"}}},
          {Format::PAJEK, {{"\n1 2 1\n", "\n1 2 0.5\n"}}},
          {Format::MTX, {{"integer symmetric", "real symmetric"}, {"\n2 1 1\n", "\n2 1 0.5\n"}}},
      },
      projectedCount, projectedNewman);
}

TEST(FormatWriterTest, TypeNames) {
  struct TypeCase {
    Field field;
    const char* graphml;
    const char* gexf;
  };
  const std::vector<TypeCase> types = {
      {{"s", ColumnType::STRING, true}, "string", "string"},    {{"i", ColumnType::INTEGER, true}, "long", "long"},
      {{"i", ColumnType::INTEGER, false}, "int", "integer"},    {{"d", ColumnType::DOUBLE, true}, "double", "double"},
      {{"b", ColumnType::BOOLEAN, true}, "boolean", "boolean"},
  };
  for (const TypeCase& t : types) {
    SCOPED_TRACE(columnTypeName(t.field.type));
    EXPECT_STREQ(graphmlTypeName(t.field), t.graphml);
    EXPECT_STREQ(gexfTypeName(t.field), t.gexf);
  }
}

// The node list of both graphs: ids in the order written, then the fixed fields and the
// node's own.
TEST(FormatWriterTest, NodeList) {
  auto nodes = [](const std::function<void(FormatWriter&)>& drive) {
    StringSink bytes;
    OutBuffer out(bytes, 7);
    drive(*makeNodeListWriter(out));
    out.flush();
    return bytes.text;
  };
  EXPECT_EQ(nodes([](FormatWriter& writer) { writeGraph(SMALL, graphInfo(SMALL, {}, true), writer, false); }),
            "id,text,bipartite,part,type,home city,age\r\n"
            "n0,\"ann \"\"A\"\"\",0,woman,false,Oslo,30.5\r\n"
            "n1,\"party, big\",1,event,true,\"Rome\n\",inf\r\n"
            "n2,bob,0,woman,false,Bergen,nan\r\n");
  EXPECT_EQ(nodes(projectedCount),
            "id,text,bipartite,part,home city\r\n"
            "n0,\"ann \"\"A\"\"\",0,woman,Oslo\r\n"
            "n1,bob,0,woman,Bergen\r\n");
}

// GraphML's attr.name must be an XML name token: other names are mapped, without ever
// taking the name of a fixed field or of another field, and kept in the key's <desc>.
TEST(FormatWriterTest, GraphMLKeyNamesAreNameTokens) {
  struct NameCase {
    std::string name, key;
  };
  const std::vector<NameCase> names = {
      {"a b", "a_b_2"},  // "a_b" is the next field's own name
      {"a_b", "a_b"},    //
      {"note/comment", "note_comment"},
      {"tab\there", "tab_here"},
      {"Zo\xC3\xAB", "Zo\xC3\xAB"},  // a letter is a name character
      {"x\xC3\x97y", "x_y"},         // U+00D7 is not
      {"bad\xFF", "bad_"},
      {"\xE2\x82\xAC", "_"},  // U+20AC
      {"type", "type_2"},     // a fixed field's name
      {"type 2", "type_2_2"},
  };
  TwoPartGraph graph = emptyGraph();
  for (const NameCase& n : names) graph.nodeAttributes.push_back(texts(n.name, {}));
  std::string written = through(Format::GRAPHML, [&](FormatWriter& writer) { write(graph, writer); });
  for (std::size_t k = 0; k < names.size(); ++k) {
    SCOPED_TRACE(names[k].name);
    std::string key = "<key id=\"a" + std::to_string(k) + "\" for=\"node\" attr.name=\"" + names[k].key + "\"";
    EXPECT_NE(written.find(key), std::string::npos) << written;
    if (names[k].key != names[k].name) {
      EXPECT_NE(written.find(key + " attr.type=\"string\"><desc>"), std::string::npos);
    }
  }
}

// Takes the first `room` bytes, then fails every write as a full disk does.
class FillingSink : public ByteSink {
 public:
  explicit FillingSink(std::size_t bytes) : ByteSink("full"), room(bytes) {}
  bool write(const char*, std::size_t size, int& error) override {
    if (size > room) {
      error = ENOSPC;
      return false;
    }
    room -= size;
    return true;
  }

 private:
  std::size_t room;
};

// A graph of `people` women who each went to one of ten events, with a number on each
// edge.
TwoPartGraph crowd(std::size_t people) {
  TwoPartGraph graph;
  graph.name = "crowd";
  graph.partNames[0] = "woman";
  graph.partNames[1] = "event";
  std::vector<std::string> labels;
  Doubles values;
  for (std::uint32_t e = 0; e < 10; ++e) {
    graph.nodeTexts.push_back("event " + std::to_string(e));
    graph.nodeParts.push_back(1);
  }
  for (std::uint32_t p = 0; p < people; ++p) {
    graph.nodeTexts.push_back("woman " + std::to_string(p));
    graph.nodeParts.push_back(0);
    graph.sources.push_back(10 + p);
    graph.targets.push_back(p % 10);
    labels.push_back(graph.nodeTexts.back() + "->event " + std::to_string(p % 10));
    values.push_back(p + 0.5);
  }
  graph.holdLabels(std::move(labels));
  graph.edgeValue = ValueColumn("paid", ValueColumn::Values(std::move(values)));
  return graph;
}

// Once a write has failed, the writer formats nothing more: the blocks handed to the
// buffer after the failure (each one the buffer's flush) stay at the one that failed,
// where a writer that ran on would fill a block for every 4 KiB of the whole graph.
TEST(FormatWriterTest, AWriterStopsAtTheFirstFailedWrite) {
  const TwoPartGraph graph = crowd(5000);
  // SVG draws at most SVG_NODE_LIMIT nodes, all at the end: nothing of it runs long.
  for (Format format : {Format::GRAPHML, Format::GEXF, Format::JSON, Format::DOT, Format::CSV, Format::PAJEK,
                        Format::MTX}) {
    SCOPED_TRACE(formatName(format));
    for (std::size_t room : {std::size_t(0), std::size_t(3) << 12}) {
      FillingSink full(room);
      OutBuffer out(full, 4096);
      std::uint64_t blocks = 0, blocksAfterFailure = 0;
      out.watch([&](std::uint64_t) {
        ++blocks;
        if (out.error() != 0) ++blocksAfterFailure;
      });
      std::unique_ptr<FormatWriter> formatWriter = makeFormatWriter(format, out);
      write(graph, *formatWriter);
      EXPECT_FALSE(out.flush());
      EXPECT_EQ(out.error(), ENOSPC);
      EXPECT_TRUE(formatWriter->failed());
      // The failed block, and the last flush above.
      EXPECT_LE(blocksAfterFailure, 2u) << blocks << " blocks in all";
    }
  }
}

// The walk of a projection ends with the writer that can no longer write.
TEST(FormatWriterTest, AProjectionWriterStopsTheWalk) {
  const TwoPartGraph graph = crowd(1000);
  std::vector<std::uint32_t> women;
  for (std::uint32_t n = 10; n < graph.nodeCount(); ++n) women.push_back(n);
  ProjectedGraph projected;
  projected.name = "woman";
  projected.source = &graph;
  projected.nodes = &women;
  FillingSink full(4096);
  OutBuffer out(full, 1024);
  std::unique_ptr<FormatWriter> formatWriter = makeFormatWriter(Format::CSV, out);
  ProjectionWriter writer(projected, *formatWriter);
  writer.begin();
  EXPECT_FALSE(writer.stopped());
  // Each woman shares her event with 99 others; the walk goes by women in order.
  std::uint64_t handed = 0;
  for (std::uint32_t u = 0; u < women.size() && !writer.stopped(); ++u) {
    for (std::uint32_t v = u + 10; v < women.size(); v += 10) {
      writer.edge(u, v, 1, 1);
      ++handed;
    }
  }
  EXPECT_TRUE(writer.stopped());
  EXPECT_LT(handed, 1000u) << "of 49500 edges";
}

// Pajek's readers take finite weights only: an edge whose weight is inf or nan (a sum
// past the largest double) is refused by its name, never written some other way.
TEST(FormatWriterTest, PajekRefusesAWeightItCannotHold) {
  for (double weight : {double(INFINITY), -double(INFINITY), double(NAN)}) {
    TwoPartGraph graph = smallGraph();
    graph.edgeValue = ValueColumn("paid", ValueColumn::Values(Doubles{1.5, weight, 2}));
    StringSink bytes;
    OutBuffer out(bytes, 7);
    std::unique_ptr<FormatWriter> formatWriter = makeFormatWriter(Format::PAJEK, out);
    write(graph, *formatWriter);
    out.flush();
    ASSERT_TRUE(formatWriter->failed());
    std::string shown = std::isnan(weight) ? "nan" : weight > 0 ? "inf" : "-inf";
    EXPECT_EQ(formatWriter->refusal(), "edge e1 (bob->party, big) has the weight " + shown +
                                   ", which a Pajek file cannot hold (its readers take finite numbers only); "
                                   "write GraphML, GEXF or CSV, which keep it");
    // Nothing after the refused edge.
    const std::string last = "*Edges\n1 3 1.5\n";
    ASSERT_GE(bytes.text.size(), last.size());
    EXPECT_EQ(bytes.text.substr(bytes.text.size() - last.size()), last);
  }
}

// Pajek labels and Matrix Market comments have no escapes: whatever the text, it stays on
// its line and inside its quotes.
TEST(FormatWriterTest, QuotedLines) {
  auto quoted = [](std::string_view text) {
    StringSink bytes;
    OutBuffer out(bytes, 7);
    putQuotedLine(out, text);
    out.flush();
    return bytes.text;
  };
  EXPECT_EQ(quoted("plain, text"), "\"plain, text\"");
  EXPECT_EQ(quoted("say \"hi\""), "\"say 'hi'\"");
  EXPECT_EQ(quoted("two\r\nlines\tand a tab"),
            "\"two\xE2\x90\x8D\xE2\x90\x8Alines\xE2\x90\x89"
            "and a tab\"");
  EXPECT_EQ(quoted("Zo\xC3\xAB\xFF"), "\"Zo\xC3\xAB\xEF\xBF\xBD\"");
}

}  // namespace
