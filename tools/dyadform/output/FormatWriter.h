// One streaming writer per output format, driven the same way by whatever graph it
// writes (the two-part graph, its projection): begin() with what the graph is and the
// fields its elements carry, then every node, then every edge, then end().
//
// Nodes are numbered in the order they come, from 0, and edges name their ends by those
// numbers; every node comes before the first edge. No writer needs to know the number of
// edges beforehand. A writer keeps nothing per element unless its format needs it (the DOT
// ranks and the Pajek and Matrix Market numbers keep one number per node; Matrix Market,
// whose header counts the entries and comes before them, one entry per distinct pair of
// a two-part graph, and the text of the entries of a projection; SVG draws the whole
// graph at the end); the records it is handed are valid during the call only.
//
// Each element carries the values of its fields, those of GraphInfo's nodeFields or
// edgeFields, in their order; a writer writes them by looping over the schema, and reads a
// field's role (model/ValueColumn.h) where its format has a place of its own for it.
// Node n is written with the id "n<n>", edge e with "e<e>". The fields' names never take
// a name a format uses itself (model/TwoPartGraph.h).
//
// Most formats write each node and each edge from what begin() (and, for an edge, the
// nodes) left, changing nothing of the writer: those elements may be formatted apart
// (nodesApart(), edgesApart()), in chunks on several threads at once, each chunk into a
// buffer of its own (formatNode(), formatEdge()), the chunks' texts then handed over in
// order (formattedNodes(), formattedEdges()), which gives the bytes of node() and edge()
// called one by one (output/ChunkedWriting.h drives it).
//
// Write errors are kept by the OutBuffer; a writer never checks them. Once one is kept, or
// once the writer has refused a value its format cannot hold (refusal()), the writer is
// failed(): it takes no more elements, and its driver stops handing them, so a run whose
// output cannot be written ends at once rather than after the whole graph.
#ifndef DYADFORM_FORMATWRITER_H
#define DYADFORM_FORMATWRITER_H

#include "model/Format.h"
#include "model/GexfVersion.h"
#include "model/TimeColumn.h"
#include "model/ValueColumn.h"
#include "output/ByteSink.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

// What the user chose about the written graph.
struct WriteStyle {
  // The two-part graph's edges directed, part 1 to part 2; undirected otherwise.
  bool directed = false;
  // DOT edges drawn with their labels.
  bool dotLabels = false;
  // Where the layout of the formats that lay the graph out (HTML) starts from; absent,
  // the layout's own default.
  std::optional<std::uint64_t> layoutSeed;
  // The version of GEXF written.
  GexfVersion gexfVersion = GexfVersion::V1_2;
};

// The times of the elements of a graph made with --time, by the elements' numbers, for
// the formats with a place of their own for times (GEXF's dynamic graphs); the others
// write the times' fields as any others. The columns belong to the graph.
struct ElementTimes {
  // The first and last time of each node and each edge; an element without a time has
  // none. The edges' two are one column when each edge is one record.
  const TimeColumn* nodeStart = nullptr;
  const TimeColumn* nodeEnd = nullptr;
  const TimeColumn* edgeStart = nullptr;
  const TimeColumn* edgeEnd = nullptr;
  // When given: each node's distinct times, each edge's distinct times with the records
  // it stands for that have come by each (for a merged edge), the times of `records`.
  const TimeColumn* records = nullptr;
  const TimeSeries* nodeSeries = nullptr;
  const TimeSeries* edgeSeries = nullptr;
};

struct GraphInfo {
  std::string name;
  bool directed = false;
  // Pairs repeat (needsMultigraph()); node-link JSON then keys its edges.
  bool multigraph = false;
  // The name of each part, by its number: one for a projection (whose edges are then a
  // simple graph), two for a two-part graph (every edge from part 1 to part 2).
  std::vector<std::string> partNames;
  // The nodes of each part.
  std::vector<std::uint64_t> partNodes;
  // Formats that draw (DOT) show the edges' labels.
  bool drawLabels = false;
  // WriteStyle::layoutSeed.
  std::optional<std::uint64_t> layoutSeed;
  GexfVersion gexfVersion = GexfVersion::V1_2;
  // Set for a dynamic graph.
  std::optional<ElementTimes> times;
  // Set for the projections over time windows written as one dynamic graph
  // (output/WindowedEdges.h): window k's bounds, in the form the fields window_start and
  // window_end have. Each edge then comes once, with the windows it is in
  // (EdgeRecord::windows) and its fields' values in each.
  const ValueColumn* windowStarts = nullptr;
  const ValueColumn* windowEnds = nullptr;
  Schema nodeFields;
  Schema edgeFields;
};

// The values of one element: entry `row` of each of `columns`, one column a field.
struct Cells {
  const std::vector<const ValueColumn*>* columns = nullptr;
  std::size_t row = 0;

  std::size_t size() const { return columns == nullptr ? 0 : columns->size(); }
  const ValueColumn& column(std::size_t k) const { return *(*columns)[k]; }
};

struct NodeRecord {
  // The number of the node's part in GraphInfo's partNames.
  std::uint32_t part = 0;
  std::string_view text;
  // GraphInfo's nodeFields.
  Cells fields;
};

struct EdgeRecord {
  std::uint32_t source = 0;
  std::uint32_t target = 0;
  // The texts of the two ends. Pointers, so that a writer that does not read them (most)
  // does not pay for fetching them: the ends of successive edges are all over the nodes.
  const std::string* sourceText = nullptr;
  const std::string* targetText = nullptr;
  // GraphInfo's edgeFields. Over time windows, the values in the edge's i-th window are
  // at row fields.row + i.
  Cells fields;
  // Over time windows: the windows the edge is in, in increasing order.
  const std::uint32_t* windows = nullptr;
  std::size_t windowCount = 0;
};

class FormatWriter {
 public:
  explicit FormatWriter(OutBuffer& buffer) : out(buffer) {}
  virtual ~FormatWriter();
  FormatWriter(const FormatWriter&) = delete;
  FormatWriter& operator=(const FormatWriter&) = delete;

  // The writer keeps its own copy of `graph`.
  void begin(const GraphInfo& graph);
  void node(const NodeRecord& node);
  void edge(const EdgeRecord& edge);
  void end();

  // Whether nodes and edges may be formatted apart, asked after begin(); whether an
  // edge's text holds its number (an id, a first edge written apart): the edges of a
  // format whose text holds none may be formatted before the edges before them are
  // counted, with any number.
  bool nodesApart() const { return formatsNodesApart(); }
  bool edgesApart() const { return formatsEdgesApart(); }
  virtual bool edgesNumbered() const { return true; }
  // Node n (nodeCount() plus the nodes before it not yet handed over) as node() would
  // write it, into `to`; safe on several threads at once, for a writer whose nodes are
  // apart. The same for edge e, once every node has been handed over and edgesBegin()
  // called.
  void formatNode(OutBuffer& to, std::uint64_t n, const NodeRecord& node) { putNode(to, n, node); }
  void formatEdge(OutBuffer& to, std::uint64_t e, const EdgeRecord& edge) { putEdge(to, e, edge); }
  // Every node has come: what the format writes between nodes and edges.
  void edgesBegin();
  // The text of the next `count` nodes (edges), formatted apart, in their order.
  void formattedNodes(std::uint64_t count, std::string_view text);
  void formattedEdges(std::uint64_t count, std::string_view text);

  // What the writer needs in GraphInfo that costs its driver a pass over the edges:
  // whether pairs repeat (multigraph), which is false when not asked for.
  virtual bool needsMultigraph() const { return false; }

  // The bytes of its output the writer holds back until end(): Matrix Market's entries
  // of a graph of one part, which follow a header that counts them.
  virtual std::uint64_t heldBytes() const { return 0; }

  // Told by a driver over time windows that the edges to come are those of window k.
  virtual void windowBegins(std::size_t /*k*/) {}

  std::uint64_t nodeCount() const { return nodes; }
  std::uint64_t edgeCount() const { return edges; }

  bool failed() const { return out.error() != 0 || refusedAny.load(std::memory_order_relaxed); }
  // Whether the writer refused its graph, which threads formatting elements apart may
  // ask while another hands their texts over.
  bool refusedYet() const { return refusedAny.load(std::memory_order_relaxed); }
  // Why the writer refused its graph ("edge e1 (a->x) has the weight inf, ..."), or empty.
  const std::string& refusal() const { return refused; }

 protected:
  const GraphInfo& info() const { return graphInfo; }
  // Gives up the graph: the output is not to be used. The first reason is kept.
  void refuse(std::string why) { refuseAt(std::numeric_limits<std::uint64_t>::max(), std::move(why)); }
  // The same for a reason found at edge e, which elements formatted apart may find on
  // several threads: the reason of the first edge is kept, as when they come one by one.
  void refuseEdge(std::uint64_t e, std::string why) { refuseAt(e, std::move(why)); }
  virtual void putBegin() = 0;
  // `n` and `e` are the numbers the elements get, from 0; `to` is where their text goes
  // (the writer's buffer, or a chunk's).
  virtual void putNode(OutBuffer& to, std::uint64_t n, const NodeRecord& node) = 0;
  // Once, after the last node and before the first edge.
  virtual void putNodesDone() {}
  virtual void putEdge(OutBuffer& to, std::uint64_t e, const EdgeRecord& edge) = 0;
  virtual void putEnd() {}
  virtual bool formatsNodesApart() const { return false; }
  virtual bool formatsEdgesApart() const { return false; }
  // Where the edges' text goes: the output, unless the format holds it back.
  virtual OutBuffer& edgeBuffer() { return out; }
  // The edges' text formatted apart, after edgeBuffer() took it.
  virtual void putFormattedEdges() {}

  OutBuffer& out;

 private:
  void refuseAt(std::uint64_t element, std::string why);

  GraphInfo graphInfo;
  std::mutex refusing;
  std::string refused;
  std::uint64_t refusedAt = 0;
  std::atomic<bool> refusedAny{false};
  std::uint64_t nodes = 0;
  std::uint64_t edges = 0;
  bool nodesDone = false;
};

// The writer of `format` for the graph file.
std::unique_ptr<FormatWriter> makeFormatWriter(Format format, OutBuffer& out);
// The CSV node list (--nodes): the nodes, with their ids, of any format; edges are ignored.
std::unique_ptr<FormatWriter> makeNodeListWriter(OutBuffer& out);

}  // namespace dyadform

#endif
