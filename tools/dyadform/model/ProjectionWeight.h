// The weights of a projection's edges, one row each (model/Choices.h); what each weight
// computes is its struct in shape/Weighting.h, which the projection's walk runs with.
#ifndef DYADFORM_PROJECTIONWEIGHT_H
#define DYADFORM_PROJECTIONWEIGHT_H

#include "model/Choices.h"

#include <string_view>
#include <vector>

namespace dyadform {

enum class ProjectionWeight { COUNT, NEWMAN, JACCARD, PRODUCT, MIN, MEAN };

// The first is the default.
const std::vector<Choice<ProjectionWeight>>& projectionWeightTable();

// "count", "newman", "jaccard", "product", "min", "mean".
bool parseProjectionWeight(std::string_view name, ProjectionWeight& weight);
const char* projectionWeightName(ProjectionWeight weight);

}  // namespace dyadform

#endif
