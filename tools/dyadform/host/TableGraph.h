// The command's side of the framework's graph: a typed table turned into a root graph
// with one node per row and one typed property per column, the run of "Dyadform"
// through the registry, and its two-part subgraph read back into the model.
//
// Only framework headers are used here: the plugin is reached through the registry after
// its library is loaded (Plugins.h), as any host reaches it.
#ifndef DYADFORM_TABLEGRAPH_H
#define DYADFORM_TABLEGRAPH_H

#include "model/ColumnType.h"
#include "model/Table.h"
#include "model/TwoPartGraph.h"
#include "parallel/WorkPool.h"

#include <marvola/Elements.h>
#include <marvola/Graph.h>
#include <marvola/PropertyInterface.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dyadform {

// The most nodes, and the most edges, one hierarchy can number: ids are 32 bits wide
// and INVALID_ID is no element.
constexpr std::size_t MAX_ELEMENTS = mvl::INVALID_ID - std::size_t(1);

// A root graph made from a table. Deleting it deletes the whole hierarchy.
struct TableGraph {
  std::unique_ptr<mvl::Graph> root;
  std::vector<mvl::PropertyInterface*> properties;
  std::vector<ColumnType> types;
  std::vector<std::string> names;
  // Which rows hold a value of each column (ValueColumn's `present`: empty when all do).
  std::vector<std::vector<unsigned char>> present;
};

// Makes the root with one node per row and one property per column of `table`, each
// filled from the column's values through the property's own typed setter; a row
// without a value is left unset, holding the property's default. An inferred
// integer column named like the framework's own double property (viewMetric) becomes
// a double column, in the table too. Each column's values are released once its
// property holds them, unless `keep[c]`. On a table of more than MAX_ELEMENTS rows,
// answers false having made nothing; on a column the framework refuses, false with a
// message naming its header's place.
//
// The nodes are made at once; the columns' properties are filled in parallel on `pool`
// when one is given, one column an item, each property exactly as one thread fills it.
// A column of texts becomes a PackedStringProperty, the others the framework's typed
// properties.
bool buildTableGraph(Table& table, const std::vector<bool>& keep, TableGraph& graph, std::string& message,
                     WorkPool* pool = nullptr);

// The framework's property that a two-column table gets as its edge column.
mvl::PropertyInterface* viewMetric(const TableGraph& graph);

// Runs "Dyadform" on the root with the three properties and fills `result` from the
// subgraph it made: its nodes, edges, labels and edge values, copied out of the
// framework's properties; an edge whose row had no value of the edge column has none
// either. False with a message when the plugin is not registered, refuses,
// leaves no subgraph of the expected name, or leaves fewer edges than the root has rows
// (what a run that used up the hierarchy's ids leaves).
bool runDyadform(TableGraph& graph, mvl::PropertyInterface* part1, mvl::PropertyInterface* part2,
                 mvl::PropertyInterface* edgeProperty, TwoPartGraph& result, std::string& message);

}  // namespace dyadform

#endif
