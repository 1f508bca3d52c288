// Test doubles for the property layer: a listener that records every event it is sent,
// a graph whose membership is given by the test and that counts the questions it is
// asked, and an iterator over a given list that checks how it is driven.
#ifndef MVL_TESTS_PROPERTYTESTSUPPORT_H
#define MVL_TESTS_PROPERTYTESTSUPPORT_H

#include <marvola/Graph.h>
#include <marvola/Iterator.h>
#include <marvola/Observable.h>
#include <marvola/PropertyInterface.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mvltest {

class RecordingListener : public mvl::Observable {
 public:
  void treatEvent(const mvl::Event& event) override { events.push_back(event); }

  std::size_t count(mvl::EventType type) const {
    return static_cast<std::size_t>(
        std::count_if(events.begin(), events.end(), [type](const mvl::Event& e) { return e.type == type; }));
  }
  std::size_t count(mvl::EventType type, unsigned int id) const {
    return static_cast<std::size_t>(
        std::count_if(events.begin(), events.end(),
                      [type, id](const mvl::Event& e) { return e.type == type && e.id == id; }));
  }

  std::vector<mvl::Event> events;
};

// Counts how an iterator over `items` is driven. `misuses` counts calls of next() that
// did not follow a hasNext() answering true; `deletions`, when given, counts deletions.
template <typename T>
class ListIterator : public mvl::Iterator<T> {
 public:
  explicit ListIterator(std::vector<T> given, int* deletionCounter = nullptr)
      : items(std::move(given)), deletions(deletionCounter) {}
  ~ListIterator() override {
    if (deletions != nullptr) ++*deletions;
  }
  bool hasNext() override {
    ++hasNextCalls;
    mayDraw = pos < items.size();
    return mayDraw;
  }
  T next() override {
    ++nextCalls;
    if (!mayDraw) ++misuses;
    mayDraw = false;
    return pos < items.size() ? items[pos++] : T();
  }

  std::vector<T> items;
  std::size_t pos = 0;
  int hasNextCalls = 0;
  int nextCalls = 0;
  int misuses = 0;

 private:
  int* deletions;
  bool mayDraw = false;
};

// A graph holding exactly the elements a test gives it, in that order. It counts the
// membership questions it is asked and can be told to answer property look-ups in ways
// a real hierarchy would not. It owns what is registered with it.
class MembershipGraph : public mvl::Graph {
 public:
  explicit MembershipGraph(std::vector<unsigned int> nodeIds = {}, std::vector<unsigned int> edgeIds = {}) {
    for (unsigned int id : nodeIds) nodeList.push_back(mvl::node(id));
    for (unsigned int id : edgeIds) edgeList.push_back(mvl::edge(id));
  }

  mutable int containsNodeCalls = 0;
  mutable int containsEdgeCalls = 0;
  // When set, hasLocalProperty answers true for this name while findProperty finds nothing.
  std::string ghostProperty;
  std::vector<std::pair<std::string, mvl::PropertyInterface*>> registered;
  std::vector<std::string> registeredTypenames;

  Graph* getRootGraph() const override { return const_cast<MembershipGraph*>(this); }
  Graph* getParentGraph() const override { return const_cast<MembershipGraph*>(this); }
  Graph* cloneIntoSubGraph(const std::string&, bool) override { return nullptr; }
  mvl::Iterator<Graph*>* getSubGraphs() const override { return new ListIterator<Graph*>({}); }
  Graph* getSubGraph(const std::string&) const override { return nullptr; }
  unsigned int numberOfSubGraphs() const override { return 0; }
  const std::string& getName() const override { return graphName; }
  void setName(const std::string& newName) override { graphName = newName; }

  mvl::node createNode() override {
    nodeList.push_back(mvl::node(static_cast<unsigned int>(nodeList.size())));
    return nodeList.back();
  }
  mvl::edge createEdge(const mvl::node, const mvl::node) override {
    edgeList.push_back(mvl::edge(static_cast<unsigned int>(edgeList.size())));
    return edgeList.back();
  }
  void addNode(const mvl::node n) override { nodeList.push_back(n); }
  void addEdge(const mvl::edge e) override { edgeList.push_back(e); }
  bool containsNode(const mvl::node n) const override {
    ++containsNodeCalls;
    return std::find(nodeList.begin(), nodeList.end(), n) != nodeList.end();
  }
  bool containsEdge(const mvl::edge e) const override {
    ++containsEdgeCalls;
    return std::find(edgeList.begin(), edgeList.end(), e) != edgeList.end();
  }
  unsigned int numberOfNodes() const override { return static_cast<unsigned int>(nodeList.size()); }
  unsigned int numberOfEdges() const override { return static_cast<unsigned int>(edgeList.size()); }
  mvl::node source(const mvl::edge) const override { return mvl::node(); }
  mvl::node target(const mvl::edge) const override { return mvl::node(); }
  std::pair<mvl::node, mvl::node> ends(const mvl::edge) const override { return {}; }
  mvl::Iterator<mvl::node>* getNodeIterator() const override { return new ListIterator<mvl::node>(nodeList); }
  mvl::Iterator<mvl::edge>* getEdgeIterator() const override { return new ListIterator<mvl::edge>(edgeList); }
  const std::vector<mvl::node>& nodes() const override { return nodeList; }
  const std::vector<mvl::edge>& edges() const override { return edgeList; }

  bool hasLocalProperty(const std::string& propertyName) const override {
    return propertyName == ghostProperty || findRegistered(propertyName) != nullptr;
  }
  bool existProperty(const std::string& propertyName) const override {
    return hasLocalProperty(propertyName);
  }
  mvl::PropertyInterface* findProperty(const std::string& propertyName) const override {
    return findRegistered(propertyName);
  }
  bool registerLocalProperty(const std::string& propertyName, mvl::PropertyInterface* property) override {
    if (findRegistered(propertyName) != nullptr) return false;
    // Asked at once: a property handed over before it is completely built would not
    // answer its class's type name.
    registeredTypenames.push_back(property->getTypename());
    registered.emplace_back(propertyName, property);
    owned.emplace_back(property);
    return true;
  }
  std::vector<std::string> getLocalPropertyNames() const override {
    std::vector<std::string> names;
    for (const auto& entry : registered) names.push_back(entry.first);
    return names;
  }
  std::vector<std::string> getPropertyNames() const override { return getLocalPropertyNames(); }

 protected:
  Graph* makeSubGraph(const std::string&) override { return nullptr; }

 private:
  mvl::PropertyInterface* findRegistered(const std::string& propertyName) const {
    for (const auto& entry : registered)
      if (entry.first == propertyName) return entry.second;
    return nullptr;
  }

  std::string graphName;
  std::vector<mvl::node> nodeList;
  std::vector<mvl::edge> edgeList;
  std::vector<std::unique_ptr<mvl::PropertyInterface>> owned;
};

// Drains an iterator, deletes it, and answers the ids it gave in order.
template <typename T>
std::vector<unsigned int> drainIds(mvl::Iterator<T>* it) {
  std::unique_ptr<mvl::Iterator<T>> owner(it);
  std::vector<unsigned int> ids;
  while (owner->hasNext()) ids.push_back(owner->next().id);
  return ids;
}

}  // namespace mvltest

#endif
