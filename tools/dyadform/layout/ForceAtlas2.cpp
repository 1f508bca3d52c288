#include "layout/ForceAtlas2.h"

#include <algorithm>
#include <cmath>

namespace dyadform {

namespace {

// SplitMix64: tiny, fast, and the same numbers everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state(seed) {}
  // Uniform in [0, 1).
  double next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return double(z >> 11) * 0x1.0p-53;
  }

 private:
  std::uint64_t state;
};

// Beyond this depth coincident bodies share a cell instead of splitting it forever.
constexpr int MAX_DEPTH = 48;

// A region quadtree of the bodies, rebuilt every iteration. A cell holds the total mass
// and centre of mass of the bodies under it; a leaf holds one body, or several that sit
// at (almost) the same point.
class QuadTree {
 public:
  void build(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& mass) {
    cells.clear();
    double minX = x[0], maxX = x[0], minY = y[0], maxY = y[0];
    for (std::size_t i = 1; i < x.size(); ++i) {
      minX = std::min(minX, x[i]);
      maxX = std::max(maxX, x[i]);
      minY = std::min(minY, y[i]);
      maxY = std::max(maxY, y[i]);
    }
    const double size = std::max({maxX - minX, maxY - minY, 1e-9}) * 1.0001;
    cells.push_back(Cell{minX, minY, size});
    for (std::size_t i = 0; i < x.size(); ++i) insert(std::uint32_t(i), x[i], y[i], mass[i]);
    // From sums to centres, once, rather than at every visit.
    for (Cell& cell : cells) {
      if (cell.mass == 0) continue;
      cell.massX /= cell.mass;
      cell.massY /= cell.mass;
    }
  }

  // The repulsion on body `i` at (px, py) of mass `m`, added to (fx, fy).
  void repel(std::uint32_t i, double px, double py, double m, double scaling, double theta, double& fx,
             double& fy) const {
    stack.clear();
    stack.push_back(0);
    while (!stack.empty()) {
      const Cell& cell = cells[stack.back()];
      stack.pop_back();
      if (cell.mass == 0) continue;
      const double dx = px - cell.massX, dy = py - cell.massY;
      const double d2 = dx * dx + dy * dy;
      const bool leaf = cell.child < 0;
      if (leaf || cell.size * cell.size < theta * theta * d2) {
        double mass = cell.mass;
        if (leaf && cell.body == std::int64_t(i)) mass -= m;
        if (d2 <= 0 || mass <= 0) continue;
        const double factor = scaling * m * mass / d2;
        fx += dx * factor;
        fy += dy * factor;
        continue;
      }
      for (int k = 3; k >= 0; --k) stack.push_back(std::size_t(cell.child + k));
    }
  }

 private:
  struct Cell {
    double left, bottom, size;
    double mass = 0, massX = 0, massY = 0;
    // The first of four children, or -1 for a leaf.
    std::int64_t child = -1;
    // A leaf's first body, or -1 while empty.
    std::int64_t body = -1;
    double bodyX = 0, bodyY = 0;
    int depth = 0;
  };

  void split(std::size_t at) {
    const std::int64_t first = std::int64_t(cells.size());
    const Cell parent = cells[at];
    const double half = parent.size / 2;
    for (int k = 0; k < 4; ++k) {
      Cell child{parent.left + (k & 1 ? half : 0), parent.bottom + (k & 2 ? half : 0), half};
      child.depth = parent.depth + 1;
      cells.push_back(child);
    }
    cells[at].child = first;
  }

  std::size_t quadrant(const Cell& cell, double px, double py) const {
    const double half = cell.size / 2;
    return std::size_t(cell.child) + (px >= cell.left + half ? 1 : 0) + (py >= cell.bottom + half ? 2 : 0);
  }

  void insert(std::uint32_t i, double px, double py, double m) {
    std::size_t at = 0;
    for (;;) {
      Cell& cell = cells[at];
      if (cell.child < 0 && (cell.body < 0 || cell.depth >= MAX_DEPTH)) {
        if (cell.body < 0) {
          cell.body = i;
          cell.bodyX = px;
          cell.bodyY = py;
        }
        cell.mass += m;
        cell.massX += px * m;
        cell.massY += py * m;
        return;
      }
      cell.mass += m;
      cell.massX += px * m;
      cell.massY += py * m;
      if (cell.child < 0) {
        // A leaf with one body: push that body one level down, then go on with `i`.
        const std::uint32_t held = std::uint32_t(cell.body);
        const double hx = cell.bodyX, hy = cell.bodyY, hm = cell.mass - m;
        cell.body = -1;
        split(at);
        Cell& below = cells[quadrant(cells[at], hx, hy)];
        below.body = held;
        below.bodyX = hx;
        below.bodyY = hy;
        below.mass = hm;
        below.massX = hx * hm;
        below.massY = hy * hm;
      }
      at = quadrant(cells[at], px, py);
    }
  }

  std::vector<Cell> cells;
  mutable std::vector<std::size_t> stack;
};

}  // namespace

unsigned defaultIterations(std::size_t nodeCount, std::size_t edgeCount) {
  // About 10^8 body-cell and edge visits in all (a few seconds on one core), and never
  // fewer than 40 iterations, which untangle most graphs' large structure.
  const double work = double(nodeCount) * 16 * std::log2(double(nodeCount) + 2) + double(edgeCount);
  const double iterations = 1e8 / std::max(work, 1.0);
  return unsigned(std::clamp(iterations, 40.0, 500.0));
}

Positions forceAtlas2(std::size_t n, const LayoutEdges& edges, const ForceAtlas2Settings& settings) {
  Positions result;
  if (n == 0) return result;
  std::vector<double> mass(n, 1);
  for (std::size_t e = 0; e < edges.sources.size(); ++e) {
    mass[edges.sources[e]] += 1;
    mass[edges.targets[e]] += 1;
  }
  // The start: uniform in a square whose area grows with the number of nodes.
  Random random(settings.seed);
  const double side = std::sqrt(double(n)) * 10;
  std::vector<double> x(n), y(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = (random.next() - 0.5) * side;
    y[i] = (random.next() - 0.5) * side;
  }
  std::vector<double> fx(n), fy(n), oldFx(n, 0), oldFy(n, 0);
  QuadTree tree;
  double speed = 1, speedEfficiency = 1;
  const unsigned iterations =
      settings.iterations > 0 ? settings.iterations : defaultIterations(n, edges.sources.size());
  for (unsigned step = 0; step < iterations; ++step) {
    std::fill(fx.begin(), fx.end(), 0);
    std::fill(fy.begin(), fy.end(), 0);
    tree.build(x, y, mass);
    for (std::size_t i = 0; i < n; ++i) {
      tree.repel(std::uint32_t(i), x[i], y[i], mass[i], settings.scaling, settings.theta, fx[i], fy[i]);
      const double d = std::sqrt(x[i] * x[i] + y[i] * y[i]);
      if (d > 0) {
        const double factor = settings.gravity * mass[i] / d;
        fx[i] -= x[i] * factor;
        fy[i] -= y[i] * factor;
      }
    }
    for (std::size_t e = 0; e < edges.sources.size(); ++e) {
      const std::uint32_t s = edges.sources[e], t = edges.targets[e];
      const double w = edges.weights[e];
      const double dx = x[s] - x[t], dy = y[s] - y[t];
      fx[s] -= dx * w;
      fy[s] -= dy * w;
      fx[t] += dx * w;
      fy[t] += dy * w;
    }
    // Adaptive speed: the whole graph slows down as its nodes swing (their force turns
    // about) and speeds up as they move steadily (traction).
    double swinging = 0, traction = 0;
    for (std::size_t i = 0; i < n; ++i) {
      swinging += mass[i] * std::hypot(fx[i] - oldFx[i], fy[i] - oldFy[i]);
      traction += mass[i] * std::hypot(fx[i] + oldFx[i], fy[i] + oldFy[i]) / 2;
    }
    const double estimatedJitter = 0.05 * std::sqrt(double(n));
    const double minJitter = std::sqrt(estimatedJitter);
    const double jitter =
        settings.tolerance * std::max(minJitter, std::min(estimatedJitter, traction / (double(n) * double(n))));
    const double minSpeedEfficiency = 0.05;
    if (traction > 0 && swinging / traction > 2.0) {
      if (speedEfficiency > minSpeedEfficiency) speedEfficiency *= 0.5;
    } else if (speed < 1000) {
      speedEfficiency *= 1.3;
    }
    const double target = swinging > 0 ? jitter * speedEfficiency * traction / swinging : speed;
    if (target > speed * 1.5) {
      speed *= 1.5;
    } else {
      speed = target;
    }
    if (!(speed > 0)) speed = 1e-6;
    for (std::size_t i = 0; i < n; ++i) {
      const double swing = mass[i] * std::hypot(fx[i] - oldFx[i], fy[i] - oldFy[i]);
      double factor = 0.1 * speed / (1 + std::sqrt(speed * swing));
      const double force = std::hypot(fx[i], fy[i]);
      // No node jumps further than 10 units in one step.
      if (force > 0) factor = std::min(factor * force, 10.0) / force;
      x[i] += fx[i] * factor;
      y[i] += fy[i] * factor;
    }
    std::swap(fx, oldFx);
    std::swap(fy, oldFy);
  }
  result.x.assign(x.begin(), x.end());
  result.y.assign(y.begin(), y.end());
  return result;
}

}  // namespace dyadform
