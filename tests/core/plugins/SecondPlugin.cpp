// A test plugin registering two factories: one under a name already taken by the echo
// plugin, which the registry must refuse, and "Twin".
#include <marvola/Algorithm.h>
#include <marvola/PluginLister.h>

namespace {

class Named final : public mvl::Algorithm {
 public:
  Named(const mvl::PluginContext* context, const std::string& givenName)
      : mvl::Algorithm(context), pluginName(givenName) {}
  std::string name() const override { return pluginName; }
  std::string group() const override { return "Tests"; }
  std::string author() const override { return "second"; }
  std::string date() const override { return "03/04/2024"; }
  std::string info() const override { return "Does nothing."; }
  std::string release() const override { return "1.0"; }
  std::string marvolaRelease() const override { return "4.8"; }
  bool run() override { return true; }

 private:
  std::string pluginName;
};

class NamedFactory final : public mvl::FactoryInterface {
 public:
  explicit NamedFactory(const char* givenName) : pluginName(givenName) {
    mvl::PluginLister::registerPlugin(this);
  }
  mvl::Plugin* createPluginObject(mvl::PluginContext* context) override {
    return new Named(context, pluginName);
  }

 private:
  const char* pluginName;
};

NamedFactory echoAgain("Echo");
NamedFactory twin("Twin");

}  // namespace
