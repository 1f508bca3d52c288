#include <marvola/Diagnostics.h>
#include <marvola/PluginLister.h>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace mvl {

namespace {

// What the registry keeps of a plugin's information object: every answer of its
// metadata, its parameter declarations and its dependencies, copied at registration.
// The object itself is deleted at once, while its library's code is surely there: the
// registry never calls into a plugin's code afterwards but through its factory, so a
// library that its host closes behind the registry's back leaves nothing to run at exit.
class PluginRecord final : public Plugin {
 public:
  explicit PluginRecord(const Plugin& plugin)
      : iconText(plugin.icon()),
        categoryText(plugin.category()),
        nameText(plugin.name()),
        groupText(plugin.group()),
        authorText(plugin.author()),
        dateText(plugin.date()),
        infoText(plugin.info()),
        releaseText(plugin.release()),
        marvolaReleaseText(plugin.marvolaRelease()),
        majorText(plugin.major()),
        minorText(plugin.minor()),
        marvolaMajorText(plugin.marvolaMajor()),
        marvolaMinorText(plugin.marvolaMinor()),
        idNumber(plugin.id()),
        languageText(plugin.programmingLanguage()) {
    parameters = plugin.getParameters();
    _dependencies = plugin.dependencies();
  }

  std::string icon() const override { return iconText; }
  std::string category() const override { return categoryText; }
  std::string name() const override { return nameText; }
  std::string group() const override { return groupText; }
  std::string author() const override { return authorText; }
  std::string date() const override { return dateText; }
  std::string info() const override { return infoText; }
  std::string release() const override { return releaseText; }
  std::string marvolaRelease() const override { return marvolaReleaseText; }
  std::string major() const override { return majorText; }
  std::string minor() const override { return minorText; }
  std::string marvolaMajor() const override { return marvolaMajorText; }
  std::string marvolaMinor() const override { return marvolaMinorText; }
  int id() const override { return idNumber; }
  std::string programmingLanguage() const override { return languageText; }

 private:
  std::string iconText, categoryText, nameText, groupText, authorText, dateText, infoText, releaseText,
      marvolaReleaseText, majorText, minorText, marvolaMajorText, marvolaMinorText;
  int idNumber;
  std::string languageText;
};

struct Registration {
  std::string name;
  FactoryInterface* factory;
  // The plugin's information, the registry's own copy.
  Plugin* information;
  // The library being loaded when the factory registered, "" for the host.
  std::string library;
};

struct LoadedLibrary {
  std::string path;
  void* handle;
};

// Plugin counts are small: the look-ups walk the list, O(number of plugins).
struct Registry {
  std::vector<Registration> plugins;
  std::vector<LoadedLibrary> libraries;
  // The libraries whose static initialisation is running, innermost last: what a
  // factory registering now comes from.
  std::vector<std::string> loading;

  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
  // The records are the registry's own code; the libraries are left to the system.
  ~Registry() {
    for (Registration& plugin : plugins) delete plugin.information;
  }

  Registration* find(const std::string& name) {
    for (Registration& plugin : plugins)
      if (plugin.name == name) return &plugin;
    return nullptr;
  }

  // Deletes the information objects of the plugins that library registered and
  // forgets them, keeping the others in order.
  void forgetLibrary(const std::string& path, std::size_t from = 0) {
    auto first = std::stable_partition(plugins.begin() + static_cast<std::ptrdiff_t>(from), plugins.end(),
                                       [&path](const Registration& plugin) { return plugin.library != path; });
    for (auto it = first; it != plugins.end(); ++it) delete it->information;
    plugins.erase(first, plugins.end());
  }

  std::vector<LoadedLibrary>::iterator findLibrary(void* handle) {
    return std::find_if(libraries.begin(), libraries.end(),
                        [handle](const LoadedLibrary& library) { return library.handle == handle; });
  }
};

// Built on first use: factories register from their libraries' static initialisation,
// which may run before this library's own.
Registry& registry() {
  static Registry instance;
  return instance;
}

std::string loaderError(const std::string& path) {
  const char* text = dlerror();
  return text != nullptr ? std::string(text) : path + ": cannot be loaded";
}

bool isPluginFileName(const std::string& name) {
  static const std::string prefix = "lib";
  static const std::string suffix = ".so";
  return name.size() >= prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

void PluginLister::registerPlugin(FactoryInterface* factory) {
  if (factory == nullptr) return;
  Registry& reg = registry();
  const std::string library = reg.loading.empty() ? std::string() : reg.loading.back();
  std::unique_ptr<Plugin> made(factory->createPluginObject(nullptr));
  if (made == nullptr) {
    warning() << "A plugin factory" << (library.empty() ? "" : " of " + library)
              << " made no plugin: it is not registered" << std::endl;
    return;
  }
  std::unique_ptr<Plugin> information(new PluginRecord(*made));
  made.reset();
  const std::string name = information->name();
  if (reg.find(name) != nullptr) {
    warning() << "A plugin named \"" << name << "\" is already registered; the later one"
              << (library.empty() ? "" : " from " + library) << " is ignored" << std::endl;
    return;
  }
  // Room first: once the record is released into the entry, nothing may fail.
  reg.plugins.reserve(reg.plugins.size() + 1);
  reg.plugins.push_back(Registration{name, factory, information.release(), library});
}

std::vector<std::string> PluginLister::availablePlugins() {
  std::vector<std::string> names;
  for (const Registration& plugin : registry().plugins) names.push_back(plugin.name);
  return names;
}

bool PluginLister::pluginExists(const std::string& name) { return registry().find(name) != nullptr; }

const Plugin* PluginLister::pluginInformation(const std::string& name) {
  const Registration* plugin = registry().find(name);
  return plugin != nullptr ? plugin->information : nullptr;
}

std::string PluginLister::pluginLibrary(const std::string& name) {
  const Registration* plugin = registry().find(name);
  return plugin != nullptr ? plugin->library : std::string();
}

Plugin* PluginLister::getPluginObject(const std::string& name, PluginContext* context) {
  Registration* plugin = registry().find(name);
  return plugin != nullptr ? plugin->factory->createPluginObject(context) : nullptr;
}

bool PluginLister::loadPluginLibrary(const std::string& path, std::string& errorMessage) {
  Registry& reg = registry();
  const std::size_t registeredBefore = reg.plugins.size();
  reg.loading.push_back(path);
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  reg.loading.pop_back();
  if (handle == nullptr) {
    errorMessage = loaderError(path);
    // Should the loader fail after some initialisation ran, nothing of it may stay
    // reachable: its code is gone.
    reg.forgetLibrary(path, registeredBefore);
    return false;
  }
  if (reg.findLibrary(handle) != reg.libraries.end()) {
    // Already loaded: its initialisation did not run again; drop the extra reference.
    dlclose(handle);
    return true;
  }
  reg.libraries.push_back(LoadedLibrary{path, handle});
  return true;
}

unsigned int PluginLister::loadPluginsFromDirectory(const std::string& directory, std::string& errorMessages) {
  std::vector<std::string> failures;
  const unsigned int loaded = loadPluginsFromDirectory(directory, failures);
  for (const std::string& failure : failures) errorMessages.append(failure).append("\n");
  return loaded;
}

unsigned int PluginLister::loadPluginsFromDirectory(const std::string& directory, std::vector<std::string>& failures) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) {
    const int reason = errno;
    failures.push_back(directory + ": " + std::strerror(reason));
    return 0;
  }
  const std::string prefix = directory.empty() || directory.back() == '/' ? directory : directory + "/";
  std::vector<std::string> paths;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (!isPluginFileName(name)) continue;
    struct stat status;
    const std::string path = prefix + name;
    // Only regular files are opened: opening a FIFO would wait for a writer for ever.
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      if (!S_ISDIR(status.st_mode)) failures.push_back(path + ": not a regular file; skipped");
      continue;
    }
    paths.push_back(path);
  }
  closedir(dir);
  std::sort(paths.begin(), paths.end());

  unsigned int loaded = 0;
  for (const std::string& path : paths) {
    std::string reason;
    if (loadPluginLibrary(path, reason)) {
      ++loaded;
    } else {
      // The loader's own text names the library already ("PATH: reason").
      failures.push_back(reason.compare(0, path.size() + 1, path + ":") != 0 ? path + ": " + reason : reason);
    }
  }
  return loaded;
}

bool PluginLister::unloadPluginLibrary(const std::string& path, std::string& errorMessage) {
  Registry& reg = registry();
  auto library = std::find_if(reg.libraries.begin(), reg.libraries.end(),
                              [&path](const LoadedLibrary& loaded) { return loaded.path == path; });
  if (library == reg.libraries.end()) {
    // The same library may have been loaded under another path (a link, a relative
    // path): ask the system, without loading anything.
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
      library = reg.findLibrary(handle);
      dlclose(handle);
    }
  }
  if (library == reg.libraries.end()) {
    errorMessage = path + ": not loaded by the plugin loader";
    return false;
  }
  // Forget first: closing runs the library's static destructors, its factories'
  // among them.
  reg.forgetLibrary(library->path);
  void* handle = library->handle;
  reg.libraries.erase(library);
  if (dlclose(handle) != 0) {
    errorMessage = loaderError(path);
    return false;
  }
  return true;
}

}  // namespace mvl
