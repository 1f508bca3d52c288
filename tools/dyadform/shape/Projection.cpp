#include "shape/Projection.h"

#include "model/ValueColumn.h"

#include <sys/resource.h>

#include <algorithm>

namespace dyadform {

Projection::Projection(const std::vector<unsigned char>& nodeParts, const std::vector<std::uint32_t>& sources,
                       const std::vector<std::uint32_t>& targets, unsigned char part) {
  // Each node's index within its own part.
  std::vector<std::uint32_t> local(nodeParts.size());
  std::uint32_t counts[2] = {0, 0};
  for (std::size_t n = 0; n < nodeParts.size(); ++n) {
    local[n] = counts[nodeParts[n]]++;
    if (nodeParts[n] == part) projected.push_back(std::uint32_t(n));
  }
  std::size_t np = counts[part], no = counts[1 - part];

  // Projected side, parallel edges included at first.
  offsets.assign(np + 1, 0);
  for (std::size_t e = 0; e < sources.size(); ++e) {
    std::uint32_t p = nodeParts[sources[e]] == part ? sources[e] : targets[e];
    ++offsets[local[p] + 1];
  }
  for (std::size_t i = 0; i < np; ++i) offsets[i + 1] += offsets[i];
  neighbours.resize(sources.size());
  {
    std::vector<std::size_t> fill(offsets.begin(), offsets.end() - 1);
    for (std::size_t e = 0; e < sources.size(); ++e) {
      bool sourceProjected = nodeParts[sources[e]] == part;
      std::uint32_t p = sourceProjected ? sources[e] : targets[e];
      std::uint32_t o = sourceProjected ? targets[e] : sources[e];
      neighbours[fill[local[p]]++] = local[o];
    }
  }
  std::vector<std::uint32_t>().swap(local);

  // Fold parallel edges: a mark per other-part node says which projected node saw it last.
  std::vector<std::uint32_t> seenBy(no, UINT32_MAX);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < np; ++i) {
    std::size_t begin = offsets[i], end = offsets[i + 1];
    offsets[i] = kept;
    for (std::size_t k = begin; k < end; ++k) {
      std::uint32_t w = neighbours[k];
      if (seenBy[w] == i) continue;
      seenBy[w] = std::uint32_t(i);
      neighbours[kept++] = w;
    }
  }
  offsets[np] = kept;
  neighbours.resize(kept);
  neighbours.shrink_to_fit();
  std::vector<std::uint32_t>().swap(seenBy);

  // The other side, filled in increasing order of the projected node.
  otherOffsets.assign(no + 1, 0);
  for (std::uint32_t w : neighbours) ++otherOffsets[w + 1];
  for (std::size_t w = 0; w < no; ++w) otherOffsets[w + 1] += otherOffsets[w];
  otherNeighbours.resize(kept);
  std::vector<std::size_t> fill(otherOffsets.begin(), otherOffsets.end() - 1);
  for (std::size_t i = 0; i < np; ++i)
    for (std::size_t k = offsets[i]; k < offsets[i + 1]; ++k) otherNeighbours[fill[neighbours[k]]++] = std::uint32_t(i);
}

std::uint64_t Projection::walkLength() const {
  std::uint64_t total = 0;
  for (std::size_t w = 0; w + 1 < otherOffsets.size(); ++w) {
    std::uint64_t d = otherOffsets[w + 1] - otherOffsets[w];
    total += d * d;
  }
  return total;
}

std::size_t Projection::workingBytes(ProjectionWeight weight) const {
  std::size_t np = projected.size();
  std::size_t bytes = projected.capacity() * sizeof(std::uint32_t) + offsets.capacity() * sizeof(std::size_t) +
                      neighbours.capacity() * sizeof(std::uint32_t) + otherOffsets.capacity() * sizeof(std::size_t) +
                      otherNeighbours.capacity() * sizeof(std::uint32_t);
  // The count accumulator and the touched list; newman's sums; newman's per-node weights.
  bytes += np * 2 * sizeof(std::uint32_t);
  if (weight == ProjectionWeight::NEWMAN) bytes += np * sizeof(double) + otherPartSize() * sizeof(double);
  return bytes;
}

namespace {

// A u whose touched entries reach 1 / DENSE_SCAN_RATIO of the nodes after it reads
// them in order from the accumulator instead of sorting them (a sort costs some log2(t)
// steps an entry, a scan one cheap sequential step a node).
constexpr std::size_t DENSE_SCAN_RATIO = 8;

class EdgeCounter : public ProjectedEdgeVisitor {
 public:
  std::uint64_t edges = 0;
  void edge(std::uint32_t, std::uint32_t, std::uint32_t, double) override { ++edges; }
};

}  // namespace

void Projection::run(ProjectionWeight weight, double minWeight, ProjectedEdgeVisitor& visitor) const {
  std::size_t np = projected.size();
  std::vector<std::uint32_t> shared(np, 0);
  std::vector<std::uint32_t> touched;
  std::vector<double> sums;
  // 1 / (deg(w) - 1) for each other-part node; a node of degree 1 is never shared.
  std::vector<double> collaboration;
  bool newman = weight == ProjectionWeight::NEWMAN;
  if (newman) {
    sums.assign(np, 0.0);
    collaboration.resize(otherPartSize());
    for (std::size_t w = 0; w < collaboration.size(); ++w) {
      std::size_t d = otherOffsets[w + 1] - otherOffsets[w];
      collaboration[w] = d > 1 ? 1.0 / double(d - 1) : 0.0;
    }
  }
  for (std::uint32_t u = 0; u < np; ++u) {
    for (std::size_t k = offsets[u]; k < offsets[u + 1]; ++k) {
      std::uint32_t w = neighbours[k];
      const std::uint32_t* begin = otherNeighbours.data() + otherOffsets[w];
      const std::uint32_t* end = otherNeighbours.data() + otherOffsets[w + 1];
      // Each list is in increasing order: only the nodes after u make new edges.
      const std::uint32_t* after = std::upper_bound(begin, end, u);
      double add = newman ? collaboration[w] : 0.0;
      for (const std::uint32_t* p = after; p < end; ++p) {
        std::uint32_t v = *p;
        if (shared[v]++ == 0) touched.push_back(v);
        if (newman) sums[v] += add;
      }
    }
    std::uint32_t du = degree(u);
    auto hand = [&](std::uint32_t v) {
      std::uint32_t c = shared[v];
      double value;
      switch (weight) {
        case ProjectionWeight::NEWMAN:
          value = sums[v];
          sums[v] = 0.0;
          break;
        case ProjectionWeight::JACCARD: value = double(c) / double(du + degree(v) - c); break;
        case ProjectionWeight::COUNT:
        default: value = double(c); break;
      }
      shared[v] = 0;
      if (value >= minWeight) visitor.edge(u, v, c, value);
    };
    // The edges go out in increasing v: by sorting the touched entries, or, when they
    // are a good share of the nodes after u (a dense projection), by reading the
    // accumulator in order, which costs less than the sort.
    std::size_t after = np - u - 1;
    if (touched.size() * DENSE_SCAN_RATIO >= after) {
      for (std::uint32_t v = u + 1; v < np; ++v)
        if (shared[v] != 0) hand(v);
    } else {
      std::sort(touched.begin(), touched.end());
      for (std::uint32_t v : touched) hand(v);
    }
    touched.clear();
    if (visitor.stopped()) return;
  }
}

std::uint64_t Projection::countEdges(ProjectionWeight weight, double minWeight) const {
  EdgeCounter counter;
  run(weight, minWeight, counter);
  return counter.edges;
}

ProjectedGraph projectedGraph(const TwoPartGraph& source, const Projection& projection, unsigned char part,
                              ProjectionWeight weight) {
  ProjectedGraph graph;
  graph.part = part;
  graph.name = source.name + " projected on " + source.partNames[part];
  graph.source = &source;
  graph.nodes = &projection.nodes();
  graph.weight = weight;
  for (const ValueColumn& all : source.nodeAttributes) {
    ValueColumn chosen = all.select(projection.nodes());
    // An attribute of the other part's nodes only has no value here at all.
    bool any = chosen.present.empty();
    for (unsigned char p : chosen.present) any = any || p != 0;
    if (any) graph.nodeAttributes.push_back(std::move(chosen));
  }
  return graph;
}

namespace {

std::string bytesText(std::size_t bytes) {
  constexpr std::size_t KIB = 1024, MIB = KIB * KIB;
  if (bytes < 10 * KIB) return std::to_string(bytes) + " bytes";
  if (bytes < 10 * MIB) return std::to_string((bytes + KIB - 1) / KIB) + " KiB";
  return std::to_string((bytes + MIB - 1) / MIB) + " MiB";
}

}  // namespace

std::string projectionEstimate(const TwoPartGraph& source, unsigned char part, ProjectionWeight weight,
                               std::optional<double> minWeight, std::uint64_t edges) {
  Projection projection(source.nodeParts, source.sources, source.targets, part);
  std::size_t nodes = projection.nodes().size();
  std::string text = "projection on " + source.partNames[part] + ": " + std::to_string(nodes) +
                     (nodes == 1 ? " node, " : " nodes, ") + std::to_string(edges) +
                     (edges == 1 ? " edge (" : " edges (") + projectionWeightName(weight);
  if (minWeight) {
    std::string threshold;
    appendDoubleText(threshold, *minWeight);
    text += " at least " + threshold;
  }
  // What the run has held so far (the table, the framework's graph, the result) is the
  // floor of what the projection's run needs: its own memory comes on top.
  struct rusage usage;
  std::string sofar;
  if (::getrusage(RUSAGE_SELF, &usage) == 0)
    sofar = "the run has held " + bytesText(std::size_t(usage.ru_maxrss) * 1024) + " at most so far; ";
  text += "); memory needed: " + bytesText(projection.workingBytes(weight)) + " beside the two-part graph (" + sofar +
          "the edges are written as they are found); the walk's length, the sum of the other part's squared "
          "degrees, is " +
          std::to_string(projection.walkLength());
  return text;
}

}  // namespace dyadform
