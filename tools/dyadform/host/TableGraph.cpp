#include "host/TableGraph.h"

#include "model/MessageText.h"

#include <marvola/BooleanProperty.h>
#include <marvola/DataSet.h>
#include <marvola/DoubleProperty.h>
#include <marvola/IntegerProperty.h>
#include <marvola/PackedStringProperty.h>
#include <marvola/PluginLister.h>
#include <marvola/StringProperty.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

namespace dyadform {

namespace {

// The rows' nodes of a new root: its first ids, in order. Named by their ids rather than
// read from the root's list, which a root holding a run of ids makes only when asked.
struct RowNodes {
  mvl::node operator[](std::size_t row) const { return mvl::node(static_cast<unsigned int>(row)); }
};

// Sets the value of every node that has one from the column's values through the
// property's own typed setter, `as` bringing a value to the property's type. A node
// without a value (a missing cell) is left as the framework leaves an element that was
// never set: it holds the property's node default, which is what the plugin reads.
template <typename Property, typename Values, typename As>
void fill(Property* property, const RowNodes& nodes, const ValueColumn& column, const Values& values, As as) {
  for (std::size_t r = 0; r < values.size(); ++r)
    if (column.has(r)) property->setNodeValue(nodes[r], as(values[r]));
}

// Every cell is a text of the column, the empty one too; it equals the default, which
// the property then keeps instead of a value of its own.
void fillTexts(mvl::PackedStringProperty* property, const RowNodes& nodes, const ValueColumn& column) {
  const std::size_t rows = column.size();
  property->reserveNodes(rows == 0 ? 0 : nodes[rows - 1].id + 1);
  if (const Texts* texts = std::get_if<Texts>(&column.values)) {
    for (std::size_t r = 0; r < rows; ++r) property->setNodeText(nodes[r], texts->cell(r));
  } else {
    for (std::size_t r = 0; r < rows; ++r) property->setNodeText(nodes[r], column.string(r));
  }
}

void fillColumn(mvl::PropertyInterface* property, const RowNodes& nodes, const ValueColumn& column) {
  switch (column.type()) {
    case ColumnType::INTEGER:
      // The values were read as the framework's 32-bit integers.
      fill(static_cast<mvl::IntegerProperty*>(property), nodes, column, std::get<Integers>(column.values),
           [](std::int64_t v) { return int(v); });
      break;
    case ColumnType::DOUBLE:
      fill(static_cast<mvl::DoubleProperty*>(property), nodes, column, std::get<Doubles>(column.values),
           [](double v) { return v; });
      break;
    case ColumnType::BOOLEAN:
      fill(static_cast<mvl::BooleanProperty*>(property), nodes, column, std::get<Booleans>(column.values),
           [](unsigned char v) { return v != 0; });
      break;
    case ColumnType::STRING: fillTexts(static_cast<mvl::PackedStringProperty*>(property), nodes, column); break;
  }
}

// The property of the column's type made on the root, or null when the root already
// owns one of that name of another class.
mvl::PropertyInterface* makeProperty(mvl::Graph* root, const ValueColumn& column) {
  switch (column.type()) {
    case ColumnType::INTEGER: return root->getLocalProperty<mvl::IntegerProperty>(column.name);
    case ColumnType::DOUBLE: return root->getLocalProperty<mvl::DoubleProperty>(column.name);
    case ColumnType::BOOLEAN: return root->getLocalProperty<mvl::BooleanProperty>(column.name);
    // Texts a row apiece: the packed property keeps a short one in 8 bytes with no
    // allocation of its own.
    case ColumnType::STRING: return root->getLocalProperty<mvl::PackedStringProperty>(column.name);
  }
  return nullptr;
}

}  // namespace

bool buildTableGraph(Table& table, const std::vector<bool>& keep, TableGraph& graph, std::string& message,
                     WorkPool* pool) {
  // Node ids are 32 bits wide and one value marks "none": past that the framework would
  // answer invalid nodes, and the rows beyond would be lost without a word.
  if (table.rowCount > MAX_ELEMENTS) {
    message = table.source + ": " + std::to_string(table.rowCount) + " rows, but a graph holds at most " +
              std::to_string(MAX_ELEMENTS) + " nodes; split the table into smaller ones";
    return false;
  }
  graph.root.reset(mvl::newGraph());
  mvl::Graph* root = graph.root.get();
  root->createNodes(static_cast<unsigned int>(table.rowCount));
  const RowNodes nodes;

  // The properties are made one after the other, as the graph's registry is one; each is
  // then filled on its own, since a property's storage is its own alone.
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    ValueColumn& column = table.columns[c];
    bool inferred = c >= table.inferred.size() || table.inferred[c];
    mvl::PropertyInterface* existing = root->findProperty(column.name);
    if (existing != nullptr) {
      // Only the framework's own viewMetric can be there: a double property. An integer
      // column fits it without loss.
      if (inferred && column.type() == ColumnType::INTEGER) {
        const Integers& integers = std::get<Integers>(column.values);
        column.values = Doubles(integers.begin(), integers.end());
      }
      if (column.type() != ColumnType::DOUBLE || dynamic_cast<mvl::DoubleProperty*>(existing) == nullptr) {
        message = positionPrefix(table.source, table.headerPositions[c]) + "the column name \"" + visible(column.name) +
                  "\" is the framework's own double property and this column is " + columnTypeName(column.type()) +
                  "; rename the column";
        return false;
      }
    }
    mvl::PropertyInterface* property = makeProperty(root, column);
    if (property == nullptr) {
      message = positionPrefix(table.source, table.headerPositions[c]) + "the framework refused a property named \"" +
                visible(column.name) + "\"; rename the column";
      return false;
    }
    graph.properties.push_back(property);
    graph.types.push_back(column.type());
    graph.names.push_back(column.name);
    graph.present.push_back(column.present);
  }

  // Each column's values are let go as soon as its property holds them, so that at most
  // a few columns are held twice at any time.
  const auto fillOne = [&](std::size_t c) {
    ValueColumn& column = table.columns[c];
    fillColumn(graph.properties[c], nodes, column);
    if (c >= keep.size() || !keep[c]) column.release();
  };
  if (pool != nullptr)
    pool->forEach(table.columns.size(), fillOne);
  else
    for (std::size_t c = 0; c < table.columns.size(); ++c) fillOne(c);
  return true;
}

mvl::PropertyInterface* viewMetric(const TableGraph& graph) { return graph.root->findProperty("viewMetric"); }

namespace {

template <typename T>
std::vector<T> elements(mvl::Iterator<T>* iterator, std::size_t count) {
  std::unique_ptr<mvl::Iterator<T>> it(iterator);
  std::vector<T> items;
  items.reserve(count);
  while (it->hasNext()) items.push_back(it->next());
  return items;
}

std::string_view edgeText(const mvl::StringProperty* property, mvl::edge e) { return property->getEdgeValue(e); }
std::string_view edgeText(const mvl::PackedStringProperty* property, mvl::edge e) { return property->getEdgeText(e); }

// The edges' values of the property, in the subgraph's edge order, under their type.
template <typename Property, typename Values>
Values edgeValues(const mvl::PropertyInterface* property, const std::vector<mvl::edge>& edges) {
  const auto* typed = static_cast<const Property*>(property);
  Values values;
  values.reserve(edges.size());
  for (mvl::edge e : edges) values.push_back(typed->getEdgeValue(e));
  return values;
}

template <typename Property>
Texts edgeTexts(const Property* property, const std::vector<mvl::edge>& edges) {
  // Sized first, so that the copy never holds a buffer and its larger successor at once.
  std::size_t bytes = 0;
  for (mvl::edge e : edges) bytes += edgeText(property, e).size();
  Texts texts;
  texts.reserve(edges.size(), bytes);
  for (mvl::edge e : edges) texts.append(edgeText(property, e));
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
  // The run makes one edge a row: the hierarchy grows its edges' storage once for all.
  root->reserveEdges(static_cast<unsigned int>(rows));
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

  // Copies for this reading alone: the subgraph, which holds runs of ids, is not made to
  // keep a list of them for as long as it lives.
  const std::vector<mvl::edge> edges = elements(subGraph->getEdgeIterator(), subGraph->numberOfEdges());
  ValueColumn::Values values;
  if (dynamic_cast<mvl::IntegerProperty*>(edgeProperty) != nullptr) {
    values = edgeValues<mvl::IntegerProperty, Integers>(edgeProperty, edges);
  } else if (dynamic_cast<mvl::DoubleProperty*>(edgeProperty) != nullptr) {
    values = edgeValues<mvl::DoubleProperty, Doubles>(edgeProperty, edges);
  } else if (dynamic_cast<mvl::BooleanProperty*>(edgeProperty) != nullptr) {
    values = edgeValues<mvl::BooleanProperty, Booleans>(edgeProperty, edges);
  } else if (const auto* strings = dynamic_cast<mvl::StringProperty*>(edgeProperty)) {
    values = edgeTexts(strings, edges);
  } else if (const auto* packed = dynamic_cast<mvl::PackedStringProperty*>(edgeProperty)) {
    values = edgeTexts(packed, edges);
  } else {
    message = "the edge property \"" + edgeProperty->getName() + "\" is of a type the command cannot write";
    return false;
  }
  result.name = name;
  result.partNames = {part1->getName(), part2->getName()};
  result.edgeValue = ValueColumn(edgeProperty->getName(), std::move(values));
  // The framework's own integers: 32 bits.
  result.edgeValue.wide = false;
  // Edge e stands for row e: a row without a value gave the property's default, which
  // is no value of the table's.
  for (std::size_t c = 0; c < graph.properties.size(); ++c) {
    if (graph.properties[c] != edgeProperty || graph.present[c].empty()) continue;
    result.edgeValue.present = graph.present[c];
  }

  // Part 1 nodes are the sources of the edges and part 2 the targets; this holds when
  // both parts come from the same column, where one text has a node in each part.
  const std::vector<mvl::node> nodes = elements(subGraph->getNodeIterator(), subGraph->numberOfNodes());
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
  // The labels stay where the plugin put them: the run's graph outlives the result and
  // nothing changes it any more.
  const auto* labelTexts = static_cast<const mvl::StringProperty*>(labels);
  TextRefs labelRefs;
  labelRefs.reserve(edges.size());
  for (mvl::edge e : edges) labelRefs.push_back(&labelTexts->getEdgeValue(e));
  result.labels.values = std::move(labelRefs);
  return true;
}

}  // namespace dyadform
