/*
 * Makes each new node or edge at the root of a tree of graphs, then lists it in every graph on the
 * way down to the one that was asked. A graph's elements are therefore also in its parent, and
 * addNode and addEdge keep this by taking only what the parent holds. The ends of edges are stored
 * in the root alone and read from there once the id is known to be valid. Properties belong to the
 * graph that registered them, and a search for one climbs from a graph to its ancestors.
 */
#include "GraphHierarchy.h"

#include <marvola/Diagnostics.h>
#include <marvola/PropertyInterface.h>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <unordered_set>

namespace mvl {

namespace {

// Reads the vector through its owner's member on every step rather than through saved
// iterators, so a vector that grows meanwhile is never read past its end.
template <typename T, typename Stored>
class VectorIterator final : public Iterator<T> {
 public:
  // Only a reference is kept, so the vector, and the graph it belongs to, must outlive the
  // iterator.
  explicit VectorIterator(const std::vector<Stored>& source) : items(source) {}
  bool hasNext() override { return position < items.size(); }
  // There is no bounds test here: call next only after hasNext has answered true.
  T next() override { return items[position++]; }

 private:
  const std::vector<Stored>& items;
  std::size_t position = 0;
};

// The same over a graph's element list, whichever way the list holds its elements now.
template <typename T>
class ElementIterator final : public Iterator<T> {
 public:
  explicit ElementIterator(const ElementList<T>& source) : items(source) {}
  bool hasNext() override { return position < items.size(); }
  T next() override { return items.at(position++); }

 private:
  const ElementList<T>& items;
  std::size_t position = 0;
};

}  // namespace

// Makes the bitset cover the id, then sets its bit. There are three cases: an empty set starts at
// the id's own word, an id below base adds words in front, and any other id adds words at the back
// if it needs them.
void IdSet::insert(unsigned int id) {
  const unsigned int idBase = id & ~63u;
  if (words.empty()) {
    base = idBase;
    words.assign(1, 0);
  } else if (id < base) {
    // Grow downwards by at least the current size, so that ids added in descending
    // order still cost O(1) amortised; never below id 0.
    const std::size_t needed = (base - idBase) >> 6;
    // With base 640 and 2 words, id 500 has idBase 448 and needs 3 words, so 3 are added and base
    // becomes 448. With base 128 and 5 words, id 70 needs 1, doubling asks for 5, but only 2 words
    // fit above id 0, so 2 are added.
    const std::size_t added = std::min<std::size_t>(std::max(needed, words.size()), base >> 6);
    words.insert(words.begin(), added, 0);
    // base drops by 64 for each word put in front, so the old bits still stand for the same ids
    // and the last line finds the right word.
    base -= static_cast<unsigned int>(added << 6);
  } else {
    const std::size_t word = (id - base) >> 6;
    if (word >= words.size()) words.resize(word + 1, 0);
  }
  words[(id - base) >> 6] |= std::uint64_t{1} << (id & 63u);
}

HierarchyGraph::HierarchyGraph() : root(this), parent(nullptr) {}

HierarchyGraph::HierarchyGraph(HierarchyGraph* parentGraph, const std::string& graphName)
    : root(parentGraph->root), parent(parentGraph), name(graphName) {}

HierarchyGraph::~HierarchyGraph() {
  destroying = true;
  for (HierarchyGraph* subGraph : subGraphs) delete subGraph;
  for (std::pair<std::string, PropertyInterface*>& property : properties) delete property.second;
  // A subgraph deleted on its own must not stay listed, or its parent would delete it
  // again.
  if (parent != nullptr && !parent->destroying) {
    std::vector<HierarchyGraph*>& siblings = parent->subGraphs;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  }
}

Graph* HierarchyGraph::getRootGraph() const { return root; }

// A root answers itself, not null, so a caller climbing with this method must stop at the root.
// The loops in this class follow the parent member instead, which ends in null.
Graph* HierarchyGraph::getParentGraph() const { return parent != nullptr ? parent : root; }

HierarchyGraph* HierarchyGraph::newSubGraph(const std::string& subGraphName) {
  std::unique_ptr<HierarchyGraph> subGraph(new HierarchyGraph(this, subGraphName));
  subGraphs.push_back(subGraph.get());
  return subGraph.release();
}

Graph* HierarchyGraph::makeSubGraph(const std::string& subGraphName) { return newSubGraph(subGraphName); }

// Copies the lists of elements, not the properties or the subgraphs. A sibling goes under this
// graph's parent, which already holds all these elements; a root has no parent, so its clone
// becomes a child even when a sibling is asked for.
Graph* HierarchyGraph::cloneIntoSubGraph(const std::string& cloneName, bool addSibling) {
  HierarchyGraph* owner = addSibling && parent != nullptr ? parent : this;
  HierarchyGraph* clone = owner->newSubGraph(cloneName);
  clone->nodeList = nodeList;
  clone->edgeList = edgeList;
  return clone;
}

Iterator<Graph*>* HierarchyGraph::getSubGraphs() const {
  return new VectorIterator<Graph*, HierarchyGraph*>(subGraphs);
}

// Looks at direct children only. Names are not kept unique, so the oldest subgraph of that name is
// the answer.
Graph* HierarchyGraph::getSubGraph(const std::string& subGraphName) const {
  for (HierarchyGraph* subGraph : subGraphs)
    if (subGraph->name == subGraphName) return subGraph;
  return nullptr;
}

unsigned int HierarchyGraph::numberOfSubGraphs() const { return static_cast<unsigned int>(subGraphs.size()); }

void HierarchyGraph::appendNode(node n) { nodeList.append(n); }

void HierarchyGraph::appendEdge(edge e) { edgeList.append(e); }

// Climbs by recursion to the root, which picks the id; each graph then appends it as the calls
// return, parent before child. An invalid node comes back down unchanged and is appended nowhere.
node HierarchyGraph::allocateNode() {
  if (!isRoot()) {
    const node n = parent->allocateNode();
    if (n.isValid()) appendNode(n);
    return n;
  }
  // The last id handed out is INVALID_ID - 1, so a real node never carries the value that marks an
  // invalid one.
  if (nodeList.size() >= INVALID_ID) {
    error() << "createNode: every node id of the hierarchy is in use" << std::endl;
    return node();
  }
  // The next id is the number of nodes so far: a root with nodes 0 to 4 hands out 5.
  const node n(static_cast<unsigned int>(nodeList.size()));
  appendNode(n);
  nodesMade.store(nodeList.size(), std::memory_order_relaxed);
  return n;
}

// Does not check the ends. createEdge has found them in the graph that was asked, and so they are
// in its ancestors too.
edge HierarchyGraph::allocateEdge(node sourceNode, node targetNode) {
  if (!isRoot()) {
    const edge e = parent->allocateEdge(sourceNode, targetNode);
    if (e.isValid()) appendEdge(e);
    return e;
  }
  if (edgeEnds.size() >= INVALID_ID) {
    error() << "createEdge: every edge id of the hierarchy is in use" << std::endl;
    return edge();
  }
  const edge e(static_cast<unsigned int>(edgeEnds.size()));
  // The ends are stored before the edge is listed: ends() indexes this vector without a bounds
  // test for any listed edge.
  edgeEnds.emplace_back(sourceNode, targetNode);
  appendEdge(e);
  edgesMade.store(edgeEnds.size(), std::memory_order_relaxed);
  return e;
}

// For a root with 10 nodes and a count of 3, first is 10 and ids 10, 11 and 12 are appended; a
// child then copies positions 10 to 12 of the root's list into its own. When fewer ids are left
// than asked for, those are still made and their number is the answer.
unsigned int HierarchyGraph::allocateNodes(unsigned int count) {
  if (!isRoot()) {
    const unsigned int made = parent->allocateNodes(count);
    // The parent's last `made` nodes are the new ones.
    const ElementList<node>& above = parent->nodeList;
    nodeList.reserveMore(made);
    // The call above has just put these nodes at the end of the parent's list, so the subtraction
    // cannot go below zero.
    for (std::size_t k = above.size() - made; k < above.size(); ++k) appendNode(above.at(k));
    return made;
  }
  const std::size_t first = nodeList.size();
  const std::size_t room = std::size_t(INVALID_ID) - first;
  const unsigned int made = static_cast<unsigned int>(std::min<std::size_t>(count, room));
  if (made < count) error() << "createNodes: every node id of the hierarchy is in use" << std::endl;
  nodeList.reserveMore(made);
  for (std::size_t k = 0; k < made; ++k) nodeList.append(node(static_cast<unsigned int>(first + k)));
  nodesMade.store(nodeList.size(), std::memory_order_relaxed);
  return made;
}

node HierarchyGraph::createNode() { return allocateNode(); }

unsigned int HierarchyGraph::createNodes(unsigned int count) { return allocateNodes(count); }

void HierarchyGraph::reserveEdges(unsigned int count) {
  // The ends grow by doubling otherwise, each time copied whole into fresh pages: 80 MB
  // for 10^7 edges. A run of ids needs no room; a listed one grows its vector.
  // Room that cannot be had is no error: the edges then grow as they would have.
  if (!isRoot()) parent->reserveEdges(count);
  // Each graph catches its own failure, so a parent that could not get room does not stop this
  // graph from trying.
  try {
    if (isRoot()) {
      // Capped at INVALID_ID because allocateEdge never stores more ends than that.
      const std::size_t wanted = std::min<std::size_t>(edgeEnds.size() + count, INVALID_ID);
      if (wanted > edgeEnds.capacity()) edgeEnds.reserve(wanted);
    }
    edgeList.reserveMore(count);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
}

// Both ends must be in this graph, not merely in the hierarchy; the first one missing is reported
// and nothing is made. An edge from a node to itself is accepted, and a second edge between the
// same nodes gets an id of its own.
edge HierarchyGraph::createEdge(const node sourceNode, const node targetNode) {
  for (const node end : {sourceNode, targetNode}) {
    if (containsNode(end)) continue;
    error() << "createEdge: node " << end.id << " is not in graph \"" << name << "\"" << std::endl;
    return edge();
  }
  return allocateEdge(sourceNode, targetNode);
}

// Does nothing, without a message, on a root, for a node already here or for one the parent lacks.
// To bring a node several levels down, add it to each graph in turn from the top. The test for a
// node already here keeps it from being listed twice.
void HierarchyGraph::addNode(const node n) {
  if (isRoot() || containsNode(n) || !parent->containsNode(n)) return;
  appendNode(n);
}

void HierarchyGraph::addEdge(const edge e) {
  if (isRoot() || containsEdge(e) || !parent->containsEdge(e)) return;
  // The index is in range because the parent holds the edge, and so the root has stored its ends.
  const std::pair<node, node>& edgeEnd = root->edgeEnds[e.id];
  for (const node end : {edgeEnd.first, edgeEnd.second}) {
    if (containsNode(end)) continue;
    error() << "addEdge: edge " << e.id << " has node " << end.id << ", which is not in graph \"" << name << "\""
            << std::endl;
    return;
  }
  appendEdge(e);
}

bool HierarchyGraph::containsNode(const node n) const {
  // INVALID_ID is never in a run (no id follows it), nor in a set: no separate test.
  return nodeList.contains(n.id);
}

bool HierarchyGraph::containsEdge(const edge e) const { return edgeList.contains(e.id); }

std::pair<node, node> HierarchyGraph::ends(const edge e) const {
  if (!containsEdge(e)) {
    error() << "ends: edge " << e.id << " is not in graph \"" << name << "\"" << std::endl;
    return std::pair<node, node>();
  }
  return root->edgeEnds[e.id];
}

node HierarchyGraph::source(const edge e) const { return ends(e).first; }

node HierarchyGraph::target(const edge e) const { return ends(e).second; }

// The caller deletes the iterator, and must do so without using it after the graph is gone.
Iterator<node>* HierarchyGraph::getNodeIterator() const { return new ElementIterator<node>(nodeList); }

Iterator<edge>* HierarchyGraph::getEdgeIterator() const { return new ElementIterator<edge>(edgeList); }

PropertyInterface* HierarchyGraph::localProperty(const std::string& propertyName) const {
  const auto found = propertyIndex.find(propertyName);
  return found == propertyIndex.end() ? nullptr : found->second;
}

bool HierarchyGraph::hasLocalProperty(const std::string& propertyName) const {
  return localProperty(propertyName) != nullptr;
}

bool HierarchyGraph::existProperty(const std::string& propertyName) const {
  return findProperty(propertyName) != nullptr;
}

// The nearest graph wins: a local property hides one of the same name in an ancestor.
PropertyInterface* HierarchyGraph::findProperty(const std::string& propertyName) const {
  for (const HierarchyGraph* graph = this; graph != nullptr; graph = graph->parent)
    if (PropertyInterface* property = graph->localProperty(propertyName)) return property;
  return nullptr;
}

// On true the graph owns the property and its destructor deletes it; on false, as for a name
// already taken here, it stays with the caller. A name used by an ancestor is no obstacle.
bool HierarchyGraph::registerLocalProperty(const std::string& propertyName, PropertyInterface* property) {
  if (property == nullptr || hasLocalProperty(propertyName)) return false;
  // Everything that can fail comes before the index entry, so that a failed
  // allocation leaves the property with the caller, and the graph as it was.
  std::string key(propertyName);
  // Room is made by hand, 4 entries at first and then 8, 16 and so on, so that the emplace_back
  // below neither allocates nor throws once the index has its entry. Otherwise the index could
  // name a property that the owning list lacks.
  if (properties.size() == properties.capacity()) properties.reserve(std::max<std::size_t>(4, 2 * properties.size()));
  propertyIndex.emplace(propertyName, property);
  properties.emplace_back(std::move(key), property);
  return true;
}

std::vector<std::string> HierarchyGraph::getLocalPropertyNames() const {
  std::vector<std::string> names;
  names.reserve(properties.size());
  for (const std::pair<std::string, PropertyInterface*>& property : properties) names.push_back(property.first);
  return names;
}

// Lists this graph's names first, then those of each ancestor up to the root. insert answers true
// only for a name not seen before, so a hidden property does not repeat its name.
std::vector<std::string> HierarchyGraph::getPropertyNames() const {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  for (const HierarchyGraph* graph = this; graph != nullptr; graph = graph->parent)
    for (const std::pair<std::string, PropertyInterface*>& property : graph->properties)
      if (seen.insert(property.first).second) names.push_back(property.first);
  return names;
}

}  // namespace mvl
