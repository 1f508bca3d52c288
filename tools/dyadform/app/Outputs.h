// The pipeline's last step: the two-part graph or its projection written through the
// format's writer to the byte sinks of PipelineOutputs. A failed write is answered with
// "NAME: cannot write: reason", NAME being the byte sink's name, and a value the format
// cannot hold with "NAME:" and the writer's refusal. Either ends the writing, and the
// projection's walk, at once.
#ifndef DYADFORM_OUTPUTS_H
#define DYADFORM_OUTPUTS_H

#include "app/Pipeline.h"
#include "model/Compression.h"
#include "model/Format.h"
#include "model/TwoPartGraph.h"
#include "output/ChunkedWriting.h"
#include "parallel/WorkPool.h"

#include <string>

namespace dyadform {

// Writes `graph` to outputs.graph and, when given, its node list to outputs.nodes; on
// `pool`, formatted in chunks (output/ChunkedWriting.h), the same bytes whatever its
// threads. Without a pool, on one thread.
bool writeTwoPartGraph(Format format, const WriteStyle& style, const TwoPartGraph& graph,
                       const PipelineOutputs& outputs, std::string& message);
bool writeTwoPartGraph(Format format, const WriteStyle& style, const TwoPartGraph& graph,
                       const PipelineOutputs& outputs, WorkPool& pool, std::string& message,
                       const Chunking& chunking = {});

// Computes the projection of `result` and writes it to outputs.graph while computing, and
// its node list to outputs.nodes when given; `summary` gets its size. On `pool` (the
// backbone's computations, the walk's ranges, the writing), the same bytes whatever its
// threads; without one, on one thread.
bool writeProjection(Format format, const WriteStyle& style, const TwoPartGraph& result,
                     const ProjectionRequest& request, const PipelineOutputs& outputs, Summary::Projected& summary,
                     std::string& message, WorkPool* pool = nullptr);
bool writeProjection(Format format, const WriteStyle& style, const TwoPartGraph& result,
                     const ProjectionRequest& request, const PipelineOutputs& outputs, Summary::Projected& summary,
                     WorkPool& pool, std::string& message, const Chunking& chunking = {});

// What --estimate foresees of the projection's output: its edges, found by the same walk
// a run makes, and its bytes in the format. Every edge up to ESTIMATE_SAMPLE is written to
// a counter, so a small output is measured exactly; past that, an even sample of the
// walk's edges (every k-th, k doubling as the walk goes on) stands for them all.
struct OutputEstimate {
  std::uint64_t edges = 0;
  std::uint64_t bytes = 0;
  // The edges written to measure them; all of them when the bytes are exact.
  std::uint64_t sampled = 0;
};
constexpr std::uint64_t ESTIMATE_SAMPLE = 1 << 16;
OutputEstimate estimateProjectionOutput(Format format, const TwoPartGraph& result, const ProjectionRequest& request,
                                        WorkPool* pool = nullptr);
// "; written as graphml, the output would be 5,940 bytes" (or "about 312 GB (...)"), with
// "before gzip compression" for a compressed output, whose size on disk is not foreseen.
std::string outputEstimateText(const OutputEstimate& estimate, Format format,
                               Compression compression = Compression::NONE);

}  // namespace dyadform

#endif
