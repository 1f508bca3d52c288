// The pipeline's last step: the two-part graph or its projection written through the
// format's writer to the sinks. A failed write is answered with "NAME: cannot write:
// reason", NAME being the sink's name, and a value the format cannot hold with "NAME:"
// and the writer's refusal. Either ends the writing, and the projection's walk, at once.
#ifndef DYADFORM_OUTPUTS_H
#define DYADFORM_OUTPUTS_H

#include "app/Pipeline.h"
#include "model/Format.h"
#include "model/TwoPartGraph.h"

#include <string>

namespace dyadform {

// Writes `graph` to sinks.graph and, when given, its node list to sinks.nodes.
bool writeTwoPartGraph(Format format, const TwoPartGraph& graph, const PipelineSinks& sinks, std::string& message);

// Computes the projection of `result` and writes it to sinks.graph while computing, and
// its node list to sinks.nodes when given; `summary` gets its size.
bool writeProjection(Format format, const TwoPartGraph& result, const ProjectionRequest& request,
                     const PipelineSinks& sinks, Summary::Projected& summary, std::string& message);

}  // namespace dyadform

#endif
