#include "app/Outputs.h"

#include "output/FormatWriter.h"
#include "output/Writers.h"
#include "shape/EdgeMerge.h"
#include "shape/Projection.h"

#include <cstring>

namespace dyadform {

namespace {

// The writing of `writer` through `out` to `bytes` ended well: nothing refused, every byte
// written.
bool flushed(const FormatWriter& writer, OutBuffer& out, const ByteSink& bytes, std::string& message) {
  if (!writer.refusal().empty()) {
    message = bytes.name() + ": " + writer.refusal();
    return false;
  }
  if (out.flush()) return true;
  message = bytes.name() + ": cannot write: " + std::strerror(out.error());
  return false;
}

}  // namespace

bool writeProjection(Format format, const TwoPartGraph& result, const ProjectionRequest& request,
                     const PipelineOutputs& outputs, Summary::Projected& summary, std::string& message) {
  const GraphProjection projection(result, request.part, {request.weight, {request.minWeight.value_or(0)}});
  const ProjectedGraph& graph = projection.graph();
  OutBuffer out(*outputs.graph);
  if (outputs.written) out.watch(outputs.written);
  std::unique_ptr<FormatWriter> formatWriter = makeFormatWriter(format, out);
  ProjectionWriter writer(graph, *formatWriter);
  writer.write();
  if (!flushed(*formatWriter, out, *outputs.graph, message)) return false;
  if (outputs.nodes != nullptr) {
    OutBuffer nodesOut(*outputs.nodes);
    if (outputs.written) {
      const std::uint64_t before = out.elementCount();
      nodesOut.watch([&outputs, before](std::uint64_t count) { outputs.written(before + count); });
    }
    std::unique_ptr<FormatWriter> nodeList = makeNodeListWriter(nodesOut);
    writer.writeNodeList(*nodeList);
    if (!flushed(*nodeList, nodesOut, *outputs.nodes, message)) return false;
  }
  summary.partName = result.partNames[request.part];
  summary.nodes = graph.nodeCount();
  summary.edges = writer.edgeCount();
  return true;
}

bool writeTwoPartGraph(Format format, const WriteStyle& style, const TwoPartGraph& graph,
                       const PipelineOutputs& outputs, std::string& message) {
  std::uint64_t before = 0;
  {
    OutBuffer out(*outputs.graph);
    if (outputs.written) out.watch(outputs.written);
    std::unique_ptr<FormatWriter> formatWriter = makeFormatWriter(format, out);
    const bool pairsRepeat = formatWriter->needsMultigraph() && !graph.recordCounts &&
                             repeatedPairs(graph.nodeCount(), graph.sources, graph.targets) > 0;
    TwoPartWriter(graph, style, pairsRepeat).write(*formatWriter);
    if (!flushed(*formatWriter, out, *outputs.graph, message)) return false;
    before = out.elementCount();
  }
  if (outputs.nodes != nullptr) {
    OutBuffer out(*outputs.nodes);
    if (outputs.written) out.watch([&outputs, before](std::uint64_t count) { outputs.written(before + count); });
    std::unique_ptr<FormatWriter> nodeList = makeNodeListWriter(out);
    TwoPartWriter(graph, style, false).writeNodeList(*nodeList);
    if (!flushed(*nodeList, out, *outputs.nodes, message)) return false;
  }
  return true;
}

}  // namespace dyadform
