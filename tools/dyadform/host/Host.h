// The command's side of the framework: finding and loading the plugins, turning a table
// into a root graph with one node per row and one typed property per column, running
// "Dyadform" through the registry, and reading its two-part subgraph back.
//
// Only framework headers are used here: the plugin is reached through the registry after
// its library is loaded, as any host reaches it.
#ifndef DYADFORM_HOST_H
#define DYADFORM_HOST_H

#include "input/CsvTable.h"
#include "model/ColumnType.h"
#include "model/TwoPartGraph.h"

#include <marvola/Elements.h>
#include <marvola/Graph.h>
#include <marvola/PropertyInterface.h>

#include <memory>
#include <optional>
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
// Loads every plugin library of those directories; a library that fails adds a line
// "path: reason" to `errors`. A plugin name met twice keeps the first.
void loadPlugins(const std::vector<std::string>& directories, std::string& errors);
// The registered plugins with their category, library and parameters, for --list.
std::string describePlugins();

// The most nodes, and the most edges, one hierarchy can number: ids are 32 bits wide
// and INVALID_ID is no element.
constexpr std::size_t MAX_ELEMENTS = mvl::INVALID_ID - std::size_t(1);

// A root graph made from a table. Deleting it deletes the whole hierarchy.
struct TableGraph {
  std::unique_ptr<mvl::Graph> root;
  std::vector<mvl::PropertyInterface*> properties;
  std::vector<ColumnType> types;
  std::vector<std::string> names;
};

// Decides each column's type (`forced`, by column, else inferred), makes the root with
// one node per row and one property per column, and fills it; each column's cells are
// released once its property holds them. On a cell that does not read as its forced
// type, answers false with a message naming the cell's place; on a table of more than
// MAX_ELEMENTS rows, answers false having made nothing.
bool buildTableGraph(CsvTable& table, const std::vector<std::optional<ColumnType>>& forcedTypes, TableGraph& graph,
                     std::string& message);

// The framework's property that a two-column table gets as its edge column.
mvl::PropertyInterface* viewMetric(const TableGraph& graph);

// Runs "Dyadform" on the root with the three properties and fills `result` from the
// subgraph it made: its nodes, edges, labels and edge values, copied out of the
// framework's properties. False with a message when the plugin is not registered, refuses,
// leaves no subgraph of the expected name, or leaves fewer edges than the root has rows
// (what a run that used up the hierarchy's ids leaves).
bool runDyadform(TableGraph& graph, mvl::PropertyInterface* part1, mvl::PropertyInterface* part2,
                 mvl::PropertyInterface* edgeProperty, TwoPartGraph& result, std::string& message);

}  // namespace dyadform

#endif
