/*
 * Turns a run's options into a checked Plan, then fits that plan to a table's header and column
 * types. planFromOptions settles the defaults, refuses the combinations that leave no trace in a
 * Plan, and hands the rest to checkPlan, which a caller with a hand-filled plan can call directly.
 * Once the header is known, planColumns turns names into column indices, and planAggregate uses
 * those indices to choose how merged edges combine. These steps answer false with a message at the
 * first broken rule, so the order of the checks decides which message is told. What is odd but
 * allowed comes from compressionWarnings instead.
 */
#include "app/Plan.h"

#include "app/Options.h"
#include "model/Choices.h"
#include "model/Compression.h"
#include "model/MessageText.h"
#include "model/Parts.h"
#include "output/OutputFile.h"
#include "parallel/WorkPool.h"
#include "shape/Weighting.h"

#include <sys/stat.h>
#include <unistd.h>

namespace dyadform {

namespace {

// The sizes are compared first because the subtraction is unsigned: for "tsv" against ".tsv", 3 -
// 4 would wrap to a huge position and compare would throw.
bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The regular file the table is read from: the one named, or what standard input was
// opened on for "-". False for a pipe, a terminal or a device, which no output replaces.
bool inputFile(const std::string& input, struct stat& status) {
  // stat follows symbolic links, so a link to the table yields the device and inode of the table
  // itself. fstat does the same job for a table redirected into standard input, which has no name
  // here.
  const int found = input == "-" ? ::fstat(STDIN_FILENO, &status) : ::stat(input.c_str(), &status);
  return found == 0 && S_ISREG(status.st_mode);
}

// Whether writing `output` would write over the table the run reads.
bool isTheInput(const std::string& output, const struct stat& input) {
  // Device and inode together identify a file whatever path led to it, so a hard link to the table
  // is recognised as well. The identity is read only after identifyOutput has answered true.
  OutputIdentity identity;
  return identifyOutput(output, identity) && identity.isRegularFile && identity.device == input.st_dev &&
         identity.inode == input.st_ino;
}

// Refuses, before the table is opened, an output that would replace it: the run would
// destroy the table it is made from.
bool outputsSpareTheInput(const Plan& plan, std::string& message, const OptionSpelling& spelling) {
  struct stat input;
  // A plan without an input file has nothing to protect. An input that cannot be examined also
  // passes here, so this check does not report a missing table.
  if (plan.input.empty() || !inputFile(plan.input, input)) return true;
  const std::string table = plan.input == "-" ? std::string("standard input") : visible(plan.input);
  std::string named;
  // The output is tested before the node list, so when both are the table the message names the
  // output.
  if (isTheInput(plan.output, input))
    named = plan.output == "-" ? std::string("standard output") : spelling.name("output") + " " + visible(plan.output);
  else if (plan.nodes && isTheInput(*plan.nodes, input))
    named = spelling.name("nodes") + " " + visible(*plan.nodes);
  if (named.empty()) return true;
  message = named + " is the input table (" + table +
            ", the same file); writing it would destroy the table: name another file for the output";
  return false;
}

// " goes with --project part1 or --project part2".
std::string projectionNeeded(const OptionSpelling& spelling) {
  std::vector<std::string> given;
  for (const std::string& part : partChoices()) given.push_back(spelling.given("project", part));
  return " goes with " + listed(given, " or ");
}

// The views borrow the strings of `names`, which outlive the call, so the names are not copied.
std::string columnList(const std::vector<std::string>& names) {
  return nameList(std::vector<std::string_view>(names.begin(), names.end()));
}

}  // namespace

bool planFromOptions(const Options& options, Plan& plan, std::string& message) {
  return planFromOptions(options, plan, message, commandLineSpelling());
}

// On false the plan may be partly filled and must not be run. The rules checked here look at the
// options themselves, because the plan no longer shows whether such an option was given; the
// others are left to checkPlan, so that plans made without options obey them too.
bool planFromOptions(const Options& options, Plan& plan, std::string& message, const OptionSpelling& spelling) {
  // Starts from the defaults, so nothing of an earlier plan in the same object survives.
  plan = Plan();
  plan.input = options.input.value_or("-");
  plan.output = options.output.value_or("-");
  plan.nodes = options.nodesFile;
  // A format given wins over the output's name. For "-" the name is not consulted and plan.format
  // keeps its default, GRAPHML; any other name that tells no format is an error rather than a
  // silent default.
  if (options.format) {
    plan.format = *options.format;
  } else if (plan.output != "-" && !formatFromPath(withoutCompressionExtension(plan.output), plan.format)) {
    message = "cannot tell the format from the name \"" + plan.output + "\"; end it in " + formatExtensions() +
              ", or use " + spelling.name("format");
    return false;
  }
  // Standard output is compressed only when asked.
  auto compressionOf = [&](const std::optional<std::string>& path) {
    // A codec given applies to both files, whatever their names. It is then set for the node list
    // even when there is none, so code reading nodesCompression must look at plan.nodes first.
    if (options.compress) return *options.compress;
    return !path || *path == "-" ? Compression::NONE : compressionFromPath(*path);
  };
  plan.outputCompression = compressionOf(plan.output);
  plan.nodesCompression = compressionOf(plan.nodes);
  plan.style.directed = options.directed;
  plan.style.dotLabels = options.dotLabels;
  // The same seed also goes to the backbone request below. It is stored here whatever the format,
  // and checkPlan refuses it when neither a layout nor a sampled backbone uses it.
  plan.style.layoutSeed = options.seed;
  // The next line fills in a version in any case, so this flag is what lets checkPlan tell a
  // chosen version from the default.
  plan.gexfVersionGiven = options.gexfVersion.has_value();
  plan.style.gexfVersion = options.gexfVersion.value_or(GexfVersion::V1_2);
  plan.delimiter = options.delimiter ? *options.delimiter : defaultDelimiter(options.input.value_or(""));
  plan.splits = options.splits;
  plan.trim = options.trim;
  plan.part1 = options.part1;
  plan.part2 = options.part2;
  plan.edge = options.edge;
  plan.types = options.types;
  plan.time = options.time;
  plan.timeUnit = options.timeUnit;
  plan.nodeAttributes = options.nodeAttributes;
  plan.edges = options.edges.value_or(EdgePolicy::KEEP);
  plan.aggregate = options.aggregate;
  plan.estimate = options.estimate;
  // usableCores is called only when no number was given.
  plan.threads = options.threads ? *options.threads : usableCores();
  if (options.projectPart) {
    ProjectionRequest request;
    request.part = *options.projectPart;
    request.weight = options.weight.value_or(ProjectionWeight::COUNT);
    request.minWeight = options.minWeight;
    request.topK = options.topK;
    request.shared = options.shared;
    request.window = options.window;
    // A window without a step moves by its own length: a window of 7d gives a step of 7d. This
    // keeps the rule that a request with a window has a step.
    request.step = options.step ? options.step : options.window;
    request.within = options.within;
    if (options.backbone) {
      BackboneRequest backbone;
      backbone.model = *options.backbone;
      // Each setting not given falls back on the value BackboneRequest starts with, so those
      // defaults are kept in one place, the struct.
      backbone.alpha = options.alpha.value_or(backbone.alpha);
      backbone.correction = options.correction.value_or(backbone.correction);
      backbone.trials = options.trials.value_or(backbone.trials);
      backbone.seed = options.seed.value_or(backbone.seed);
      backbone.tail = options.tail.value_or(backbone.tail);
      request.backbone = backbone;
    }
    plan.project = request;
  }
  // A level and a correction are those of a backbone's test.
  for (const auto& [given, name] :
       {std::pair{options.alpha.has_value(), "alpha"}, std::pair{options.correction.has_value(), "correction"},
        std::pair{options.tail.has_value(), "tail"}}) {
    // Without a backbone these three values were copied nowhere, so they would be dropped in
    // silence if they were not refused here.
    if (!given || options.backbone) continue;
    message = spelling.name(name) + " goes with " + spelling.given("backbone", "MODEL");
    return false;
  }
  // An empty optional differs from any value, so this also refuses trials given with no backbone
  // at all.
  if (options.trials && options.backbone != BackboneModel::FDSM) {
    message = spelling.name("trials") + " goes with " +
              spelling.given("backbone", backboneModelName(BackboneModel::FDSM)) + ", the one backbone that samples";
    return false;
  }
  // This looks at whether a tail was given, not at its value: even an explicit exact tail is
  // refused for another backbone, which checkPlan could not notice, since it sees just the
  // resulting value.
  if (options.tail && options.backbone && *options.backbone != BackboneModel::SDSM) {
    message = tailWithoutSdsm(*options.backbone, spelling);
    return false;
  }
  // A plan has no place for a weight without a projection: checkPlan says so where it
  // checks what goes with a projection.
  std::vector<const char*> withoutPlace;
  // The order of these lines is the order of refusal, because checkPlan reports the first name in
  // the list. With top-k and window both given and no projection, the message is about top-k.
  if (options.weight && !plan.project) withoutPlace.push_back("weight");
  if (options.minWeight && !plan.project) withoutPlace.push_back("min-weight");
  if (options.topK && !plan.project) withoutPlace.push_back("top-k");
  if (options.shared && !plan.project) withoutPlace.push_back("shared");
  if (options.backbone && !plan.project) withoutPlace.push_back("backbone");
  if (options.window && !plan.project) withoutPlace.push_back("window");
  if (options.within && !plan.project) withoutPlace.push_back("within");
  // Step is missing from the list above because this rule covers it: alone it is refused here, and
  // with a window but no projection the window is what checkPlan names.
  if (options.step && !options.window) {
    message = spelling.name("step") + " moves the windows of " + spelling.given("window", "W") + "; give it too";
    return false;
  }
  return checkPlan(plan, message, spelling, withoutPlace);
}

// An empty name, which planFromOptions passes when no input was given, has no extension and so
// gets the comma.
char defaultDelimiter(std::string_view input) {
  // "t.tsv.gz" is a compressed t.tsv.
  return endsWith(std::string(withoutCompressionExtension(input)), ".tsv") ? '\t' : ',';
}

std::string tailWithoutSdsm(BackboneModel model, const OptionSpelling& spelling) {
  return spelling.name("tail") + " goes with " + spelling.given("backbone", backboneModelName(BackboneModel::SDSM)) +
         " only (" + backboneModelName(model) + "'s p-values are exact)";
}

namespace {

// What goes with a projection over time windows or within a time.
bool checkTimedProjection(const Plan& plan, std::string& message, const OptionSpelling& spelling) {
  // The plan must have a projection: the pointer-like access is unchecked, and checkPlan calls
  // this only in the branch where one is set.
  const ProjectionRequest& request = *plan.project;
  for (const auto& [given, name, value] :
       {std::tuple{request.window.has_value(), "window", "W"}, std::tuple{request.within.has_value(), "within", "D"}}) {
    if (!given) continue;
    if (!plan.time) {
      message = spelling.name(name) + " reads the records' times; give " + spelling.given("time", "COLUMN") + " too";
      return false;
    }
    // Merging with a weight that does not read values was already refused by checkPlan, so this is
    // reached by the weights that do. A merged edge stands for several records and has no single
    // time to place it by.
    if (plan.edges == EdgePolicy::MERGE) {
      message = spelling.given("edges", edgePolicyName(EdgePolicy::MERGE)) + " and " + spelling.name(name) +
                " do not go together: the projection takes each record at its own time";
      return false;
    }
    (void)value;
  }
  if (request.window && request.within) {
    message = spelling.name("window") + " and " + spelling.name("within") + " do not go together yet";
    return false;
  }
  // An estimate is exempt because it writes no graph. A run to standard output with no format
  // given has GRAPHML and so cannot write windows.
  if (request.window && plan.format != Format::CSV && plan.format != Format::GEXF && !plan.estimate) {
    message = spelling.name("window") + " writes the windows' projections as one " + formatInfo(Format::CSV).title +
              " with window_start and window_end, or one dynamic " + formatInfo(Format::GEXF).title + "; choose " +
              spelling.given("format", formatName(Format::CSV)) + " or " +
              spelling.given("format", formatName(Format::GEXF));
    return false;
  }
  // The length is compared with differences between times, so it must be the same everywhere: a
  // month may be 28 to 31 days.
  if (request.within && request.within->months != 0) {
    message = spelling.name("within") +
              " takes a fixed length, up to weeks (7d, 4w): months and years have no fixed "
              "length";
    return false;
  }
  if (request.within) {
    // The first match is the one named, so a request with both a weight other than the count and
    // shared neighbours is told about the weight. A least weight is not in the list and may go
    // with a time.
    const char* refused = request.weight != ProjectionWeight::COUNT ? "weight"
                          : request.backbone                        ? "backbone"
                          : request.topK                            ? "top-k"
                          : request.shared                          ? "shared"
                                                                    : nullptr;
    if (refused != nullptr) {
      message = spelling.name(refused) + " and " + spelling.name("within") +
                " do not go together: the weight within a time counts the neighbours met in it";
      return false;
    }
  }
  return true;
}

}  // namespace

// The rules that need just the plan come first, and those that examine files on disk come last.
// The branches on the projection form one chain, so at most one of them answers, and a new rule's
// place in it decides which message wins.
bool checkPlan(const Plan& plan, std::string& message, const OptionSpelling& spelling,
               const std::vector<const char*>& withoutPlace) {
  const FormatInfo& format = formatInfo(plan.format);
  if (plan.nodes && !format.nodeList) {
    std::vector<std::string> titles, extensions;
    for (const FormatInfo& row : formatTable()) {
      if (!row.nodeList) continue;
      titles.emplace_back(row.title);
      extensions.emplace_back(row.extensions.front());
    }
    // The format option joins the extensions as the last way to choose, so the message ends in
    // "or" and that option's name.
    extensions.push_back(spelling.name("format"));
    message =
        spelling.name("nodes") + " goes with the " + listed(titles, " and ") + " (" + listed(extensions, " or ") + ")";
    return false;
  }
  if (plan.style.dotLabels && plan.format != Format::DOT) {
    const FormatInfo& dot = formatInfo(Format::DOT);
    message = spelling.name("dot-labels") + " goes with the " + dot.title + " format (" + dot.extensions.front() +
              " or " + spelling.given("format", dot.name) + ")";
    return false;
  }
  // One seed for whatever is drawn at random: refused where nothing is.
  const bool sampled = plan.project && plan.project->backbone && plan.project->backbone->model == BackboneModel::FDSM;
  // A seed passes when either use exists: with fdsm any format will do, and with HTML no backbone
  // is needed.
  if (plan.style.layoutSeed && plan.format != Format::HTML && !sampled) {
    const FormatInfo& html = formatInfo(Format::HTML);
    message = spelling.name("seed") + " goes with the " + html.title + " format, the one laid out (" +
              html.extensions.front() + " or " + spelling.given("format", html.name) + "), and with " +
              spelling.given("backbone", backboneModelName(BackboneModel::FDSM)) + ", the one backbone sampled";
    return false;
  }
  if (plan.gexfVersionGiven && plan.format != Format::GEXF) {
    const FormatInfo& gexf = formatInfo(Format::GEXF);
    message = spelling.name("gexf-version") + " goes with the " + gexf.title + " format (" + gexf.extensions.front() +
              " or " + spelling.given("format", gexf.name) + ")";
    return false;
  }
  // Compares the names as written, which also catches "-" given for both. Two spellings of one
  // file are left to the check at the end.
  if (plan.nodes && *plan.nodes == plan.output) {
    message = spelling.name("nodes") + " and " + spelling.name("output") + " name the same file";
    return false;
  }
  // A file whose name says one codec and whose bytes are in another (or in none) is read
  // by no tool that goes by its name.
  for (const auto& [path, compression] :
       {std::pair{std::optional(plan.output), plan.outputCompression}, std::pair{plan.nodes, plan.nodesCompression}}) {
    if (!path || *path == "-") continue;
    const Compression named = compressionFromPath(*path);
    // A name without a codec's extension passes here even when its bytes are compressed;
    // compressionWarnings deals with that case. For a plan made from options, a disagreement can
    // come only from a codec given explicitly, since otherwise the codec was taken from this same
    // name.
    if (named == Compression::NONE || named == compression) continue;
    message = spelling.given("compress", compressionName(compression)) + " and the name \"" + *path + "\" disagree (" +
              compressionExtension(named) + " is " + compressionName(named) + "); name the file " +
              std::string(withoutCompressionExtension(*path)) + compressionExtension(compression) + ", or leave " +
              spelling.name("compress") + " out to compress by the name";
    return false;
  }
  if (plan.trim && plan.splits.empty()) {
    message = spelling.name("trim") + " acts on the values of split cells; give " +
              spelling.given("split", "COLUMN=SEPARATOR") + " too";
    return false;
  }
  // Starting j below i compares each pair once. A repeated column is refused even when both
  // separators are equal.
  for (std::size_t i = 0; i < plan.splits.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (plan.splits[j].column != plan.splits[i].column) continue;
      message = spelling.name("split") + " gives the column \"" + plan.splits[i].column +
                "\" twice; give one separator per column";
      return false;
    }
  }
  for (std::size_t i = 0; i < plan.types.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const auto& [column, type] = plan.types[i];
      // Unlike splits, a repeated type is accepted when it is the same one, as planColumns would
      // just set it twice.
      if (plan.types[j].first != column || plan.types[j].second == type) continue;
      message = spelling.name("type") + " gives the column \"" + column + "\" two types, " +
                columnTypeName(plan.types[j].second) + " and " + columnTypeName(type) + "; give one type per column";
      return false;
    }
  }
  if (plan.timeUnit && !plan.time) {
    message = spelling.name("time-unit") + " says what the numbers of the time column count; give " +
              spelling.given("time", "COLUMN") + " too";
    return false;
  }
  if (plan.aggregate && plan.edges != EdgePolicy::MERGE) {
    message = spelling.name("aggregate") + " goes with " + spelling.given("edges", edgePolicyName(EdgePolicy::MERGE));
    return false;
  }
  if (!plan.project) {
    // The loop returns on its first turn: it reports one option, the earliest in the list, and
    // does nothing when the list is empty.
    for (const char* given : withoutPlace) {
      message = spelling.name(given) + projectionNeeded(spelling);
      return false;
    }
    if (plan.estimate) {
      message = spelling.name("estimate") + projectionNeeded(spelling);
      return false;
    }
  } else if (plan.project->backbone && plan.project->minWeight) {
    message = spelling.name("min-weight") + " and " + spelling.name("backbone") +
              " do not go together: a backbone keeps its edges by their p-value";
    return false;
  } else if (plan.project->backbone && plan.project->backbone->tail != SdsmTail::EXACT &&
             plan.project->backbone->model != BackboneModel::SDSM) {
    // A tail given among the options was refused before this point for such a backbone, so this
    // guards plans filled in by other callers.
    message = tailWithoutSdsm(plan.project->backbone->model, spelling);
    return false;
  } else if (plan.project->backbone && plan.project->topK) {
    message = spelling.name("top-k") + " and " + spelling.name("backbone") +
              " do not go together: a backbone keeps its edges by their p-value";
    return false;
  } else if (plan.style.directed) {
    message = spelling.name("directed") + " and " + spelling.name("project") +
              " do not go together: a projection is undirected";
    return false;
  } else if (plan.edges == EdgePolicy::MERGE && !weightReadsValues(plan.project->weight)) {
    // The weights of the values read the merged value; the others count the shared
    // neighbours, which merging leaves as they are.
    message = spelling.given("edges", edgePolicyName(EdgePolicy::MERGE)) + " and " + spelling.name("project") +
              " do not go together: a projection has one edge per pair already";
    return false;
  } else if (format.noProjection != nullptr) {
    // noProjection holds the reason a format cannot show a projection, and null means that it can.
    // The same test picks the formats offered in the message.
    message = std::string("a projection is not drawn as ") + format.title + " (" + format.noProjection + "); choose " +
              formatNames([](const FormatInfo& row) { return row.noProjection == nullptr; });
    return false;
  } else if (!checkTimedProjection(plan, message, spelling)) {
    return false;
  }
  // From here on the rules examine the files themselves. They must hold before any output is
  // opened for writing, since opening could already empty the table.
  if (!outputsSpareTheInput(plan, message, spelling)) return false;
  // Catches one file under two spellings, such as "g.csv" and "./g.csv", where the second writer
  // would spoil what the first wrote.
  if (plan.nodes && plan.output != "-" && sameOutputFile(*plan.nodes, plan.output)) {
    message = spelling.name("nodes") + " " + visible(*plan.nodes) + " and " + spelling.name("output") + " " +
              visible(plan.output) + " name the same file; give the node list a file of its own";
    return false;
  }
  return true;
}

std::vector<std::string> compressionWarnings(const Plan& plan) {
  std::vector<std::string> warnings;
  for (const auto& [path, compression] :
       {std::pair{std::optional(plan.output), plan.outputCompression}, std::pair{plan.nodes, plan.nodesCompression}}) {
    // Has no value until formatFromPath answers true. That call stands last in the condition, so
    // the message below is reached with the format set.
    Format format;
    // A compressed file whose name has no codec's extension was compressed by --compress.
    if (!path || compression == Compression::NONE || compressionFromPath(*path) != Compression::NONE ||
        !formatFromPath(*path, format))
      continue;
    warnings.push_back(*path + ": compressed with " + compressionName(compression) +
                       " (--compress) under a name without " + compressionExtension(compression) +
                       ", which readers that go by the name take for plain " + formatName(format) + "; name it " +
                       *path + compressionExtension(compression) + " to say so");
  }
  return warnings;
}

// Columns not named keep the positions ColumnPlan starts with: 0, 1 and 2. On true, the indices of
// both parts are within the header; on false, `columns` may be half filled.
bool planColumns(const Plan& plan, const std::string& source, const std::vector<std::string>& names,
                 ColumnPlan& columns, std::string& message) {
  const std::string headerPlace = visible(source) + ":1: ";
  auto find = [&](const std::string& name, const char* option, int& index) {
    // The match is exact, and when two columns share a name the first is taken. On failure `index`
    // is left as it was.
    for (std::size_t c = 0; c < names.size(); ++c) {
      if (names[c] == name) {
        index = int(c);
        return true;
      }
    }
    message = headerPlace + "no column is named \"" + visible(name) + "\" (" + option + "); the columns are " +
              columnList(names);
    return false;
  };
  columns = ColumnPlan();
  if (plan.part1 && !find(*plan.part1, "--part1", columns.part1)) return false;
  if (plan.part2 && !find(*plan.part2, "--part2", columns.part2)) return false;
  if (plan.edge && !find(*plan.edge, "--edge", columns.edge)) return false;
  if (plan.time && !find(*plan.time, "--time", columns.time)) return false;
  // By position the second part would be column 1, which a table of one column lacks. When part2
  // is named there, both parts can be column 0, and that is accepted.
  if (!plan.part2 && names.size() < 2) {
    message = headerPlace + "the table has one column (" + columnList(names) +
              "); give it a second, or name the same column with --part1 and --part2";
    return false;
  }
  // The default edge column is the third, whichever columns the parts were given. With two
  // columns, index 2 would be past the end, so it becomes -1 for viewMetric.
  if (!plan.edge && names.size() < 3) columns.edge = -1;
  // One entry a column of the header, whether or not a type was given; an empty entry means none
  // was.
  columns.forced.assign(names.size(), std::nullopt);
  for (const auto& [name, type] : plan.types) {
    int index;
    if (!find(name, "--type", index)) return false;
    columns.forced[std::size_t(index)] = type;
  }
  columns.keep.assign(names.size(), false);
  // Entry k belongs to plan.nodeAttributes[k]. The vector is sized beforehand because find writes
  // straight into its elements.
  columns.attributeColumns.resize(plan.nodeAttributes.size());
  for (std::size_t k = 0; k < plan.nodeAttributes.size(); ++k) {
    if (!find(plan.nodeAttributes[k].column, "--node-attr", columns.attributeColumns[k])) return false;
    // Several attributes may read one column; marking it again changes nothing.
    columns.keep[std::size_t(columns.attributeColumns[k])] = true;
  }
  return true;
}

// `columns` must come from planColumns on this table's header, because its edge index is used here
// without a check.
bool planAggregate(const Plan& plan, const ColumnPlan& columns, const Table& table, Aggregate& aggregate,
                   std::string& message) {
  aggregate = plan.aggregate.value_or(Aggregate::SUM);
  // When edges are kept nothing is combined, so the value set above is not checked against the
  // column and serves just to leave `aggregate` defined.
  if (plan.edges != EdgePolicy::MERGE) return true;
  // viewMetric, the framework's own edge column, holds doubles.
  bool own = columns.edge < 0;
  ColumnType type = own ? ColumnType::DOUBLE : table.columns[std::size_t(columns.edge)].type();
  // Replaces the provisional SUM by the default for the column's type, so SUM stands only if it
  // was asked for or is that default. Either way the choice goes through checkAggregate.
  if (!plan.aggregate) aggregate = defaultAggregate(type);
  return checkAggregate(aggregate, type, own ? "viewMetric" : table.columns[std::size_t(columns.edge)].name, message);
}

}  // namespace dyadform
