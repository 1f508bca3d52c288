// PluginLister: the framework's plugin registry and the loader of plugin libraries.
//
// A plugin library registers its factory from its static initialisation, when it is
// loaded. The registry keeps, per name, the factory and an information object that
// answers the metadata and parameters: a copy of everything a plugin made with a null
// context answers, taken at registration, after which that plugin is deleted at once.
// Apart from the factory, the registry never calls into a plugin's code again, at exit
// neither.
//
// Loading uses the system's dynamic loader; a failure answers false with the loader's
// own error text. Unloading a library through the loader first forgets the plugins it
// registered, so no factory of an unloaded library stays reachable. A host that closes
// a library itself does not tell the registry: its plugins stay listed, and making one
// of them is the host's fault; the registry's own teardown is safe.
#ifndef MARVOLA_PLUGINLISTER_H
#define MARVOLA_PLUGINLISTER_H

#include <marvola/Plugin.h>
#include <marvola/PluginContext.h>

#include <string>
#include <vector>

namespace mvl {

class FactoryInterface {
 public:
  virtual Plugin* createPluginObject(PluginContext* context) = 0;

 protected:
  ~FactoryInterface() = default;
};

class PluginLister {
 public:
  // Called by a factory's constructor. A second factory of an already registered name
  // is ignored, with a line on warning().
  static void registerPlugin(FactoryInterface* factory);

  // Registered names, in registration order.
  static std::vector<std::string> availablePlugins();
  static bool pluginExists(const std::string& name);
  // The information object of a registered plugin (metadata, parameters), or null.
  static const Plugin* pluginInformation(const std::string& name);
  // The library a plugin came from ("" for one registered by the host itself).
  static std::string pluginLibrary(const std::string& name);
  // A new plugin object, owned by the caller; null for an unknown name.
  static Plugin* getPluginObject(const std::string& name, PluginContext* context);

  // Loads a plugin library; false with the loader's error text in `errorMessage`.
  // Loading an already loaded library again succeeds and registers nothing new.
  static bool loadPluginLibrary(const std::string& path, std::string& errorMessage);
  // Loads every "lib*.so" file of a directory, in name order; answers how many loaded.
  // Each failure adds one line "path: reason" to `errorMessages`.
  static unsigned int loadPluginsFromDirectory(const std::string& directory, std::string& errorMessages);
  // The same, each failure one record "path: reason" of `failures`, without a line
  // break: a host can show some of them, and cannot mistake a path holding a line
  // break for two failures.
  static unsigned int loadPluginsFromDirectory(const std::string& directory, std::vector<std::string>& failures);
  // Forgets the plugins that library registered, then closes it.
  static bool unloadPluginLibrary(const std::string& path, std::string& errorMessage);
};

}  // namespace mvl

#endif
