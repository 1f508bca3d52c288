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

std::size_t Projection::workingBytes(const Weighting& weighting) const {
  std::size_t np = projected.size();
  std::size_t bytes = projected.capacity() * sizeof(std::uint32_t) + offsets.capacity() * sizeof(std::size_t) +
                      neighbours.capacity() * sizeof(std::uint32_t) + otherOffsets.capacity() * sizeof(std::size_t) +
                      otherNeighbours.capacity() * sizeof(std::uint32_t);
  // The count accumulator and the touched list, then what the weight needs.
  return bytes + np * 2 * sizeof(std::uint32_t) + weighting.workingBytes(np, otherPartSize());
}

namespace {

// A u whose touched entries reach 1 / DENSE_SCAN_RATIO of the nodes after it reads
// them in order from the accumulator instead of sorting them (a sort costs some log2(t)
// steps an entry, a scan one cheap sequential step a node).
constexpr std::size_t DENSE_SCAN_RATIO = 8;

}  // namespace

void Projection::run(const Weighting& weighting, ProjectedEdgeVisitor& visitor) const {
  ProjectionWalk(*this, weighting).run(visitor);
}

ProjectionWalk::ProjectionWalk(const Projection& adjacency, const Weighting& chosen)
    : projection(adjacency), weighting(chosen) {
  withWeight(weighting.weight, [&](auto w) {
    using W = decltype(w);
    if (!W::SUMS) return;
    neighbourValues.resize(projection.otherPartSize());
    for (std::uint32_t x = 0; x < neighbourValues.size(); ++x)
      neighbourValues[x] = W::prepare(projection.otherDegree(x));
  });
}

ProjectionWalk::Accumulator::Accumulator(const ProjectionWalk& walk)
    : shared(walk.projection.nodes().size(), 0), sums(walk.neighbourValues.empty() ? 0 : shared.size(), 0.0) {}

void ProjectionWalk::run(std::uint32_t first, std::uint32_t last, Accumulator& accumulator,
                         ProjectedEdgeVisitor& visitor) const {
  withWeight(weighting.weight, [&](auto w) { runWith<decltype(w)>(first, last, accumulator, visitor); });
}

void ProjectionWalk::run(ProjectedEdgeVisitor& visitor) const {
  Accumulator accumulator(*this);
  run(0, std::uint32_t(projection.nodes().size()), accumulator, visitor);
}

template <typename W>
void ProjectionWalk::runWith(std::uint32_t first, std::uint32_t last, Accumulator& accumulator,
                             ProjectedEdgeVisitor& visitor) const {
  const Projection& p = projection;
  const std::size_t np = p.projected.size();
  std::vector<std::uint32_t>& shared = accumulator.shared;
  std::vector<std::uint32_t>& touched = accumulator.touched;
  std::vector<double>& sums = accumulator.sums;
  const KeepRule keep = weighting.keep;
  for (std::uint32_t u = first; u < last; ++u) {
    for (std::size_t k = p.offsets[u]; k < p.offsets[u + 1]; ++k) {
      std::uint32_t w = p.neighbours[k];
      const std::uint32_t* begin = p.otherNeighbours.data() + p.otherOffsets[w];
      const std::uint32_t* end = p.otherNeighbours.data() + p.otherOffsets[w + 1];
      // Each list is in increasing order: only the nodes after u make new edges.
      const std::uint32_t* after = std::upper_bound(begin, end, u);
      if constexpr (W::SUMS) {
        const double add = neighbourValues[w];
        for (const std::uint32_t* q = after; q < end; ++q) {
          std::uint32_t v = *q;
          if (shared[v]++ == 0) touched.push_back(v);
          sums[v] += add;
        }
      } else {
        for (const std::uint32_t* q = after; q < end; ++q) {
          std::uint32_t v = *q;
          if (shared[v]++ == 0) touched.push_back(v);
        }
      }
    }
    const std::uint32_t du = p.degree(u);
    auto hand = [&](std::uint32_t v) {
      const std::uint32_t c = shared[v];
      double sum = 0.0;
      if constexpr (W::SUMS) {
        sum = sums[v];
        sums[v] = 0.0;
      }
      shared[v] = 0;
      const double value = W::weight(c, sum, du, p.degree(v));
      if (keep.keeps(value)) visitor.edge(u, v, c, value);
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

GraphProjection::GraphProjection(const TwoPartGraph& source, unsigned char part, const Weighting& weighting,
                                 const std::optional<BackboneRequest>& significance)
    : projection(source.nodeParts, source.sources, source.targets, part), walker(projection, weighting) {
  if (significance) {
    backbone.emplace(projection, weighting, *significance);
    projected.backbone = significance->model;
  }
  projected.part = part;
  projected.name = source.name + " projected on " + source.partNames[part];
  projected.source = &source;
  projected.nodes = &projection.nodes();
  projected.weight = weighting.weight;
  projected.weightType = weighting.valueType();
  projected.edges = this;
  for (const ValueColumn& all : source.nodeAttributes) {
    ValueColumn chosen = all.select(projection.nodes());
    // An attribute of the other part's nodes only has no value here at all.
    bool any = chosen.present.empty();
    for (unsigned char p : chosen.present) any = any || p != 0;
    if (any) projected.nodeAttributes.push_back(std::move(chosen));
  }
}

void GraphProjection::walk(ProjectedEdgeVisitor& visitor) const {
  if (!backbone) return walker.run(visitor);
  BackboneFilter filter(*backbone, visitor);
  walker.run(filter);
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
  const Weighting weighting{weight, {minWeight.value_or(0)}};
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
  text += "); memory needed: " + bytesText(projection.workingBytes(weighting)) + " beside the two-part graph (" +
          sofar +
          "the edges are written as they are found); the walk's length, the sum of the other part's squared "
          "degrees, is " +
          std::to_string(projection.walkLength());
  return text;
}

}  // namespace dyadform
