/*
 * Turns a projection request into one of three kinds of projection and lets callers read it
 * without knowing which was made. chooseProjection fills the matching pointer, graph() finds the
 * projection by testing which pointer is set, and windowsEstimate walks a windowed projection with
 * a counting visitor. When a request has both a window and a within time, the window wins.
 */
#include "app/Projections.h"

#include "model/MessageText.h"

namespace dyadform {

// The whole projection is the fallback and is dereferenced untested, so call this only after
// chooseProjection has answered true.
const ProjectedGraph& ChosenProjection::graph() const {
  if (windowed) return windowed->graph();
  if (within) return within->graph();
  return whole->graph();
}

bool chooseProjection(const TwoPartGraph& source, const ProjectionRequest& request, ChosenProjection& chosen,
                      std::string& message, WorkPool* pool, const std::function<bool()>& stopped) {
  // Drops an earlier choice first: a windowed projection left behind would be found by graph()
  // ahead of a new one.
  chosen = ChosenProjection();
  if ((request.window || request.within) && !source.times) {
    message = "the projection over time needs the records' times (--time)";
    return false;
  }
  if (request.window) {
    chosen.windows = std::make_unique<TimeWindows>();
    // Without a step, the window's own length serves as the step: a window of 7 passes 7 for both.
    if (!TimeWindows::make(source.times->edges, *request.window, request.step.value_or(*request.window),
                           *chosen.windows, message))
      return false;
    chosen.windowed = std::make_unique<WindowedProjection>(source, *chosen.windows, request.part, request.weighting(),
                                                           request.backbone, request.shared, pool);
    return true;
  }
  if (request.within) {
    if (!WithinProjection::fits(source.times->edges, *request.within, message)) return false;
    chosen.within = std::make_unique<WithinProjection>(source, source.times->edges, request.part, *request.within,
                                                       request.weighting().keep);
    return true;
  }
  chosen.whole = std::make_unique<GraphProjection>(source, request.part, request.weighting(), request.backbone,
                                                   request.shared, pool, stopped);
  return true;
}

namespace {

// Counts each window's edges.
class WindowCounter : public ProjectedEdgeVisitor {
 public:
  explicit WindowCounter(std::size_t windows) : edges(windows, 0) {}
  void windowBegins(std::size_t k) override { current = k; }
  // Relies on windowBegins having named the window first, with an index below the count given at
  // construction.
  void edge(std::uint32_t, std::uint32_t, std::uint32_t, double) override { ++edges[current]; }
  std::vector<std::uint64_t> edges;

 private:
  std::size_t current = 0;
};

}  // namespace

// Needs a choice made with a window, as both pointers are dereferenced untested; lines are
// appended to what the caller already holds.
std::string windowsEstimate(const ChosenProjection& chosen, std::vector<std::string>& lines) {
  const TimeWindows& windows = *chosen.windows;
  WindowCounter counter(windows.size());
  chosen.windowed->walk(counter);
  std::uint64_t all = 0;
  std::size_t held = 0;
  for (std::size_t k = 0; k < windows.size(); ++k) {
    // Windows holding 4, 0 and 2 records with 3, 0 and 1 edges give two lines, then "3 windows, 2
    // with records; 4 edges in all".
    if (windows.recordCount(k) == 0) continue;
    ++held;
    all += counter.edges[k];
    lines.push_back("window " + windows.starts.text(k) + " to " + windows.ends.text(k) + ": " +
                    groupedCount(windows.recordCount(k)) + (windows.recordCount(k) == 1 ? " record, " : " records, ") +
                    groupedCount(std::size_t(counter.edges[k])) + (counter.edges[k] == 1 ? " edge" : " edges"));
  }
  return groupedCount(windows.size()) + (windows.size() == 1 ? " window, " : " windows, ") + groupedCount(held) +
         " with records; " + groupedCount(std::size_t(all)) + (all == 1 ? " edge" : " edges") + " in all";
}

}  // namespace dyadform
