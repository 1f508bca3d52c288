/*
 * Turns a finished two-part graph, or a projection chosen from it, into bytes, or measures how
 * many bytes a projection would take. A real run goes from graph writer to format writer to
 * OutBuffer to byte sink, and a failure at the end of the graph's writing stops the node list from
 * being started. The estimate sends the same kind of writers into a sink that only counts, with a
 * sampling visitor between the walk and the writer. Progress over the graph and its node list is
 * reported as one running count.
 */
#include "app/Outputs.h"

#include "app/Projections.h"
#include "output/FormatWriter.h"
#include "output/WindowedEdges.h"
#include "output/Writers.h"
#include "shape/EdgeMerge.h"
#include "shape/Projection.h"

#include "model/MessageText.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace dyadform {

namespace {

// The writing of `writer` through `out` to `bytes` ended well: nothing refused, every byte
// written.
bool flushed(const FormatWriter& writer, OutBuffer& out, const ByteSink& bytes, std::string& message) {
  // The writer's refusal is looked at before the flush, so it is the message given even if the
  // sink has failed too, and what is still buffered is then not flushed here.
  if (!writer.refusal().empty()) {
    message = bytes.name() + ": " + writer.refusal();
    return false;
  }
  if (out.flush()) return true;
  message = bytes.name() + ": cannot write: " + std::strerror(out.error());
  return false;
}

// Discards what it is given, counting the bytes.
class CountingSink : public ByteSink {
 public:
  CountingSink() : ByteSink("<estimate>") {}
  bool write(const char*, std::size_t size, int&) override {
    bytes += size;
    return true;
  }
  // Grows only when the OutBuffer in front passes its bytes on, so a reading is exact only just
  // after a flush.
  std::uint64_t bytes = 0;
};

// Counts the walk's edges and writes an even sample of them, each measured alone (with
// what the writer holds back until its end): the edges at every `stride`-th place; once
// the sample is full, every other one is dropped and the stride doubles, so the sample
// stays spread over the whole walk.
class SampledEdges : public ProjectedEdgeVisitor {
 public:
  SampledEdges(ProjectionWriter& to, OutBuffer& buffer, CountingSink& bytes)
      : writer(to), out(buffer), counter(bytes) {}
  void windowBegins(std::size_t k) override { writer.windowBegins(k); }
  void edge(std::uint32_t u, std::uint32_t v, std::uint32_t shared, double weight) override {
    // With stride 4 the places 0, 4, 8 and so on are measured; the others are counted in `seen`
    // but never reach the writer.
    if (seen++ % stride != 0) return;
    // Empties the buffer first, so that bytes left from earlier writing are not charged to this
    // edge.
    out.flush();
    const std::uint64_t before = counter.bytes + writer.heldBytes();
    writer.edge(u, v, shared, weight);
    out.flush();
    sizes.push_back(counter.bytes + writer.heldBytes() - before);
    if (sizes.size() < 2 * ESTIMATE_SAMPLE) return;
    // Keeping the even indexes leaves just the places the doubled stride would have chosen. The
    // first time, 131,072 sizes for places 0 to 131,071 become 65,536 for places 0, 2, up to
    // 131,070, and place 131,072 is the next one measured. Copying in place works because index 2k
    // is never behind k.
    for (std::size_t k = 0; 2 * k < sizes.size(); ++k) sizes[k] = sizes[2 * k];
    sizes.resize(sizes.size() / 2);
    stride *= 2;
  }
  std::uint64_t seen = 0;
  std::uint64_t stride = 1;
  std::vector<std::uint64_t> sizes;

 private:
  ProjectionWriter& writer;
  OutBuffer& out;
  CountingSink& counter;
};

// "312 GB" for a size past a kilobyte: outputs are spoken of in powers of ten.
std::string roundedBytes(double bytes) {
  const char* units[] = {"bytes", "kB", "MB", "GB", "TB", "PB"};
  int unit = 0;
  // Stops at PB, so a larger size is a longer number of PB. 5,940 becomes 5.94 and prints as "5.9
  // kB"; 312,400,000,000 prints as "312 GB".
  while (bytes >= 1000 && unit < 5) {
    bytes /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, bytes < 10 ? "%.1f %s" : "%.0f %s", bytes, units[unit]);
  return text;
}

}  // namespace

OutputEstimate estimateProjectionOutput(Format format, const TwoPartGraph& result, const ProjectionRequest& request,
                                        WorkPool* pool) {
  ChosenProjection projection;
  std::string ignored;
  // The pipeline has made the same projection once already, with its message.
  if (!chooseProjection(result, request, projection, ignored, pool)) return OutputEstimate();
  CountingSink counter;
  OutBuffer out(counter);
  std::unique_ptr<FormatWriter> formatWriter = makeFormatWriter(format, out);
  ProjectionWriter writer(projection.graph(), *formatWriter);
  OutputEstimate estimate;
  writer.begin();
  // The opening bytes must reach the counter before `head` is read; they are written once and must
  // not be scaled with the edges.
  out.flush();
  const std::uint64_t head = counter.bytes;
  SampledEdges sample(writer, out, counter);
  projection.graph().edges->walk(sample);
  // What end() adds beyond the sample's bytes held back: a Matrix Market header, whose
  // count of entries is the sample's.
  const std::uint64_t beforeEnd = counter.bytes + writer.heldBytes();
  writer.end();
  out.flush();
  std::uint64_t sampledBytes = 0;
  for (std::uint64_t size : sample.sizes) sampledBytes += size;
  estimate.edges = sample.seen;
  estimate.sampled = sample.sizes.size();
  // A projection without edges has an empty sample, and the test avoids dividing zero by zero.
  const double perEdge = estimate.sampled == 0 ? 0.0 : double(sampledBytes) / double(estimate.sampled);
  // The opening and closing bytes count once, and only the edges' share is scaled. For 1,000,000
  // edges the stride ends at 8 with 125,000 measured; if those took 2,500,000 bytes, that is 20 an
  // edge and 20,000,000 in all. When every edge was measured the integer sum is used as it is,
  // with no rounding.
  estimate.bytes =
      head + (counter.bytes - beforeEnd) +
      (estimate.sampled == estimate.edges ? sampledBytes : std::uint64_t(perEdge * double(estimate.edges) + 0.5));
  return estimate;
}

// The text opens with "; " because the pipeline appends it to the projection's own estimate. Equal
// `sampled` and `edges`, zero included, mean an exact size; otherwise a rounded figure comes first
// and the full one follows in brackets.
std::string outputEstimateText(const OutputEstimate& estimate, Format format, Compression compression) {
  std::string text = std::string("; written as ") + formatName(format) + ", the output would be ";
  const std::string before = compression == Compression::NONE
                                 ? std::string("before any compression")
                                 : std::string("before ") + compressionName(compression) + " compression";
  if (estimate.sampled == estimate.edges) {
    text += groupedCount(std::size_t(estimate.bytes)) + " bytes";
    return compression == Compression::NONE ? text : text + " " + before;
  }
  return text + "about " + roundedBytes(double(estimate.bytes)) + " (" + groupedCount(std::size_t(estimate.bytes)) +
         " bytes, measured on " + groupedCount(std::size_t(estimate.sampled)) + " of its edges spread over the walk; " +
         before + ")";
}

bool writeProjection(Format format, const WriteStyle& style, const TwoPartGraph& result,
                     const ProjectionRequest& request, const PipelineOutputs& outputs, Summary::Projected& summary,
                     std::string& message, WorkPool* pool) {
  // The two overloads take the pool and the message in opposite order, which is what sends both
  // calls to the one doing the work. The local pool lives until that call returns.
  if (pool == nullptr) {
    WorkPool one;
    return writeProjection(format, style, result, request, outputs, summary, one, message);
  }
  return writeProjection(format, style, result, request, outputs, summary, *pool, message);
}

bool writeProjection(Format format, const WriteStyle& style, const TwoPartGraph& result,
                     const ProjectionRequest& request, const PipelineOutputs& outputs, Summary::Projected& summary,
                     WorkPool& pool, std::string& message, const Chunking& chunking) {
  ChosenProjection projection;
  if (!chooseProjection(result, request, projection, message, &pool)) return false;
  const ProjectedGraph& graph = projection.graph();
  OutBuffer out(*outputs.graph);
  if (outputs.written) out.watch(outputs.written);
  std::unique_ptr<FormatWriter> formatWriter = makeFormatWriter(format, out);
  // Over time windows, GEXF writes each edge once with its windows: they are grouped
  // by pair on their way.
  std::unique_ptr<FormatWriter> grouped;
  if (projection.windows && format == Format::GEXF)
    grouped = std::make_unique<WindowedEdges>(out, *formatWriter, projection.windows->starts, projection.windows->ends);
  ProjectionWriter writer(graph, grouped ? *grouped : *formatWriter, style);
  writer.write(pool, chunking);
  // Both writers share `out`, but each keeps its own refusal, so the wrapper and the format writer
  // inside it are checked in turn.
  if (grouped && !flushed(*grouped, out, *outputs.graph, message)) return false;
  if (!flushed(*formatWriter, out, *outputs.graph, message)) return false;
  if (outputs.nodes != nullptr) {
    OutBuffer nodesOut(*outputs.nodes);
    if (outputs.written) {
      // The node list has its own buffer, whose count starts afresh; adding the graph's total
      // keeps progress from falling back. After 1,000 elements of graph, the 200th of the list is
      // reported as 1,200.
      const std::uint64_t before = out.elementCount();
      nodesOut.watch([&outputs, before](std::uint64_t count) { outputs.written(before + count); });
    }
    std::unique_ptr<FormatWriter> nodeList = makeNodeListWriter(nodesOut);
    writer.writeNodeList(*nodeList, pool, chunking);
    if (!flushed(*nodeList, nodesOut, *outputs.nodes, message)) return false;
  }
  summary.partName = result.partNames[request.part];
  summary.nodes = graph.nodeCount();
  // The edges are found while they are written, so their number is read only after the writing; on
  // a failure `summary` is left untouched.
  summary.edges = writer.edgeCount();
  return true;
}

bool writeTwoPartGraph(Format format, const WriteStyle& style, const TwoPartGraph& graph,
                       const PipelineOutputs& outputs, std::string& message) {
  WorkPool one;
  return writeTwoPartGraph(format, style, graph, outputs, one, message);
}

bool writeTwoPartGraph(Format format, const WriteStyle& style, const TwoPartGraph& graph,
                       const PipelineOutputs& outputs, WorkPool& pool, std::string& message, const Chunking& chunking) {
  std::uint64_t before = 0;
  {
    OutBuffer out(*outputs.graph);
    if (outputs.written) out.watch(outputs.written);
    std::unique_ptr<FormatWriter> formatWriter = makeFormatWriter(format, out);
    // The cheap tests come first, so pairs are searched for repeats only when the format needs to
    // know and the graph has no record counts.
    const bool pairsRepeat = formatWriter->needsMultigraph() && !graph.recordCounts &&
                             repeatedPairs(graph.nodeCount(), graph.sources, graph.targets) > 0;
    TwoPartWriter(graph, style, pairsRepeat).write(*formatWriter, pool, chunking);
    if (!flushed(*formatWriter, out, *outputs.graph, message)) return false;
    // Taken before the buffer goes out of scope, as the offset for the node list's progress.
    before = out.elementCount();
  }
  if (outputs.nodes != nullptr) {
    OutBuffer out(*outputs.nodes);
    if (outputs.written) out.watch([&outputs, before](std::uint64_t count) { outputs.written(before + count); });
    std::unique_ptr<FormatWriter> nodeList = makeNodeListWriter(out);
    TwoPartWriter(graph, style, false).writeNodeList(*nodeList, pool, chunking);
    if (!flushed(*nodeList, out, *outputs.nodes, message)) return false;
  }
  return true;
}

}  // namespace dyadform
