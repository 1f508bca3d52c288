// Algorithm: a plugin that works on a graph, and the context it is made with. The graph,
// the parameter set and the progress reporter are borrowed: an algorithm never deletes
// them.
#ifndef MARVOLA_ALGORITHM_H
#define MARVOLA_ALGORITHM_H

#include <marvola/Plugin.h>
#include <marvola/PluginContext.h>

#include <string>

namespace mvl {

class DataSet;
class Graph;
class PluginProgress;

class AlgorithmContext : public PluginContext {
 public:
  AlgorithmContext(Graph* g = nullptr, DataSet* d = nullptr, PluginProgress* p = nullptr)
      : graph(g), dataSet(d), pluginProgress(p) {}
  Graph* graph;
  DataSet* dataSet;
  PluginProgress* pluginProgress;
};

class Algorithm : public Plugin {
 public:
  // A null context, or one that is not an AlgorithmContext, leaves the three fields null.
  explicit Algorithm(const PluginContext* context);
  std::string icon() const override;
  std::string category() const override;
  virtual bool run() = 0;
  // Answers true and leaves `errorMessage` as it is; an algorithm that can refuse to run
  // overrides it.
  virtual bool check(std::string& errorMessage);

 protected:
  Graph* graph;
  PluginProgress* pluginProgress;
  DataSet* dataSet;
};

}  // namespace mvl

#endif
