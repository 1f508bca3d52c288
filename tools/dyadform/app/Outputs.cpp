#include "app/Outputs.h"

#include "output/FormatSink.h"
#include "output/Writers.h"
#include "shape/EdgeMerge.h"
#include "shape/Projection.h"

#include <cstring>

namespace dyadform {

namespace {

bool flushed(OutBuffer& out, const ByteSink& sink, std::string& message) {
  if (out.flush()) return true;
  message = sink.name() + ": cannot write: " + std::strerror(out.error());
  return false;
}

}  // namespace

bool writeProjection(Format format, const TwoPartGraph& result, const ProjectionRequest& request,
                     const PipelineSinks& sinks, Summary::Projected& summary, std::string& message) {
  Projection projection(result.nodeParts, result.sources, result.targets, request.part);
  ProjectedGraph graph = projectedGraph(result, projection, request.part, request.weight);
  const double minWeight = request.minWeight.value_or(0);
  OutBuffer out(*sinks.graph);
  if (sinks.written) out.watch(sinks.written);
  std::unique_ptr<FormatSink> sink = makeFormatSink(format, out);
  ProjectionWriter writer(graph, *sink);
  writer.begin();
  projection.run(request.weight, minWeight, writer);
  writer.end();
  if (!flushed(out, *sinks.graph, message)) return false;
  if (sinks.nodes != nullptr) {
    OutBuffer nodesOut(*sinks.nodes);
    if (sinks.written) {
      const std::uint64_t before = out.elementCount();
      nodesOut.watch([&sinks, before](std::uint64_t count) { sinks.written(before + count); });
    }
    writer.writeNodeList(*makeNodeListSink(nodesOut));
    if (!flushed(nodesOut, *sinks.nodes, message)) return false;
  }
  summary.partName = result.partNames[request.part];
  summary.nodes = graph.nodeCount();
  summary.edges = writer.edgeCount();
  return true;
}

bool writeTwoPartGraph(Format format, const TwoPartGraph& graph, const PipelineSinks& sinks, std::string& message) {
  std::uint64_t before = 0;
  {
    OutBuffer out(*sinks.graph);
    if (sinks.written) out.watch(sinks.written);
    std::unique_ptr<FormatSink> sink = makeFormatSink(format, out);
    const bool pairsRepeat = sink->needsMultigraph() && !graph.recordCounts &&
                             repeatedPairs(graph.nodeCount(), graph.sources, graph.targets) > 0;
    TwoPartWriter(graph, sinks.style, pairsRepeat).write(*sink);
    if (!flushed(out, *sinks.graph, message)) return false;
    before = out.elementCount();
  }
  if (sinks.nodes != nullptr) {
    OutBuffer out(*sinks.nodes);
    if (sinks.written) out.watch([&sinks, before](std::uint64_t count) { sinks.written(before + count); });
    TwoPartWriter(graph, sinks.style, false).writeNodeList(*makeNodeListSink(out));
    if (!flushed(out, *sinks.nodes, message)) return false;
  }
  return true;
}

}  // namespace dyadform
