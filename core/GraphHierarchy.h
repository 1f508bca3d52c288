// The host's graphs: one class for the root and for every subgraph, told apart by the
// parent pointer (null for a root).
//
// The root allocates every id of its hierarchy and keeps the ends of every edge; ids
// run densely from 0 and are never freed, so the root contains exactly the ids below
// its counts. Every graph keeps its own elements in two vectors, in the order they were
// added, and a subgraph answers membership from an IdSet per element kind.
//
// Cost: createNode and createEdge are O(depth) amortised (the element is appended to the
// subgraph and to each ancestor); containsNode, containsEdge, source and target are O(1);
// findProperty is one hash look-up per graph up to the root. Memory per graph: 4 bytes
// per element it holds plus its IdSets; the root adds 8 bytes per edge for the ends.
#ifndef MARVOLA_CORE_GRAPHHIERARCHY_H
#define MARVOLA_CORE_GRAPHHIERARCHY_H

#include <marvola/Graph.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mvl {

// A set of ids kept as a bitset over the word-aligned range from its lowest to its
// highest id, grown at either end on demand.
//
// Cost: contains is one subtraction, one bounds test and one bit test; insert is O(1)
// amortised (growing downwards doubles the range too). Memory: (highest - lowest) / 8
// bytes, whatever the number of ids, so a subgraph whose elements were made in it (and
// so have neighbouring ids) stays small however large the hierarchy is, while one
// holding ids 0 and 10^7 costs 1.25 MB.
class IdSet {
 public:
  bool contains(unsigned int id) const {
    if (id < base) return false;
    const std::size_t word = (id - base) >> 6;
    return word < words.size() && ((words[word] >> (id & 63u)) & 1u) != 0;
  }
  void insert(unsigned int id);
  // Every id below `count`, replacing what the set held.
  void assignPrefix(unsigned int count);

 private:
  // Always a multiple of 64: words[0] holds ids base .. base + 63.
  unsigned int base = 0;
  std::vector<std::uint64_t> words;
};

class HierarchyGraph final : public Graph {
 public:
  // A new root: the caller owns it.
  HierarchyGraph();
  // Deletes the subgraphs first, then the properties this graph owns.
  ~HierarchyGraph() override;

  Graph* getRootGraph() const override;
  Graph* getParentGraph() const override;
  Graph* cloneIntoSubGraph(const std::string& name, bool addSibling = false) override;
  Iterator<Graph*>* getSubGraphs() const override;
  Graph* getSubGraph(const std::string& name) const override;
  unsigned int numberOfSubGraphs() const override;

  const std::string& getName() const override { return name; }
  void setName(const std::string& newName) override { name = newName; }

  // A hierarchy that has used every id answers an invalid element, with a line on
  // error(). createEdge also answers one, with a line on error(), when this graph lacks
  // one of the ends.
  node createNode() override;
  edge createEdge(const node source, const node target) override;
  unsigned int createNodes(unsigned int count) override;
  // \note addEdge refuses, with a line on error(), an edge one of whose ends is not in
  // this graph: add the ends first.
  void addNode(const node n) override;
  void addEdge(const edge e) override;
  bool containsNode(const node n) const override;
  bool containsEdge(const edge e) const override;
  unsigned int numberOfNodes() const override { return static_cast<unsigned int>(nodeList.size()); }
  unsigned int numberOfEdges() const override { return static_cast<unsigned int>(edgeList.size()); }
  // For an edge this graph does not contain: invalid nodes and a line on error().
  node source(const edge e) const override;
  node target(const edge e) const override;
  std::pair<node, node> ends(const edge e) const override;
  // The iterators read the vectors through this graph on each step, so a graph that
  // gains elements meanwhile is never read out of bounds (the new ones are yielded).
  Iterator<node>* getNodeIterator() const override;
  Iterator<edge>* getEdgeIterator() const override;
  const std::vector<node>& nodes() const override { return nodeList; }
  const std::vector<edge>& edges() const override { return edgeList; }

  bool hasLocalProperty(const std::string& propertyName) const override;
  bool existProperty(const std::string& propertyName) const override;
  PropertyInterface* findProperty(const std::string& propertyName) const override;
  // Also refuses a null property.
  bool registerLocalProperty(const std::string& propertyName, PropertyInterface* property) override;
  std::vector<std::string> getLocalPropertyNames() const override;
  std::vector<std::string> getPropertyNames() const override;

 protected:
  Graph* makeSubGraph(const std::string& subGraphName) override;

 private:
  HierarchyGraph(HierarchyGraph* parentGraph, const std::string& graphName);
  HierarchyGraph* newSubGraph(const std::string& subGraphName);
  bool isRoot() const { return parent == nullptr; }
  // Appends an element the parent already holds (or, for the root, a new id).
  void appendNode(node n);
  void appendEdge(edge e);
  // Allocates the element at the root and appends it from the root down to this graph.
  node allocateNode();
  // Appends `count` new ids at the root, then the same ids in each graph from the root
  // down to this one; answers how many there were room for.
  unsigned int allocateNodes(unsigned int count);
  edge allocateEdge(node source, node target);
  PropertyInterface* localProperty(const std::string& propertyName) const;

  HierarchyGraph* const root;
  HierarchyGraph* const parent;
  std::string name;
  std::vector<HierarchyGraph*> subGraphs;
  // Set while the destructor deletes the subgraphs, so that they do not unlink
  // themselves from a list being walked.
  bool destroying = false;

  std::vector<node> nodeList;
  std::vector<edge> edgeList;
  // Subgraphs only: the root contains every id below its counts.
  IdSet nodeSet;
  IdSet edgeSet;
  // Root only: the ends of every edge of the hierarchy, indexed by edge id.
  std::vector<std::pair<node, node>> edgeEnds;

  // Owned, in registration order, with an index by name.
  std::vector<std::pair<std::string, PropertyInterface*>> properties;
  std::unordered_map<std::string, PropertyInterface*> propertyIndex;
};

}  // namespace mvl

#endif
