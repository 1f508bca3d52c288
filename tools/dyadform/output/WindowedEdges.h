// The projections over time windows (shape/WindowedProjection.h) as one dynamic graph,
// for a format that writes each edge once with the windows it is in (GEXF): this writer
// stands between the projection's driver and that format's writer. Nodes go through at
// once; edges, which come window after window, are held until the end, then handed on
// pair by pair (in increasing u, then v), each with its windows in order and its fields'
// values in each, without the fields window_start and window_end, which the windows'
// bounds (GraphInfo's windowStarts and windowEnds) replace.
//
// Memory: every edge of every window, once, with its fields' values: what the long CSV
// would write.
#ifndef DYADFORM_WINDOWEDEDGES_H
#define DYADFORM_WINDOWEDEDGES_H

#include "output/FormatWriter.h"

#include <cstdint>
#include <vector>

namespace dyadform {

class WindowedEdges : public FormatWriter {
 public:
  // `target` writes the graph; `starts` and `ends` are the windows' bounds. Both must
  // outlive the writer.
  WindowedEdges(OutBuffer& out, FormatWriter& target, const ValueColumn& starts, const ValueColumn& ends);
  void windowBegins(std::size_t k) override { window = std::uint32_t(k); }

 private:
  void putBegin() override;
  void putNode(OutBuffer& to, std::uint64_t n, const NodeRecord& node) override;
  void putEdge(OutBuffer& to, std::uint64_t e, const EdgeRecord& edge) override;
  void putEnd() override;

  FormatWriter& target;
  const ValueColumn& windowStarts;
  const ValueColumn& windowEnds;
  std::uint32_t window = 0;
  // The fields kept (all but the window's bounds), by their place among the edge fields.
  std::vector<std::size_t> kept;
  // Every edge held: its ends, its window, and its values, one row each.
  std::vector<std::uint32_t> sources, targets, windows;
  std::vector<ValueColumn> values;
  std::vector<const ValueColumn*> columns;
};

}  // namespace dyadform

#endif
