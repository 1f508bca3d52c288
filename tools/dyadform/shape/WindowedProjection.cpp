/*
 * Projects a two-part graph once per time window and passes the edges on as edges of the whole
 * graph. For each window with records, enter() builds a small graph numbered from 0, its
 * projection, its walker and, when asked for, its backbone. walk() runs that walker through an
 * adapter that turns window indexes back into indexes of the whole projected part. All of this
 * lives in the one mutable member current, which the const methods share, so only one walk or
 * forEachWindow() may run on an object at a time.
 */
#include "shape/WindowedProjection.h"

#include <algorithm>

namespace dyadform {

// One window's graph: its records' nodes, in the graph's order, and their projection.
struct WindowedProjection::Window {
  std::size_t number = 0;
  std::vector<std::uint32_t> records;
  // The window's nodes (indexes of the two-part graph), and their parts and texts.
  std::vector<std::uint32_t> nodes;
  // Parallel to nodes, as nodeTexts is; nodeTexts is filled only when shared neighbours are to be
  // listed.
  std::vector<unsigned char> nodeParts;
  std::vector<std::string> nodeTexts;
  std::vector<std::uint32_t> sources, targets;
  // Filled only for a weighting that reads values, one a record in the order of records.
  ValueColumn values;
  // Declared before the walker and the backbone, which are made from it, so that it is destroyed
  // after them.
  std::unique_ptr<Projection> projection;
  std::unique_ptr<ProjectionWalk> walker;
  std::unique_ptr<Backbone> backbone;
  // Index among the window's projected nodes of each projected node of the whole graph
  // that is in the window, for appendShared.
  std::vector<std::uint32_t> localOfGlobal;
};

namespace {

// Hands on a window's edges as edges of the whole graph's projected part.
class ToWholeGraph : public ProjectedEdgeVisitor {
 public:
  ToWholeGraph(const std::vector<std::uint32_t>& windowNodes, const std::vector<std::uint32_t>& projectedNodes,
               const std::vector<std::uint32_t>& indexInPart, ProjectedEdgeVisitor& to)
      : local(windowNodes), nodes(projectedNodes), index(indexInPart), next(to) {}
  void edge(std::uint32_t u, std::uint32_t v, std::uint32_t shared, double weight) override {
    next.edge(whole(u), whole(v), shared, weight);
  }
  void significantEdge(std::uint32_t u, std::uint32_t v, std::uint32_t shared, double weight,
                       const Significance& significance) override {
    next.significantEdge(whole(u), whole(v), shared, weight, significance);
  }
  bool stopped() const override { return next.stopped(); }

 private:
  // Projected node u of the window: nodes[u] is its index in the window's graph.
  std::uint32_t whole(std::uint32_t u) const { return index[local[nodes[u]]]; }

  // Three numberings are chained. With window nodes {2, 5, 9} of which {1, 2} are projected, the
  // window's projected node 1 is node 2 of the window, node 9 of the whole graph, and so index[9]
  // in the projected part.
  const std::vector<std::uint32_t>& local;
  const std::vector<std::uint32_t>& nodes;
  const std::vector<std::uint32_t>& index;
  ProjectedEdgeVisitor& next;
};

}  // namespace

WindowedProjection::WindowedProjection(const TwoPartGraph& source, const TimeWindows& timeWindows,
                                       unsigned char projectedPart, const Weighting& chosen,
                                       const std::optional<BackboneRequest>& backbone,
                                       std::optional<std::uint32_t> listed, WorkPool* threads)
    : twoParts(source),
      windows(timeWindows),
      part(projectedPart),
      weighting(chosen),
      backboneRequest(backbone),
      sharedListed(listed),
      pool(threads),
      indexInPart(source.nodeCount()) {
  // Each part is numbered on its own: nodes of parts 0, 1, 0, 1, 1 get the indexes 0, 0, 1, 1, 2.
  std::uint32_t counts[2] = {0, 0};
  for (std::size_t n = 0; n < source.nodeCount(); ++n) {
    indexInPart[n] = counts[source.nodeParts[n]]++;
    if (source.nodeParts[n] == part) projectedNodes.push_back(std::uint32_t(n));
  }
  describeProjection(source, part, weighting, backbone, listed, projectedNodes, projected);
  // The description points back to this object and to the bounds held by windows, so it can be
  // used only while both are alive.
  projected.edges = this;
  projected.windowStarts = &windows.starts;
  projected.windowEnds = &windows.ends;
}

// Defined here because deleting current needs the complete Window, which the header only declares.
WindowedProjection::~WindowedProjection() = default;

// The Window is reused from one call to the next, so its vectors keep their capacity; whatever is
// read later must be cleared or refilled here.
void WindowedProjection::enter(std::size_t k) const {
  if (!current) current = std::make_unique<Window>();
  Window& w = *current;
  w.number = k;
  windows.recordsOf(k, w.records);
  w.nodes.clear();
  for (std::uint32_t r : w.records) {
    w.nodes.push_back(twoParts.sources[r]);
    w.nodes.push_back(twoParts.targets[r]);
  }
  // Sorting keeps the graph's order and lets localOf search by halves. Records 7-2 and 7-4 give
  // the nodes {2, 4, 7}, and node 7 becomes 2.
  std::sort(w.nodes.begin(), w.nodes.end());
  w.nodes.erase(std::unique(w.nodes.begin(), w.nodes.end()), w.nodes.end());
  auto localOf = [&](std::uint32_t n) {
    return std::uint32_t(std::lower_bound(w.nodes.begin(), w.nodes.end(), n) - w.nodes.begin());
  };
  w.nodeParts.clear();
  for (std::uint32_t n : w.nodes) w.nodeParts.push_back(twoParts.nodeParts[n]);
  w.sources.clear();
  w.targets.clear();
  for (std::uint32_t r : w.records) {
    w.sources.push_back(localOf(twoParts.sources[r]));
    w.targets.push_back(localOf(twoParts.targets[r]));
  }
  const bool values = weighting.readsValues();
  if (values) w.values = twoParts.edgeValue.select(w.records);
  // Both were made from the previous window's projection, so they go before it is replaced.
  w.walker.reset();
  w.backbone.reset();
  w.projection = std::make_unique<Projection>(w.nodeParts, w.sources, w.targets, part, values ? &w.values : nullptr);
  w.walker = std::make_unique<ProjectionWalk>(*w.projection, weighting);
  if (backboneRequest) w.backbone = std::make_unique<Backbone>(*w.projection, weighting, *backboneRequest, pool);
  if (sharedListed) {
    w.projection->holdOrderedNeighbours();
    w.nodeTexts.clear();
    for (std::uint32_t n : w.nodes) w.nodeTexts.push_back(twoParts.nodeTexts[n]);
    // Only the window's own entries are read while it is walked: the others may keep an
    // earlier window's.
    if (w.localOfGlobal.size() != projectedNodes.size()) w.localOfGlobal.assign(projectedNodes.size(), 0);
    const std::vector<std::uint32_t>& local = w.projection->nodes();
    // The inverse of the mapping in ToWholeGraph, so that appendShared() can take the indexes the
    // visitor was given.
    for (std::size_t i = 0; i < local.size(); ++i) w.localOfGlobal[indexInPart[w.nodes[local[i]]]] = std::uint32_t(i);
  }
}

void WindowedProjection::walk(ProjectedEdgeVisitor& visitor) const {
  for (std::size_t k = 0; k < windows.size() && !visitor.stopped(); ++k) {
    // A window without records is not announced to the visitor either.
    if (windows.recordCount(k) == 0) continue;
    enter(k);
    visitor.windowBegins(k);
    // Made anew for each window, since it refers to vectors that the next enter() changes.
    ToWholeGraph whole(current->nodes, current->projection->nodes(), indexInPart, visitor);
    if (current->backbone) {
      // The backbone knows the window's own indexes, so the filter comes before the translation:
      // walker, filter, whole, visitor.
      BackboneFilter filter(*current->backbone, whole);
      current->walker->run(filter);
    } else {
      current->walker->run(whole);
    }
  }
  current.reset();
}

// To be called only from within walk(), for nodes of the window being walked, and only when
// sharedListed was given: otherwise enter() leaves localOfGlobal and nodeTexts unfilled.
void WindowedProjection::appendShared(std::uint32_t u, std::uint32_t v, std::uint32_t limit, std::string& out) const {
  const Window& w = *current;
  w.projection->appendSharedTexts(w.localOfGlobal[u], w.localOfGlobal[v], limit, w.nodeTexts, out);
}

void WindowedProjection::forEachWindow(const std::function<void(std::size_t, const Projection&)>& each) const {
  for (std::size_t k = 0; k < windows.size(); ++k) {
    if (windows.recordCount(k) == 0) continue;
    enter(k);
    each(k, *current->projection);
  }
  current.reset();
}

}  // namespace dyadform
