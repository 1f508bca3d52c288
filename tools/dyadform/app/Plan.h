// What a run is asked to do, in the terms of its steps rather than of the command line:
// the command makes one from its options (planFromOptions, the one place where the
// options' defaults are settled and their rules together checked), other callers (the
// fuzzer, the tests, the module) fill one themselves or from named values (readOptions).
// Then, against the table's header, which columns play which part and which are kept for
// node attributes; against the columns' types, the aggregate of merged edges.
#ifndef DYADFORM_PLAN_H
#define DYADFORM_PLAN_H

#include "input/Split.h"
#include "model/ColumnType.h"
#include "model/Duration.h"
#include "model/Compression.h"
#include "model/Format.h"
#include "model/ProjectionWeight.h"
#include "model/Table.h"
#include "model/TimeUnit.h"
#include "output/FormatWriter.h"
#include "shape/Backbone.h"
#include "shape/EdgeMerge.h"
#include "shape/NodeAttributes.h"
#include "shape/Weighting.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dyadform {

struct ProjectionRequest {
  // {part, weight, minWeight, backbone}; the rest is set by name.
  ProjectionRequest(unsigned char projected = 0, ProjectionWeight chosen = ProjectionWeight::COUNT,
                    std::optional<double> least = std::nullopt, std::optional<BackboneRequest> tested = std::nullopt)
      : part(projected), weight(chosen), minWeight(least), backbone(tested) {}

  // 0 for part 1, 1 for part 2.
  unsigned char part;
  ProjectionWeight weight;
  std::optional<double> minWeight;
  // Only the edges of this backbone.
  std::optional<BackboneRequest> backbone;
  std::optional<std::uint32_t> topK;
  // --shared N: the edges carry their shared neighbours, N of them by name.
  std::optional<std::uint32_t> shared;
  // --window and --step: one projection per time window (shape/TimeWindows.h); the
  // step is set whenever the window is.
  std::optional<Duration> window, step;
  // --within: only the neighbours met less than this apart join two nodes
  // (shape/WithinProjection.h).
  std::optional<Duration> within;

  Weighting weighting() const {
    Weighting chosen(weight, {minWeight});
    chosen.topK = topK;
    return chosen;
  }
};

struct Plan {
  // The table.
  char delimiter = ',';
  std::vector<SplitRule> splits;
  bool trim = false;
  // Columns by name; unset means by position (the first, the second, the third or the
  // framework's viewMetric when there is no third).
  std::optional<std::string> part1, part2, edge;
  std::vector<std::pair<std::string, ColumnType>> types;
  // The column read as times (input/TimeReading.h), and the unit of its numbers when
  // they count from the epoch.
  std::optional<std::string> time;
  std::optional<TimeUnit> timeUnit;

  // The result.
  std::vector<NodeAttributeRule> nodeAttributes;
  EdgePolicy edges = EdgePolicy::KEEP;
  // Unset: the default for the edge column's type.
  std::optional<Aggregate> aggregate;
  std::optional<ProjectionRequest> project;
  // Only the projection's size is worked out; nothing is written.
  bool estimate = false;
  // The threads the run's steps share (a WorkPool); 1 is the sequential path. Whatever
  // the number, the outputs are the same bytes.
  unsigned threads = 1;

  // Where the result goes and how it is written. The byte sinks are the caller's to open
  // (PipelineOutputs); these say what they are.
  // The table's file, "-" for standard input; empty for a table that is no file (columns
  // from memory, a graph already made).
  std::string input = "-";
  // "-" is standard output.
  std::string output = "-";
  Compression outputCompression = Compression::NONE;
  // The node list, for a format whose row says it has one.
  std::optional<std::string> nodes;
  Compression nodesCompression = Compression::NONE;
  Format format = Format::GRAPHML;
  WriteStyle style;
  // Whether the GEXF version was chosen (style.gexfVersion), which only GEXF has.
  bool gexfVersionGiven = false;
};

struct Options;
struct OptionSpelling;

// The plan of the options: their defaults settled (the format from the output's name,
// the compression from the files' names, the delimiter from the input's), then
// checkPlan. Answers false with the message of a usage error, naming the options as
// `spelling` does (by default as the command line spells them).
bool planFromOptions(const Options& options, Plan& plan, std::string& message);
bool planFromOptions(const Options& options, Plan& plan, std::string& message, const OptionSpelling& spelling);

// The delimiter of a table named `input` when none is given: a tab for a name ending in
// .tsv, compressed or not, else a comma.
char defaultDelimiter(std::string_view input);

// The rules between the plan's parts, each checked here only: what goes with what
// format (the format's row), with a projection, with merging, with splitting; an output
// (the output, the node list or standard output) that is the input table's file under
// any name; and a node list that is the output file under another name (the same device
// and inode, or the same name in the same directory for files not made yet, once the
// links that end either name are followed). `withoutPlace` names the options given that only a projection has a place
// for (weight, min-weight, top-k, shared), refused in the order of the rules.
bool checkPlan(const Plan& plan, std::string& message, const OptionSpelling& spelling,
               const std::vector<const char*>& withoutPlace = {});

// The refusal of a tail asked of a backbone `model` other than sdsm, whose tails are
// exact by their own formulas: "--tail goes with --backbone sdsm only (fixedrow's
// p-values are exact)".
std::string tailWithoutSdsm(BackboneModel model, const OptionSpelling& spelling);

// The outputs compressed (by --compress) under a name that says their format and no
// codec ("x.mtx"), one message each. A name with another codec's extension is refused by
// checkPlan; a name that says nothing of its format (a device, "-") is left alone.
std::vector<std::string> compressionWarnings(const Plan& plan);

// The columns a plan names, found in a header.
struct ColumnPlan {
  int part1 = 0, part2 = 1;
  // -1: the framework's viewMetric.
  int edge = 2;
  // The type given for each column, if any.
  std::vector<std::optional<ColumnType>> forced;
  // The column of each of plan.nodeAttributes.
  std::vector<int> attributeColumns;
  // The columns whose values outlive the framework's graph's making (node attributes).
  std::vector<bool> keep;
  // The column read as times; -1 for none.
  int time = -1;
};

// Finds the plan's columns among `names`, the header of the table `source` names. An
// unknown column, or a table of one column without --part2, is answered with a message
// at the header's line.
bool planColumns(const Plan& plan, const std::string& source, const std::vector<std::string>& names,
                 ColumnPlan& columns, std::string& message);

// The aggregate of merged edges: the one asked for, or the default for the edge column's
// type; refused with a message when it needs numbers the column does not hold.
bool planAggregate(const Plan& plan, const ColumnPlan& columns, const Table& table, Aggregate& aggregate,
                   std::string& message);

}  // namespace dyadform

#endif
