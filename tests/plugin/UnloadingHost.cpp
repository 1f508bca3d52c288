// A host that loads the plugin library itself, runs it, closes the library behind the
// registry's back and ends: it must end with status 0. The graph the run made outlives
// the library and is deleted after it is gone, so nothing of it may need the library's
// code either.
#include <marvola/DataSet.h>
#include <marvola/Graph.h>
#include <marvola/PropertyInterface.h>
#include <marvola/StringProperty.h>

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <string>

int main() {
  void* library = dlopen(MVL_DYADFORM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "cannot load the plugin: %s\n", dlerror());
    return 1;
  }
  std::unique_ptr<mvl::Graph> root(mvl::newGraph());
  auto* first = root->getProperty<mvl::StringProperty>("first");
  auto* second = root->getProperty<mvl::StringProperty>("second");
  for (int i = 0; i < 100; ++i) {
    const mvl::node n = root->createNode();
    first->setNodeValue(n, "a" + std::to_string(i % 7));
    second->setNodeValue(n, "b" + std::to_string(i % 5));
  }
  mvl::DataSet parameters;
  parameters.set("Node property 1", static_cast<mvl::PropertyInterface*>(first));
  parameters.set("Node property 2", static_cast<mvl::PropertyInterface*>(second));
  std::string errorMessage;
  if (!root->applyAlgorithm("Dyadform", errorMessage, &parameters)) {
    std::fprintf(stderr, "the run failed: %s\n", errorMessage.c_str());
    return 1;
  }
  const mvl::Graph* result = root->getSubGraph("first-> second");
  if (result == nullptr || result->numberOfNodes() != 12 || result->numberOfEdges() != 100) {
    std::fprintf(stderr, "the run made another graph\n");
    return 1;
  }

  if (dlclose(library) != 0) {
    std::fprintf(stderr, "cannot close the plugin: %s\n", dlerror());
    return 1;
  }
  // Nothing of the plugin keeps its library mapped.
  if (dlopen(MVL_DYADFORM_LIBRARY, RTLD_NOW | RTLD_NOLOAD) != nullptr) {
    std::fprintf(stderr, "the plugin library is still loaded after dlclose\n");
    return 1;
  }
  root.reset();
  return 0;
}
