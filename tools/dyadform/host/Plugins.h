// Finding and loading the plugins, and describing them for --list.
//
// Only framework headers are used here: the plugin is reached through the registry after
// its library is loaded, as any host reaches it.
#ifndef DYADFORM_PLUGINS_H
#define DYADFORM_PLUGINS_H

#include <cstddef>
#include <string>
#include <vector>

namespace dyadform {

// Where plugins are looked for, in this order: ../lib/marvola/plugins from the program's
// directory (the build tree and most installs), the installed plugin directory when the
// library directory has another name, each directory of MARVOLA_PLUGIN_PATH
// (colon-separated), then each `extra` directory. Directories that do not exist are left
// out.
std::vector<std::string> pluginDirectories(const std::vector<std::string>& extra);
// The same search with `leading` in place of the two directories found from the
// program's: for a library that finds the plugins relative to itself.
std::vector<std::string> pluginDirectories(const std::vector<std::string>& leading,
                                           const std::vector<std::string>& extra);
// How many of the libraries that failed to load are named; the rest are counted.
constexpr std::size_t PLUGIN_FAILURES_SHOWN = 20;

// Loads every plugin library of those directories; a library that fails adds a line
// "path: reason" to `errors`, in a visible form (model/MessageText.h), up to
// PLUGIN_FAILURES_SHOWN lines and one that counts the rest. A plugin name met twice
// keeps the first.
void loadPlugins(const std::vector<std::string>& directories, std::string& errors);
// The registered plugins with their category, library and parameters, for --list.
std::string describePlugins();

}  // namespace dyadform

#endif
