// Writing in chunks on a pool of threads gives the bytes of writing one element after
// another, in every format: chunks of one, two and a few elements, windows of one chunk
// and of several, so that a small graph crosses many chunk and window boundaries, and a
// projection many ranges of its walk (with --top-k, --shared, a threshold, a backbone).
#include "output/ChunkedWriting.h"

#include "model/Format.h"
#include "model/ProjectedGraph.h"
#include "model/TwoPartGraph.h"
#include "output/ByteSink.h"
#include "output/FormatWriter.h"
#include "output/Writers.h"
#include "parallel/WorkPool.h"
#include "shape/Backbone.h"
#include "shape/Projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace dyadform;

const Format FORMATS[] = {Format::GRAPHML, Format::GEXF, Format::JSON, Format::CSV, Format::DOT,
                          Format::PAJEK,   Format::MTX,  Format::SVG,  Format::HTML};

const Chunking CHUNKINGS[] = {{1, 1}, {1, 3}, {2, 2}, {3, 0}, {5, 7}};

// What a writing gave: its bytes, its refusal, the elements the progress was told of.
struct Written {
  std::string bytes;
  std::string refusal;
  std::uint64_t elements = 0;
};

Written writing(Format format, const std::function<void(FormatWriter&)>& drive) {
  StringSink sink;
  // A small buffer, so that the chunks' texts cross its flushes too.
  OutBuffer out(sink, 13);
  std::unique_ptr<FormatWriter> writer = makeFormatWriter(format, out);
  drive(*writer);
  out.flush();
  return {sink.text, writer->refusal(), out.elementCount()};
}

void expectSame(const Written& one, const Written& chunked, const std::string& what) {
  EXPECT_EQ(one.bytes, chunked.bytes) << what;
  EXPECT_EQ(one.refusal, chunked.refusal) << what;
  EXPECT_EQ(one.elements, chunked.elements) << what;
}

std::string named(Format format, const Chunking& chunking) {
  return std::string(formatName(format)) + ", chunks of " + std::to_string(chunking.elements) + ", window " +
         std::to_string(chunking.window);
}

// People and places, pairs met more than once, texts every format escapes, values and
// node attributes missing here and there.
TwoPartGraph crowd(std::uint32_t people, std::uint32_t places, std::uint32_t records, unsigned seed) {
  std::mt19937 random(seed);
  TwoPartGraph graph;
  graph.name = "crowd <&>";
  graph.partNames[0] = "person";
  graph.partNames[1] = "place";
  // Interleaved, as first met: two people, then a place.
  std::vector<std::uint32_t> personNodes, placeNodes;
  while (personNodes.size() < people || placeNodes.size() < places) {
    const bool person = placeNodes.size() >= places || (personNodes.size() < people && graph.nodeCount() % 3 != 2);
    const std::uint32_t n = std::uint32_t(graph.nodeCount());
    (person ? personNodes : placeNodes).push_back(n);
    graph.nodeParts.push_back(person ? 0 : 1);
    graph.nodeTexts.push_back(person ? "p\"" + std::to_string(n) + "\", <" + std::to_string(n % 4) + ">"
                                     : "place &" + std::to_string(n));
  }
  std::vector<std::string> labels;
  Doubles values;
  std::vector<unsigned char> present;
  for (std::uint32_t r = 0; r < records; ++r) {
    // Some people go to many places; some places see many people.
    const std::uint32_t s = personNodes[std::min<std::size_t>(random() % people, random() % people)];
    const std::uint32_t t = placeNodes[random() % places];
    graph.sources.push_back(s);
    graph.targets.push_back(t);
    labels.push_back(graph.nodeTexts[s] + "->" + graph.nodeTexts[t]);
    values.push_back(double(random() % 40) / 8);
    present.push_back(r % 9 == 4 ? 0 : 1);
  }
  graph.holdLabels(std::move(labels));
  graph.edgeValue = ValueColumn("stay", ValueColumn::Values(std::move(values)));
  graph.edgeValue.present = std::move(present);
  ValueColumn age("age", ValueColumn::Values(Integers(graph.nodeCount(), 0)));
  age.present.assign(graph.nodeCount(), 1);
  for (std::size_t n = 0; n < graph.nodeCount(); ++n) {
    std::get<Integers>(age.values)[n] = std::int64_t(n * 7 % 90);
    if (n % 5 == 1) age.present[n] = 0;
  }
  graph.nodeAttributes.push_back(std::move(age));
  return graph;
}

const TwoPartGraph CROWD = crowd(23, 11, 90, 5);

TEST(ChunkedWritingTest, TheTwoPartGraphAndItsNodeListInChunksAreTheSameBytes) {
  WorkPool pool(4);
  for (const bool directed : {false, true}) {
    WriteStyle style;
    style.directed = directed;
    style.dotLabels = directed;
    const TwoPartWriter graph(CROWD, style, true);
    for (Format format : FORMATS) {
      const Written one = writing(format, [&](FormatWriter& w) { graph.write(w); });
      ASSERT_TRUE(one.refusal.empty()) << formatName(format) << ": " << one.refusal;
      for (const Chunking& chunking : CHUNKINGS)
        expectSame(one, writing(format, [&](FormatWriter& w) { graph.write(w, pool, chunking); }),
                   named(format, chunking) + (directed ? ", directed" : ""));
    }
    for (const Chunking& chunking : CHUNKINGS) {
      StringSink one, chunked;
      OutBuffer oneOut(one, 13), chunkedOut(chunked, 13);
      graph.writeNodeList(*makeNodeListWriter(oneOut));
      graph.writeNodeList(*makeNodeListWriter(chunkedOut), pool, chunking);
      oneOut.flush();
      chunkedOut.flush();
      EXPECT_EQ(one.text, chunked.text) << "node list, " << named(Format::CSV, chunking);
    }
  }
}

struct ProjectionCase {
  const char* name;
  unsigned char part;
  Weighting weighting;
  std::optional<std::uint32_t> topK;
  std::optional<BackboneRequest> backbone;
  std::optional<std::uint32_t> shared;
};

TEST(ChunkedWritingTest, AProjectionWalkedInRangesAndWrittenInChunksIsTheSameBytes) {
  const std::optional<std::uint32_t> none;
  const BackboneRequest fixedrow{BackboneModel::FIXEDROW, 0.9, Correction::NONE};
  const BackboneRequest disparity{BackboneModel::DISPARITY, 0.9, Correction::NONE};
  const BackboneRequest fixedcolFdr{BackboneModel::FIXEDCOL, 0.9, Correction::FDR};
  const ProjectionCase cases[] = {
      {"count", 0, {ProjectionWeight::COUNT}, none, {}, none},
      {"places, newman of 0.3 or more", 1, {ProjectionWeight::NEWMAN, {0.3}}, none, {}, none},
      {"jaccard, the top 2", 0, {ProjectionWeight::JACCARD}, 2, {}, none},
      {"mean of the values, missing ones", 0, {ProjectionWeight::MEAN}, none, {}, none},
      {"product, the top 1, shared 2", 0, {ProjectionWeight::PRODUCT}, 1, {}, 2},
      {"count, shared 0", 1, {ProjectionWeight::COUNT}, none, {}, 0},
      {"fixedrow backbone", 0, {ProjectionWeight::COUNT}, none, fixedrow, none},
      {"disparity backbone", 0, {ProjectionWeight::NEWMAN}, none, disparity, none},
      {"fixedcol backbone, fdr, shared 3", 0, {ProjectionWeight::COUNT}, none, fixedcolFdr, 3},
  };
  WorkPool pool(4);
  for (const ProjectionCase& c : cases) {
    Weighting weighting = c.weighting;
    weighting.topK = c.topK;
    GraphProjection projection(CROWD, c.part, weighting, c.backbone, c.shared);
    // A range of a node or two.
    projection.cutRanges(1, 3);
    for (Format format : FORMATS) {
      if (format == Format::SVG) continue;  // drawn for two parts only
      const Written one = writing(format, [&](FormatWriter& w) { ProjectionWriter(projection.graph(), w).write(); });
      ASSERT_TRUE(one.refusal.empty()) << c.name << ", " << formatName(format) << ": " << one.refusal;
      ASSERT_GT(one.elements, projection.graph().nodeCount() + 2) << c.name << ": too few edges to cut";
      for (const Chunking& chunking : CHUNKINGS) {
        const Written chunked =
            writing(format, [&](FormatWriter& w) { ProjectionWriter(projection.graph(), w).write(pool, chunking); });
        expectSame(one, chunked, std::string(c.name) + ", " + named(format, chunking));
      }
    }
  }
}

TEST(ChunkedWritingTest, RangesCostAboutTheSameAndCoverTheNodes) {
  GraphProjection projection(CROWD, 0, Weighting{});
  ProjectionWalk walk(projection.adjacency(), Weighting{});
  for (const std::uint64_t most : {1, 4, 20, 1000}) {
    const std::vector<std::uint32_t> starts = walk.rangeStarts(8, 1, most);
    ASSERT_GE(starts.size(), 2u);
    EXPECT_EQ(starts.front(), 0u);
    EXPECT_EQ(starts.back(), projection.graph().nodeCount());
    for (std::size_t r = 1; r < starts.size(); ++r) EXPECT_LT(starts[r - 1], starts[r]) << "most " << most;
  }
  // One range a node when a range may cost next to nothing; one in all for a big budget.
  EXPECT_EQ(walk.rangeStarts(1000, 1, 1).size(), projection.graph().nodeCount() + 1);
  EXPECT_EQ(walk.rangeStarts(1, 1 << 20, 1 << 20).size(), 2u);
}

// A Pajek weight it cannot hold, on two edges of different chunks: the refusal names the
// first, as one by one, and the output is given up.
TEST(ChunkedWritingTest, TheFirstRefusedEdgeIsTheOneNamed) {
  TwoPartGraph graph = crowd(23, 11, 90, 5);
  std::get<Doubles>(graph.edgeValue.values)[71] = INFINITY;
  std::get<Doubles>(graph.edgeValue.values)[17] = -INFINITY;
  graph.edgeValue.present.clear();
  const TwoPartWriter writer(graph, WriteStyle(), false);
  WorkPool pool(4);
  const Written one = writing(Format::PAJEK, [&](FormatWriter& w) { writer.write(w); });
  ASSERT_NE(one.refusal.find("edge e17 "), std::string::npos) << one.refusal;
  for (const Chunking& chunking : CHUNKINGS) {
    const Written chunked = writing(Format::PAJEK, [&](FormatWriter& w) { writer.write(w, pool, chunking); });
    EXPECT_EQ(one.refusal, chunked.refusal) << named(Format::PAJEK, chunking);
  }
}

}  // namespace
