// The work of a run, callable in process: table -> records -> the framework's graph ->
// the plugin's run -> the command's steps -> the outputs. Nothing here prints, exits or
// touches a file by name: the bytes come from a ByteSource and go to ByteSinks, and a
// failure is answered with its message ("dyadform: " is the caller's to add).
#ifndef DYADFORM_PIPELINE_H
#define DYADFORM_PIPELINE_H

#include "app/Plan.h"
#include "host/TableGraph.h"
#include "input/ByteSource.h"
#include "input/CsvTable.h"
#include "model/Table.h"
#include "model/TwoPartGraph.h"
#include "output/ByteSink.h"
#include "output/FormatWriter.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dyadform {

struct PipelineOutputs {
  PipelineOutputs() = default;
  PipelineOutputs(ByteSink* graphSink, ByteSink* nodesSink = nullptr) : graph(graphSink), nodes(nodesSink) {}

  // The graph or its projection; unused for an estimate.
  ByteSink* graph = nullptr;
  // The node list, when asked.
  ByteSink* nodes = nullptr;
  // When set, the two-part graph (after merging) is moved here instead of being written
  // or projected; the caller does the rest.
  TwoPartGraph* result = nullptr;
  // Told, after each block written, how many nodes and edges have been written in all.
  std::function<void(std::uint64_t)> written;
};

struct Summary {
  std::size_t rows = 0;
  // Records after splitting, when there were split rules.
  std::optional<std::size_t> records;
  std::size_t partNodes[2] = {0, 0};
  std::string partNames[2];
  std::uint64_t edges = 0;
  // Distinct pairs that more than one edge joins.
  std::uint64_t repeatedPairs = 0;
  // Edges written after merging, when merged.
  std::optional<std::uint64_t> mergedEdges;
  struct Projected {
    std::string partName;
    std::size_t nodes = 0;
    std::uint64_t edges = 0;
  };
  std::optional<Projected> projected;
  // What an estimate found, as the command prints it; over time windows, first a line
  // for each window.
  std::string estimate;
  std::vector<std::string> windowEstimates;
  // What the caller should tell as warnings, without the program's name: the records of
  // no value an aggregate skipped (merged edges, node attributes), one line a column.
  std::vector<std::string> warnings;
};

struct PipelineHooks {
  // Told what the run is doing now (reading, building, running, writing); called often.
  std::function<void(const std::string&)> progress;
  // Asked between the steps; true stops the run with the message "interrupted".
  std::function<bool()> interrupted;
  // Told just before the plugin runs, with the root of the graph it adds to and the
  // number of its source nodes (the rows), and just after, whatever the outcome: a caller
  // may watch the hierarchy's counts meanwhile from another thread (elementsMadeSoFar).
  std::function<void(const mvl::Graph* graph, std::uint64_t rows)> runStarts;
  std::function<void()> runEnds;
  // Told before writing how many nodes and edges will be written (0 when that is not
  // known beforehand, as for a projection's edges), then as PipelineOutputs::written.
  std::function<void(std::uint64_t)> writingStarts;
  std::function<void(std::uint64_t)> written;
};

struct PipelineResult {
  bool ok = false;
  std::string message;
  Summary summary;
  // The framework's graph of the table. A caller about to exit may let it go without
  // its teardown, which costs a tenth of a large run.
  std::unique_ptr<TableGraph> tableGraph;
};

// Runs the plan on the table read from `source`. The plugin must be loaded (loadPlugins).
PipelineResult runPipeline(const Plan& plan, ByteSource& source, const PipelineOutputs& outputs,
                           const PipelineHooks& hooks = PipelineHooks());
// The same on a table of text already in memory (its cells are released as the graph is
// built).
PipelineResult runPipeline(const Plan& plan, CsvTable& table, const PipelineOutputs& outputs,
                           const PipelineHooks& hooks = PipelineHooks());

// Runs the plan on a table of typed columns made elsewhere (columns from memory), one
// value a row in each; plan.delimiter, plan.splits and plan.types do not apply (the last
// two are refused). Header places not given are line 1, column k.
PipelineResult runPipeline(const Plan& plan, Table table, const PipelineOutputs& outputs,
                           const PipelineHooks& hooks = PipelineHooks());

}  // namespace dyadform

#endif
