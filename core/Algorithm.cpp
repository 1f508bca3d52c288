#include <marvola/Algorithm.h>
#include <marvola/PluginContext.h>
#include <marvola/PluginProgress.h>

namespace mvl {

PluginContext::~PluginContext() = default;
PluginProgress::~PluginProgress() = default;

Algorithm::Algorithm(const PluginContext* context) : graph(nullptr), pluginProgress(nullptr), dataSet(nullptr) {
  // A context of another kind carries no graph: it is taken as no context at all.
  if (const AlgorithmContext* algorithmContext = dynamic_cast<const AlgorithmContext*>(context)) {
    graph = algorithmContext->graph;
    pluginProgress = algorithmContext->pluginProgress;
    dataSet = algorithmContext->dataSet;
  }
}

std::string Algorithm::icon() const { return ":/marvola/gui/icons/32/plugin_algorithm.png"; }
std::string Algorithm::category() const { return ALGORITHM_CATEGORY; }
bool Algorithm::check(std::string&) { return true; }

}  // namespace mvl
