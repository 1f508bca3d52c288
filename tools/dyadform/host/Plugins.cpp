/*
 * Builds the list of plugin directories, has the framework's registry load what they hold, and
 * renders the registry as text. The one-argument search derives its leading directories from the
 * running executable and passes them to the two-argument one, which adds those of the environment
 * and the caller and drops whatever is not a directory. Order is kept throughout, because the
 * first plugin of a name wins. Loading has to come before describing, which reads only what the
 * registry holds at that moment.
 */
#include "host/Plugins.h"

#include "model/MessageText.h"

#include <marvola/PluginLister.h>

#include <cxxabi.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits.h>
#include <cstdlib>
#include <sstream>

#ifndef DYADFORM_PLUGIN_SUBDIR
// A build may define another value; it must be a string literal, since it is joined to the literal
// before it by adjacency.
#define DYADFORM_PLUGIN_SUBDIR "lib/marvola/plugins"
#endif

namespace dyadform {

namespace {

// stat follows symbolic links, so a link to a directory counts; a path that cannot be examined
// counts as no directory.
bool isDirectory(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Empty when the link cannot be read. readlink writes no terminating zero, so the string is built
// from the returned length.
std::string programDirectory() {
  char path[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::string();
  std::string exe(path, std::size_t(n));
  std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

// Turns a type's encoded name into its C++ spelling, "d" into "double"; a name that does not
// decode is returned unchanged. The buffer comes from malloc, hence free.
std::string demangled(const std::string& name) {
  int status = 0;
  char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  if (status != 0 || text == nullptr) return name;
  std::string result(text);
  std::free(text);
  return result;
}

const char* directionName(mvl::ParameterDirection direction) {
  switch (direction) {
    case mvl::OUT_PARAM: return "out";
    case mvl::INOUT_PARAM: return "in/out";
    // Leaves the switch instead of returning, so that a value outside the enumerators also reads
    // "in".
    case mvl::IN_PARAM: break;
  }
  return "in";
}

}  // namespace

std::vector<std::string> pluginDirectories(const std::vector<std::string>& extra) {
  std::vector<std::string> candidates;
  std::string program = programDirectory();
  if (!program.empty()) {
    // The build tree's layout, then the installed one where the library directory has
    // another name (lib64, lib/<triplet>).
    candidates.push_back(program + "/../lib/marvola/plugins");
    std::string installed = program + "/../" DYADFORM_PLUGIN_SUBDIR;
    // With the default subdirectory both texts are equal and the directory is searched once;
    // "lib64/marvola/plugins" would add a second.
    if (installed != candidates.back()) candidates.push_back(installed);
  }
  return pluginDirectories(candidates, extra);
}

std::vector<std::string> pluginDirectories(const std::vector<std::string>& leading,
                                           const std::vector<std::string>& extra) {
  std::vector<std::string> candidates = leading;
  if (const char* path = std::getenv("MARVOLA_PLUGIN_PATH")) {
    std::string list(path);
    std::size_t start = 0;
    // Empty entries are skipped: "/a::/b" gives "/a" from 0, nothing at 3 and "/b" from 4, then
    // start becomes 7, past the size of 6, and the loop ends.
    while (start <= list.size()) {
      std::size_t colon = list.find(':', start);
      if (colon == std::string::npos) colon = list.size();
      if (colon > start) candidates.push_back(list.substr(start, colon - start));
      start = colon + 1;
    }
  }
  candidates.insert(candidates.end(), extra.begin(), extra.end());
  std::vector<std::string> directories;
  for (const std::string& candidate : candidates)
    if (isDirectory(candidate)) directories.push_back(candidate);
  return directories;
}

void loadPlugins(const std::vector<std::string>& directories, std::string& errors) {
  std::vector<std::string> failures;
  for (const std::string& directory : directories) mvl::PluginLister::loadPluginsFromDirectory(directory, failures);
  // Each failure made visible on its own, so that a line break in a folder's or a file's
  // name cannot pass for another line.
  std::size_t shown = failures.size() > PLUGIN_FAILURES_SHOWN + 1 ? PLUGIN_FAILURES_SHOWN : failures.size();
  // A single failure over the limit is named too, as counting it would take a line anyway: 21
  // failures give 21 lines, 22 give 20 and "2 more".
  for (std::size_t k = 0; k < shown; ++k) errors += visible(failures[k]) + "\n";
  if (shown < failures.size())
    errors += "... and " + groupedCount(failures.size() - shown) + " more libraries that did not load\n";
}

std::string describePlugins() {
  std::ostringstream text;
  std::vector<std::string> names = mvl::PluginLister::availablePlugins();
  if (names.empty()) text << "No plugin is loaded.\n";
  for (const std::string& name : names) {
    const mvl::Plugin* plugin = mvl::PluginLister::pluginInformation(name);
    if (plugin == nullptr) continue;
    text << name << "  (" << plugin->category() << ", group " << plugin->group() << ", release " << plugin->release()
         << ", for framework " << plugin->marvolaRelease() << ")\n";
    std::string library = mvl::PluginLister::pluginLibrary(name);
    if (!library.empty()) text << "  library: " << library << "\n";
    if (!plugin->info().empty()) text << "  " << plugin->info() << "\n";
    const auto& parameters = plugin->getParameters().getParameters();
    if (parameters.empty()) text << "  no parameters\n";
    for (const mvl::ParameterDescription& parameter : parameters) {
      text << "  parameter \"" << parameter.getName() << "\": " << demangled(parameter.getTypeName()) << ", default \""
           << parameter.getDefaultValue() << "\", " << (parameter.isMandatory() ? "mandatory" : "optional") << ", "
           << directionName(parameter.getDirection()) << "\n";
    }
  }
  return text.str();
}

}  // namespace dyadform
