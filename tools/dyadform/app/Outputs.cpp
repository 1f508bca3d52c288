#include "app/Outputs.h"

#include "output/ProjectionWriter.h"
#include "output/Writers.h"
#include "shape/Projection.h"

#include <cstring>

namespace dyadform {

namespace {

std::string writeError(const ByteSink& sink, const OutBuffer& out) {
  return sink.name() + ": cannot write: " + std::strerror(out.error());
}

}  // namespace

bool writeProjection(Format format, const TwoPartGraph& result, const ProjectionRequest& request,
                     const PipelineSinks& sinks, Summary::Projected& summary, std::string& message) {
  Projection projection(result.nodeParts, result.sources, result.targets, request.part);
  ProjectedGraph graph = projectedGraph(result, projection, request.part, request.weight);
  OutBuffer out(*sinks.graph);
  if (sinks.written) out.watch(sinks.written);
  ProjectionWriter writer(format, graph, out);
  writer.begin();
  projection.run(request.weight, request.minWeight.value_or(0), writer);
  writer.end();
  if (!out.flush()) {
    message = writeError(*sinks.graph, out);
    return false;
  }
  if (sinks.nodes != nullptr) {
    OutBuffer nodesOut(*sinks.nodes);
    if (sinks.written) {
      std::uint64_t before = out.elementCount();
      nodesOut.watch([&sinks, before](std::uint64_t count) { sinks.written(before + count); });
    }
    writeProjectedNodes(graph, nodesOut);
    if (!nodesOut.flush()) {
      message = writeError(*sinks.nodes, nodesOut);
      return false;
    }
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
    writeGraph(format, graph, out);
    before = out.elementCount();
    if (!out.flush()) {
      message = writeError(*sinks.graph, out);
      return false;
    }
  }
  if (sinks.nodes != nullptr) {
    OutBuffer out(*sinks.nodes);
    if (sinks.written) out.watch([&sinks, before](std::uint64_t count) { sinks.written(before + count); });
    writeCsvNodes(graph, out);
    if (!out.flush()) {
      message = writeError(*sinks.nodes, out);
      return false;
    }
  }
  return true;
}

}  // namespace dyadform
