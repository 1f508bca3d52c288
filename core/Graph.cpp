#include <marvola/Algorithm.h>
#include <marvola/DoubleProperty.h>
#include <marvola/Graph.h>
#include <marvola/PluginLister.h>

#include "GraphHierarchy.h"

#include <memory>
#include <typeinfo>

namespace mvl {

Graph::~Graph() = default;

Graph* Graph::addSubGraph(const std::string& name) { return makeSubGraph(name); }

unsigned int Graph::createNodes(unsigned int count) {
  for (unsigned int made = 0; made < count; ++made)
    if (!createNode().isValid()) return made;
  return count;
}

// A graph that keeps no storage to grow has nothing to prepare.
void Graph::reserveEdges(unsigned int) {}

bool Graph::applyAlgorithm(const std::string& algorithm, std::string& errorMessage, DataSet* dataSet,
                           PluginProgress* progress) {
  // The message speaks of this call only, even when check refuses without a word.
  errorMessage.clear();
  AlgorithmContext context(this, dataSet, progress);
  std::unique_ptr<Plugin> plugin(PluginLister::getPluginObject(algorithm, &context));
  if (plugin == nullptr) {
    errorMessage = "No plugin named \"" + algorithm + "\" is registered";
    return false;
  }
  Algorithm* runnable = dynamic_cast<Algorithm*>(plugin.get());
  if (runnable == nullptr) {
    errorMessage = "The plugin \"" + algorithm + "\" is not an algorithm";
    return false;
  }
  if (!runnable->check(errorMessage)) {
    if (errorMessage.empty()) errorMessage = "The algorithm \"" + algorithm + "\" refused to run on this graph";
    return false;
  }
  return runnable->run();
}

Graph* newGraph() {
  std::unique_ptr<HierarchyGraph> graph(new HierarchyGraph());
  graph->getLocalProperty<DoubleProperty>("viewMetric");
  return graph.release();
}

bool isFrameworkGraph(const Graph* g) { return g != nullptr && typeid(*g) == typeid(HierarchyGraph); }

ElementCounts elementsMadeSoFar(const Graph* g) {
  // The dynamic type is fixed at construction: asking it races with nothing.
  if (!isFrameworkGraph(g)) return {};
  return static_cast<const HierarchyGraph*>(g)->madeSoFar();
}

}  // namespace mvl
