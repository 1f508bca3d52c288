// The compiled half of the dyadform Python package, dyadform._dyadform: the command's
// pipeline run in process on a CSV source or on columns in memory, the two-part graph
// handed back instead of written, its projection, and the command's writers.
//
// Sharing: the numeric arrays handed to Python (edge ends, node parts, numeric values,
// projected edges) are views of the C++ vectors, read-only, each holding through a
// capsule a reference to the object that owns the vector; that object never changes
// once made, so a view stays valid however long Python keeps it. Texts become Python
// strings, which is a copy by nature, made when asked for.
//
// The GIL is let go while a table is read and the pipeline runs, while a projection is
// walked and while a file is written; Ctrl-C is looked for between the steps, before
// every block read or written and every million projected edges, and while waiting for
// input that does not come (a pipe, a FIFO), and stops the call with KeyboardInterrupt,
// leaving no output file behind.
//
// The host's signal handlers stay as they were: the module sets none. A host ended by a
// signal in the middle of a write leaves the unfinished file's temporary (see
// output/OutputFile.h) and the old file untouched.
#include "ColumnTable.h"
#include "Keywords.h"
#include "PythonSource.h"

#include "app/Options.h"
#include "app/Outputs.h"
#include "app/Pipeline.h"
#include "host/Plugins.h"
#include "host/TableGraph.h"
#include "input/ByteSource.h"
#include "input/Decompress.h"
#include "input/Split.h"
#include "model/Backbone.h"
#include "model/Choices.h"
#include "model/ColumnType.h"
#include "model/Compression.h"
#include "model/EdgeAggregate.h"
#include "model/Format.h"
#include "model/MessageText.h"
#include "model/NodeRule.h"
#include "model/Parts.h"
#include "model/ProjectionWeight.h"
#include "model/TwoPartGraph.h"
#include "output/Destination.h"
#include "output/OutputFile.h"
#include "output/Writers.h"
#include "shape/Projection.h"

#include <marvola/PluginLister.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <dlfcn.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#ifndef DYADFORM_VERSION
#define DYADFORM_VERSION "unknown"
#endif

namespace py = pybind11;

namespace dyadform::python {

namespace {

// dyadform.InputError, made at import; never freed (it lives as long as the process).
PyObject* inputError = nullptr;

// ---- Plugins, found relative to this library as the command finds them relative to
// its program.

const char anchor = 0;

std::string moduleDirectory() {
  Dl_info info;
  if (::dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr) return std::string();
  std::string path = info.dli_fname;
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

struct PluginSearch {
  bool done = false;
  std::vector<std::string> directories;
  std::string errors;
};

PluginSearch& loadedPlugins() {
  static PluginSearch search;
  if (!search.done) {
    search.done = true;
    std::string here = moduleDirectory();
    std::vector<std::string> leading;
    if (!here.empty()) {
      leading.push_back(here + "/" DYADFORM_PLUGINS_FROM_BUILD);
      leading.push_back(here + "/" DYADFORM_PLUGINS_FROM_INSTALL);
    }
    search.directories = pluginDirectories(leading, {});
    loadPlugins(search.directories, search.errors);
  }
  return search;
}

void requirePlugin() {
  const PluginSearch& search = loadedPlugins();
  if (mvl::PluginLister::pluginExists("Dyadform")) return;
  std::string looked;
  for (const std::string& directory : search.directories) looked += (looked.empty() ? "" : ", ") + directory;
  throw std::runtime_error("the Dyadform plugin is not loaded (looked in: " +
                           (looked.empty() ? std::string("no existing directory") : looked) +
                           "); put libdyadform-4.8.0.so in one of them or set MARVOLA_PLUGIN_PATH" +
                           (search.errors.empty() ? std::string() : "\n" + search.errors));
}

// ---- Errors.

// Raises InputError with the place the message starts with ("SOURCE:LINE:COLUMN: ",
// "SOURCE:LINE: " or none). `memory` tells a table of columns, whose rows are also given
// by index.
[[noreturn]] void raiseInputError(const std::string& message, const std::string& source, bool memory) {
  py::object error = py::reinterpret_borrow<py::object>(inputError)(withKeywords(message));
  py::object line = py::none(), column = py::none(), row = py::none();
  if (message.compare(0, source.size() + 1, source + ":") == 0) {
    std::size_t at = source.size() + 1;
    auto number = [&](py::object& into) {
      std::size_t start = at;
      std::uint64_t value = 0;
      while (at < message.size() && message[at] >= '0' && message[at] <= '9')
        value = value * 10 + (message[at++] - '0');
      if (at == start || at >= message.size() || message[at] != ':') {
        at = start;
        return false;
      }
      ++at;
      into = py::int_(value);
      return true;
    };
    if (number(line)) number(column);
  }
  if (memory && !line.is_none() && line.cast<std::uint64_t>() >= 2) row = py::int_(line.cast<std::uint64_t>() - 2);
  error.attr("path") = source;
  error.attr("line") = line;
  error.attr("column") = column;
  error.attr("row") = row;
  PyErr_SetObject(inputError, error.ptr());
  throw py::error_already_set();
}

[[noreturn]] void raiseOSError(const std::string& message) {
  PyErr_SetString(PyExc_OSError, message.c_str());
  throw py::error_already_set();
}

// MemoryError for memory that ran out while `doing`, and what became of the call's
// work (`outcome`), as the command says it.
[[noreturn]] void raiseOutOfMemory(const std::string& doing, const char* outcome) {
  std::string message = "out of memory while " + doing + "; " + outcome +
                        ". Try a smaller table (split it into parts), or a machine or limit (ulimit -v) that "
                        "allows more memory";
  PyErr_SetString(PyExc_MemoryError, message.c_str());
  throw py::error_already_set();
}

// ---- Arrays.

using Owner = std::shared_ptr<const void>;

void makeReadOnly(py::array& array) {
  py::detail::array_proxy(array.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
}

template <typename T>
py::array sharedArray(const Owner& owner, const std::vector<T>& values, const py::dtype& dtype) {
  auto* keep = new Owner(owner);
  py::capsule base(keep, [](void* pointer) { delete static_cast<Owner*>(pointer); });
  py::array array(dtype, {py::ssize_t(values.size())}, {py::ssize_t(sizeof(T))}, values.data(), base);
  makeReadOnly(array);
  return array;
}

// A numpy array of Python strings, one per text.
template <typename Text>
py::array textArray(std::size_t count, Text text) {
  py::array array(py::dtype("O"), std::vector<py::ssize_t>{py::ssize_t(count)});
  auto** data = static_cast<PyObject**>(array.mutable_data());
  for (std::size_t i = 0; i < count; ++i) {
    std::string_view t = text(i);
    PyObject* s = PyUnicode_DecodeUTF8(t.data(), py::ssize_t(t.size()), "replace");
    if (s == nullptr) throw py::error_already_set();
    Py_XDECREF(data[i]);
    data[i] = s;
  }
  return array;
}

py::array textArray(const Texts& texts) {
  return textArray(texts.size(), [&](std::size_t i) { return texts.cell(i); });
}

// Which elements have no value (a bool array), or None when all have one.
py::object columnMissing(const ValueColumn& column) {
  if (!column.hasMissing()) return py::none();
  py::array_t<bool> missing(py::ssize_t(column.size()));
  bool* data = missing.mutable_data();
  for (std::size_t i = 0; i < column.size(); ++i) data[i] = !column.has(i);
  return std::move(missing);
}

// A column with elements of no value: doubles as a float64 copy with nan there, the
// way numpy and pandas hold a missing number; integers and booleans as a numpy masked
// array over the shared values (its mask the elements of no value), which keeps their
// dtype and every integer exact; texts with None there.
py::object missingValues(const Owner& owner, const ValueColumn& column) {
  py::object missing = columnMissing(column);
  switch (column.type()) {
    case ColumnType::DOUBLE: {
      const Doubles& values = std::get<Doubles>(column.values);
      py::array_t<double> copy(py::ssize_t(values.size()));
      double* data = copy.mutable_data();
      for (std::size_t i = 0; i < values.size(); ++i)
        data[i] = column.has(i) ? values[i] : std::numeric_limits<double>::quiet_NaN();
      makeReadOnly(copy);
      return std::move(copy);
    }
    case ColumnType::INTEGER:
    case ColumnType::BOOLEAN: {
      py::array values = column.type() == ColumnType::INTEGER
                             ? sharedArray(owner, std::get<Integers>(column.values), py::dtype::of<std::int64_t>())
                             : sharedArray(owner, std::get<Booleans>(column.values), py::dtype("bool"));
      return py::module_::import("numpy.ma").attr("MaskedArray")(values, py::arg("mask") = missing);
    }
    case ColumnType::STRING: break;
  }
  const Texts& texts = std::get<Texts>(column.values);
  py::array array = textArray(texts);
  auto** data = static_cast<PyObject**>(array.mutable_data());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (column.has(i)) continue;
    Py_DECREF(data[i]);
    Py_INCREF(Py_None);
    data[i] = Py_None;
  }
  return std::move(array);
}

py::object columnValues(const Owner& owner, const ValueColumn& column) {
  if (column.hasMissing()) return missingValues(owner, column);
  switch (column.type()) {
    case ColumnType::INTEGER:
      return sharedArray(owner, std::get<Integers>(column.values), py::dtype::of<std::int64_t>());
    case ColumnType::DOUBLE: return sharedArray(owner, std::get<Doubles>(column.values), py::dtype::of<double>());
    case ColumnType::BOOLEAN: return sharedArray(owner, std::get<Booleans>(column.values), py::dtype("bool"));
    case ColumnType::STRING: break;
  }
  return textArray(std::get<Texts>(column.values));
}

// (name, type, values, missing) of each column.
py::list columnList(const Owner& owner, const std::vector<ValueColumn>& columns) {
  py::list list;
  for (const ValueColumn& column : columns)
    list.append(py::make_tuple(column.name, columnTypeName(column.type()), columnValues(owner, column),
                               columnMissing(column)));
  return list;
}

// ---- Plans from the keyword arguments, which the Python half has brought to plain
// types: strings, lists of strings and of pairs of strings.

template <typename T>
std::optional<T> optionalItem(const py::dict& options, const char* key) {
  if (!options.contains(key) || options[key].is_none()) return std::nullopt;
  return options[key].cast<T>();
}

Plan makePlan(const py::dict& options) {
  Plan plan;
  plan.part1 = optionalItem<std::string>(options, "part1");
  plan.part2 = optionalItem<std::string>(options, "part2");
  plan.edge = optionalItem<std::string>(options, "edge");
  if (auto delimiter = optionalItem<std::string>(options, "delimiter")) plan.delimiter = (*delimiter)[0];
  for (const auto& [column, name] : optionalItem<std::vector<std::pair<std::string, std::string>>>(options, "type")
                                        .value_or(std::vector<std::pair<std::string, std::string>>())) {
    ColumnType type;
    if (!parseColumnType(name, type)) {
      std::string message = "types takes " + listed(choiceNames(columnTypeTable()), " or ") + " for a column (got \"";
      message.append(name).append("\" for \"").append(column).append("\")");
      throw py::value_error(message);
    }
    plan.types.emplace_back(column, type);
  }
  for (const auto& [column, separator] :
       optionalItem<std::vector<std::pair<std::string, std::string>>>(options, "split")
           .value_or(std::vector<std::pair<std::string, std::string>>())) {
    if (column.empty() || separator.empty()) {
      std::string message = "split takes a column and a non-empty separator (got \"";
      message.append(column).append("\": \"").append(separator).append("\")");
      throw py::value_error(message);
    }
    plan.splits.push_back(SplitRule{column, separator});
  }
  plan.trim = optionalItem<bool>(options, "trim").value_or(false);
  if (plan.trim && plan.splits.empty())
    throw py::value_error("trim acts on the values of split cells; give split={COLUMN: SEPARATOR} too");
  std::string edges = optionalItem<std::string>(options, "edges").value_or("keep");
  if (!parseEdgePolicy(edges, plan.edges))
    throw py::value_error("edges takes " + listed(choiceNames(edgePolicyTable()), " or ") + " (got \"" + edges + "\")");
  if (auto aggregate = optionalItem<std::string>(options, "aggregate")) {
    Aggregate parsed;
    if (!parseAggregate(*aggregate, parsed))
      throw py::value_error("aggregate takes " + listed(choiceNames(aggregateTable()), " or ") + " (got \"" +
                            *aggregate + "\")");
    if (plan.edges != EdgePolicy::MERGE) throw py::value_error("aggregate goes with edges=\"merge\"");
    plan.aggregate = parsed;
  }
  for (const std::string& text :
       optionalItem<std::vector<std::string>>(options, "node_attr").value_or(std::vector<std::string>())) {
    NodeAttributeRule rule;
    std::string message;
    if (!parseNodeAttributeRule(text, rule, message)) throw py::value_error(withKeywords(message));
    plan.nodeAttributes.push_back(rule);
  }
  return plan;
}

// ---- The two-part graph and its projection.

struct GraphResult {
  std::shared_ptr<const TwoPartGraph> graph;
  Summary summary;
};

struct ProjectionResult {
  std::shared_ptr<const TwoPartGraph> source;
  ProjectionRequest request;
  std::vector<std::uint32_t> nodes, sources, targets, shared;
  // For newman and jaccard; a count is `shared`.
  std::vector<double> weights;
  // With a backbone: each edge's p-value, and for a model of co-occurrence the shared
  // neighbours expected (those observed are `shared`).
  std::vector<double> pValues, expected;
};

struct Interrupted {};

// Keeps the walk's edges, and looks for Ctrl-C every million of them.
class EdgeCollector : public ProjectedEdgeVisitor {
 public:
  EdgeCollector(ProjectionResult& into, PythonErrors& pythonErrors) : result(into), errors(pythonErrors) {}
  void edge(std::uint32_t u, std::uint32_t v, std::uint32_t sharedCount, double weight) override {
    result.sources.push_back(u);
    result.targets.push_back(v);
    result.shared.push_back(sharedCount);
    if (result.request.weight != ProjectionWeight::COUNT) result.weights.push_back(weight);
    if ((result.sources.size() & ((1u << 20) - 1)) == 0 && errors.interrupted()) throw Interrupted();
  }
  void significantEdge(std::uint32_t u, std::uint32_t v, std::uint32_t sharedCount, double weight,
                       const Significance& significance) override {
    result.pValues.push_back(significance.pValue);
    if (backboneModelInfo(result.request.backbone->model).cooccurrence)
      result.expected.push_back(significance.expected);
    edge(u, v, sharedCount, weight);
  }

 private:
  ProjectionResult& result;
  PythonErrors& errors;
};

GraphResult runInProcess(const Plan& plan, ByteSource* source, CsvTable* table, PythonErrors& errors,
                    const std::string& sourceName, bool memory) {
  requirePlugin();
  auto graph = std::make_shared<TwoPartGraph>();
  PipelineOutputs outputs;
  outputs.result = graph.get();
  PipelineHooks hooks;
  hooks.interrupted = [&errors] { return errors.interrupted(); };
  // What the run was doing last, for the message when memory runs out.
  std::string stage = "reading the table";
  hooks.progress = [&stage](const std::string& what) {
    if (what != "reading") stage = what;
  };
  bool ok = false;
  std::string message;
  Summary summary;
  try {
    py::gil_scoped_release release;
    PipelineResult run =
        source != nullptr ? runPipeline(plan, *source, outputs, hooks) : runPipeline(plan, *table, outputs, hooks);
    ok = run.ok;
    message = std::move(run.message);
    summary = std::move(run.summary);
    // The framework's graph of the table goes here, still without the GIL.
  } catch (const std::bad_alloc&) {
    errors.raiseIfPending();
    raiseOutOfMemory(stage + " (" + sourceName + ")", "nothing was kept");
  } catch (const std::length_error&) {
    errors.raiseIfPending();
    raiseOutOfMemory(stage + " (" + sourceName + ")", "nothing was kept");
  }
  errors.raiseIfPending();
  if (!ok) {
    if (message.compare(0, 20, "the Dyadform plugin ") == 0) throw std::runtime_error(message);
    raiseInputError(message, sourceName, memory);
  }
  return GraphResult{std::move(graph), std::move(summary)};
}

std::string sourceNameOf(const py::object& file) {
  if (py::hasattr(file, "name")) {
    py::object name = file.attr("name");
    if (py::isinstance<py::str>(name)) return name.cast<std::string>();
  }
  return "<file>";
}

GraphResult readCsvSource(const py::object& source, const py::dict& options) {
  Plan plan = makePlan(options);
  PythonErrors errors;
  if (py::isinstance<py::str>(source)) {
    const std::string path = source.cast<std::string>();
    std::string message;
    std::unique_ptr<ByteSource> text;
    {
      // Opening a FIFO waits for its writer, and the first bytes of a pipe may be long to
      // come: other threads run meanwhile, and Ctrl-C stops the wait.
      py::gil_scoped_release release;
      std::unique_ptr<ByteSource> file = openFileSource(path, message, [&errors] { return errors.interrupted(); });
      if (file) text = decompressing(std::make_unique<InterruptibleSource>(std::move(file), errors), message);
    }
    errors.raiseIfPending();
    if (!text) raiseOSError(message);
    return runInProcess(plan, text.get(), nullptr, errors, text->name(), false);
  }
  PythonFileSource file(source, sourceNameOf(source), errors);
  return runInProcess(plan, &file, nullptr, errors, file.name(), false);
}

// `nullable`: the columns whose values are objects only because some are missing (a
// pandas nullable column), with the type of their other values. That type makes their
// empty texts missing values, as a CSV's empty cells are, except in a part column, where
// an empty text is a node's and the column stays text.
GraphResult readColumns(const std::vector<std::string>& names, const std::vector<py::array>& columns,
                        const std::string& sourceName, const py::dict& options,
                        const std::vector<std::pair<std::string, std::string>>& nullable) {
  Plan plan = makePlan(options);
  CsvTable table;
  std::vector<std::pair<std::string, ColumnType>> types;
  try {
    makeColumnTable(names, columns, sourceName, table, types);
  } catch (const InvalidCell& cell) {
    raiseInputError(cell.what(), sourceName, true);
  } catch (const std::bad_alloc&) {
    raiseOutOfMemory("taking the texts of the columns of " + sourceName, "nothing was kept");
  }
  ColumnPlan planned;
  std::string unplanned;
  // A plan that does not fit the table is refused by the pipeline, with its message.
  if (planColumns(plan, sourceName, names, planned, unplanned)) {
    for (const auto& [name, typeName] : nullable) {
      ColumnType type;
      const int c = table.findColumn(name);
      if (!parseColumnType(typeName, type) || c < 0 || c == planned.part1 || c == planned.part2) continue;
      types.emplace_back(name, type);
    }
  }
  // The types asked for win over those of the dtypes: the last one given counts.
  types.insert(types.end(), plan.types.begin(), plan.types.end());
  plan.types = std::move(types);
  PythonErrors errors;
  return runInProcess(plan, nullptr, &table, errors, sourceName, true);
}

// Writes through `write` to plan.output (and the node list to plan.nodes), files made
// only when complete, each compressed as the plan says; the plan's rules are the command's.
template <typename Write>
void writeFiles(const Plan& plan, Write write) {
  std::string message;
  if (!checkPlan(plan, message, keywordSpelling())) throw py::value_error(message);
  const std::string& path = plan.output;
  const std::optional<std::string>& nodes = plan.nodes;
  Destination output, nodesOutput;
  if (!output.open(path, plan.outputCompression, message) ||
      (nodes && !nodesOutput.open(*nodes, plan.nodesCompression, message)))
    raiseOSError(message);
  PythonErrors errors;
  InterruptibleSink graphSink(output.sink(), errors);
  std::optional<InterruptibleSink> nodesSink;
  PipelineOutputs outputs;
  outputs.graph = &graphSink;
  if (nodes) outputs.nodes = &nodesSink.emplace(nodesOutput.sink(), errors);
  bool ok = false;
  try {
    py::gil_scoped_release release;
    ok = write(outputs, message) && output.finish(message) && (!nodes || nodesOutput.finish(message));
    if (ok) errors.interrupted();
  } catch (const std::bad_alloc&) {
    errors.raiseIfPending();
    raiseOutOfMemory("writing " + visible(path), "nothing was written");
  }
  errors.raiseIfPending();
  if (!ok) raiseOSError(message);
  std::vector<OutputFile*> files{&output.file};
  if (nodes) files.push_back(&nodesOutput.file);
  if (!commitOutputs(files, message)) raiseOSError(message);
}

// What write() is asked: the file, its format (by name or from the path) and the node
// list.
Plan writePlan(const std::string& path, const std::optional<std::string>& name,
               const std::optional<std::string>& nodes) {
  Plan plan;
  // The graph is in memory: no table file to spare.
  plan.input.clear();
  plan.output = path;
  plan.nodes = nodes;
  plan.outputCompression = compressionFromPath(path);
  if (nodes) plan.nodesCompression = compressionFromPath(*nodes);
  if (name) {
    if (!parseFormat(*name, plan.format))
      throw py::value_error("format takes " + formatNames() + " (got \"" + *name + "\")");
  } else if (!formatFromPath(withoutCompressionExtension(path), plan.format)) {
    std::vector<std::string> compressed;
    for (const CompressionInfo& row : compressionTable())
      if (row.extension != nullptr) compressed.emplace_back(row.extension);
    throw py::value_error("cannot tell the format from the name \"" + path + "\"; end it in " + formatExtensions() +
                          " (then " + listed(compressed, " or ") + " to compress it), or give format=");
  }
  return plan;
}

void writeGraphFile(const GraphResult& result, const std::string& path, const std::optional<std::string>& formatName,
                    const std::optional<std::string>& nodes) {
  const Plan plan = writePlan(path, formatName, nodes);
  const TwoPartGraph& graph = *result.graph;
  std::string message;
  if (!withinNodeLimit(plan.format, graph.nodeCount(), message)) throw py::value_error(message);
  writeFiles(plan, [&](const PipelineOutputs& outputs, std::string& failure) {
    return writeTwoPartGraph(plan.format, plan.style, graph, outputs, failure);
  });
}

void writeProjectionFile(const ProjectionResult& result, const std::string& path,
                         const std::optional<std::string>& formatName, const std::optional<std::string>& nodes) {
  Plan plan = writePlan(path, formatName, nodes);
  plan.project = result.request;
  writeFiles(plan, [&](const PipelineOutputs& outputs, std::string& message) {
    Summary::Projected summary;
    return writeProjection(plan.format, *result.source, result.request, outputs, summary, message);
  });
}

// The names of every closed set's members, for the Python half's checks and texts.
py::dict choiceTables() {
  py::dict tables;
  tables["formats"] = choiceNames(formatTable());
  tables["codecs"] = choiceNames(compressionTable());
  tables["weights"] = choiceNames(projectionWeightTable());
  tables["backbones"] = choiceNames(backboneModelTable());
  tables["corrections"] = choiceNames(correctionTable());
  tables["edge_policies"] = choiceNames(edgePolicyTable());
  tables["aggregates"] = choiceNames(aggregateTable());
  tables["node_rules"] = choiceNames(nodeRuleTable());
  tables["column_types"] = choiceNames(columnTypeTable());
  tables["parts"] = partChoices();
  std::vector<std::string> nodeLists, projections;
  for (const FormatInfo& row : formatTable()) {
    if (row.nodeList) nodeLists.emplace_back(row.name);
    if (row.noProjection == nullptr) projections.emplace_back(row.name);
  }
  tables["node_list_formats"] = nodeLists;
  tables["projection_formats"] = projections;
  return tables;
}

std::shared_ptr<ProjectionResult> project(const GraphResult& graph, unsigned char part, const std::string& weight,
                                          std::optional<double> minWeight, const std::optional<std::string>& backbone,
                                          double alpha, const std::string& correction) {
  if (part > 1) throw py::value_error("part is 0 or 1 (got " + std::to_string(part) + ")");
  auto result = std::make_shared<ProjectionResult>();
  result->source = graph.graph;
  result->request.part = part;
  if (!parseProjectionWeight(weight, result->request.weight))
    throw py::value_error("weight takes " + listed(choiceNames(projectionWeightTable()), " or ") + " (got \"" + weight +
                          "\")");
  if (minWeight && std::isnan(*minWeight)) throw py::value_error("min_weight is a number, not nan");
  result->request.minWeight = minWeight;
  if (backbone) {
    BackboneRequest request;
    if (!parseBackboneModel(*backbone, request.model))
      throw py::value_error("backbone takes " + listed(choiceNames(backboneModelTable()), " or ") + " (got \"" +
                            *backbone + "\")");
    if (!(alpha > 0 && alpha <= 1))
      throw py::value_error("alpha takes a number above 0 and at most 1 (got " + std::to_string(alpha) + ")");
    request.alpha = alpha;
    if (!parseCorrection(correction, request.correction))
      throw py::value_error("correction takes " + listed(choiceNames(correctionTable()), " or ") + " (got \"" +
                            correction + "\")");
    result->request.backbone = request;
  }
  {
    Plan plan;
    plan.project = result->request;
    std::string message;
    if (!checkPlan(plan, message, keywordSpelling())) throw py::value_error(message);
  }
  PythonErrors errors;
  bool stopped = false;
  bool outOfMemory = false;
  {
    py::gil_scoped_release release;
    const TwoPartGraph& source = *graph.graph;
    try {
      Projection projection(source.nodeParts, source.sources, source.targets, part);
      result->nodes = projection.nodes();
      EdgeCollector collector(*result, errors);
      const Weighting weighting{result->request.weight, {minWeight.value_or(0)}};
      if (result->request.backbone) {
        const Backbone chosen(projection, weighting, *result->request.backbone);
        BackboneFilter filter(chosen, collector);
        projection.run(weighting, filter);
      } else {
        projection.run(weighting, collector);
      }
    } catch (const Interrupted&) {
      stopped = true;
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    } catch (const std::length_error&) {
      outOfMemory = true;
    }
  }
  errors.raiseIfPending();
  if (outOfMemory) {
    const std::size_t held = result->sources.size();
    // The edges held so far go first, so the message and its exception find memory.
    result.reset();
    raiseOutOfMemory(
        "projecting on " + graph.graph->partNames[part] + ", with " + std::to_string(held) + " edges found",
        "nothing was kept");
  }
  if (stopped) throw std::logic_error("the projection stopped without a reason");
  return result;
}

py::dict summaryDict(const Summary& summary) {
  py::dict dict;
  dict["rows"] = summary.rows;
  dict["records"] = summary.records ? py::object(py::int_(*summary.records)) : py::object(py::none());
  dict["repeated_pairs"] = summary.repeatedPairs;
  dict["merged_edges"] = summary.mergedEdges ? py::object(py::int_(*summary.mergedEdges)) : py::object(py::none());
  return dict;
}

}  // namespace

}  // namespace dyadform::python

PYBIND11_MODULE(_dyadform, m) {
  using namespace dyadform;
  using namespace dyadform::python;
  m.doc() = "The compiled half of dyadform: the command's pipeline in process. Use the dyadform package.";
  m.attr("__version__") = DYADFORM_VERSION;
  m.attr("SVG_NODE_LIMIT") = SVG_NODE_LIMIT;
  m.attr("choices") = choiceTables();

  py::dict defaults;
  defaults["path"] = py::none();
  defaults["line"] = py::none();
  defaults["column"] = py::none();
  defaults["row"] = py::none();
  inputError = PyErr_NewExceptionWithDoc(
      "dyadform.InputError",
      "A table the pipeline cannot turn into a graph, with the command's message.\n\n"
      "Attributes: path (the file's path, '<stdin>', the file object's name or '<file>', or\n"
      "'<DataFrame>' / '<columns>' for columns in memory); line and column (from 1) of the\n"
      "place when the message names one, else None; row, the index of the row for columns\n"
      "in memory (line is then row + 2, as if the table were a CSV with its header on line 1).",
      PyExc_ValueError, defaults.ptr());
  if (inputError == nullptr) throw py::error_already_set();
  m.attr("InputError") = py::handle(inputError);

  py::class_<GraphResult>(m, "Graph", "A two-part graph made by the pipeline (see dyadform.TwoPartGraph).")
      .def_property_readonly("name", [](const GraphResult& g) { return g.graph->name; })
      .def_property_readonly(
          "part_names",
          [](const GraphResult& g) { return py::make_tuple(g.graph->partNames[0], g.graph->partNames[1]); })
      .def_property_readonly("node_count", [](const GraphResult& g) { return g.graph->nodeCount(); })
      .def_property_readonly("edge_count", [](const GraphResult& g) { return g.graph->edgeCount(); })
      .def_property_readonly("summary", [](const GraphResult& g) { return summaryDict(g.summary); })
      .def_property_readonly("edge_column", [](const GraphResult& g) { return g.graph->edgeValue.name; })
      .def_property_readonly("edge_value_name", [](const GraphResult& g) { return edgeValueAttributeName(*g.graph); })
      .def_property_readonly("edge_value_type",
                             [](const GraphResult& g) { return columnTypeName(g.graph->edgeValue.type()); })
      .def("node_parts",
           [](const GraphResult& g) { return sharedArray(g.graph, g.graph->nodeParts, py::dtype::of<std::uint8_t>()); })
      .def("sources",
           [](const GraphResult& g) { return sharedArray(g.graph, g.graph->sources, py::dtype::of<std::uint32_t>()); })
      .def("targets",
           [](const GraphResult& g) { return sharedArray(g.graph, g.graph->targets, py::dtype::of<std::uint32_t>()); })
      .def("node_texts",
           [](const GraphResult& g) {
             const auto& texts = g.graph->nodeTexts;
             return textArray(texts.size(), [&](std::size_t i) { return std::string_view(texts[i]); });
           })
      .def("labels",
           [](const GraphResult& g) {
             const TwoPartGraph& graph = *g.graph;
             return textArray(graph.edgeCount(), [&](std::size_t e) { return graph.label(e); });
           })
      .def("edge_values", [](const GraphResult& g) { return columnValues(g.graph, g.graph->edgeValue); })
      .def("edge_values_missing", [](const GraphResult& g) { return columnMissing(g.graph->edgeValue); })
      .def("node_attributes", [](const GraphResult& g) { return columnList(g.graph, g.graph->nodeAttributes); })
      .def("edge_attributes", [](const GraphResult& g) { return columnList(g.graph, g.graph->edgeAttributes); })
      .def("write", &writeGraphFile, py::arg("path"), py::arg("format") = py::none(), py::arg("nodes") = py::none())
      .def("project", &project, py::arg("part"), py::arg("weight") = "count", py::arg("min_weight") = py::none(),
           py::arg("backbone") = py::none(), py::arg("alpha") = BackboneRequest().alpha,
           py::arg("correction") = correctionName(BackboneRequest().correction));

  py::class_<ProjectionResult, std::shared_ptr<ProjectionResult>>(m, "Projection",
                                                                  "A one-part projection (see dyadform.Projection).")
      .def_property_readonly("part", [](const ProjectionResult& p) { return p.request.part; })
      .def_property_readonly("weight", [](const ProjectionResult& p) { return projectionWeightName(p.request.weight); })
      .def_property_readonly("min_weight", [](const ProjectionResult& p) { return p.request.minWeight; })
      .def_property_readonly("edge_count", [](const ProjectionResult& p) { return p.sources.size(); })
      .def_property_readonly("backbone",
                             [](const ProjectionResult& p) {
                               return p.request.backbone ? py::object(py::str(backboneModelName(p.request.backbone->model)))
                                                         : py::object(py::none());
                             })
      .def_property_readonly("alpha",
                             [](const ProjectionResult& p) {
                               return p.request.backbone ? py::object(py::float_(p.request.backbone->alpha))
                                                         : py::object(py::none());
                             })
      .def_property_readonly("correction",
                             [](const ProjectionResult& p) {
                               return p.request.backbone
                                          ? py::object(py::str(correctionName(p.request.backbone->correction)))
                                          : py::object(py::none());
                             })
      .def("p_values",
           [](const std::shared_ptr<ProjectionResult>& p) {
             return p->request.backbone ? py::object(sharedArray(p, p->pValues, py::dtype::of<double>()))
                                        : py::object(py::none());
           })
      .def("expected",
           [](const std::shared_ptr<ProjectionResult>& p) {
             return p->request.backbone && backboneModelInfo(p->request.backbone->model).cooccurrence
                        ? py::object(sharedArray(p, p->expected, py::dtype::of<double>()))
                        : py::object(py::none());
           })
      .def("nodes",
           [](const std::shared_ptr<ProjectionResult>& p) {
             return sharedArray(p, p->nodes, py::dtype::of<std::uint32_t>());
           })
      .def("sources",
           [](const std::shared_ptr<ProjectionResult>& p) {
             return sharedArray(p, p->sources, py::dtype::of<std::uint32_t>());
           })
      .def("targets",
           [](const std::shared_ptr<ProjectionResult>& p) {
             return sharedArray(p, p->targets, py::dtype::of<std::uint32_t>());
           })
      .def("shared",
           [](const std::shared_ptr<ProjectionResult>& p) {
             return sharedArray(p, p->shared, py::dtype::of<std::uint32_t>());
           })
      .def("weights",
           [](const std::shared_ptr<ProjectionResult>& p) {
             return p->request.weight == ProjectionWeight::COUNT
                        ? sharedArray(p, p->shared, py::dtype::of<std::uint32_t>())
                        : sharedArray(p, p->weights, py::dtype::of<double>());
           })
      .def("write", &writeProjectionFile, py::arg("path"), py::arg("format") = py::none(),
           py::arg("nodes") = py::none());

  m.def("read_csv", &readCsvSource, py::arg("source"), py::arg("options"),
        "Runs the pipeline on a CSV path or binary file object.");
  m.def("from_columns", &readColumns, py::arg("names"), py::arg("columns"), py::arg("source"), py::arg("options"),
        py::arg("nullable") = std::vector<std::pair<std::string, std::string>>(),
        "Runs the pipeline on columns in memory (int64, float64, bool or object arrays).");
  m.def(
      "plugins",
      [] {
        loadedPlugins();
        return describePlugins();
      },
      "The loaded plugins, their parameters and defaults, as `dyadform --list` prints them.");
  m.def(
      "plugin_directories", [] { return loadedPlugins().directories; },
      "The directories the plugins were looked for in, in order.");
}
