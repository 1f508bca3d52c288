// Element handles: a node or an edge is one unsigned 32-bit id, global to its graph
// hierarchy, that indexes property storage. A handle made without an id holds
// INVALID_ID (4294967295); that value is never a real element, so ids run from 0 to
// 4294967294.
#ifndef MARVOLA_ELEMENTS_H
#define MARVOLA_ELEMENTS_H

#include <cstddef>
#include <functional>

namespace mvl {

constexpr unsigned int INVALID_ID = 4294967295u;

struct node {
  unsigned int id;
  node() : id(INVALID_ID) {}
  explicit node(unsigned int j) : id(j) {}
  bool isValid() const { return id != INVALID_ID; }
  bool operator==(const node n) const { return id == n.id; }
  bool operator!=(const node n) const { return id != n.id; }
  bool operator<(const node n) const { return id < n.id; }
};

struct edge {
  unsigned int id;
  edge() : id(INVALID_ID) {}
  explicit edge(unsigned int j) : id(j) {}
  bool isValid() const { return id != INVALID_ID; }
  bool operator==(const edge e) const { return id == e.id; }
  bool operator!=(const edge e) const { return id != e.id; }
  bool operator<(const edge e) const { return id < e.id; }
};

}  // namespace mvl

template <>
struct std::hash<mvl::node> {
  std::size_t operator()(const mvl::node n) const noexcept { return n.id; }
};
template <>
struct std::hash<mvl::edge> {
  std::size_t operator()(const mvl::edge e) const noexcept { return e.id; }
};

#endif
