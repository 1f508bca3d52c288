// Uses the installed package as a host would: makes a graph, loads the installed
// plugin through the registry and runs it. Exits non-zero, saying why, on any
// difference.
#include <marvola/Graph.h>
#include <marvola/PluginLister.h>

#include <iostream>
#include <memory>
#include <string>

namespace {

int fail(const std::string& why) {
  std::cerr << "marvola-consumer: " << why << '\n';
  return 1;
}

}  // namespace

int main() {
  std::unique_ptr<mvl::Graph> graph(mvl::newGraph());
  for (int i = 0; i < 3; ++i) graph->createNode();
  if (graph->numberOfNodes() != 3)
    return fail("a graph of three nodes counts " + std::to_string(graph->numberOfNodes()));
  if (graph->findProperty("viewMetric") == nullptr) return fail("a new graph has no \"viewMetric\"");

  std::string message;
  if (!mvl::PluginLister::loadPluginLibrary(MVL_CONSUMER_PLUGIN, message)) return fail(message);
  if (mvl::PluginLister::pluginLibrary("Dyadform") != MVL_CONSUMER_PLUGIN)
    return fail("the installed plugin library registered no \"Dyadform\"");
  if (!graph->applyAlgorithm("Dyadform", message)) return fail("running \"Dyadform\" failed: " + message);
  // Every node holds the same metric, so the run makes one node per part and one edge
  // per input node, beside the root's copy "original".
  const mvl::Graph* result = graph->getSubGraph("viewMetric-> viewMetric");
  if (graph->getSubGraph("original") == nullptr || result == nullptr)
    return fail("the run made no two-part subgraph");
  if (result->numberOfNodes() != 2 || result->numberOfEdges() != 3)
    return fail("the two-part subgraph has " + std::to_string(result->numberOfNodes()) + " nodes and " +
                std::to_string(result->numberOfEdges()) + " edges");
  std::cout << "marvola-consumer: ok\n";
  return 0;
}
