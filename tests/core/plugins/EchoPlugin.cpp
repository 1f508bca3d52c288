// A test plugin: the algorithm "Echo" copies the context it was made with into its
// parameter set when it runs, so that a test can see what the host handed it.
#include <marvola/Algorithm.h>
#include <marvola/DataSet.h>
#include <marvola/PluginLister.h>

namespace {

class Echo final : public mvl::Algorithm {
 public:
  explicit Echo(const mvl::PluginContext* context) : mvl::Algorithm(context) {
    addInParameter<std::string>("text", "What to echo.", "hello", false);
  }
  std::string name() const override { return "Echo"; }
  std::string group() const override { return "Tests"; }
  std::string author() const override { return "echo"; }
  std::string date() const override { return "01/02/2024"; }
  std::string info() const override { return "Copies its context into its parameter set."; }
  std::string release() const override { return "2.3"; }
  std::string marvolaRelease() const override { return "4.8"; }

  bool run() override {
    if (dataSet == nullptr) return false;
    dataSet->set<mvl::Graph*>("echo graph", graph);
    dataSet->set<mvl::PluginProgress*>("echo progress", pluginProgress);
    dataSet->set<mvl::DataSet*>("echo data set", dataSet);
    return true;
  }
};

class EchoFactory final : public mvl::FactoryInterface {
 public:
  EchoFactory() { mvl::PluginLister::registerPlugin(this); }
  mvl::Plugin* createPluginObject(mvl::PluginContext* context) override { return new Echo(context); }
};

EchoFactory echoFactory;

}  // namespace
