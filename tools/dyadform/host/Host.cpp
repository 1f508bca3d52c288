#include "host/Host.h"

#include "input/CellReading.h"
#include "model/MessageText.h"

#include <marvola/BooleanProperty.h>
#include <marvola/DataSet.h>
#include <marvola/DoubleProperty.h>
#include <marvola/IntegerProperty.h>
#include <marvola/PluginLister.h>
#include <marvola/StringProperty.h>

#include <cxxabi.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits.h>
#include <cstdlib>
#include <sstream>

#ifndef DYADFORM_PLUGIN_SUBDIR
#define DYADFORM_PLUGIN_SUBDIR "lib/marvola/plugins"
#endif

namespace dyadform {

namespace {

bool isDirectory(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string programDirectory() {
  char path[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::string();
  std::string exe(path, std::size_t(n));
  std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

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
    case mvl::IN_PARAM: break;
  }
  return "in";
}

template <typename Read>
bool allRead(const TextColumn& column, Read read) {
  for (std::size_t i = 0; i < column.size(); ++i)
    if (!read(column.cell(i))) return false;
  return true;
}

ColumnType inferType(const TextColumn& column) {
  if (column.size() == 0) return ColumnType::STRING;
  int i;
  double d;
  bool b;
  if (allRead(column, [&](std::string_view t) { return readsAsInteger(t, i); })) return ColumnType::INTEGER;
  if (allRead(column, [&](std::string_view t) { return readsAsDouble(t, d); })) return ColumnType::DOUBLE;
  if (allRead(column, [&](std::string_view t) { return readsAsBoolean(t, b); })) return ColumnType::BOOLEAN;
  return ColumnType::STRING;
}

// Sets every node's value from the column's cells through the property's own typed
// setter, with no detour through text for the typed columns.
bool readsAs(ColumnType type, std::string_view text) {
  int i;
  double d;
  bool b;
  switch (type) {
    case ColumnType::INTEGER: return parseInteger(text, i);
    case ColumnType::DOUBLE: return parseDouble(text, d);
    case ColumnType::BOOLEAN: return parseBoolean(text, b);
    case ColumnType::STRING: break;
  }
  return true;
}

bool checkCells(const CsvTable& table, std::size_t c, ColumnType type, std::string& message) {
  const TextColumn& column = table.columns[c];
  for (std::size_t r = 0; r < column.size(); ++r) {
    if (readsAs(type, column.cell(r))) continue;
    message = positionPrefix(table.source, table.cellPosition(r, c)) + "\"" + visible(column.cell(r)) +
              "\" does not read as " + columnTypeName(type) + ", the type of column \"" + visible(column.name) +
              "\"; correct the cell or give the column another type with --type";
    return false;
  }
  return true;
}

// Sets every node's value from the column's cells through the property's own typed
// setter, with no detour through text for the typed columns. The cells were checked.
template <typename Property, typename Value, typename Parse>
void fill(Property* property, const std::vector<mvl::node>& nodes, const TextColumn& column, Parse parse) {
  Value value{};
  for (std::size_t r = 0; r < column.size(); ++r) {
    parse(column.cell(r), value);
    property->setNodeValue(nodes[r], value);
  }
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
  for (const std::string& directory : directories) mvl::PluginLister::loadPluginsFromDirectory(directory, errors);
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

bool buildTableGraph(CsvTable& table, const std::vector<std::optional<ColumnType>>& forcedTypes, TableGraph& graph,
                     std::string& message) {
  // Types are settled, and forced types checked, before any column is released: a
  // message about a cell needs the cells before it on its row.
  std::vector<ColumnType> types(table.columns.size());
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    bool forced = c < forcedTypes.size() && forcedTypes[c].has_value();
    types[c] = forced ? *forcedTypes[c] : inferType(table.columns[c]);
    if (forced && !checkCells(table, c, types[c], message)) return false;
  }

  // Node ids are 32 bits wide and one value marks "none": past that the framework would
  // answer invalid nodes, and the rows beyond would be lost without a word.
  if (table.rowCount > MAX_ELEMENTS) {
    message = table.source + ": " + std::to_string(table.rowCount) + " rows, but a graph holds at most " +
              std::to_string(MAX_ELEMENTS) + " nodes; split the table into smaller ones";
    return false;
  }
  graph.root.reset(mvl::newGraph());
  mvl::Graph* root = graph.root.get();
  std::vector<mvl::node> nodes;
  nodes.reserve(table.rowCount);
  for (std::size_t r = 0; r < table.rowCount; ++r) nodes.push_back(root->createNode());

  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    TextColumn& column = table.columns[c];
    bool forced = c < forcedTypes.size() && forcedTypes[c].has_value();
    ColumnType type = types[c];
    mvl::PropertyInterface* existing = root->findProperty(column.name);
    if (existing != nullptr) {
      // Only the framework's own viewMetric can be there: a double property. An integer
      // column fits it without loss.
      if (!forced && type == ColumnType::INTEGER) type = ColumnType::DOUBLE;
      if (type != ColumnType::DOUBLE || dynamic_cast<mvl::DoubleProperty*>(existing) == nullptr) {
        message = positionPrefix(table.source, table.headerPositions[c]) + "the column name \"" + visible(column.name) +
                  "\" is the framework's own double property and this column is " + columnTypeName(type) +
                  "; rename the column";
        return false;
      }
    }
    mvl::PropertyInterface* property = nullptr;
    switch (type) {
      case ColumnType::INTEGER: {
        auto* p = root->getLocalProperty<mvl::IntegerProperty>(column.name);
        property = p;
        fill<mvl::IntegerProperty, int>(p, nodes, column, parseInteger);
        break;
      }
      case ColumnType::DOUBLE: {
        auto* p = root->getLocalProperty<mvl::DoubleProperty>(column.name);
        property = p;
        fill<mvl::DoubleProperty, double>(p, nodes, column, parseDouble);
        break;
      }
      case ColumnType::BOOLEAN: {
        auto* p = root->getLocalProperty<mvl::BooleanProperty>(column.name);
        property = p;
        fill<mvl::BooleanProperty, bool>(p, nodes, column, parseBoolean);
        break;
      }
      case ColumnType::STRING: {
        auto* p = root->getLocalProperty<mvl::StringProperty>(column.name);
        property = p;
        // One reused string: its buffer is kept between cells, so no cell costs an
        // allocation of its own beyond the copy the property keeps.
        std::string value;
        for (std::size_t r = 0; r < column.size(); ++r) {
          value.assign(column.cell(r));
          p->setNodeValue(nodes[r], value);
        }
        break;
      }
    }
    if (property == nullptr) {
      message = positionPrefix(table.source, table.headerPositions[c]) + "the framework refused a property named \"" +
                visible(column.name) + "\"; rename the column";
      return false;
    }
    graph.properties.push_back(property);
    graph.types.push_back(type);
    graph.names.push_back(column.name);
    column.release();
  }
  return true;
}

mvl::PropertyInterface* viewMetric(const TableGraph& graph) { return graph.root->findProperty("viewMetric"); }

namespace {

// The edges' values of the property, in the subgraph's edge order, under their type.
template <typename Property, typename Values>
Values edgeValues(const mvl::PropertyInterface* property, const std::vector<mvl::edge>& edges) {
  const auto* typed = static_cast<const Property*>(property);
  Values values;
  values.reserve(edges.size());
  for (mvl::edge e : edges) values.push_back(typed->getEdgeValue(e));
  return values;
}

Texts edgeTexts(const mvl::StringProperty* property, const std::vector<mvl::edge>& edges) {
  Texts texts;
  for (mvl::edge e : edges) texts.append(property->getEdgeValue(e));
  return texts;
}

}  // namespace

bool runDyadform(TableGraph& graph, mvl::PropertyInterface* part1, mvl::PropertyInterface* part2,
                 mvl::PropertyInterface* edgeProperty, TwoPartGraph& result, std::string& message) {
  mvl::Graph* root = graph.root.get();
  if (!mvl::PluginLister::pluginExists("Dyadform")) {
    message = "the Dyadform plugin is not loaded";
    return false;
  }
  const std::size_t rows = root->numberOfNodes();
  mvl::DataSet dataSet;
  dataSet.set<mvl::PropertyInterface*>("Node property 1", part1);
  dataSet.set<mvl::PropertyInterface*>("Node property 2", part2);
  dataSet.set<mvl::PropertyInterface*>("Edge property", edgeProperty);
  std::string error;
  if (!root->applyAlgorithm("Dyadform", error, &dataSet)) {
    message = "the Dyadform plugin did not run: " + (error.empty() ? std::string("no reason given") : error);
    return false;
  }
  const std::string name = part1->getName() + "-> " + part2->getName();
  mvl::Graph* subGraph = nullptr;
  mvl::Iterator<mvl::Graph*>* it = root->getSubGraphs();
  while (it->hasNext()) {
    mvl::Graph* g = it->next();
    if (g->getName() == name) subGraph = g;
  }
  delete it;
  const mvl::PropertyInterface* labels = subGraph == nullptr ? nullptr : subGraph->findProperty(name);
  if (subGraph == nullptr || dynamic_cast<const mvl::StringProperty*>(labels) == nullptr) {
    message = "the Dyadform plugin left no subgraph \"" + name + "\" with its labels";
    return false;
  }

  // One edge per row, or the run lost rows: the root numbers every node of the hierarchy
  // (a node per row, then one per distinct text of each part) and every edge, and once
  // the ids run out the framework answers invalid elements, which the subgraph never
  // gains. A file written from it would lack those rows.
  if (subGraph->numberOfEdges() != rows) {
    message = "the graph needs more nodes than the framework can number: " + std::to_string(rows) + " rows gave only " +
              std::to_string(subGraph->numberOfEdges()) + " edges (a graph holds at most " +
              std::to_string(MAX_ELEMENTS) +
              " nodes: one per row and one per distinct text of each part); split the table into smaller ones";
    return false;
  }

  const std::vector<mvl::edge>& edges = subGraph->edges();
  ValueColumn::Values values;
  if (dynamic_cast<mvl::IntegerProperty*>(edgeProperty) != nullptr) {
    values = edgeValues<mvl::IntegerProperty, Integers>(edgeProperty, edges);
  } else if (dynamic_cast<mvl::DoubleProperty*>(edgeProperty) != nullptr) {
    values = edgeValues<mvl::DoubleProperty, Doubles>(edgeProperty, edges);
  } else if (dynamic_cast<mvl::BooleanProperty*>(edgeProperty) != nullptr) {
    values = edgeValues<mvl::BooleanProperty, Booleans>(edgeProperty, edges);
  } else if (const auto* strings = dynamic_cast<mvl::StringProperty*>(edgeProperty)) {
    values = edgeTexts(strings, edges);
  } else {
    message = "the edge property \"" + edgeProperty->getName() + "\" is of a type the command cannot write";
    return false;
  }
  result.name = name;
  result.partNames[0] = part1->getName();
  result.partNames[1] = part2->getName();
  result.edgeValue = ValueColumn(edgeProperty->getName(), std::move(values));
  // The framework's own integers: 32 bits.
  result.edgeValue.wide = false;
  result.labels = edgeTexts(static_cast<const mvl::StringProperty*>(labels), edges);

  // Part 1 nodes are the sources of the edges and part 2 the targets; this holds when
  // both parts come from the same column, where one text has a node in each part.
  const std::vector<mvl::node>& nodes = subGraph->nodes();
  // The value-nodes' ids follow those of the rows: the index spans their ids alone, so
  // that it stays small enough for the caches.
  unsigned int minId = nodes.empty() ? 0 : nodes.front().id, maxId = minId;
  for (mvl::node n : nodes) {
    minId = std::min(minId, n.id);
    maxId = std::max(maxId, n.id);
  }
  std::vector<std::uint32_t> index(nodes.empty() ? 0 : std::size_t(maxId - minId) + 1, 0);
  for (std::size_t i = 0; i < nodes.size(); ++i) index[nodes[i].id - minId] = std::uint32_t(i);
  result.sources.resize(edges.size());
  result.targets.resize(edges.size());
  result.nodeParts.assign(nodes.size(), 0);
  for (std::size_t e = 0; e < edges.size(); ++e) {
    std::pair<mvl::node, mvl::node> ends = subGraph->ends(edges[e]);
    result.sources[e] = index[ends.first.id - minId];
    result.targets[e] = index[ends.second.id - minId];
    result.nodeParts[result.targets[e]] = 1;
  }
  result.nodeTexts.resize(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i)
    result.nodeTexts[i] = (result.nodeParts[i] == 0 ? part1 : part2)->getNodeStringValue(nodes[i]);
  return true;
}

}  // namespace dyadform
