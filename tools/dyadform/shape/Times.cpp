#include "shape/Times.h"

#include "shape/EdgeMerge.h"
#include "shape/FieldNames.h"

#include <algorithm>
#include <utility>

namespace dyadform {

namespace {

constexpr std::uint32_t NONE = TimeColumn::NONE;

// Keeps in first[g] and last[g] the records of group g with the earliest and the latest
// time, the first met among equal ones.
class Span {
 public:
  Span(const TimeColumn& column, std::size_t groups) : times(column), first(groups, NONE), last(groups, NONE) {}

  void add(std::size_t group, std::uint32_t record) {
    if (!times.has(record)) return;
    std::uint32_t& earliest = first[group];
    std::uint32_t& latest = last[group];
    if (earliest == NONE || times.earlier(record, earliest)) earliest = record;
    if (latest == NONE || times.earlier(latest, record)) latest = record;
  }

  const TimeColumn& times;
  std::vector<std::uint32_t> first, last;
};

// The field of `times` named `name`, or a free name after it.
ValueColumn fieldOfTimes(const TimeColumn& times, const std::string& name, std::vector<std::string>& taken) {
  ValueColumn field = times.shown();
  field.name = freeName(name, "time", taken);
  field.wide = true;
  taken.push_back(field.name);
  return field;
}

// The series of `groups` groups, the records of group g being grouped[start[g]] to
// grouped[start[g + 1] - 1] in record order: each group's distinct times, in time
// order, each with the records of the group at that time or before. Records without a
// time are left out.
TimeSeries seriesOf(const TimeColumn& times, const std::vector<std::uint64_t>& start,
                    std::vector<std::uint32_t>& grouped) {
  TimeSeries series;
  series.starts.clear();
  series.starts.reserve(start.size());
  series.starts.push_back(0);
  for (std::size_t g = 0; g + 1 < start.size(); ++g) {
    auto first = grouped.begin() + std::ptrdiff_t(start[g]), last = grouped.begin() + std::ptrdiff_t(start[g + 1]);
    last = std::stable_partition(first, last, [&](std::uint32_t r) { return times.has(r); });
    // Equal times keep their records' order: the first met is the one written.
    std::stable_sort(first, last, [&](std::uint32_t a, std::uint32_t b) { return times.earlier(a, b); });
    std::int64_t counted = 0;
    for (auto it = first; it != last; ++it) {
      ++counted;
      const bool same = !series.records.empty() && series.records.size() > series.starts.back() &&
                        !times.earlier(series.records.back(), *it);
      if (same) {
        series.values.back() = counted;
        continue;
      }
      series.records.push_back(*it);
      series.values.push_back(counted);
    }
    series.starts.push_back(series.records.size());
  }
  return series;
}

}  // namespace

void addTimes(TimeColumn records, TwoPartGraph& graph) {
  GraphTimes times;
  Span nodes(records, graph.nodeCount());
  for (std::size_t e = 0; e < graph.edgeCount(); ++e) {
    nodes.add(graph.sources[e], std::uint32_t(e));
    nodes.add(graph.targets[e], std::uint32_t(e));
  }
  times.firstOfNodes = records.selectAt(nodes.first);
  times.lastOfNodes = records.selectAt(nodes.last);
  times.edges = std::move(records);

  std::vector<std::string> taken = reservedNodeNames();
  for (const ValueColumn& attribute : graph.nodeAttributes) taken.push_back(attribute.name);
  times.firstNodeField = graph.nodeAttributes.size();
  graph.nodeAttributes.push_back(fieldOfTimes(times.firstOfNodes, "first_time", taken));
  times.lastNodeField = graph.nodeAttributes.size();
  graph.nodeAttributes.push_back(fieldOfTimes(times.lastOfNodes, "last_time", taken));
  graph.times = std::move(times);
}

void mergeEdgeTimes(TwoPartGraph& graph, bool series) {
  if (!graph.times) return;
  GraphTimes& times = *graph.times;
  // The merged edges come in the order their pairs are first met: pair i is the i-th
  // edge that leads its own pair.
  std::vector<std::uint32_t> leaders;
  pairLeaders(graph.nodeCount(), graph.sources, graph.targets, leaders);
  std::vector<std::uint32_t> pairOf(graph.edgeCount());
  std::size_t pairs = 0;
  for (std::size_t e = 0; e < graph.edgeCount(); ++e)
    pairOf[e] = leaders[e] == e ? std::uint32_t(pairs++) : pairOf[leaders[e]];
  Span span(times.edges, pairs);
  for (std::size_t e = 0; e < graph.edgeCount(); ++e) span.add(pairOf[e], std::uint32_t(e));
  TimeColumn first = times.edges.selectAt(span.first);
  times.lastOfEdges = times.edges.selectAt(span.last);
  if (series) {
    std::vector<std::uint64_t> start(pairs + 1, 0);
    for (std::uint32_t p : pairOf) ++start[p + 1];
    for (std::size_t p = 0; p < pairs; ++p) start[p + 1] += start[p];
    std::vector<std::uint32_t> grouped(graph.edgeCount());
    std::vector<std::uint64_t> next(start.begin(), start.end() - 1);
    for (std::size_t e = 0; e < graph.edgeCount(); ++e) grouped[next[pairOf[e]]++] = std::uint32_t(e);
    times.pairRecords = seriesOf(times.edges, start, grouped);
    times.records = std::move(times.edges);
  }
  times.edges = std::move(first);
}

void addNodeTimeSeries(TwoPartGraph& graph) {
  if (!graph.times) return;
  GraphTimes& times = *graph.times;
  const std::size_t nodes = graph.nodeCount();
  std::vector<std::uint64_t> start(nodes + 1, 0);
  for (std::size_t e = 0; e < graph.edgeCount(); ++e) {
    ++start[graph.sources[e] + 1];
    ++start[graph.targets[e] + 1];
  }
  for (std::size_t n = 0; n < nodes; ++n) start[n + 1] += start[n];
  std::vector<std::uint32_t> grouped(2 * graph.edgeCount());
  std::vector<std::uint64_t> next(start.begin(), start.end() - 1);
  for (std::size_t e = 0; e < graph.edgeCount(); ++e) {
    grouped[next[graph.sources[e]]++] = std::uint32_t(e);
    grouped[next[graph.targets[e]]++] = std::uint32_t(e);
  }
  times.nodeRecords = seriesOf(times.edges, start, grouped);
}

void addEdgeTimeFields(TwoPartGraph& graph) {
  if (!graph.times) return;
  GraphTimes& times = *graph.times;
  std::vector<std::string> taken = reservedEdgeNames();
  taken.push_back(edgeValueAttributeName(graph));
  for (const ValueColumn& attribute : graph.edgeAttributes) taken.push_back(attribute.name);
  times.edgeField = graph.edgeAttributes.size();
  if (!times.lastOfEdges) {
    graph.edgeAttributes.push_back(fieldOfTimes(times.edges, "time", taken));
    return;
  }
  graph.edgeAttributes.push_back(fieldOfTimes(times.edges, "first_time", taken));
  times.lastEdgeField = graph.edgeAttributes.size();
  graph.edgeAttributes.push_back(fieldOfTimes(*times.lastOfEdges, "last_time", taken));
}

}  // namespace dyadform
