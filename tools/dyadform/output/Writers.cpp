/*
 * Turns a two-part graph or its projection into the calls a format writer takes: a description of
 * the fields, then nodes, edges and an end. Field values travel as a list of columns and a row
 * number, so each schema is built in the same order as its column list. The two-part graph has a
 * row for each element, while the projection's serial path overwrites one-row columns for each
 * edge. On a pool, the projection gathers walked ranges in batches, one for each slot, and the
 * writer receives them slot by slot as text or as records.
 */
#include "output/Writers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace dyadform {

namespace {

// The framework's stand-in when the table has no edge column: 0 everywhere, it stands
// for no value of the data.
bool isPlaceholder(const ValueColumn& value) { return value.name == "viewMetric"; }

}  // namespace

// Fills the columns once, then lays two field orders over them. The column lists point at this
// object's own members and at `attributes`, and the text columns point into the graph, so both
// arguments must outlive it.
NodeFields::NodeFields(const TwoPartGraph& graph, const std::vector<std::uint32_t>* nodes, bool withType,
                       const std::vector<ValueColumn>& attributes)
    : numbers("bipartite", ColumnType::INTEGER),
      flags("type", ColumnType::BOOLEAN),
      parts("part", ValueColumn::Values(TextRefs())),
      names("name", ValueColumn::Values(TextRefs())) {
  const std::size_t count = nodes == nullptr ? graph.nodeCount() : nodes->size();
  Integers& numberValues = std::get<Integers>(numbers.values);
  Booleans& flagValues = std::get<Booleans>(flags.values);
  // The texts stay the graph's: a pointer a node.
  TextRefs& partValues = std::get<TextRefs>(parts.values);
  TextRefs& nameValues = std::get<TextRefs>(names.values);
  numberValues.reserve(count);
  // Without `withType` the flags stay empty, which is harmless because neither order then lists
  // that column.
  if (withType) flagValues.reserve(count);
  partValues.reserve(count);
  nameValues.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Row i describes node i, or the i-th chosen node: with nodes {4, 7}, row 1 holds the values
    // of node 7.
    const std::uint32_t n = nodes == nullptr ? std::uint32_t(i) : (*nodes)[i];
    const unsigned char part = graph.nodeParts[n];
    numberValues.push_back(part);
    if (withType) flagValues.push_back(part == 1 ? 1 : 0);
    partValues.push_back(&graph.partNames[part]);
    nameValues.push_back(&graph.nodeTexts[n]);
  }
  // The key strings belong to the field and not to its position: part keeps d1 and 1 whether or
  // not type is present.
  Field number = fieldOf(numbers, FieldRole::PART, "d0", "0");
  // This width makes the type "long" in GraphML and "integer" in GEXF, as Values.h describes.
  number.width = IntegerWidth::NETWORKX;
  const Field flag = fieldOf(flags, FieldRole::PART, "d5", "4");
  const Field part = fieldOf(parts, FieldRole::PART, "d1", "1");
  const Field name = fieldOf(names, FieldRole::TEXT, "d2", "2");
  // The node list shows the same texts under the name "text", so its column list points at `names`
  // as well.
  Field text = name;
  text.name = "text";

  // Field k of the schema is read from columns[k], so the two must grow in step. The order is
  // bipartite, type, part, name, or bipartite, part, name without the type.
  schema = {number};
  columns = {&numbers};
  if (withType) {
    schema.push_back(flag);
    columns.push_back(&flags);
  }
  schema.insert(schema.end(), {part, name});
  columns.insert(columns.end(), {&parts, &names});

  // Here type comes after part, unlike in the graph's own order.
  listSchema = {text, number, part};
  listColumns = {&names, &numbers, &parts};
  if (withType) {
    listSchema.push_back(flag);
    listColumns.push_back(&flags);
  }

  const Schema own = schemaOf(attributes, 'a');
  schema.insert(schema.end(), own.begin(), own.end());
  listSchema.insert(listSchema.end(), own.begin(), own.end());
  for (const ValueColumn& column : attributes) {
    columns.push_back(&column);
    listColumns.push_back(&column);
  }
}

// Prepares the description and the column lists once, so that the const write methods only replay
// them. The type field is asked for only with exactly two parts, because a boolean cannot tell
// more apart.
TwoPartWriter::TwoPartWriter(const TwoPartGraph& twoParts, const WriteStyle& style, bool pairsRepeat)
    : graph(twoParts), nodes(twoParts, nullptr, twoParts.partNames.size() == 2, twoParts.nodeAttributes) {
  graphInfo.name = graph.name;
  graphInfo.directed = style.directed;
  graphInfo.multigraph = pairsRepeat;
  graphInfo.drawLabels = style.dotLabels;
  graphInfo.layoutSeed = style.layoutSeed;
  graphInfo.gexfVersion = style.gexfVersion;
  if (graph.times) {
    const GraphTimes& times = *graph.times;
    ElementTimes elements;
    elements.nodeStart = &times.firstOfNodes;
    elements.nodeEnd = &times.lastOfNodes;
    elements.edgeStart = &times.edges;
    // Without separate last times an edge starts and ends at its one time, so both pointers name
    // the same column.
    elements.edgeEnd = times.lastOfEdges ? &*times.lastOfEdges : &times.edges;
    elements.records = &times.recordTimes();
    if (times.nodeRecords) elements.nodeSeries = &*times.nodeRecords;
    if (times.pairRecords) elements.edgeSeries = &*times.pairRecords;
    graphInfo.times = elements;
  }
  graphInfo.partNames = graph.partNames;
  // Each part starts at zero, so a part without nodes still has its count. Nodes in parts 0, 0 and
  // 1 of two parts give {2, 1}; every part number must be below the number of names.
  graphInfo.partNodes.assign(graph.partNames.size(), 0);
  for (unsigned char part : graph.nodeParts) ++graphInfo.partNodes[part];
  graphInfo.nodeFields = nodes.schema;

  Field value =
      fieldOf(graph.edgeValue, isPlaceholder(graph.edgeValue) ? FieldRole::DATA : FieldRole::VALUE, "d3", "3");
  value.name = edgeValueAttributeName(graph);
  graphInfo.edgeFields = {value, fieldOf(graph.labels, FieldRole::LABEL, "d4", "")};
  edgeColumns = {&graph.edgeValue, &graph.labels};
  Schema own = schemaOf(graph.edgeAttributes, 'b');
  // The index counts among the edge attributes, so the role is set before they are joined to the
  // value and the label. Attribute 0 ends up as edge field 2.
  if (graph.recordCounts) own[*graph.recordCounts].role = FieldRole::RECORDS;
  graphInfo.edgeFields.insert(graphInfo.edgeFields.end(), own.begin(), own.end());
  // The attributes' columns follow the value and the label, as their fields do in edgeFields.
  for (const ValueColumn& column : graph.edgeAttributes) edgeColumns.push_back(&column);
}

void TwoPartWriter::write(FormatWriter& writer) const {
  writer.begin(graphInfo);
  for (std::size_t i = 0; i < graph.nodeCount(); ++i) {
    if (writer.failed()) return;
    writer.node({graph.nodeParts[i], graph.nodeTexts[i], {&nodes.columns, i}});
  }
  for (std::size_t e = 0; e < graph.edgeCount(); ++e) {
    if (writer.failed()) return;
    const std::uint32_t s = graph.sources[e], t = graph.targets[e];
    writer.edge({s, t, &graph.nodeTexts[s], &graph.nodeTexts[t], {&edgeColumns, e}});
  }
  writer.end();
}

void TwoPartWriter::write(FormatWriter& writer, WorkPool& pool, const Chunking& chunking) const {
  if (pool.threads() == 1) return write(writer);
  writer.begin(graphInfo);
  // The callback builds a record from the index alone and only reads the graph, so it does not
  // depend on the order in which chunks are formatted.
  writeNodes(writer, pool, chunking, graph.nodeCount(), [this](std::size_t i) {
    return NodeRecord{graph.nodeParts[i], graph.nodeTexts[i], {&nodes.columns, i}};
  });
  writeEdges(writer, pool, chunking, graph.edgeCount(), [this](std::size_t e) {
    const std::uint32_t s = graph.sources[e], t = graph.targets[e];
    return EdgeRecord{s, t, &graph.nodeTexts[s], &graph.nodeTexts[t], {&edgeColumns, e}};
  });
  writer.end();
}

void TwoPartWriter::writeNodeList(FormatWriter& writer, WorkPool& pool, const Chunking& chunking) const {
  if (pool.threads() == 1) return writeNodeList(writer);
  GraphInfo list = graphInfo;
  // The list holds no edges, so repeated pairs have no bearing on it.
  list.multigraph = false;
  list.nodeFields = nodes.listSchema;
  writer.begin(list);
  writeNodes(writer, pool, chunking, graph.nodeCount(), [this](std::size_t i) {
    return NodeRecord{graph.nodeParts[i], graph.nodeTexts[i], {&nodes.listColumns, i}};
  });
  writer.end();
}

void TwoPartWriter::writeNodeList(FormatWriter& writer) const {
  GraphInfo list = graphInfo;
  list.multigraph = false;
  list.nodeFields = nodes.listSchema;
  writer.begin(list);
  for (std::size_t i = 0; i < graph.nodeCount() && !writer.failed(); ++i)
    writer.node({graph.nodeParts[i], graph.nodeTexts[i], {&nodes.listColumns, i}});
  writer.end();
}

// Sets up the columns of the edge being written with a single row. Later edges change that row in
// place, which keeps the pointers in edgeColumns valid.
ProjectionWriter::ProjectionWriter(const ProjectedGraph& projected, FormatWriter& target, const WriteStyle& style)
    : graph(projected),
      writer(target),
      layoutSeed(style.layoutSeed),
      gexfVersion(style.gexfVersion),
      nodes(*projected.source, projected.nodes, false, projected.nodeAttributes),
      weight("weight", projected.weightType),
      sharedCount("shared", ColumnType::INTEGER),
      sharedList("shared_list", ValueColumn::Values(TextRefs{&sharedText})) {
  if (weight.type() == ColumnType::INTEGER) {
    std::get<Integers>(weight.values).assign(1, 0);
  } else {
    std::get<Doubles>(weight.values).assign(1, 0.0);
    // edge() takes a non-empty `present` as the sign that a weight may be missing, so it is filled
    // only in that case.
    if (projected.weightMayBeMissing) weight.present.assign(1, 1);
  }
  edgeColumns = {&weight};
  // sharedListed has three states: unset gives no shared fields, 0 gives the number alone, and
  // anything above 0 gives the number and the texts.
  if (projected.sharedListed) {
    std::get<Integers>(sharedCount.values).assign(1, 0);
    edgeColumns.push_back(&sharedCount);
    if (*projected.sharedListed > 0) edgeColumns.push_back(&sharedList);
  }
  if (projected.backbone) {
    // This vector ends up with no column, with p_value alone, or with three columns. The code that
    // fills it tells the last two apart by size.
    significance.emplace_back("p_value", ValueColumn::Values(Doubles(1, 1.0)));
    if (backboneModelInfo(*projected.backbone).cooccurrence) {
      significance.emplace_back("observed", ValueColumn::Values(Integers(1, 0)));
      significance.emplace_back("expected", ValueColumn::Values(Doubles(1, 0.0)));
    }
    // Pointers are taken only after the last column is added, since adding one could move those
    // before it.
    for (const ValueColumn& column : significance) edgeColumns.push_back(&column);
  }
  if (projected.windowStarts) {
    // Window 0 stands in until windowBegins() puts the current window's bounds into these same
    // columns.
    windowStart = projected.windowStarts->select({0});
    windowEnd = projected.windowEnds->select({0});
    edgeColumns.push_back(&windowStart);
    edgeColumns.push_back(&windowEnd);
  }
}

// Lists the edge fields in the order of edgeColumns, under the same conditions; a change to one
// needs the same change in the other. With shared texts, a lone p_value and windows, that makes
// six: weight, number, texts, p_value and the two bounds.
GraphInfo ProjectionWriter::infoOf(const Schema& nodeFields) const {
  GraphInfo info;
  info.name = graph.name;
  info.partNames = {graph.partName()};
  info.partNodes = {graph.nodeCount()};
  info.layoutSeed = layoutSeed;
  info.gexfVersion = gexfVersion;
  info.nodeFields = nodeFields;
  info.edgeFields = {fieldOf(weight, FieldRole::WEIGHT, "d3", "3")};
  if (graph.sharedListed) info.edgeFields.push_back(fieldOf(sharedCount, FieldRole::DATA, "d6", "6"));
  if (graph.sharedListed && *graph.sharedListed > 0)
    info.edgeFields.push_back(fieldOf(sharedList, FieldRole::DATA, "d7", "7"));
  const Schema tested = schemaOf(significance, 's');
  info.edgeFields.insert(info.edgeFields.end(), tested.begin(), tested.end());
  if (graph.windowStarts) {
    info.edgeFields.push_back(fieldOf(windowStart, FieldRole::DATA, "w0", "w0"));
    info.edgeFields.push_back(fieldOf(windowEnd, FieldRole::DATA, "w1", "w1"));
  }
  return info;
}

// The edges of one range of a walk on threads, with the values of their fields, in
// columns of the writer's edge fields, until they are formatted: the weight, with
// --shared the shared neighbours' number and texts, with a backbone the significance.
// For a format whose edges hold no number, they are formatted while the range is walked,
// a few hundred at a time, and only their text waits.
class ProjectionWriter::EdgeBatch : public ProjectedEdgeVisitor {
 public:
  // Edges formatted at a time while walking.
  static constexpr std::size_t AT_A_TIME = 256;

  // `givenUp`: set once the writer failed, which the walking threads read instead of the
  // writer's buffer, written meanwhile.
  EdgeBatch(const ProjectionWriter& owner, bool formatWhileWalking, const std::atomic<bool>& givenUp)
      : writer(owner),
        whileWalking(formatWhileWalking),
        stop(givenUp),
        weight(owner.weight.name, owner.weight.type()),
        sharedCount(owner.sharedCount.name, ColumnType::INTEGER),
        sharedList(owner.sharedList.name, ValueColumn::Values(TextRefs())) {
    for (const ValueColumn& column : owner.significance) significance.emplace_back(column.name, column.type());
    // In the order of the writer's own columns.
    columns.push_back(&weight);
    const ProjectedGraph& graph = writer.graph;
    if (graph.sharedListed) {
      columns.push_back(&sharedCount);
      if (*graph.sharedListed > 0) columns.push_back(&sharedList);
    }
    // The window bounds have no column here, because a projection over windows takes the serial
    // path.
    for (const ValueColumn& column : significance) columns.push_back(&column);
  }

  // Adds one row to each column in use, so that row i means the same edge in all of them.
  void edge(std::uint32_t u, std::uint32_t v, std::uint32_t count, double w) override {
    const ProjectedGraph& graph = writer.graph;
    sources.push_back(u);
    targets.push_back(v);
    if (Integers* integers = std::get_if<Integers>(&weight.values)) {
      integers->push_back(std::int64_t(w));
    } else {
      std::get<Doubles>(weight.values).push_back(w);
      // A weight of values none of which was there.
      if (graph.weightMayBeMissing) weight.present.push_back(std::isnan(w) ? 0 : 1);
    }
    if (graph.sharedListed) {
      std::get<Integers>(sharedCount.values).push_back(count);
      if (*graph.sharedListed > 0) {
        // Each edge owns its text here. Pointers to the texts are made later, because growth of
        // this vector can move the strings.
        sharedTexts.emplace_back();
        graph.edges->appendShared(u, v, *graph.sharedListed, sharedTexts.back());
      }
    }
    // In this mode the edges hold no number, so 0 will do as the first. A range of 600 edges is
    // formatted at 256 and at 512, and walked() formats the last 88.
    if (whileWalking && sources.size() >= AT_A_TIME) formatKept(0);
  }

  void significantEdge(std::uint32_t u, std::uint32_t v, std::uint32_t shared, double w,
                       const Significance& tested) override {
    // The significance goes in before edge() is called, because edge() may format the batch at
    // once and every column needs its row by then.
    if (!significance.empty()) {
      std::get<Doubles>(significance[0].values).push_back(tested.pValue);
      if (significance.size() == 3) {
        std::get<Integers>(significance[1].values).push_back(tested.observed);
        std::get<Doubles>(significance[2].values).push_back(tested.expected);
      }
    }
    edge(u, v, shared, w);
  }

  // Relaxed order is enough: the flag publishes no other data, and a thread that sees it late only
  // walks some edges more.
  bool stopped() const override { return stop.load(std::memory_order_relaxed) || writer.writer.refusedYet(); }

  // The range is walked, on the thread that walked it: edges formatted while walking are
  // all formatted.
  void walked() {
    // The rows stay for later, either to be formatted with their numbers or to be handed over one
    // by one.
    if (!whileWalking) return linkShared();
    formatKept(0);
    // text() shows only what has reached the sink, so the buffer is emptied before the range
    // counts as walked.
    textOut().flush();
  }

  // After the edges before the range are counted: its own, formatted with their numbers.
  void formatNumbered(std::uint64_t first) {
    formatKept(first);
    textOut().flush();
  }

  std::size_t size() const { return sources.size(); }
  std::uint64_t formattedCount() const { return formatted; }
  const std::string& text() const { return rangeText.text; }

  // The record points into this batch's columns and the graph's texts, so it must be used before
  // the rows are cleared.
  EdgeRecord record(std::size_t i) const {
    const std::uint32_t u = sources[i], v = targets[i];
    const ProjectedGraph& graph = writer.graph;
    return {u, v, &graph.text(u), &graph.text(v), {&columns, i}};
  }

  // Ready for the slot's next range; its memory kept for it.
  void clear() {
    clearRows();
    rangeText.text.clear();
    formatted = 0;
  }

 private:
  // The texts --shared listed stay where they are until the rows are cleared.
  void linkShared() {
    // The pointers are rebuilt from nothing, so linking again in formatKept() after walked() adds
    // no second set.
    TextRefs& refs = std::get<TextRefs>(sharedList.values);
    refs.clear();
    for (const std::string& text : sharedTexts) refs.push_back(&text);
  }

  // Formats the edges kept into the range's text, numbered from `first`, and forgets
  // them.
  void formatKept(std::uint64_t first) {
    linkShared();
    OutBuffer& to = textOut();
    // With `first` 10 and three rows, the edges are numbered 10, 11 and 12.
    for (std::size_t i = 0; i < sources.size() && !stopped(); ++i) writer.writer.formatEdge(to, first + i, record(i));
    formatted += sources.size();
    clearRows();
  }

  OutBuffer& textOut() {
    // The buffer is made at first use, so a batch whose edges are handed over one by one never has
    // one.
    if (!rangeOut) rangeOut = std::make_unique<OutBuffer>(rangeText, std::size_t(64) << 10);
    return *rangeOut;
  }

  void clearRows() {
    sources.clear();
    targets.clear();
    clearValues(weight);
    clearValues(sharedCount);
    clearValues(sharedList);
    for (ValueColumn& column : significance) clearValues(column);
    sharedTexts.clear();
  }

  static void clearValues(ValueColumn& column) {
    std::visit(
        [](auto& values) {
          // The batches' columns are vectors; a column of texts held in place has none.
          if constexpr (!std::is_same_v<std::decay_t<decltype(values)>, Texts>) values.clear();
        },
        column.values);
    // Flags left from the last range would otherwise be read for the rows of the next.
    column.present.clear();
  }

  const ProjectionWriter& writer;
  const bool whileWalking;
  const std::atomic<bool>& stop;
  StringSink rangeText;
  // Declared after the sink it writes to, so that it is destroyed first.
  std::unique_ptr<OutBuffer> rangeOut;
  std::uint64_t formatted = 0;
  std::vector<std::uint32_t> sources, targets;
  ValueColumn weight, sharedCount, sharedList;
  std::vector<ValueColumn> significance;
  std::vector<std::string> sharedTexts;
  std::vector<const ValueColumn*> columns;
};

// The slots of a walk over ranges, one batch each. A format whose edges are apart gets
// each range's text, formatted while walking when its edges hold no number, else once
// the edges before the range are counted; any other gets the range's edges one by one.
class ProjectionWriter::Ranges : public RangeVisitor {
 public:
  Ranges(ProjectionWriter& owner, WorkPool& pool, const Chunking& chunking)
      : writer(owner),
        apart(owner.writer.edgesApart()),
        numbered(owner.writer.edgesNumbered()),
        next(owner.writer.edgeCount()) {
    // One batch for each slot, so the number of slots bounds how many ranges wait at a time.
    for (std::size_t s = 0; s < chunking.windowOn(pool); ++s) {
      // Each batch is allocated apart because its column list points at its own members, which
      // must not move when this vector grows.
      batches.push_back(std::make_unique<EdgeBatch>(writer, apart && !numbered, givenUp));
      firsts.push_back(0);
    }
  }

  std::size_t slots() const override { return batches.size(); }
  ProjectedEdgeVisitor& slot(std::size_t s) override { return *batches[s]; }
  void walked(std::size_t s) override { batches[s]->walked(); }

  // `next` is a plain counter, so these calls must come one at a time and in the walk's order. If
  // it stands at 10, ranges of 4 and 3 edges start at 10 and 14 and leave it at 17.
  void counted(std::size_t s) override {
    if (!apart || !numbered) return;
    firsts[s] = next;
    next += batches[s]->size();
  }

  void ready(std::size_t s) override {
    // Needs the first number that counted() stored for this slot, and otherwise works on the
    // slot's own batch.
    if (apart && numbered) batches[s]->formatNumbered(firsts[s]);
  }

  // Passes one range to the writer and empties its batch for reuse. The result is false once the
  // writer has failed.
  bool handOver(std::size_t s) override {
    FormatWriter& to = writer.writer;
    EdgeBatch& batch = *batches[s];
    if (apart) {
      // The number of edges goes along with the text, which reaches the writer as finished bytes.
      to.formattedEdges(batch.formattedCount(), batch.text());
    } else {
      for (std::size_t i = 0; i < batch.size() && !to.failed(); ++i) to.edge(batch.record(i));
    }
    batch.clear();
    if (!to.failed()) return true;
    // The walking threads see this through stopped() and give up their ranges.
    givenUp = true;
    return false;
  }

 private:
  ProjectionWriter& writer;
  const bool apart, numbered;
  // Declared before the batches, which keep a reference to it.
  std::atomic<bool> givenUp{false};
  std::vector<std::unique_ptr<EdgeBatch>> batches;
  // The number of each slot's first edge, and of the next range's.
  std::vector<std::uint64_t> firsts;
  std::uint64_t next;
};

ProjectionWriter::~ProjectionWriter() = default;

// Falls back to the serial path for a single thread, for a walk that cannot go in ranges and for
// time windows, so a caller need not check for these.
void ProjectionWriter::write(WorkPool& pool, const Chunking& chunking) {
  // Over time windows the edges come window after window, each told to the writer.
  if (pool.threads() == 1 || !graph.edges->walksInRanges() || graph.windowStarts != nullptr) return write();
  begin(pool, chunking);
  // The ranges format their edges as soon as they are walked: every node has come.
  writer.edgesBegin();
  // A writer that failed during the nodes skips the walk, but end() is still called.
  if (!writer.failed()) {
    Ranges ranges(*this, pool, chunking);
    graph.edges->walkRanges(pool, ranges);
  }
  end();
}

void ProjectionWriter::begin(WorkPool& pool, const Chunking& chunking) {
  writer.begin(infoOf(nodes.schema));
  writeNodes(writer, pool, chunking, graph.nodeCount(), [this](std::size_t i) {
    // The record's part is 0 because infoOf() names a single part; the bipartite column still
    // holds the part's number in the source graph.
    return NodeRecord{0, graph.text(i), {&nodes.columns, i}};
  });
}

void ProjectionWriter::write() {
  begin();
  // The walk calls back into this object for each edge and each window, and asks stopped() whether
  // to go on.
  graph.edges->walk(*this);
  end();
}

void ProjectionWriter::begin() {
  writer.begin(infoOf(nodes.schema));
  for (std::size_t i = 0; i < graph.nodeCount() && !writer.failed(); ++i)
    writer.node({0, graph.text(i), {&nodes.columns, i}});
}

bool ProjectionWriter::stopped() const { return writer.failed(); }

// Replaces the bounds inside the columns that edgeColumns already points at, then tells the
// writer, so both are in place before the window's first edge.
void ProjectionWriter::windowBegins(std::size_t k) {
  windowStart = graph.windowStarts->select({std::uint32_t(k)});
  windowEnd = graph.windowEnds->select({std::uint32_t(k)});
  writer.windowBegins(k);
}

// Overwrites the single row and hands it on at once. The next edge replaces these values, so a
// writer that needs them longer must copy them, as WindowedEdges does.
void ProjectionWriter::edge(std::uint32_t u, std::uint32_t v, std::uint32_t count, double w) {
  if (weight.type() == ColumnType::INTEGER) {
    std::get<Integers>(weight.values)[0] = std::int64_t(w);
  } else {
    std::get<Doubles>(weight.values)[0] = w;
    // A weight of values none of which was there.
    if (!weight.present.empty()) weight.present[0] = std::isnan(w) ? 0 : 1;
  }
  if (graph.sharedListed) {
    std::get<Integers>(sharedCount.values)[0] = count;
    // sharedList points at this string, so it is emptied and refilled in place and never replaced
    // by another.
    sharedText.clear();
    if (*graph.sharedListed > 0) graph.edges->appendShared(u, v, *graph.sharedListed, sharedText);
  }
  writer.edge({u, v, &graph.text(u), &graph.text(v), {&edgeColumns, 0}});
}

void ProjectionWriter::significantEdge(std::uint32_t u, std::uint32_t v, std::uint32_t shared, double w,
                                       const Significance& tested) {
  // The test's values are stored first, since edge() sends the whole row to the writer.
  if (!significance.empty()) {
    std::get<Doubles>(significance[0].values)[0] = tested.pValue;
    if (significance.size() == 3) {
      std::get<Integers>(significance[1].values)[0] = tested.observed;
      std::get<Doubles>(significance[2].values)[0] = tested.expected;
    }
  }
  edge(u, v, shared, w);
}

void ProjectionWriter::end() { writer.end(); }

void ProjectionWriter::writeNodeList(FormatWriter& list, WorkPool& pool, const Chunking& chunking) const {
  // The same description as the graph's, but with the node list's order of fields; the rows below
  // must therefore use listColumns.
  list.begin(infoOf(nodes.listSchema));
  writeNodes(list, pool, chunking, graph.nodeCount(), [this](std::size_t i) {
    return NodeRecord{0, graph.text(i), {&nodes.listColumns, i}};
  });
  list.end();
}

void ProjectionWriter::writeNodeList(FormatWriter& list) const {
  list.begin(infoOf(nodes.listSchema));
  for (std::size_t i = 0; i < graph.nodeCount() && !list.failed(); ++i)
    list.node({0, graph.text(i), {&nodes.listColumns, i}});
  list.end();
}

}  // namespace dyadform
