// The writer of each format, writing to memory: what changes between two writings of a
// small two-part graph (directed, with DOT labels, merged) or of its projection (weights
// of doubles), the names and types they declare, and texts that cross the flushes of a
// small buffer. Each format's texts themselves are the case folders' (e2e/cases/writers-*,
// header-only-*), written by the command.
#include "output/FormatWriter.h"
#include "output/FormatWriters.h"

#include "model/ProjectedGraph.h"
#include "model/TwoPartGraph.h"
#include "output/ByteSink.h"
#include "output/Escape.h"
#include "output/Values.h"
#include "output/Writers.h"
#include "shape/EdgeMerge.h"

#include "FullDiskSink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace dyadform;

// Through a buffer so small that the texts cross its flushes.
std::string through(Format format, const std::function<void(FormatWriter&)>& drive, std::size_t buffer = 7) {
  StringSink bytes;
  OutBuffer out(bytes, buffer);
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
ProjectedGraph projectedOf(const TwoPartGraph& graph, ProjectionWeight weight) {
  static const std::vector<std::uint32_t> women = {0, 2};
  ProjectedGraph projected;
  projected.name = "woman";
  projected.part = 0;
  projected.source = &graph;
  projected.nodes = &women;
  projected.weight = weight;
  projected.weightType = weight == ProjectionWeight::COUNT ? ColumnType::INTEGER : ColumnType::DOUBLE;
  projected.nodeAttributes.push_back(graph.nodeAttributes[0].select(women));
  return projected;
}

void writeProjection(const TwoPartGraph& graph, FormatWriter& writer, ProjectionWeight weight) {
  ProjectedGraph projected = projectedOf(graph, weight);
  ProjectionWriter projection(projected, writer);
  projection.begin();
  projection.edge(0, 1, 1, weight == ProjectionWeight::COUNT ? 1 : 0.5);
  projection.end();
}

const TwoPartGraph SMALL = smallGraph();
const TwoPartGraph EMPTY = emptyGraph();

void write(const TwoPartGraph& graph, FormatWriter& writer, const WriteStyle& style = {}) {
  // Whether pairs repeat is the caller's to find; each test here compares writings of
  // graphs that say the same.
  TwoPartWriter(graph, style, false).write(writer);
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

// A writer's bytes do not depend on where its buffer flushes.
TEST(FormatWriterTest, TheBytesCrossingFlushesAreThoseOfOneBlock) {
  const std::vector<std::pair<const char*, std::function<void(FormatWriter&)>>> graphs = {
      {"small", small}, {"merged", merged}, {"empty", empty}, {"projected", projectedNewman}};
  for (Format format : {Format::GRAPHML, Format::GEXF, Format::JSON, Format::DOT, Format::CSV, Format::SVG,
                        Format::PAJEK, Format::MTX}) {
    for (const auto& [name, drive] : graphs) {
      if (format == Format::SVG && std::string_view(name) == "projected") continue;
      SCOPED_TRACE(std::string(name) + " as " + formatName(format));
      EXPECT_EQ(through(format, drive), through(format, drive, std::size_t(1) << 20));
    }
  }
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
        write(SMALL, writer, {true, false, std::nullopt});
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
        write(SMALL, writer, {false, true, std::nullopt});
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
          {Format::GRAPHML,
           {{"<edge id=\"e1\" source=\"n2\" target=\"n1\"><data key=\"d3\">4</data>",
             "<edge id=\"e1\" source=\"n2\" target=\"n1\">"}}},
          {Format::GEXF,
           {{"big\"><attvalues><attvalue for=\"3\" value=\"4\"/></attvalues>", "big\"><attvalues></attvalues>"}}},
          {Format::JSON, {{"\"target\": \"n1\", \"day\": 4,", "\"target\": \"n1\", \"day\": null,"}}},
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

Field field(ColumnType type, IntegerWidth width = IntegerWidth::WIDE) {
  Field f;
  f.type = type;
  f.width = width;
  return f;
}

TEST(FormatWriterTest, TypeNames) {
  struct TypeCase {
    Field field;
    const char* graphml;
    const char* gexf;
  };
  const std::vector<TypeCase> types = {
      {field(ColumnType::STRING), "string", "string"},
      {field(ColumnType::INTEGER, IntegerWidth::WIDE), "long", "long"},
      {field(ColumnType::INTEGER, IntegerWidth::NARROW), "int", "integer"},
      {field(ColumnType::INTEGER, IntegerWidth::NETWORKX), "long", "integer"},
      {field(ColumnType::DOUBLE), "double", "double"},
      {field(ColumnType::BOOLEAN), "boolean", "boolean"},
  };
  for (const TypeCase& t : types) {
    SCOPED_TRACE(columnTypeName(t.field.type));
    EXPECT_STREQ(graphmlTypeName(t.field), t.graphml);
    EXPECT_STREQ(gexfTypeName(t.field), t.gexf);
  }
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
  for (Format format :
       {Format::GRAPHML, Format::GEXF, Format::JSON, Format::DOT, Format::CSV, Format::PAJEK, Format::MTX}) {
    SCOPED_TRACE(formatName(format));
    for (std::size_t room : {std::size_t(0), std::size_t(3) << 12}) {
      dyadform::testing::FullDiskSink full(room);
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
  dyadform::testing::FullDiskSink full(4096);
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

namespace {

// Every pair of `n` nodes of one part, written as a Matrix Market projection whose writer
// keeps `entriesInMemory` bytes of entries in memory.
std::string allPairsMatrix(std::size_t n, std::size_t entriesInMemory) {
  static TwoPartGraph graph;
  static std::vector<std::uint32_t> nodes;
  graph.partNames[0] = "p";
  graph.partNames[1] = "q";
  graph.nodeTexts.clear();
  graph.nodeParts.clear();
  nodes.clear();
  for (std::size_t i = 0; i < n; ++i) {
    graph.nodeTexts.push_back("n" + std::to_string(i));
    graph.nodeParts.push_back(0);
    nodes.push_back(std::uint32_t(i));
  }
  graph.edgeValue = ValueColumn("value", ColumnType::STRING);
  ProjectedGraph projected;
  projected.name = "p";
  projected.source = &graph;
  projected.nodes = &nodes;
  StringSink bytes;
  OutBuffer out(bytes);
  std::unique_ptr<FormatWriter> writer = makeMatrixMarketWriter(out, entriesInMemory);
  ProjectionWriter projection(projected, *writer);
  projection.begin();
  for (std::size_t u = 0; u < n; ++u)
    for (std::size_t v = u + 1; v < n; ++v) projection.edge(u, v, 1, double(u % 7 + 1));
  projection.end();
  out.flush();
  EXPECT_TRUE(writer->refusal().empty()) << writer->refusal();
  return bytes.text;
}

}  // namespace

// A projection's entries wait for the header, which counts them; past the memory they are
// given they wait in a temporary file, and the matrix is the same, byte for byte.
TEST(FormatWriterTest, MatrixEntriesPastTheirMemoryWaitInAFile) {
  const std::string inMemory = allPairsMatrix(300, std::size_t(1) << 30);
  ASSERT_NE(inMemory.find("\n300 300 44850\n"), std::string::npos);
  EXPECT_EQ(allPairsMatrix(300, 4096), inMemory);
  EXPECT_EQ(allPairsMatrix(300, 0), inMemory);
}

// No folder for the temporary file: the matrix is refused with the reason, not cut short.
TEST(FormatWriterTest, MatrixEntriesWithNoRoomToWaitAreRefused) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", "/nonexistent-folder-of-dyadform-tests", 1);
  StringSink bytes;
  OutBuffer out(bytes);
  std::unique_ptr<FormatWriter> writer = makeMatrixMarketWriter(out, 0);
  static TwoPartGraph graph = smallGraph();
  ProjectedGraph projected = projectedOf(graph, ProjectionWeight::COUNT);
  ProjectionWriter projection(projected, *writer);
  projection.begin();
  projection.edge(0, 1, 1, 1);
  projection.end();
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_TRUE(writer->failed());
  EXPECT_NE(writer->refusal().find("cannot keep the matrix's entries"), std::string::npos) << writer->refusal();
}
