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
#include "Teardown.h"

#include "app/Options.h"
#include "app/Outputs.h"
#include "app/Pipeline.h"
#include "app/Plan.h"
#include "app/Projections.h"
#include "host/Plugins.h"
#include "host/TableGraph.h"
#include "input/ByteSource.h"
#include "input/Decompress.h"
#include "input/Split.h"
#include "model/Backbone.h"
#include "model/Choices.h"
#include "model/ColumnType.h"
#include "model/Compression.h"
#include "model/Duration.h"
#include "model/EdgeAggregate.h"
#include "model/Format.h"
#include "model/MessageText.h"
#include "model/NodeRule.h"
#include "model/Parts.h"
#include "model/ProjectionWeight.h"
#include "model/TimeUnit.h"
#include "model/TwoPartGraph.h"
#include "output/Destination.h"
#include "output/OutputFile.h"
#include "output/Writers.h"
#include "parallel/WorkPool.h"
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

// The edges as a list of (source, target) tuples of Python ints, the form igraph's
// Graph(edges=) reads fastest (it reads a numpy array element by element, slower
// still). Each end is an int of its own, made beside its tuple: igraph reads them in
// order, and ints shared between edges would be read from all over memory. A tuple of
// ints is in no cycle, so the collector is told to leave the tuples alone, as it would
// itself once it had looked at them; the list is made last, so that no collection on
// the way walks it.
py::list edgePairs(const py::array_t<std::uint32_t, py::array::c_style>& sources,
                   const py::array_t<std::uint32_t, py::array::c_style>& targets, std::size_t nodeCount) {
  if (sources.ndim() != 1 || targets.ndim() != 1 || sources.size() != targets.size())
    throw py::value_error("sources and targets are two arrays of one length");
  const std::size_t count = std::size_t(sources.size());
  const std::uint32_t* from = sources.data();
  const std::uint32_t* to = targets.data();
  for (std::size_t e = 0; e < count; ++e)
    if (from[e] >= nodeCount || to[e] >= nodeCount) throw py::value_error("an edge's end is past the last node");
  std::vector<py::object> tuples(count);
  for (std::size_t e = 0; e < count; ++e) {
    PyObject* u = PyLong_FromUnsignedLong(from[e]);
    PyObject* v = PyLong_FromUnsignedLong(to[e]);
    PyObject* pair = u == nullptr || v == nullptr ? nullptr : PyTuple_New(2);
    if (pair == nullptr) {
      Py_XDECREF(u);
      Py_XDECREF(v);
      throw py::error_already_set();
    }
    PyTuple_SET_ITEM(pair, 0, u);
    PyTuple_SET_ITEM(pair, 1, v);
    PyObject_GC_UnTrack(pair);
    tuples[e] = py::reinterpret_steal<py::object>(pair);
  }
  py::list pairs(count);
  for (std::size_t e = 0; e < count; ++e) PyList_SET_ITEM(pairs.ptr(), py::ssize_t(e), tuples[e].release().ptr());
  return pairs;
}

// Adds the edges to a networkx graph's adjacency as its add_edges_from() would, edge
// by edge in order, without a Python call an edge: `successors` and `predecessors` are
// the graph's _succ and _pred (both its _adj when undirected), whose rows every node has
// already; `data` gives each edge's attribute dict, a new one an edge, which the graph
// keeps as the edge's own (add_edges_from() would copy it). A multigraph keeps each pair's edges
// under the keys 0, 1, ... in order, one dict shared by both ends' rows, as networkx
// makes them; a simple graph updates the pair's dict with each later edge's.
void addNetworkxEdges(const py::dict& successors, const py::dict& predecessors,
                      const py::array_t<std::uint32_t, py::array::c_style>& sources,
                      const py::array_t<std::uint32_t, py::array::c_style>& targets, const py::iterable& data,
                      bool multigraph) {
  const std::size_t nodeCount = std::size_t(PyDict_Size(successors.ptr()));
  if (sources.ndim() != 1 || targets.ndim() != 1 || sources.size() != targets.size())
    throw py::value_error("sources and targets are two arrays of one length");
  std::vector<py::object> keys(nodeCount);
  std::vector<PyObject*> out(nodeCount), in(nodeCount);
  for (std::size_t i = 0; i < nodeCount; ++i) {
    keys[i] = py::int_(i);
    out[i] = PyDict_GetItemWithError(successors.ptr(), keys[i].ptr());
    in[i] = PyDict_GetItemWithError(predecessors.ptr(), keys[i].ptr());
    if (out[i] == nullptr || in[i] == nullptr || !PyDict_Check(out[i]) || !PyDict_Check(in[i])) {
      if (!PyErr_Occurred()) PyErr_SetString(PyExc_ValueError, "the graph's nodes are not 0 .. n-1");
      throw py::error_already_set();
    }
  }
  const std::uint32_t* from = sources.data();
  const std::uint32_t* to = targets.data();
  const std::size_t count = std::size_t(sources.size());
  py::iterator each = py::iter(data);
  auto check = [](int status) {
    if (status != 0) throw py::error_already_set();
  };
  for (std::size_t e = 0; e < count; ++e, ++each) {
    if (each == py::iterator::sentinel()) throw py::value_error("fewer attribute dicts than edges");
    const std::uint32_t u = from[e], v = to[e];
    if (u >= nodeCount || v >= nodeCount) throw py::value_error("an edge's end is past the last node");
    py::handle attributes = *each;
    if (!PyDict_Check(attributes.ptr())) throw py::value_error("an edge's attributes are not a dict");
    PyObject* pair = PyDict_GetItemWithError(out[u], keys[v].ptr());
    if (pair == nullptr && PyErr_Occurred()) throw py::error_already_set();
    if (!multigraph) {
      if (pair != nullptr) {
        check(PyDict_Update(pair, attributes.ptr()));
        continue;
      }
      check(PyDict_SetItem(out[u], keys[v].ptr(), attributes.ptr()));
      check(PyDict_SetItem(in[v], keys[u].ptr(), attributes.ptr()));
      continue;
    }
    py::object made;
    if (pair == nullptr) {
      made = py::dict();
      pair = made.ptr();
      check(PyDict_SetItem(out[u], keys[v].ptr(), pair));
      check(PyDict_SetItem(in[v], keys[u].ptr(), pair));
    }
    py::int_ key(PyDict_Size(pair));
    check(PyDict_SetItem(pair, key.ptr(), attributes.ptr()));
  }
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
    list.append(
        py::make_tuple(column.name, columnTypeName(column.type()), columnValues(owner, column), columnMissing(column)));
  return list;
}

// ---- Plans from the keyword arguments, which the Python half hands over as the
// command line would give its options: (long name, text) pairs.

using NamedValues = std::vector<std::pair<std::string, std::string>>;

// The plan of the options named by `values`, read and checked as the command reads and
// checks its own, the options named as keywords in messages. `input` names the table's
// file, whose name gives the delimiter when none is given. (The module reads a table or
// writes a graph in a call, never both: no output is checked against the table.)
Plan makePlan(const NamedValues& values, const std::optional<std::string>& input = std::nullopt) {
  Options options;
  // No table file of the command's: the outputs have none to spare.
  options.input = std::string();
  std::string message;
  Plan plan;
  if (!readOptions(values, options, message, keywordSpelling()) ||
      !planFromOptions(options, plan, message, keywordSpelling()))
    throw py::value_error(withKeywords(message));
  if (input && !options.delimiter) plan.delimiter = defaultDelimiter(*input);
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
  // For the weights but count, which is `shared`.
  std::vector<double> weights;
  // With shared=N, the texts of each edge's first N shared neighbours, joined.
  Texts sharedTexts;
  // With a backbone: each edge's p-value, and for a model of co-occurrence the shared
  // neighbours expected (those observed are `shared`).
  std::vector<double> pValues, expected;
  // The threads the walk was given (threads=, read as --threads).
  unsigned threads = 1;
  // Over time windows (window=): each window's bounds, and where its edges begin (the
  // edges of window k are windowEdges[k] to windowEdges[k + 1] - 1).
  ValueColumn windowStarts, windowEnds;
  std::vector<std::uint64_t> windowEdges;
};

struct Interrupted {};

// Keeps the walk's edges, and looks for Ctrl-C every million of them.
class EdgeCollector : public ProjectedEdgeVisitor {
 public:
  EdgeCollector(ProjectionResult& into, const ProjectedEdges& walked, PythonErrors& pythonErrors)
      : result(into), projection(walked), errors(pythonErrors) {}
  void windowBegins(std::size_t k) override {
    // The windows before k that have no edge begin where k does.
    while (result.windowEdges.size() <= k) result.windowEdges.push_back(result.sources.size());
  }
  void edge(std::uint32_t u, std::uint32_t v, std::uint32_t sharedCount, double weight) override {
    if (result.request.shared) {
      text.clear();
      projection.appendShared(u, v, *result.request.shared, text);
      result.sharedTexts.append(text);
    }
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
  const ProjectedEdges& projection;
  PythonErrors& errors;
  std::string text;
};

// Runs the plan on the CSV `source` or, when it is null, on the columns of `columns`.
GraphResult runInProcess(const Plan& plan, ByteSource* source, ColumnTable* columns, PythonErrors& errors,
                         const std::string& sourceName, bool memory) {
  requirePlugin();
  // The graph's texts (a label an edge) are freed off the caller's time too, once the
  // last view of it goes.
  std::shared_ptr<TwoPartGraph> graph(new TwoPartGraph, [](TwoPartGraph* done) {
    freeLater(std::shared_ptr<const void>(std::unique_ptr<TwoPartGraph>(done)));
  });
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
    // One framework graph at a time: the last run's is freed before this one's is built.
    waitForFreeing();
    PipelineResult run;
    if (source != nullptr) {
      run = runPipeline(plan, *source, outputs, hooks);
    } else {
      // The columns come typed: what splitting and the types given do to them is done
      // as they are handed over.
      stage = "splitting and typing the columns";
      Table table;
      if (columns->finish(table, run.message)) {
        Plan typed = plan;
        typed.splits.clear();
        typed.types.clear();
        run = runPipeline(typed, std::move(table), outputs, hooks);
        run.summary.rows = columns->rowCount();
        run.summary.records = columns->recordCount;
      }
    }
    ok = run.ok;
    message = std::move(run.message);
    summary = std::move(run.summary);
    // Nothing points into the framework's graph any more (the result holds its own
    // labels): it goes on the freeing thread, and the caller has the result now.
    if (run.tableGraph) freeLater(std::shared_ptr<const void>(std::move(run.tableGraph)));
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

GraphResult readCsvSource(const py::object& source, const NamedValues& options) {
  PythonErrors errors;
  if (py::isinstance<py::str>(source)) {
    const std::string path = source.cast<std::string>();
    const Plan plan = makePlan(options, path);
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
  const Plan plan = makePlan(options);
  PythonFileSource file(source, sourceNameOf(source), errors);
  return runInProcess(plan, &file, nullptr, errors, file.name(), false);
}

// `nullable`: the columns whose values are objects only because some are missing (a
// pandas nullable column), with the type of their other values.
GraphResult readColumns(const std::vector<std::string>& names, const std::vector<py::array>& columns,
                        const std::string& sourceName, const NamedValues& options, const NamedValues& nullable) {
  const Plan plan = makePlan(options);
  std::optional<ColumnTable> table;
  try {
    table.emplace(names, columns, nullable, plan, sourceName);
  } catch (const InvalidCell& cell) {
    raiseInputError(cell.what(), sourceName, true);
  } catch (const std::bad_alloc&) {
    raiseOutOfMemory("taking the columns of " + sourceName, "nothing was kept");
  }
  PythonErrors errors;
  return runInProcess(plan, nullptr, &*table, errors, sourceName, true);
}

// What write() is asked, read as the command reads --output, --format, --nodes and
// --compress, --seed (and --project for a projection): the plan of the same formats,
// codecs and rules between them, its messages naming the keywords.
Plan writePlan(const std::string& path, const std::optional<std::string>& formatName,
               const std::optional<std::string>& nodes, const std::optional<std::string>& compress,
               const std::optional<std::string>& seed, const NamedValues& threads, bool projection) {
  Format named;
  if (formatName && !parseFormat(*formatName, named))
    throw py::value_error("format takes " + formatNames() + " (got \"" + *formatName + "\")");
  NamedValues values{{"output", path}};
  if (formatName) values.emplace_back("format", *formatName);
  if (nodes) values.emplace_back("nodes", *nodes);
  if (compress) values.emplace_back("compress", *compress);
  if (seed) values.emplace_back("seed", *seed);
  values.insert(values.end(), threads.begin(), threads.end());
  if (projection) values.emplace_back("project", partChoices().front());
  const Plan plan = makePlan(values);
  // What the command warns of, a Python warning.
  for (const std::string& warning : compressionWarnings(plan))
    if (PyErr_WarnEx(PyExc_UserWarning, withKeywords(warning).c_str(), 2) != 0) throw py::error_already_set();
  return plan;
}

// Writes through `write` to plan.output (and the node list to plan.nodes), each
// compressed as the plan says, both made only once both are complete, as the command
// does.
template <typename Write>
void writeFiles(const Plan& plan, Write write) {
  const std::string& path = plan.output;
  const std::optional<std::string>& nodes = plan.nodes;
  Destination output, nodesOutput;
  std::string message;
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

void writeGraphFile(const GraphResult& result, const std::string& path, const std::optional<std::string>& formatName,
                    const std::optional<std::string>& nodes, const std::optional<std::string>& compress,
                    const std::optional<std::string>& seed, const NamedValues& threads) {
  const Plan plan = writePlan(path, formatName, nodes, compress, seed, threads, false);
  const TwoPartGraph& graph = *result.graph;
  std::string message;
  if (!withinNodeLimit(plan.format, graph.nodeCount(), message)) throw py::value_error(message);
  writeFiles(plan, [&](const PipelineOutputs& outputs, std::string& failure) {
    return writeTwoPartGraph(plan.format, plan.style, graph, outputs, failure);
  });
}

void writeProjectionFile(const ProjectionResult& result, const std::string& path,
                         const std::optional<std::string>& formatName, const std::optional<std::string>& nodes,
                         const std::optional<std::string>& compress, const std::optional<std::string>& seed,
                         const NamedValues& threads) {
  const Plan plan = writePlan(path, formatName, nodes, compress, seed, threads, true);
  if (result.request.window && plan.format != Format::CSV)
    throw py::value_error("the windows' projections are written as one " + std::string(formatInfo(Format::CSV).title) +
                          " with window_start and window_end; give format=\"csv\" or a name ending in .csv");
  // A backbone's per-class computations and samples spread over the threads given.
  WorkPool pool(plan.threads);
  writeFiles(plan, [&](const PipelineOutputs& outputs, std::string& message) {
    Summary::Projected summary;
    return writeProjection(plan.format, plan.style, *result.source, result.request, outputs, summary, message, &pool);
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
  tables["tails"] = choiceNames(sdsmTailTable());
  tables["edge_policies"] = choiceNames(edgePolicyTable());
  tables["aggregates"] = choiceNames(aggregateTable());
  tables["node_rules"] = choiceNames(nodeRuleTable());
  tables["column_types"] = choiceNames(columnTypeTable());
  tables["time_units"] = choiceNames(timeUnitTable());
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

// A length of time given as `keyword`, read as the command reads its lengths.
std::optional<Duration> durationOf(const char* keyword, const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  Duration duration;
  std::string message;
  if (!parseDuration(*text, duration, message)) throw py::value_error(std::string(keyword) + ": " + message);
  return duration;
}

std::shared_ptr<ProjectionResult> project(const GraphResult& graph, unsigned char part, const std::string& weight,
                                          std::optional<double> minWeight, const std::optional<std::string>& backbone,
                                          double alpha, const std::string& correction, std::optional<std::int64_t> topK,
                                          std::optional<std::int64_t> shared, const std::optional<std::string>& tail,
                                          const NamedValues& threads, const std::optional<std::string>& window,
                                          const std::optional<std::string>& step,
                                          const std::optional<std::string>& within, std::optional<std::int64_t> trials,
                                          std::optional<std::int64_t> seed) {
  if (part > 1) throw py::value_error("part is 0 or 1 (got " + std::to_string(part) + ")");
  auto result = std::make_shared<ProjectionResult>();
  result->threads = makePlan(threads).threads;
  result->source = graph.graph;
  result->request.part = part;
  if (!parseProjectionWeight(weight, result->request.weight))
    throw py::value_error("weight takes " + listed(choiceNames(projectionWeightTable()), " or ") + " (got \"" + weight +
                          "\")");
  if (minWeight && std::isnan(*minWeight)) throw py::value_error("min_weight is a number, not nan");
  result->request.minWeight = minWeight;
  if (topK && (*topK < 1 || *topK > std::int64_t(UINT32_MAX)))
    throw py::value_error("top_k is a whole number from 1 (got " + std::to_string(*topK) + ")");
  if (topK) result->request.topK = std::uint32_t(*topK);
  if (shared && (*shared < 0 || *shared > std::int64_t(UINT32_MAX)))
    throw py::value_error("shared is a whole number from 0 (got " + std::to_string(*shared) + ")");
  if (shared) result->request.shared = std::uint32_t(*shared);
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
    if (tail) {
      if (!parseSdsmTail(*tail, request.tail))
        throw py::value_error("tail takes " + listed(choiceNames(sdsmTailTable()), " or ") + " (got \"" + *tail +
                              "\")");
      if (request.model != BackboneModel::SDSM)
        throw py::value_error(tailWithoutSdsm(request.model, keywordSpelling()));
    }
    result->request.backbone = request;
  } else if (tail) {
    throw py::value_error("tail goes with backbone=\"MODEL\"");
  }
  // fdsm's samples, read as the command reads --trials and --seed, and refused as it
  // refuses them.
  if (trials || seed) {
    NamedValues values{{"project", partChoices().front()}};
    if (backbone) values.emplace_back("backbone", *backbone);
    if (trials) values.emplace_back("trials", std::to_string(*trials));
    if (seed) values.emplace_back("seed", std::to_string(*seed));
    const Plan sampling = makePlan(values);
    result->request.backbone->trials = sampling.project->backbone->trials;
    result->request.backbone->seed = sampling.project->backbone->seed;
  }
  result->request.window = durationOf("window", window);
  if (step && !window) throw py::value_error("step moves the windows of window=; give it too");
  result->request.step = step ? durationOf("step", step) : result->request.window;
  result->request.within = durationOf("within", within);
  {
    Plan plan;
    plan.project = result->request;
    // The graph's times, if it has any, are those of a column.
    if (graph.graph->times) plan.time = "time";
    plan.format = Format::CSV;
    std::string message;
    if (!checkPlan(plan, message, keywordSpelling())) throw py::value_error(withKeywords(message));
  }
  std::string refused;
  if (!checkProjectionValues(*graph.graph, result->request.weight, refused))
    throw py::value_error(withKeywords(refused));
  PythonErrors errors;
  bool stopped = false;
  bool outOfMemory = false;
  {
    py::gil_scoped_release release;
    const TwoPartGraph& source = *graph.graph;
    try {
      ChosenProjection chosen;
      std::string message;
      // A backbone's per-class computations spread over the threads given.
      WorkPool pool(result->threads);
      // fdsm's samples may take long: Ctrl-C is looked for every few.
      if (!chooseProjection(source, result->request, chosen, message, &pool,
                            [&errors] { return errors.interrupted(); })) {
        refused = withKeywords(message);
      } else {
        if (errors.interrupted()) throw Interrupted();
        const ProjectedGraph& projected = chosen.graph();
        result->nodes = *projected.nodes;
        EdgeCollector collector(*result, *projected.edges, errors);
        projected.edges->walk(collector);
        if (chosen.windows) {
          result->windowStarts = chosen.windows->starts;
          result->windowEnds = chosen.windows->ends;
          collector.windowBegins(chosen.windows->size());
        }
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
  if (!refused.empty()) throw py::value_error(refused);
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

// (calendar, instants, missing) of the edges' times, or None without times: calendar
// instants are microseconds since 1970 in UTC (int64), other times their numbers (int64
// or float64), shared; missing is a bool array, or None when every edge has a time.
py::object timesOf(const GraphResult& g) {
  if (!g.graph->times) return py::none();
  const TimeColumn& times = g.graph->times->edges;
  py::object values =
      times.form == TimeForm::DOUBLE
          ? py::object(sharedArray(g.graph, std::get<Doubles>(times.instants.values), py::dtype::of<double>()))
          : py::object(sharedArray(g.graph, std::get<Integers>(times.instants.values), py::dtype::of<std::int64_t>()));
  return py::make_tuple(times.calendar(), values, columnMissing(times.instants));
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
      .def("write", &writeGraphFile, py::arg("path"), py::arg("format") = py::none(), py::arg("nodes") = py::none(),
           py::arg("compress") = py::none(), py::arg("seed") = py::none(), py::arg("threads") = NamedValues())
      .def("project", &project, py::arg("part"), py::arg("weight") = "count", py::arg("min_weight") = py::none(),
           py::arg("backbone") = py::none(), py::arg("alpha") = BackboneRequest().alpha,
           py::arg("correction") = correctionName(BackboneRequest().correction), py::arg("top_k") = py::none(),
           py::arg("shared") = py::none(), py::arg("tail") = py::none(), py::arg("threads") = NamedValues(),
           py::arg("window") = py::none(), py::arg("step") = py::none(), py::arg("within") = py::none(),
           py::arg("trials") = py::none(), py::arg("seed") = py::none())
      .def("times", &timesOf);

  py::class_<ProjectionResult, std::shared_ptr<ProjectionResult>>(m, "Projection",
                                                                  "A one-part projection (see dyadform.Projection).")
      .def_property_readonly("part", [](const ProjectionResult& p) { return p.request.part; })
      .def_property_readonly("weight", [](const ProjectionResult& p) { return projectionWeightName(p.request.weight); })
      .def_property_readonly("min_weight", [](const ProjectionResult& p) { return p.request.minWeight; })
      .def_property_readonly("top_k", [](const ProjectionResult& p) { return p.request.topK; })
      .def("shared_texts",
           [](const ProjectionResult& p) {
             if (!p.request.shared) throw py::value_error("the projection was made without shared=");
             return textArray(p.sharedTexts);
           })
      .def_property_readonly("edge_count", [](const ProjectionResult& p) { return p.sources.size(); })
      .def_property_readonly("backbone",
                             [](const ProjectionResult& p) {
                               return p.request.backbone
                                          ? py::object(py::str(backboneModelName(p.request.backbone->model)))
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
      .def("windows",
           [](const std::shared_ptr<ProjectionResult>& p) {
             if (!p->request.window) return py::object(py::none());
             return py::object(py::make_tuple(columnValues(p, p->windowStarts), columnValues(p, p->windowEnds),
                                              sharedArray(p, p->windowEdges, py::dtype::of<std::uint64_t>())));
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
           py::arg("nodes") = py::none(), py::arg("compress") = py::none(), py::arg("seed") = py::none(),
           py::arg("threads") = NamedValues());

  m.def(
      "wait_for_freeing",
      [] {
        py::gil_scoped_release release;
        waitForFreeing();
      },
      "Returns once the graphs let go so far are freed (they are freed on a thread of the module's own).");
  m.def("read_csv", &readCsvSource, py::arg("source"), py::arg("options"),
        "Runs the pipeline on a CSV path or binary file object.");
  m.def("from_columns", &readColumns, py::arg("names"), py::arg("columns"), py::arg("source"), py::arg("options"),
        py::arg("nullable") = NamedValues(),
        "Runs the pipeline on columns in memory (int64, float64, bool or object arrays).");
  m.def("add_networkx_edges", &addNetworkxEdges, py::arg("successors"), py::arg("predecessors"), py::arg("sources"),
        py::arg("targets"), py::arg("data"), py::arg("multigraph"),
        "Adds the edges to a networkx graph's adjacency as add_edges_from() would.");
  m.def("edge_pairs", &edgePairs, py::arg("sources"), py::arg("targets"), py::arg("node_count"),
        "The edges as a list of (source, target) tuples, for igraph.");
  // The graphs handed to the freeing thread are freed before the interpreter ends.
  py::module_::import("atexit").attr("register")(py::cpp_function([] {
    py::gil_scoped_release release;
    finishFreeing();
  }));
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
