// The projection a request asks for, made: of the whole two-part graph
// (shape/Projection.h), one per time window (--window, shape/WindowedProjection.h), or
// within a time (--within, shape/WithinProjection.h). Writers and estimates read the
// graph they all give.
#ifndef DYADFORM_PROJECTIONS_H
#define DYADFORM_PROJECTIONS_H

#include "app/Plan.h"
#include "model/ProjectedGraph.h"
#include "model/TwoPartGraph.h"
#include "parallel/WorkPool.h"
#include "shape/Projection.h"
#include "shape/TimeWindows.h"
#include "shape/WindowedProjection.h"
#include "shape/WithinProjection.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dyadform {

struct ChosenProjection {
  std::unique_ptr<GraphProjection> whole;
  std::unique_ptr<TimeWindows> windows;
  std::unique_ptr<WindowedProjection> windowed;
  std::unique_ptr<WithinProjection> within;

  const ProjectedGraph& graph() const;
};

// Makes the projection of `source` that `request` asks for; `source` must outlive it.
// False with the message when the request's lengths of time do not fit the graph's times
// (shape/TimeWindows.h, shape/WithinProjection.h).
// `pool`, when given, spreads a backbone's computations; `stopped`, when given, may cut
// fdsm's samples of a whole projection short (shape/Backbone.h), for a caller that then
// throws the projection away.
bool chooseProjection(const TwoPartGraph& source, const ProjectionRequest& request, ChosenProjection& chosen,
                      std::string& message, WorkPool* pool = nullptr, const std::function<bool()>& stopped = nullptr);

// What --estimate says of the windows: in `lines`, each window's bounds, records and
// projected edges (found by walking it), one line a window that holds records; answered,
// the number of windows and of edges in all.
std::string windowsEstimate(const ChosenProjection& chosen, std::vector<std::string>& lines);

}  // namespace dyadform

#endif
