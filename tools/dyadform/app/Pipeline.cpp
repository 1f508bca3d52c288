#include "app/Pipeline.h"

#include "app/Outputs.h"
#include "input/CsvTable.h"
#include "input/Split.h"
#include "model/MessageText.h"
#include "output/Writers.h"
#include "shape/EdgeMerge.h"
#include "shape/NodeAttributes.h"
#include "shape/Projection.h"

#include <cstring>

namespace dyadform {

std::size_t repeatedPairs(std::size_t nodeCount, const std::vector<std::uint32_t>& sources,
                          const std::vector<std::uint32_t>& targets) {
  // The targets grouped by source (a counting sort), then, source by source, a mark per
  // target node tells a pair met before. Linear, and far smaller than a hash set of pairs.
  std::vector<std::uint32_t> start(nodeCount + 1, 0);
  for (std::uint32_t s : sources) ++start[s + 1];
  for (std::size_t i = 0; i < nodeCount; ++i) start[i + 1] += start[i];
  std::vector<std::uint32_t> grouped(sources.size());
  {
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (std::size_t e = 0; e < sources.size(); ++e) grouped[next[sources[e]]++] = targets[e];
  }
  constexpr std::uint32_t NONE = ~std::uint32_t(0);
  std::vector<std::uint32_t> seen(nodeCount, NONE), counted(nodeCount, NONE);
  std::size_t repeated = 0;
  for (std::uint32_t s = 0; s < nodeCount; ++s) {
    for (std::uint32_t k = start[s]; k < start[s + 1]; ++k) {
      std::uint32_t t = grouped[k];
      if (seen[t] != s) {
        seen[t] = s;
      } else if (counted[t] != s) {
        counted[t] = s;
        ++repeated;
      }
    }
  }
  return repeated;
}

PipelineResult runPipeline(const Plan& plan, ByteSource& source, const PipelineSinks& sinks,
                           const PipelineHooks& hooks) {
  PipelineResult run;
  std::string& message = run.message;
  auto progress = [&](const std::string& what) {
    if (hooks.progress) hooks.progress(what);
  };

  CsvOptions csvOptions;
  csvOptions.delimiter = plan.delimiter;
  // The bytes read are the source's to count: only it knows how many lie on disk.
  progress("reading");
  CsvTable table;
  if (!readCsv(source, csvOptions, table, message)) return run;
  return runPipeline(plan, table, sinks, hooks);
}

PipelineResult runPipeline(const Plan& plan, CsvTable& table, const PipelineSinks& sinks, const PipelineHooks& hooks) {
  PipelineResult run;
  std::string& message = run.message;
  Summary& summary = run.summary;
  // Asked between the steps.
  auto stopped = [&]() {
    if (!hooks.interrupted || !hooks.interrupted()) return false;
    message = "interrupted";
    return true;
  };
  auto progress = [&](const std::string& what) {
    if (hooks.progress) hooks.progress(what);
    return !stopped();
  };
  if (stopped()) return run;
  summary.rows = table.rowCount;
  if (!plan.splits.empty()) {
    CsvTable records;
    if (!splitTable(table, plan.splits, plan.trim, records, message)) return run;
    table = std::move(records);
    summary.records = table.rowCount;
  }

  const std::string headerPlace = visible(table.source) + ":1: ";
  auto findColumn = [&](const std::string& name, const char* option, int& index) {
    index = table.findColumn(name);
    if (index >= 0) return true;
    message = headerPlace + "no column is named \"" + visible(name) + "\" (" + option + "); the columns are " +
              table.columnList();
    return false;
  };
  int part1 = 0, part2 = 1, edge = 2;
  if (plan.part1 && !findColumn(*plan.part1, "--part1", part1)) return run;
  if (plan.part2 && !findColumn(*plan.part2, "--part2", part2)) return run;
  if (plan.edge && !findColumn(*plan.edge, "--edge", edge)) return run;
  if (!plan.part2 && table.columns.size() < 2) {
    message = headerPlace + "the table has one column (" + table.columnList() +
              "); give it a second, or name the same column with --part1 and --part2";
    return run;
  }
  if (!plan.edge && table.columns.size() < 3) edge = -1;
  std::vector<std::optional<ColumnType>> forced(table.columns.size());
  for (const auto& [name, type] : plan.types) {
    int index;
    if (!findColumn(name, "--type", index)) return run;
    forced[std::size_t(index)] = type;
  }
  std::vector<int> attributeColumns(plan.nodeAttributes.size());
  for (std::size_t k = 0; k < plan.nodeAttributes.size(); ++k)
    if (!findColumn(plan.nodeAttributes[k].column, "--node-attr", attributeColumns[k])) return run;
  NodeAttributeSources attributeSources;
  keepNodeAttributeSources(plan.nodeAttributes, table.columns, attributeColumns, attributeSources);

  if (!progress("building the graph of " + std::to_string(table.rowCount) + " rows")) return run;
  run.tableGraph = std::make_unique<TableGraph>();
  TableGraph& graph = *run.tableGraph;
  if (!buildTableGraph(table, forced, graph, message)) return run;
  Aggregate aggregate = plan.aggregate.value_or(Aggregate::SUM);
  if (plan.edges == EdgePolicy::MERGE) {
    ColumnType edgeType = edge < 0 ? ColumnType::DOUBLE : graph.types[std::size_t(edge)];
    if (!plan.aggregate) aggregate = defaultAggregate(edgeType);
    if (!checkAggregate(aggregate, edgeType, edge < 0 ? "viewMetric" : graph.names[std::size_t(edge)], message))
      return run;
  }

  if (!progress("running Dyadform on " + std::to_string(summary.rows) + " rows")) return run;
  TwoPartGraph result;
  mvl::PropertyInterface* edgeProperty = edge < 0 ? viewMetric(graph) : graph.properties[std::size_t(edge)];
  if (hooks.runStarts)
    hooks.runStarts(graph.properties[std::size_t(part1)], graph.properties[std::size_t(part2)], edgeProperty,
                    summary.records.value_or(summary.rows));
  const bool ran = runDyadform(graph, graph.properties[std::size_t(part1)], graph.properties[std::size_t(part2)],
                               edgeProperty, result, message);
  if (hooks.runEnds) hooks.runEnds();
  if (!ran) return run;
  if (stopped()) return run;
  addNodeAttributes(attributeSources, graph.types, result);
  for (unsigned char part : result.nodeParts) ++summary.partNodes[part];
  summary.partNames[0] = result.partNames[0];
  summary.partNames[1] = result.partNames[1];
  summary.edges = result.edgeCount();
  if (plan.estimate) {
    const ProjectionRequest& request = *plan.project;
    summary.estimate = projectionEstimate(result, request.part, request.weight, request.minWeight);
    run.ok = true;
    return run;
  }
  summary.repeatedPairs = repeatedPairs(result.nodeCount(), result.sources, result.targets);
  if (plan.edges == EdgePolicy::MERGE) {
    mergeParallelEdges(result, aggregate);
    summary.mergedEdges = result.edgeCount();
  }
  if (sinks.result != nullptr) {
    *sinks.result = std::move(result);
    run.ok = true;
    return run;
  }

  if (plan.format == Format::SVG && result.nodeCount() > SVG_NODE_LIMIT) {
    message = "the graph has " + std::to_string(result.nodeCount()) + " nodes; an SVG drawing is made for at most " +
              std::to_string(SVG_NODE_LIMIT) +
              " to stay readable, so nothing was written; choose another format (graphml, gexf, json, dot, csv)";
    return run;
  }

  if (!progress("writing " + std::to_string(result.edgeCount()) + " edges")) return run;
  PipelineSinks watched = sinks;
  if (hooks.written) watched.written = hooks.written;
  if (plan.project) {
    if (hooks.writingStarts) hooks.writingStarts(0);
    Summary::Projected projected;
    const ProjectionRequest& request = *plan.project;
    if (!writeProjection(plan.format, result, request, watched, projected, message)) return run;
    summary.projected = projected;
  } else {
    if (hooks.writingStarts)
      hooks.writingStarts(result.nodeCount() * (sinks.nodes != nullptr ? 2 : 1) + result.edgeCount());
    if (!writeTwoPartGraph(plan.format, result, watched, message)) return run;
  }
  run.ok = true;
  return run;
}

}  // namespace dyadform
