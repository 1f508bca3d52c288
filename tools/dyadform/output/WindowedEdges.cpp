/*
 * Holds a windowed stream of edges as rows of parallel arrays: the two ends, the window index and
 * the kept field values. The start call drops the window bounds from the edge fields and prepares
 * one value column for each field left. Each edge then adds a row tagged with the window announced
 * last, so a window must be announced before its edges. The end call sorts row indexes by pair and
 * gives the target one record for each run of equal pairs.
 */
#include "output/WindowedEdges.h"

#include <algorithm>
#include <numeric>
#include <type_traits>

namespace dyadform {

namespace {

// Appends row `i` of `from` to `to`, a column of the same type.
void appendValue(ValueColumn& to, const ValueColumn& from, std::size_t i) {
  const bool present = from.has(i);
  if (!present && to.present.empty()) to.present.assign(to.size(), 1);
  if (!to.present.empty()) to.present.push_back(present ? 1 : 0);
  // The storage of `to` decides which accessor reads `from`, so a driver's column of text pointers
  // can fill a column that holds its own texts.
  std::visit(
      [&](auto& values) {
        using Values = std::decay_t<decltype(values)>;
        if constexpr (std::is_same_v<Values, Texts>) {
          values.append(from.string(i));
        } else if constexpr (std::is_same_v<Values, TextRefs>) {
          // Texts pointed at live only during the call: held as texts of their own.
        } else if constexpr (std::is_same_v<Values, Integers>) {
          values.push_back(from.integer(i));
        } else if constexpr (std::is_same_v<Values, Doubles>) {
          values.push_back(from.real(i));
        } else {
          values.push_back(from.boolean(i) ? 1 : 0);
        }
      },
      to.values);
}

// Fields are matched by exact name alone, whatever values they hold.
bool windowBound(const std::string& name) { return name == "window_start" || name == "window_end"; }

}  // namespace

WindowedEdges::WindowedEdges(OutBuffer& buffer, FormatWriter& writer, const ValueColumn& starts,
                             const ValueColumn& ends)
    : FormatWriter(buffer), target(writer), windowStarts(starts), windowEnds(ends) {}

void WindowedEdges::putBegin() {
  GraphInfo graph = info();
  Schema fields;
  kept.clear();
  values.clear();
  for (std::size_t k = 0; k < graph.edgeFields.size(); ++k) {
    const Field& field = graph.edgeFields[k];
    if (windowBound(field.name)) continue;
    // kept[j] is the place in the driver's row of the value that goes into values[j]; the two
    // lists and the target's fields grow together.
    kept.push_back(k);
    fields.push_back(field);
    // Texts are held as texts, whatever holds them in the driver.
    values.emplace_back(field.name, field.type);
  }
  graph.edgeFields = fields;
  graph.windowStarts = &windowStarts;
  graph.windowEnds = &windowEnds;
  target.begin(graph);
}

void WindowedEdges::putNode(OutBuffer&, std::uint64_t, const NodeRecord& node) { target.node(node); }

void WindowedEdges::putEdge(OutBuffer&, std::uint64_t, const EdgeRecord& edge) {
  sources.push_back(edge.source);
  targets.push_back(edge.target);
  windows.push_back(window);
  for (std::size_t j = 0; j < kept.size(); ++j) appendValue(values[j], edge.fields.column(kept[j]), edge.fields.row);
}

void WindowedEdges::putEnd() {
  // Pair by pair; a pair's windows come in order already (the walk goes window by window).
  std::vector<std::uint32_t> order(sources.size());
  std::iota(order.begin(), order.end(), 0u);
  // Windows are not compared, so only a stable sort keeps them in order. Rows (1,2) in window 0,
  // (0,3) in window 0 and (1,2) in window 1 give the order 1, 0, 2.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return sources[a] != sources[b] ? sources[a] < sources[b] : targets[a] < targets[b];
  });
  std::vector<ValueColumn> sorted;
  for (const ValueColumn& column : values) sorted.push_back(column.select(order));
  std::vector<std::uint32_t> sortedWindows;
  for (std::uint32_t i : order) sortedWindows.push_back(windows[i]);
  values.clear();
  columns.clear();
  // The pointers are taken once `sorted` has stopped growing, since growth could move its columns.
  for (const ValueColumn& column : sorted) columns.push_back(&column);
  for (std::size_t first = 0; first < order.size() && !target.failed();) {
    std::size_t last = first + 1;
    while (last < order.size() && sources[order[last]] == sources[order[first]] &&
           targets[order[last]] == targets[order[first]])
      ++last;
    EdgeRecord record;
    record.source = sources[order[first]];
    record.target = targets[order[first]];
    // The row is the run's first: the values for windows[j] of this record stand in row first + j.
    record.fields = {&columns, first};
    record.windows = sortedWindows.data() + first;
    record.windowCount = last - first;
    target.edge(record);
    first = last;
  }
  target.end();
  // The driver sees only this writer, so the target's refusal is passed on as its own.
  if (!target.refusal().empty()) refuse(target.refusal());
}

}  // namespace dyadform
