// How a projection weighs its edges and which it keeps: a Weighting, a weight and its
// keep-rule, is all the walk (shape/Projection.h) needs to know of them.
//
// Each weight is one struct, which the walk runs its one loop with (through withWeight(),
// the one choice among them):
//   TYPE           the type its value is written in;
//   SUMS           whether a shared neighbour adds a value of its own to the pair's sum
//                  (beyond being counted);
//   prepare(d)     the value a shared neighbour of degree d adds, per node of the other
//                  part (called once a node, only when SUMS);
//   weight(c, s, du, dv)
//                  the edge's weight of its c shared neighbours and their sum s, its
//                  ends of degrees du and dv;
//   bytes(np, no)  the working bytes of a walk beyond the shared count, np projected
//                  nodes and no of the other part.
// A new weight is its struct, its case in withWeight() and its name.
#ifndef DYADFORM_WEIGHTING_H
#define DYADFORM_WEIGHTING_H

#include "model/ColumnType.h"
#include "model/ProjectionWeight.h"

#include <cstddef>
#include <cstdint>

namespace dyadform {

// count: |N(u) & N(v)|, the shared neighbours.
struct CountWeight {
  static constexpr ColumnType TYPE = ColumnType::INTEGER;
  static constexpr bool SUMS = false;
  static double prepare(std::size_t) { return 0.0; }
  static double weight(std::uint32_t shared, double, std::uint32_t, std::uint32_t) { return double(shared); }
  static std::size_t bytes(std::size_t, std::size_t) { return 0; }
};

// newman: the sum over shared neighbours w of 1 / (deg(w) - 1), Newman's collaboration
// weight (a shared neighbour has degree 2 or more).
struct NewmanWeight {
  static constexpr ColumnType TYPE = ColumnType::DOUBLE;
  static constexpr bool SUMS = true;
  static double prepare(std::size_t degree) { return degree > 1 ? 1.0 / double(degree - 1) : 0.0; }
  static double weight(std::uint32_t, double sum, std::uint32_t, std::uint32_t) { return sum; }
  // The sums, and the value of each node of the other part.
  static std::size_t bytes(std::size_t projected, std::size_t other) { return (projected + other) * sizeof(double); }
};

// jaccard: |N(u) & N(v)| / |N(u) | N(v)|.
struct JaccardWeight {
  static constexpr ColumnType TYPE = ColumnType::DOUBLE;
  static constexpr bool SUMS = false;
  static double prepare(std::size_t) { return 0.0; }
  static double weight(std::uint32_t shared, double, std::uint32_t du, std::uint32_t dv) {
    return double(shared) / double(du + dv - shared);
  }
  static std::size_t bytes(std::size_t, std::size_t) { return 0; }
};

// Calls `f` with the struct of `weight`, and answers what it answers.
template <typename F>
decltype(auto) withWeight(ProjectionWeight weight, F&& f) {
  switch (weight) {
    case ProjectionWeight::NEWMAN: return f(NewmanWeight());
    case ProjectionWeight::JACCARD: return f(JaccardWeight());
    case ProjectionWeight::COUNT: break;
  }
  return f(CountWeight());
}

// The edges a projection keeps: those whose weight reaches minWeight.
struct KeepRule {
  double minWeight = 0;
  bool keeps(double weight) const { return weight >= minWeight; }
};

struct Weighting {
  ProjectionWeight weight = ProjectionWeight::COUNT;
  KeepRule keep;

  ColumnType valueType() const {
    return withWeight(weight, [](auto w) { return decltype(w)::TYPE; });
  }
  // Beyond the shared count and the list of nodes it touched (8 bytes a projected node).
  std::size_t workingBytes(std::size_t projected, std::size_t other) const {
    return withWeight(weight, [&](auto w) { return decltype(w)::bytes(projected, other); });
  }
};

}  // namespace dyadform

#endif
