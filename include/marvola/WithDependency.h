// Other plugins a plugin needs, by name and release.
#ifndef MARVOLA_WITHDEPENDENCY_H
#define MARVOLA_WITHDEPENDENCY_H

#include <list>
#include <string>

namespace mvl {

struct Dependency {
  std::string pluginName;
  std::string pluginRelease;
};

class WithDependency {
 public:
  const std::list<Dependency>& dependencies() const { return _dependencies; }

 protected:
  void addDependency(const std::string& name, const std::string& release) {
    _dependencies.push_back(Dependency{name, release});
  }

  std::list<Dependency> _dependencies;
};

}  // namespace mvl

#endif
