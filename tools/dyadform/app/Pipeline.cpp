#include "app/Pipeline.h"

#include "app/Outputs.h"
#include "app/Projections.h"
#include "input/ColumnTyping.h"
#include "input/CsvTable.h"
#include "input/Split.h"
#include "input/TimeReading.h"
#include "model/MessageText.h"
#include "output/Writers.h"
#include "parallel/WorkPool.h"
#include "shape/EdgeMerge.h"
#include "shape/NodeAttributes.h"
#include "shape/Projection.h"
#include "shape/Times.h"

#include <cstring>

namespace dyadform {

namespace {

void tell(const PipelineHooks& hooks, const std::string& what) {
  if (hooks.progress) hooks.progress(what);
}

// Asked between the steps: an in-process caller may stop the run there.
bool stopped(const PipelineHooks& hooks, PipelineResult& run) {
  if (!hooks.interrupted || !hooks.interrupted()) return false;
  run.message = "interrupted";
  return true;
}

// "3 records have no value of "stars" (empty cells); BY skipped them", or nothing when
// every record has a value.
void tellSkipped(const ValueColumn& column, const std::string& by, Summary& summary) {
  const std::size_t missing = column.missingCount();
  if (missing == 0) return;
  summary.warnings.push_back(groupedCount(missing) + (missing == 1 ? " record has" : " records have") +
                             " no value of \"" + column.name + "\" (" +
                             (missing == 1 ? "an empty cell" : "empty cells") + "); " + by + " skipped " +
                             (missing == 1 ? "it" : "them"));
}

// From the table of text on: splitting, typing, then runOnTable.
PipelineResult runOnText(const Plan& plan, CsvTable& table, const PipelineOutputs& outputs, const PipelineHooks& hooks,
                         WorkPool& pool);

// From the typed table on: the framework's graph, the run, the command's steps, the
// outputs. `run` has the table's rows (and records) counted already.
void runOnTable(const Plan& plan, const ColumnPlan& columns, Table& typed, std::optional<TimeColumn> times,
                const PipelineOutputs& outputs, const PipelineHooks& hooks, WorkPool& pool, PipelineResult& run);

// The times of a table of typed columns: a column of numbers is read as its numbers
// are written, one of texts as its texts; a value missing is a missing time.
bool timesOfTypedColumn(const Plan& plan, const Table& table, std::size_t c, TimeColumn& times, std::string& message) {
  const ValueColumn& column = table.columns[c];
  Texts cells;
  std::string text;
  for (std::size_t r = 0; r < column.size(); ++r) {
    text.clear();
    if (column.has(r)) column.appendText(text, r);
    cells.append(text);
  }
  // A row's place as a CSV file of the same columns would give it.
  auto placeOf = [&](std::size_t r) { return SourcePosition{r + 2, c + 1}; };
  return readTimeColumn(cells, plan.timeUnit, table.source, column.name, placeOf, times, message);
}

}  // namespace

PipelineResult runPipeline(const Plan& plan, ByteSource& source, const PipelineOutputs& outputs,
                           const PipelineHooks& hooks) {
  PipelineResult run;
  std::string& message = run.message;
  CsvOptions csvOptions;
  csvOptions.delimiter = plan.delimiter;
  // The bytes read are the source's to count: only it knows how many lie on disk.
  tell(hooks, "reading");
  WorkPool pool(plan.threads);
  csvOptions.pool = &pool;
  CsvTable table;
  if (!readCsv(source, csvOptions, table, message)) return run;
  return runOnText(plan, table, outputs, hooks, pool);
}

PipelineResult runPipeline(const Plan& plan, CsvTable& table, const PipelineOutputs& outputs,
                           const PipelineHooks& hooks) {
  WorkPool pool(plan.threads);
  return runOnText(plan, table, outputs, hooks, pool);
}

PipelineResult runPipeline(const Plan& plan, Table table, const PipelineOutputs& outputs, const PipelineHooks& hooks) {
  PipelineResult run;
  if (!plan.splits.empty() || !plan.types.empty()) {
    run.message =
        "splitting cells and giving columns types act on a table of text; a table of typed columns "
        "comes with its records and its types";
    return run;
  }
  for (const ValueColumn& column : table.columns) {
    if (column.size() != table.rowCount) {
      run.message = table.source + ": the column \"" + column.name + "\" has " + std::to_string(column.size()) +
                    " values for " + std::to_string(table.rowCount) + " rows; give every column one value a row";
      return run;
    }
  }
  if (table.headerPositions.size() < table.columns.size()) {
    for (std::size_t c = table.headerPositions.size(); c < table.columns.size(); ++c)
      table.headerPositions.push_back({1, c + 1});
  }
  run.summary.rows = table.rowCount;
  std::vector<std::string> names;
  for (const ValueColumn& column : table.columns) names.push_back(column.name);
  ColumnPlan columns;
  if (!planColumns(plan, table.source, names, columns, run.message)) return run;
  std::optional<TimeColumn> times;
  if (columns.time >= 0 && !timesOfTypedColumn(plan, table, std::size_t(columns.time), times.emplace(), run.message))
    return run;
  WorkPool pool(plan.threads);
  runOnTable(plan, columns, table, std::move(times), outputs, hooks, pool, run);
  return run;
}

namespace {

PipelineResult runOnText(const Plan& plan, CsvTable& table, const PipelineOutputs& outputs, const PipelineHooks& hooks,
                         WorkPool& pool) {
  PipelineResult run;
  std::string& message = run.message;
  if (stopped(hooks, run)) return run;
  run.summary.rows = table.rowCount;
  if (!plan.splits.empty()) {
    CsvTable records;
    if (!splitTable(table, plan.splits, plan.trim, records, message)) return run;
    table = std::move(records);
    run.summary.records = table.rowCount;
  }

  std::vector<std::string> names;
  for (const TextColumn& column : table.columns) names.push_back(column.name);
  ColumnPlan columns;
  if (!planColumns(plan, table.source, names, columns, message)) return run;
  // Every text of a part column is a node's, the empty one too: there an empty cell is
  // no missing value.
  std::vector<bool> partColumns(names.size(), false);
  partColumns[std::size_t(columns.part1)] = partColumns[std::size_t(columns.part2)] = true;
  // The times are read from the cells as written, while their places can still be told.
  std::optional<TimeColumn> times;
  if (columns.time >= 0) {
    const std::size_t c = std::size_t(columns.time);
    auto placeOf = [&](std::size_t r) { return table.cellPosition(r, c); };
    if (!readTimeColumn(table.columns[c], plan.timeUnit, table.source, table.columns[c].name, placeOf, times.emplace(),
                        message))
      return run;
  }
  Table typed;
  if (!typeColumns(table, columns.forced, partColumns, typed, message, &pool)) return run;
  table = CsvTable();
  if (stopped(hooks, run)) return run;
  runOnTable(plan, columns, typed, std::move(times), outputs, hooks, pool, run);
  return run;
}

void runOnTable(const Plan& plan, const ColumnPlan& columns, Table& typed, std::optional<TimeColumn> times,
                const PipelineOutputs& outputs, const PipelineHooks& hooks, WorkPool& pool, PipelineResult& run) {
  std::string& message = run.message;
  Summary& summary = run.summary;
  auto progress = [&](const std::string& what) {
    tell(hooks, what);
    return !stopped(hooks, run);
  };

  if (!progress("building the graph of " + std::to_string(typed.rowCount) + " rows")) return;
  run.tableGraph = std::make_unique<TableGraph>();
  TableGraph& graph = *run.tableGraph;
  if (!buildTableGraph(typed, columns.keep, graph, message, &pool)) return;
  Aggregate aggregate;
  if (!planAggregate(plan, columns, typed, aggregate, message)) return;

  if (!progress("running Dyadform on " + std::to_string(summary.rows) + " rows")) return;
  TwoPartGraph result;
  mvl::PropertyInterface* edgeProperty =
      columns.edge < 0 ? viewMetric(graph) : graph.properties[std::size_t(columns.edge)];
  mvl::PropertyInterface* part1 = graph.properties[std::size_t(columns.part1)];
  mvl::PropertyInterface* part2 = graph.properties[std::size_t(columns.part2)];
  if (hooks.runStarts) hooks.runStarts(graph.root.get(), summary.records.value_or(summary.rows));
  const bool ran = runDyadform(graph, part1, part2, edgeProperty, result, message);
  if (hooks.runEnds) hooks.runEnds();
  if (!ran) return;
  if (stopped(hooks, run)) return;
  addNodeAttributes(plan.nodeAttributes, typed, columns.attributeColumns, result);
  if (!plan.estimate) {
    for (std::size_t k = 0; k < columns.attributeColumns.size(); ++k) {
      const int column = columns.attributeColumns[k];
      // One line a column, however many rules read it.
      bool told = false;
      for (std::size_t j = 0; j < k; ++j) told = told || columns.attributeColumns[j] == column;
      if (!told) tellSkipped(typed.columns[std::size_t(column)], "the node attributes (--node-attr)", summary);
    }
  }
  if (times) {
    if (!plan.estimate) tellSkipped(times->instants, "the times (--time)", summary);
    addTimes(std::move(*times), result);
    // GEXF 1.3 gives each node its timestamps.
    if (plan.format == Format::GEXF && plan.style.gexfVersion == GexfVersion::V1_3 && !plan.project)
      addNodeTimeSeries(result);
  }
  typed = Table();
  for (unsigned char part : result.nodeParts) ++summary.partNodes[part];
  summary.partNames[0] = result.partNames[0];
  summary.partNames[1] = result.partNames[1];
  summary.edges = result.edgeCount();
  // The weights of the values read the merged value, which the estimate's walk reads too.
  if (plan.edges == EdgePolicy::MERGE) {
    summary.repeatedPairs = repeatedPairs(result.nodeCount(), result.sources, result.targets);
    if (!plan.estimate)
      tellSkipped(result.edgeValue, std::string("the merged edges' ") + aggregateName(aggregate) + " (--edges merge)",
                  summary);
    mergeEdgeTimes(result, plan.format == Format::GEXF);
    mergeParallelEdges(result, aggregate);
    summary.mergedEdges = result.edgeCount();
  }
  addEdgeTimeFields(result);
  if (plan.project && !checkProjectionValues(result, plan.project->weight, message)) return;
  // Merging has said what it skipped: the pairs of no value it made are those records.
  if (plan.project && !plan.estimate && plan.edges != EdgePolicy::MERGE && weightReadsValues(plan.project->weight))
    tellSkipped(result.edgeValue,
                std::string("the projection's weight (--weight ") + projectionWeightName(plan.project->weight) + ")",
                summary);
  if (plan.estimate && (plan.project->window || plan.project->within)) {
    // The lengths of time must fit the times (their form is known now) and the windows be
    // not too many, which the estimate says as a run would; a run's writing checks them
    // where it makes the projection.
    ChosenProjection chosen;
    if (!chooseProjection(result, *plan.project, chosen, message, &pool)) return;
    if (plan.project->window) {
      summary.estimate = windowsEstimate(chosen, summary.windowEstimates) + "\n";
      run.ok = true;
      return;
    }
  }
  if (plan.estimate) {
    ProjectionRequest request = *plan.project;
    // fdsm's samples are the cost foreseen, not paid: the output is measured on every
    // pair that shares a neighbour.
    if (request.backbone) request.backbone->sampled = false;
    // One walk finds the edges and measures what they would be written as.
    const OutputEstimate output = estimateProjectionOutput(plan.format, result, request, &pool);
    summary.estimate = projectionEstimate(result, request.part, request.weighting(), output.edges);
    if (request.backbone)
      summary.estimate += backboneEstimate(Projection(result.nodeParts, result.sources, result.targets, request.part),
                                           *request.backbone, pool.threads());
    summary.estimate += outputEstimateText(output, plan.format, plan.outputCompression) + "\n";
    run.ok = true;
    return;
  }
  if (plan.edges != EdgePolicy::MERGE)
    summary.repeatedPairs = repeatedPairs(result.nodeCount(), result.sources, result.targets);
  if (outputs.result != nullptr) {
    // The labels point into the run's graph, which the caller need not keep.
    std::vector<std::string> labels;
    labels.reserve(result.edgeCount());
    for (std::size_t e = 0; e < result.edgeCount(); ++e) labels.emplace_back(result.label(e));
    result.holdLabels(std::move(labels));
    *outputs.result = std::move(result);
    run.ok = true;
    return;
  }

  if (!withinNodeLimit(plan.format, result.nodeCount(), message)) return;

  if (!progress("writing " + std::to_string(result.edgeCount()) + " edges")) return;
  PipelineOutputs watched = outputs;
  if (hooks.written) watched.written = hooks.written;
  if (plan.project) {
    if (hooks.writingStarts) hooks.writingStarts(0);
    Summary::Projected projected;
    const ProjectionRequest& request = *plan.project;
    if (request.backbone && request.backbone->model == BackboneModel::FDSM) {
      std::uint64_t nodes = summary.partNodes[request.part];
      const std::uint64_t least = fdsmLeastTrials(*request.backbone, nodes < 2 ? 0 : nodes * (nodes - 1) / 2);
      if (request.backbone->trials < least) {
        std::string alpha;
        appendDoubleText(alpha, request.backbone->alpha);
        summary.warnings.push_back(
            "fdsm's p-values are at least 1 / (1 + " + std::to_string(request.backbone->trials) +
            " trials), above the level one pair must reach (" + correctionName(request.backbone->correction) + " at " +
            alpha + "): no edge can be kept; ask for at least " + std::to_string(least) + " with --trials");
      }
    }
    if (!writeProjection(plan.format, plan.style, result, request, watched, projected, pool, message)) return;
    summary.projected = projected;
  } else {
    if (hooks.writingStarts)
      hooks.writingStarts(result.nodeCount() * (outputs.nodes != nullptr ? 2 : 1) + result.edgeCount());
    if (!writeTwoPartGraph(plan.format, plan.style, result, watched, pool, message)) return;
  }
  run.ok = true;
}

}  // namespace

}  // namespace dyadform
