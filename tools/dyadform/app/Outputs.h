// The pipeline's last step: the two-part graph or its projection written through the
// format's writer to the byte sinks of PipelineOutputs. A failed write is answered with
// "NAME: cannot write: reason", NAME being the byte sink's name, and a value the format
// cannot hold with "NAME:" and the writer's refusal. Either ends the writing, and the
// projection's walk, at once.
#ifndef DYADFORM_OUTPUTS_H
#define DYADFORM_OUTPUTS_H

#include "app/Pipeline.h"
#include "model/Format.h"
#include "model/TwoPartGraph.h"

#include <string>

namespace dyadform {

// Writes `graph` to outputs.graph and, when given, its node list to outputs.nodes.
bool writeTwoPartGraph(Format format, const WriteStyle& style, const TwoPartGraph& graph,
                       const PipelineOutputs& outputs, std::string& message);

// Computes the projection of `result` and writes it to outputs.graph while computing, and
// its node list to outputs.nodes when given; `summary` gets its size.
bool writeProjection(Format format, const TwoPartGraph& result, const ProjectionRequest& request,
                     const PipelineOutputs& outputs, Summary::Projected& summary, std::string& message);

}  // namespace dyadform

#endif
