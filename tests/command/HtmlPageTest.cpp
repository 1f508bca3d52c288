// The HTML writer: what the page holds and how it grows, and the graphs it refuses. What
// the page shows is tested in a browser (tests/command/browser).
#include "output/HtmlPage.h"

#include "model/TwoPartGraph.h"
#include "output/ByteSink.h"
#include "output/FormatWriter.h"
#include "output/Writers.h"

#include "CommandTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace dyadform;

// `people` women, each at one of ten events, and `edges` records among them.
TwoPartGraph attendance(std::uint32_t people, std::uint32_t edges) {
  TwoPartGraph graph;
  graph.name = "attendance";
  graph.partNames[0] = "woman";
  graph.partNames[1] = "event";
  // Events take the node numbers 0 to 9 and women start at 10, so a record's source is 10 plus the
  // woman and its target is the event's own number.
  for (std::uint32_t e = 0; e < 10; ++e) {
    graph.nodeTexts.push_back("event " + std::to_string(e));
    graph.nodeParts.push_back(1);
  }
  for (std::uint32_t p = 0; p < people; ++p) {
    graph.nodeTexts.push_back("woman " + std::to_string(p));
    graph.nodeParts.push_back(0);
  }
  std::vector<std::string> labels;
  for (std::uint32_t k = 0; k < edges; ++k) {
    graph.sources.push_back(10 + k % people);
    // Adding k / people moves a woman one event on in each round: with 50 women, record 0 puts
    // woman 0 at event 0 and record 50 puts her at event 1. By k % 10 alone she would stay at
    // event 0, since 50 is a multiple of 10.
    graph.targets.push_back((k / people + k) % 10);
    labels.push_back("a record");
  }
  graph.holdLabels(std::move(labels));
  graph.edgeValue = ValueColumn("viewMetric", ValueColumn::Values(Doubles(edges, 0)));
  return graph;
}

struct Written {
  std::string page;
  std::string refusal;
};

Written page(const TwoPartGraph& graph) {
  StringSink bytes;
  OutBuffer out(bytes, 4096);
  std::unique_ptr<FormatWriter> sink = makeFormatWriter(Format::HTML, out);
  TwoPartWriter(graph, WriteStyle{}, true).write(*sink);
  // Up to 4096 bytes may still wait in the buffer; without this the page would lose its end.
  out.flush();
  return {bytes.text, sink->refusal()};
}

TEST(HtmlPageTest, AnEdgeCostsAtMostSixteenBytes) {
  const std::size_t thousand = page(attendance(50, 1000)).page.size();
  // Both graphs have the same 60 nodes, so the subtraction cancels what does not grow with the
  // edges and leaves the cost of 2000 records, 32000 bytes at most.
  const std::size_t threeThousand = page(attendance(50, 3000)).page.size();
  EXPECT_LE(threeThousand - thousand, 16u * 2000);
}

TEST(HtmlPageTest, NoTextEndsTheScriptsEarly) {
  TwoPartGraph graph = attendance(3, 4);
  graph.name = "who </script><b>";
  // Node 10 is the first woman.
  graph.nodeTexts[10] = "</script><script>alert(1)</script>";
  graph.partNames[0] = "<!-- part";
  const std::string html = page(graph).page;
  EXPECT_NE(html.find("<title>who &lt;/script&gt;&lt;b&gt;</title>"), std::string::npos);
  std::size_t closings = 0;
  for (std::size_t at = html.find("</script"); at != std::string::npos; at = html.find("</script", at + 1)) ++closings;
  // The page has two scripts of its own; a closing tag let through from a text would raise the
  // count.
  EXPECT_EQ(closings, 2u);
  EXPECT_EQ(html.find("<!--"), std::string::npos);
  EXPECT_EQ(html.find("alert"), std::string::npos);
}

TEST(HtmlPageTest, AGraphPastTheNodeLimitIsRefusedNamingMinWeight) {
  // The ten events come on top of the women, which puts the graph ten nodes past the limit.
  const Written written = page(attendance(HTML_NODE_LIMIT, HTML_NODE_LIMIT));
  EXPECT_NE(written.refusal.find("at most " + std::to_string(HTML_NODE_LIMIT) + " nodes"), std::string::npos)
      << written.refusal;
  EXPECT_NE(written.refusal.find("--min-weight"), std::string::npos);
  EXPECT_NE(written.refusal.find("--top-k"), std::string::npos);
  EXPECT_NE(written.refusal.find("--backbone"), std::string::npos);
  EXPECT_EQ(written.page.find("<script"), std::string::npos);
}

}  // namespace
