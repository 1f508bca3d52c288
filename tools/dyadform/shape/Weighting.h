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
// A weight of the edges' values (ValueWeight) has instead:
//   VALUES         true;
//   term(a, b)     what a shared neighbour x adds, of the values a of u-x and b of v-x.
// A new weight is its struct, its case in withWeight() and its name.
#ifndef DYADFORM_WEIGHTING_H
#define DYADFORM_WEIGHTING_H

#include "model/ColumnType.h"
#include "model/ProjectionWeight.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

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

// The weights of the two-part edges' values w (the edge column's value, or the merged
// value): the sum over the shared neighbours x of term(w_ux, w_vx), in doubles. A pair
// of nodes met in several records weighs the sum of their values (as --edges merge's
// sum would give it). A pair without a value (an empty cell of a typed column, or nan)
// adds no term, as the aggregates skip it; an edge none of whose shared neighbours adds
// a term has no weight (nan in the walk, a missing value where it is written).
template <typename Term>
struct ValueWeight {
  static constexpr ColumnType TYPE = ColumnType::DOUBLE;
  static constexpr bool SUMS = false;
  static constexpr bool VALUES = true;
  static double prepare(std::size_t) { return 0.0; }
  static double term(double a, double b) { return Term()(a, b); }
  static double weight(std::uint32_t, double sum, std::uint32_t, std::uint32_t) { return sum; }
  // The sums and the number of terms of each projected node, and the values of each
  // distinct pair on both sides (the pairs being the other part's neighbours, counted
  // by the caller: 16 bytes a pair, see Projection::workingBytes).
  static std::size_t bytes(std::size_t projected, std::size_t) {
    return projected * (sizeof(double) + sizeof(std::uint32_t));
  }
};
// product: w_ux * w_vx, the entries of B^T B for the weighted biadjacency matrix B.
struct ProductTerm {
  double operator()(double a, double b) const { return a * b; }
};
// min: the smaller of w_ux and w_vx.
struct MinTerm {
  double operator()(double a, double b) const { return std::min(a, b); }
};
// mean: (w_ux + w_vx) / 2.
struct MeanTerm {
  double operator()(double a, double b) const { return (a + b) / 2; }
};

// Whether weight W reads the edges' values.
template <typename W, typename = void>
struct ReadsValues : std::false_type {};
template <typename W>
struct ReadsValues<W, std::void_t<decltype(W::VALUES)>> : std::bool_constant<W::VALUES> {};

// Calls `f` with the struct of `weight`, and answers what it answers.
template <typename F>
decltype(auto) withWeight(ProjectionWeight weight, F&& f) {
  switch (weight) {
    case ProjectionWeight::NEWMAN: return f(NewmanWeight());
    case ProjectionWeight::JACCARD: return f(JaccardWeight());
    case ProjectionWeight::PRODUCT: return f(ValueWeight<ProductTerm>());
    case ProjectionWeight::MIN: return f(ValueWeight<MinTerm>());
    case ProjectionWeight::MEAN: return f(ValueWeight<MeanTerm>());
    case ProjectionWeight::COUNT: break;
  }
  return f(CountWeight());
}

inline bool weightReadsValues(ProjectionWeight weight) {
  return withWeight(weight, [](auto w) { return ReadsValues<decltype(w)>::value; });
}

// The edges a projection keeps: those whose weight reaches minWeight, when one is
// given; all of them otherwise (weights of values may be negative, or missing).
struct KeepRule {
  std::optional<double> minWeight;
  bool keeps(double weight) const { return !minWeight || weight >= *minWeight; }
};

struct Weighting {
  // A weight and its threshold, {weight, {minWeight}}; the rest is set by name.
  Weighting(ProjectionWeight chosen = ProjectionWeight::COUNT, KeepRule rule = {}) : weight(chosen), keep(rule) {}

  ProjectionWeight weight;
  KeepRule keep;
  // --top-k: of the edges keep keeps, those among the K heaviest of an end (shape/TopEdges.h).
  std::optional<std::uint32_t> topK;

  bool readsValues() const { return weightReadsValues(weight); }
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
