/*
 * Maps the projection weights to their names and back through one table, with the default in the
 * first row. The weights themselves are not computed here.
 */
#include "model/ProjectionWeight.h"

namespace dyadform {

const std::vector<Choice<ProjectionWeight>>& projectionWeightTable() {
  static const std::vector<Choice<ProjectionWeight>> table = {
      {ProjectionWeight::COUNT, "count", nullptr, "count (shared neighbours, the default)"},
      {ProjectionWeight::NEWMAN, "newman", nullptr, "newman (collaboration weight)"},
      {ProjectionWeight::JACCARD, "jaccard", nullptr, nullptr},
      {ProjectionWeight::PRODUCT, "product", nullptr, nullptr},
      {ProjectionWeight::MIN, "min", nullptr, nullptr},
      {ProjectionWeight::MEAN, "mean", nullptr, "mean (of the two edges' values, summed over the shared neighbours)"},
  };
  // The table is a function-local static, so the reference returned stays valid for the rest of
  // the run.
  return table;
}

bool parseProjectionWeight(std::string_view name, ProjectionWeight& weight) {
  const Choice<ProjectionWeight>* row = findChoice(projectionWeightTable(), name);
  // A failed lookup returns before weight is written, so the caller keeps its earlier value.
  if (row == nullptr) return false;
  weight = row->value;
  return true;
}

const char* projectionWeightName(ProjectionWeight weight) { return choiceRow(projectionWeightTable(), weight).name; }

}  // namespace dyadform
