// The projections of a two-part graph over time windows (shape/TimeWindows.h): one
// projection a window, of the records in it, each as shape/Projection.h makes it (its
// weights, keep-rule, top-k and backbone applied within the window), handed out as one
// walk: for each window that holds records, in order, windowBegins(k) and then its
// edges, as (u, v) indexes of the projected part of the whole graph. The written graph has
// every node of that part, once; its edges carry their window's bounds.
//
// Cost: a window costs its records (their sort, its adjacency, its walk), plus one
// pass over its nodes; memory is one window's projection at a time and three numbers a
// node of the whole graph, whatever the number of windows.
#ifndef DYADFORM_WINDOWEDPROJECTION_H
#define DYADFORM_WINDOWEDPROJECTION_H

#include "model/ProjectedGraph.h"
#include "model/TwoPartGraph.h"
#include "parallel/WorkPool.h"
#include "shape/Backbone.h"
#include "shape/Projection.h"
#include "shape/TimeWindows.h"
#include "shape/Weighting.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dyadform {

class WindowedProjection : public ProjectedEdges {
 public:
  // `source` (whose edge r is record r of `windows`) and `windows` must outlive it.
  WindowedProjection(const TwoPartGraph& source, const TimeWindows& windows, unsigned char part,
                     const Weighting& weighting, const std::optional<BackboneRequest>& backbone = std::nullopt,
                     std::optional<std::uint32_t> sharedListed = std::nullopt, WorkPool* pool = nullptr);
  ~WindowedProjection() override;

  const ProjectedGraph& graph() const { return projected; }
  void walk(ProjectedEdgeVisitor& visitor) const override;
  void appendShared(std::uint32_t u, std::uint32_t v, std::uint32_t limit, std::string& out) const override;

  // Calls `each` with every window's number and its projection (of the window's nodes
  // only, in the graph's order), one window after the other, the projection alive during
  // the call; windows without records are skipped.
  void forEachWindow(const std::function<void(std::size_t, const Projection&)>& each) const;

 private:
  struct Window;
  // Makes `current` the projection of window k.
  void enter(std::size_t k) const;

  const TwoPartGraph& twoParts;
  const TimeWindows& windows;
  unsigned char part;
  Weighting weighting;
  std::optional<BackboneRequest> backboneRequest;
  std::optional<std::uint32_t> sharedListed;
  WorkPool* pool;
  // The projected part's nodes (indexes of the two-part graph), and each node's index
  // among them (or among the other part's).
  std::vector<std::uint32_t> projectedNodes;
  std::vector<std::uint32_t> indexInPart;
  ProjectedGraph projected;
  // The window being walked.
  mutable std::unique_ptr<Window> current;
};

}  // namespace dyadform

#endif
