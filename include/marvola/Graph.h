// Graph: a graph of the framework and its place in a hierarchy of subgraphs.
//
// Element ids are global to a hierarchy: a node or edge made in a subgraph is added to
// that subgraph and to each of its ancestors, never to siblings. Node and edge
// iterators yield elements in the order they were added to that graph.
//
// Properties are registered with one graph, which owns them, and are seen from it and
// from all its descendants (findProperty looks up through the ancestors).
//
// Deleting a root deletes its whole hierarchy with the properties registered in it.
// Subgraphs are owned by their parent and are never deleted on their own.
//
// Cost: createNode, createEdge, containsNode and containsEdge are O(depth) and O(1)
// respectively; findProperty is one map look-up per ancestor.
#ifndef MARVOLA_GRAPH_H
#define MARVOLA_GRAPH_H

#include <marvola/Elements.h>
#include <marvola/Iterator.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mvl {

class DataSet;
class PluginProgress;
class PropertyInterface;

class Graph {
 public:
  Graph() = default;
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;
  virtual ~Graph();

  // Hierarchy. A root answers itself for both.
  virtual Graph* getRootGraph() const = 0;
  virtual Graph* getParentGraph() const = 0;
  // A new subgraph holding all nodes and edges of this graph: a subgraph of this graph
  // (`addSibling` false) or of this graph's parent (`addSibling` true; for a root, of
  // the root itself).
  virtual Graph* cloneIntoSubGraph(const std::string& name, bool addSibling = false) = 0;
  // A new empty subgraph of this graph.
  Graph* addSubGraph(const std::string& name);
  // The subgraphs of this graph, in creation order; the caller deletes the iterator.
  virtual Iterator<Graph*>* getSubGraphs() const = 0;
  // The first subgraph of that name, or null.
  virtual Graph* getSubGraph(const std::string& name) const = 0;
  virtual unsigned int numberOfSubGraphs() const = 0;

  virtual const std::string& getName() const = 0;
  virtual void setName(const std::string& name) = 0;

  // Elements. A new element is added to this graph and to each of its ancestors.
  virtual node createNode() = 0;
  virtual edge createEdge(const node source, const node target) = 0;
  // Makes `count` new nodes at once, as `count` calls of createNode would, and answers
  // how many it made (fewer only once the hierarchy's ids run out, with a line on
  // error()): they are the last ones of nodes(). Cheaper than one call a node: each
  // graph up to the root grows once.
  virtual unsigned int createNodes(unsigned int count);
  // Makes room for `count` more edges in this graph and its ancestors, so that a caller
  // who knows how many edges it is about to make (one a row, say) grows each graph's
  // storage once instead of step by step. Makes no edge and changes nothing seen: ids,
  // orders and counts are what they would have been without it. Room not used is kept;
  // room that cannot be had is not taken, without an error.
  virtual void reserveEdges(unsigned int count);
  // Adds an element of the parent graph (and so of the hierarchy) to this graph; does
  // nothing if it is already here or if the parent does not contain it.
  virtual void addNode(const node n) = 0;
  virtual void addEdge(const edge e) = 0;
  virtual bool containsNode(const node n) const = 0;
  virtual bool containsEdge(const edge e) const = 0;
  virtual unsigned int numberOfNodes() const = 0;
  virtual unsigned int numberOfEdges() const = 0;
  virtual node source(const edge e) const = 0;
  virtual node target(const edge e) const = 0;
  virtual std::pair<node, node> ends(const edge e) const = 0;
  // New iterators over this graph's elements, in the order they were added; the
  // caller deletes them. The graph must not gain elements while one is in use.
  virtual Iterator<node>* getNodeIterator() const = 0;
  virtual Iterator<edge>* getEdgeIterator() const = 0;
  // The same elements as a vector, valid until the graph next gains an element.
  virtual const std::vector<node>& nodes() const = 0;
  virtual const std::vector<edge>& edges() const = 0;

  // Properties.
  virtual bool hasLocalProperty(const std::string& name) const = 0;
  // Whether this graph or one of its ancestors owns a property of that name.
  virtual bool existProperty(const std::string& name) const = 0;
  // The property of that name seen from this graph (its own, else the nearest
  // ancestor's), or null; never makes one.
  virtual PropertyInterface* findProperty(const std::string& name) const = 0;
  // The graph takes ownership of `property` under `name`. Answers false, taking
  // nothing, when the graph already owns a property of that name.
  virtual bool registerLocalProperty(const std::string& name, PropertyInterface* property) = 0;
  // Names of the properties this graph owns, in registration order.
  virtual std::vector<std::string> getLocalPropertyNames() const = 0;
  // Names of every property seen from this graph: its own first, then each ancestor's
  // not hidden by a nearer one, each in registration order.
  virtual std::vector<std::string> getPropertyNames() const = 0;

  // The property of that name and class that this graph owns; one is made and
  // registered when the graph owns none of that name. Null when the graph owns a
  // property of that name of another class.
  template <typename PropertyType>
  PropertyType* getLocalProperty(const std::string& name);
  // The property of that name seen from this graph, made on this graph when none is
  // seen. Null when the one seen is of another class.
  template <typename PropertyType>
  PropertyType* getProperty(const std::string& name);

  // Makes the named algorithm through the plugin registry with an AlgorithmContext of
  // this graph, asks it `check`, runs it and deletes it. Answers the result; on a
  // refusal or an unknown name, false with `errorMessage` saying why.
  bool applyAlgorithm(const std::string& algorithm, std::string& errorMessage, DataSet* dataSet = nullptr,
                      PluginProgress* progress = nullptr);

 protected:
  virtual Graph* makeSubGraph(const std::string& name) = 0;
};

// A new root graph that already owns a DoubleProperty named "viewMetric" (every value 0).
Graph* newGraph();

// Whether `g` is one of the framework's own graphs, not an object of a host's own Graph
// class: no code but the framework's then runs in its operations and iterators.
bool isFrameworkGraph(const Graph* g);

// How many node ids and edge ids the hierarchy of `g` has handed out so far.
struct ElementCounts {
  std::uint64_t nodes = 0;
  std::uint64_t edges = 0;
};

// Unlike every other operation on a graph, this one may be called from another thread
// while one thread changes the hierarchy, as a progress display does: the counts are
// published as each id is handed out and read as they stood a moment before. The
// hierarchy must outlive the call. Zero for a graph that is not the framework's own.
ElementCounts elementsMadeSoFar(const Graph* g);

}  // namespace mvl

#include <marvola/cxx/Graph.cxx>

#endif
