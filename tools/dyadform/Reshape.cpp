/*
 * Holds the steps that reshape the data around the two-part graph: splitting the table, computing
 * node attributes, merging edges and projecting on one part. Node attributes read cells by record,
 * so keepNodeAttributeSources copies the needed columns and addNodeAttributes later matches them
 * with the graph's edges, one per record. MergedTwoPartGraph copies the node attributes its base
 * holds at that time, so they must be added before it is built. writeProjection and
 * projectionEstimate build the same Projection, one writing its edges and the other only counting
 * them.
 */
#include "Reshape.h"

#include "ProjectionWriter.h"

#include <sys/resource.h>

#include <cstring>

namespace dyadform {

// The split fills a separate table, which is moved over the input only on success. With no splits
// nothing is copied.
bool applySplits(const Options& options, CsvTable& table, std::string& message) {
  if (options.splits.empty()) return true;
  CsvTable records;
  if (!splitTable(table, options.splits, options.trim, records, message)) return false;
  table = std::move(records);
  return true;
}

void keepNodeAttributeSources(const Options& options, const CsvTable& table, const std::vector<int>& indexes,
                              NodeAttributeSources& sources) {
  sources.rules = options.nodeAttributes;
  sources.indexes = indexes;
  sources.columns.clear();
  // A column asked for twice is copied once.
  std::vector<int> copied;
  // indexes[k] belongs to rules[k] and keeps its duplicates; only the column copies are unique, so
  // indexes 3, 1, 3 give columns 3 and 1.
  for (int index : indexes) {
    bool seen = false;
    for (int c : copied) seen = seen || c == index;
    if (seen) continue;
    copied.push_back(index);
    sources.columns.push_back(table.columns[std::size_t(index)]);
  }
}

void addNodeAttributes(const NodeAttributeSources& sources, const std::vector<ColumnType>& types,
                       TwoPartGraph& result) {
  // Names that a node's own members already use in the output formats, so no attribute may take
  // them.
  std::vector<std::string> taken = {"bipartite", "part", "name", "id", "label"};
  for (std::size_t k = 0; k < sources.rules.size(); ++k) {
    int index = sources.indexes[k];
    const TextColumn* column = nullptr;
    // Positions in sources.columns are not table indexes, so the column is found by name; index is
    // still the table's and picks the type. Each rule needs its column among the copies.
    for (const TextColumn& c : sources.columns)
      if (c.name == sources.rules[k].column) column = &c;
    AttributeColumn attribute;
    computeNodeAttribute(*column, types[std::size_t(index)], sources.rules[k].rule, result.sources, result.targets,
                         result.nodeCount(), attribute);
    attribute.name = freeName(attribute.name, nodeRuleName(sources.rules[k].rule), taken);
    // Two rules on one column, such as year=first and year=last, start from the same name, so each
    // chosen name counts as taken for the next.
    taken.push_back(attribute.name);
    result.nodeAttributes.push_back(std::move(attribute));
  }
}

MergedTwoPartGraph::MergedTwoPartGraph(const TwoPartGraph& b, Aggregate aggregate) : base(b) {
  mergeEdges(base, aggregate, merged);
  name = base.name;
  partNames[0] = base.partNames[0];
  partNames[1] = base.partNames[1];
  edgeValueName = base.edgeValueName;
  edgeValueType = merged.values.type;
  // Every aggregate keeps integers in 64 bits; a sum needs them.
  edgeValueWide = true;
  nodeTexts = base.nodeTexts;
  nodeParts = base.nodeParts;
  nodeAttributes = base.nodeAttributes;
  sources = merged.sources;
  targets = merged.targets;
  AttributeColumn counts = std::move(merged.counts);
  // The listed names are ones that an edge's output may already use, as source, target, key and
  // label are in JSON, so the count column has to avoid them.
  counts.name = freeName("count", "records", {edgeValueAttributeName(*this), "label", "id", "key", "source", "target"});
  edgeAttributes.push_back(std::move(counts));
}

// firstEdges maps a merged edge to an index into base, whose label then stands for the whole
// group.
std::string_view MergedTwoPartGraph::label(std::size_t edge) const { return base.label(merged.firstEdges[edge]); }
std::string_view MergedTwoPartGraph::stringValue(std::size_t edge) const { return merged.values.strings[edge]; }
int MergedTwoPartGraph::integerValue(std::size_t edge) const { return int(merged.values.integers[edge]); }
double MergedTwoPartGraph::doubleValue(std::size_t edge) const { return merged.values.doubles[edge]; }
bool MergedTwoPartGraph::booleanValue(std::size_t edge) const { return merged.values.booleans[edge] != 0; }
void MergedTwoPartGraph::putScalar(OutBuffer& out, std::size_t edge) const { merged.values.putScalar(out, edge); }

namespace {

// graph points at result and at the projection's node list, so both must outlive it.
// options.projectPart must hold a value.
void makeProjectedGraph(const Options& options, const TwoPartGraph& result, const Projection& projection,
                        ProjectedGraph& graph) {
  graph.part = *options.projectPart;
  graph.name = result.name + " projected on " + result.partNames[graph.part];
  graph.source = &result;
  graph.nodes = &projection.nodes();
  graph.weight = options.weight.value_or(ProjectionWeight::COUNT);
  for (const AttributeColumn& all : result.nodeAttributes) {
    AttributeColumn mine;
    mine.name = all.name;
    mine.type = all.type;
    // Keeps the values of the projected nodes only, in their order: with nodes 2 and 4, new
    // entries 0 and 1 are the old 2 and 4.
    for (std::uint32_t n : projection.nodes()) {
      switch (all.type) {
        case ColumnType::INTEGER: mine.integers.push_back(all.integers[n]); break;
        case ColumnType::DOUBLE: mine.doubles.push_back(all.doubles[n]); break;
        case ColumnType::BOOLEAN: mine.booleans.push_back(all.booleans[n]); break;
        case ColumnType::STRING: mine.strings.push_back(all.strings[n]); break;
      }
    }
    graph.nodeAttributes.push_back(std::move(mine));
  }
}

std::string writeError(const OutputFile& file, const OutBuffer& out) {
  return (file.isStandardOutput() ? std::string("standard output") : file.path()) +
         ": cannot write: " + std::strerror(out.error());
}

// Rounds up so that a size is not understated: 10239 gives "10239 bytes", 10240 gives "10 KiB" and
// 10241 gives "11 KiB".
std::string bytesText(std::size_t bytes) {
  if (bytes < 10 * 1024) return std::to_string(bytes) + " bytes";
  if (bytes < 10 * 1024 * 1024) return std::to_string((bytes + 1023) / 1024) + " KiB";
  return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB";
}

}  // namespace

// projection.run hands its edges to the writer, so begin() must come before it and end() after.
// The files are written but not committed here, and summary is filled only when every write
// succeeded. nodes may be null, which means no node list.
bool writeProjection(const Options& options, const TwoPartGraph& result, OutputFile& output, OutputFile* nodes,
                     ProjectionSummary& summary, std::string& message) {
  Projection projection(result.nodeParts, result.sources, result.targets, *options.projectPart);
  ProjectedGraph graph;
  makeProjectedGraph(options, result, projection, graph);
  OutBuffer out(output.fd());
  ProjectionWriter writer(outputFormat(options), graph, out);
  writer.begin();
  projection.run(graph.weight, options.minWeight.value_or(0), writer);
  writer.end();
  // OutBuffer keeps its first error, so this one test covers all writes since begin().
  if (!out.flush()) {
    message = writeError(output, out);
    return false;
  }
  if (nodes != nullptr) {
    OutBuffer nodesOut(nodes->fd());
    writeProjectedNodes(graph, nodesOut);
    if (!nodesOut.flush()) {
      message = writeError(*nodes, nodesOut);
      return false;
    }
  }
  summary.nodes = graph.nodeCount();
  summary.edges = writer.edgeCount();
  return true;
}

std::string projectionEstimate(const Options& options, const TwoPartGraph& result) {
  Projection projection(result.nodeParts, result.sources, result.targets, *options.projectPart);
  const ProjectionWeight weight = options.weight.value_or(ProjectionWeight::COUNT);
  std::uint64_t edges = projection.countEdges(weight, options.minWeight.value_or(0));
  std::size_t nodes = projection.nodes().size();
  std::string text = "projection on " + result.partNames[*options.projectPart] + ": " + std::to_string(nodes) +
                     (nodes == 1 ? " node, " : " nodes, ") + std::to_string(edges) +
                     (edges == 1 ? " edge (" : " edges (") + projectionWeightName(weight);
  if (options.minWeight) {
    std::string threshold;
    appendDoubleText(threshold, *options.minWeight);
    text += " at least " + threshold;
  }
  // What the run has held so far (the table, the framework's graph, the result) is the
  // floor of what the projection's run needs: its own memory comes on top.
  struct rusage usage;
  std::string sofar;
  // On Linux ru_maxrss is the peak in KiB, hence the factor 1024; if the call fails, the clause is
  // left out.
  if (::getrusage(RUSAGE_SELF, &usage) == 0)
    sofar = "the run has held " + bytesText(std::size_t(usage.ru_maxrss) * 1024) + " at most so far; ";
  text += "); memory needed: " + bytesText(projection.workingBytes(weight)) + " beside the two-part graph (" + sofar +
          "the edges are written as they are found); the walk's length, the sum of the other part's squared "
          "degrees, is " +
          std::to_string(projection.walkLength()) + "\n";
  return text;
}

}  // namespace dyadform
