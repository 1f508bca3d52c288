// The host's graphs: one class for the root and for every subgraph, told apart by the
// parent pointer (null for a root).
//
// The root allocates every id of its hierarchy and keeps the ends of every edge; ids
// run densely from 0 and are never freed, so the root contains exactly the ids below
// its counts. Every graph keeps its own elements in two ElementLists, in the order they
// were added: a run of consecutive ids as its two ends, else a vector and an IdSet.
//
// Cost: createNode and createEdge are O(depth) amortised (the element is appended to the
// subgraph and to each ancestor); containsNode, containsEdge, source and target are O(1);
// findProperty is one hash look-up per graph up to the root. Memory per graph: nothing
// per element while its elements are a run of ids (the root's always are, until asked
// for as a vector), else 4 bytes per element plus its IdSets; the root adds 8 bytes per
// edge for the ends.
#ifndef MARVOLA_CORE_GRAPHHIERARCHY_H
#define MARVOLA_CORE_GRAPHHIERARCHY_H

#include <marvola/Graph.h>

#include "ElementList.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mvl {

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
  void reserveEdges(unsigned int count) override;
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
  // Made when first asked for, for a graph that holds a run of ids (ElementList.h).
  const std::vector<node>& nodes() const override { return nodeList.vector(); }
  const std::vector<edge>& edges() const override { return edgeList.vector(); }

  bool hasLocalProperty(const std::string& propertyName) const override;
  bool existProperty(const std::string& propertyName) const override;
  PropertyInterface* findProperty(const std::string& propertyName) const override;
  // Also refuses a null property.
  bool registerLocalProperty(const std::string& propertyName, PropertyInterface* property) override;
  std::vector<std::string> getLocalPropertyNames() const override;
  std::vector<std::string> getPropertyNames() const override;

  // The ids the root has handed out; safe to read from another thread (Graph.h).
  ElementCounts madeSoFar() const {
    return {root->nodesMade.load(std::memory_order_relaxed), root->edgesMade.load(std::memory_order_relaxed)};
  }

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

  ElementList<node> nodeList;
  ElementList<edge> edgeList;
  // Root only: the ends of every edge of the hierarchy, indexed by edge id.
  std::vector<std::pair<node, node>> edgeEnds;
  // Root only: the ids handed out, for a watcher on another thread. Only the thread that
  // changes the hierarchy stores them (a plain store on most machines, not a locked add);
  // what they count is read through the lists above, on that thread.
  std::atomic<std::uint64_t> nodesMade{0};
  std::atomic<std::uint64_t> edgesMade{0};

  // Owned, in registration order, with an index by name.
  std::vector<std::pair<std::string, PropertyInterface*>> properties;
  std::unordered_map<std::string, PropertyInterface*> propertyIndex;
};

}  // namespace mvl

#endif
