#include "output/Escape.h"
#include "output/FormatWriters.h"
#include "output/Values.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

namespace {

// GEXF's timeformat of a form of times.
const char* timeFormat(TimeForm form) {
  switch (form) {
    case TimeForm::DATE: return "date";
    case TimeForm::DATE_TIME:
    case TimeForm::EPOCH: return "dateTime";
    case TimeForm::INTEGER: return "integer";
    case TimeForm::DOUBLE: return "double";
  }
  return "double";
}

// Attributes are declared with their field's gexfKey as id. The node's text is also GEXF's
// own label of the node; the edge's label and its weight go to GEXF's own label and
// weight of the edge, and only there.
//
// A graph with times (GraphInfo's times) is dynamic, its times in the timeformat of their
// form. In 1.2draft each node and edge is the interval from its first to its last time
// (start, end; an edge of one record starts and ends at its time), and a merged edge's
// count is a dynamic attribute: at each of the pair's times, the records of the pair
// up to it. In 1.3 the times are timestamps (timerepresentation="timestamp"): an edge of
// one record has its timestamp, a node and a merged edge a spell for each of their
// distinct times, and the count a value at each. An element without a time has none and
// is there at every time.
class GexfWriter : public FormatWriter {
 public:
  using FormatWriter::FormatWriter;

 private:
  static bool ownPlace(const Field& field) { return field.role == FieldRole::LABEL || field.role == FieldRole::WEIGHT; }

  void putAttribute(std::string_view id, std::string_view title, const char* type) {
    out.put("        <attribute id=\"");
    out.put(id);
    out.put("\" title=\"");
    putXmlAttribute(out, title);
    out.put("\" type=\"");
    out.put(type);
    out.put("\"/>\n");
  }

  // Declares the attributes of `fields` and keeps the opening of each one's <attvalue>
  // (empty for a field that has a place of its own).
  void putAttributes(const Schema& fields, std::vector<std::string>& opens,
                     std::optional<std::size_t> dynamic = std::nullopt) {
    opens.clear();
    for (std::size_t k = 0; k < fields.size(); ++k) {
      const Field& field = fields[k];
      if (ownPlace(field) || k == dynamic) {
        opens.emplace_back();
        continue;
      }
      putAttribute(field.gexfKey, field.name, gexfTypeName(field));
      opens.push_back("<attvalue for=\"" + field.gexfKey + "\" value=\"");
    }
  }

  void putValues(OutBuffer& to, const std::vector<std::string>& opens, const Cells& cells) const {
    for (std::size_t k = 0; k < cells.size(); ++k) {
      if (opens[k].empty() || !cells.column(k).has(cells.row)) continue;
      to.put(opens[k]);
      putXmlAttributeValue(to, cells.column(k), cells.row);
      to.put("\"/>");
    }
  }

  void putBegin() override {
    const GraphInfo& graph = info();
    const GexfVersionInfo& version = gexfVersionInfo(graph.gexfVersion);
    timestamps = graph.times && graph.gexfVersion == GexfVersion::V1_3;
    out.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gexf xmlns=\"");
    out.put(version.xmlns);
    out.put("\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"");
    out.put(version.schemaLocation);
    out.put("\" version=\"");
    out.put(version.version);
    out.put("\">\n  <meta>\n    <creator>dyadform</creator>\n    <description>");
    putXmlText(out, graph.name);
    out.put("</description>\n  </meta>\n  <graph mode=\"");
    if (graph.windowStarts != nullptr) return putWindowsBegin();
    out.put(graph.times ? "dynamic" : "static");
    if (graph.times) {
      out.put("\" timeformat=\"");
      out.put(timeFormat(graph.times->edgeStart->form));
      if (graph.gexfVersion == GexfVersion::V1_3) out.put("\" timerepresentation=\"timestamp");
    }
    out.put(graph.directed ? "\" defaultedgetype=\"directed\">\n" : "\" defaultedgetype=\"undirected\">\n");
    out.put("    <attributes class=\"node\">\n");
    putAttributes(graph.nodeFields, nodeOpens);
    out.put("    </attributes>\n");
    // The count of a merged edge of a dynamic graph changes with time.
    countField.reset();
    if (graph.times && graph.times->edgeSeries) countField = fieldOfRole(graph.edgeFields, FieldRole::RECORDS);
    edgeValues = false;
    for (std::size_t k = 0; k < graph.edgeFields.size(); ++k)
      edgeValues = edgeValues || (!ownPlace(graph.edgeFields[k]) && k != countField);
    if (edgeValues) out.put("    <attributes class=\"edge\">\n");
    putAttributes(graph.edgeFields, edgeOpens, countField);
    if (edgeValues) out.put("    </attributes>\n");
    if (countField) {
      const Field& count = graph.edgeFields[*countField];
      out.put("    <attributes class=\"edge\" mode=\"dynamic\">\n");
      putAttribute(count.gexfKey, count.name, gexfTypeName(count));
      out.put("    </attributes>\n");
      countOpen = "<attvalue for=\"" + count.gexfKey + "\" value=\"";
    }
    edgeLabel = fieldOfRole(graph.edgeFields, FieldRole::LABEL);
    edgeWeight = fieldOfRole(graph.edgeFields, FieldRole::WEIGHT);
    out.put("    <nodes>\n");
  }

  // ` start="..." end="..."`, or ` timestamp="..."` when `single`, for element i of
  // the columns, if it has a time.
  void putTimes(OutBuffer& to, const TimeColumn* start, const TimeColumn* end, std::size_t i, bool single) const {
    if (start == nullptr || !start->has(i)) return;
    std::string text;
    text += single ? " timestamp=\"" : " start=\"";
    appendSchemaTime(text, *start, i);
    if (!single) {
      text += "\" end=\"";
      appendSchemaTime(text, *end, i);
    }
    text += '"';
    to.put(text);
  }

  // The spells of element i's distinct times, one timestamp each.
  void putSpells(OutBuffer& to, const TimeSeries& series, std::size_t i) const {
    if (series.starts[i] == series.starts[i + 1]) return;
    const TimeColumn& records = *info().times->records;
    std::string text = "<spells>";
    for (std::uint64_t k = series.starts[i]; k < series.starts[i + 1]; ++k) {
      text += "<spell timestamp=\"";
      appendSchemaTime(text, records, series.records[k]);
      text += "\"/>";
    }
    text += "</spells>";
    to.put(text);
  }

  // The count of merged edge e at each of its times.
  void putCounts(OutBuffer& to, std::size_t e) const {
    const TimeSeries& series = *info().times->edgeSeries;
    const TimeColumn& records = *info().times->records;
    std::string text;
    for (std::uint64_t k = series.starts[e]; k < series.starts[e + 1]; ++k) {
      text = countOpen;
      appendIntegerText(text, series.values[k]);
      text += timestamps ? "\" timestamp=\"" : "\" start=\"";
      appendSchemaTime(text, records, series.records[k]);
      if (!timestamps) {
        text += "\" end=\"";
        appendSchemaTime(text, records, series.records[k]);
      }
      text += "\"/>";
      to.put(text);
    }
  }

  void putNode(OutBuffer& to, std::uint64_t n, const NodeRecord& node) override {
    to.put("      <node id=\"");
    putNodeId(to, n);
    to.put("\" label=\"");
    putXmlAttribute(to, node.text);
    to.put('"');
    const std::optional<ElementTimes>& times = info().times;
    if (times && !timestamps) putTimes(to, times->nodeStart, times->nodeEnd, n, false);
    to.put(">");
    if (timestamps && times->nodeSeries) putSpells(to, *times->nodeSeries, n);
    to.put("<attvalues>");
    putValues(to, nodeOpens, node.fields);
    to.put("</attvalues></node>\n");
  }

  void putNodesDone() override { out.put("    </nodes>\n    <edges>\n"); }

  // GEXF's own label of the edge, when it has one.
  void putEdgeLabel(OutBuffer& to, const Cells& cells) const {
    if (!edgeLabel || !cells.column(*edgeLabel).has(cells.row)) return;
    to.put(" label=\"");
    putXmlAttributeValue(to, cells.column(*edgeLabel), cells.row);
    to.put('"');
  }

  void putEdge(OutBuffer& to, std::uint64_t e, const EdgeRecord& edge) override {
    if (info().windowStarts != nullptr) return putWindowsEdge(to, e, edge);
    putXmlEdgeStart(to, "      ", e, edge.source, edge.target);
    const Cells& cells = edge.fields;
    putEdgeLabel(to, cells);
    if (edgeWeight && cells.column(*edgeWeight).has(cells.row)) {
      to.put(" weight=\"");
      putXmlAttributeValue(to, cells.column(*edgeWeight), cells.row);
      to.put('"');
    }
    const std::optional<ElementTimes>& times = info().times;
    const TimeSeries* spells = timestamps && times->edgeSeries ? times->edgeSeries : nullptr;
    if (times && spells == nullptr) putTimes(to, times->edgeStart, times->edgeEnd, e, timestamps);
    if (!edgeValues && !countField && spells == nullptr) return to.put("/>\n");
    to.put(">");
    if (spells != nullptr) putSpells(to, *spells, e);
    to.put("<attvalues>");
    putValues(to, edgeOpens, cells);
    if (countField) putCounts(to, e);
    to.put("</attvalues></edge>\n");
  }

  void putEnd() override { out.put("    </edges>\n  </graph>\n</gexf>\n"); }
  bool formatsNodesApart() const override { return true; }
  bool formatsEdgesApart() const override { return true; }

  // Over time windows: each edge is there in its windows (a spell each, from the
  // window's start to its end: GEXF's end, which networkx reads, rather than 1.2draft's
  // endopen, which it does not and 1.3 has not), and every field but its label is a
  // dynamic attribute with its value in each, the weight titled "weight" (the edge's
  // static weight attribute is left out: networkx would take it for the field's values).
  void putWindowsBegin() {
    const GraphInfo& graph = info();
    const ValueColumn& starts = *graph.windowStarts;
    out.put("dynamic\" timeformat=\"");
    if (starts.type() == ColumnType::STRING)
      out.put(starts.size() > 0 && starts.string(0).size() == 10 ? "date" : "dateTime");
    else
      out.put(starts.type() == ColumnType::INTEGER ? "integer" : "double");
    out.put("\" defaultedgetype=\"undirected\">\n    <attributes class=\"node\">\n");
    putAttributes(graph.nodeFields, nodeOpens);
    out.put("    </attributes>\n    <attributes class=\"edge\" mode=\"dynamic\">\n");
    edgeOpens.clear();
    for (const Field& field : graph.edgeFields) {
      if (field.role == FieldRole::LABEL) {
        edgeOpens.emplace_back();
        continue;
      }
      putAttribute(field.gexfKey, field.name, gexfTypeName(field));
      edgeOpens.push_back("<attvalue for=\"" + field.gexfKey + "\" value=\"");
    }
    out.put("    </attributes>\n");
    edgeLabel = fieldOfRole(graph.edgeFields, FieldRole::LABEL);
    out.put("    <nodes>\n");
  }

  // ` start="S" endopen="E"` (1.2draft) or ` start="S" end="E"` (1.3) of window k.
  void appendWindow(std::string& to, std::uint32_t k) const {
    const GraphInfo& graph = info();
    to += " start=\"";
    graph.windowStarts->appendText(to, k);
    to += "\" end=\"";
    graph.windowEnds->appendText(to, k);
    to += '"';
  }

  void putWindowsEdge(OutBuffer& to, std::uint64_t e, const EdgeRecord& edge) const {
    putXmlEdgeStart(to, "      ", e, edge.source, edge.target);
    const Cells& cells = edge.fields;
    putEdgeLabel(to, cells);
    std::string text = "><spells>";
    for (std::size_t i = 0; i < edge.windowCount; ++i) {
      text += "<spell";
      appendWindow(text, edge.windows[i]);
      text += "/>";
    }
    text += "</spells><attvalues>";
    to.put(text);
    for (std::size_t k = 0; k < cells.size(); ++k) {
      if (edgeOpens[k].empty()) continue;
      for (std::size_t i = 0; i < edge.windowCount; ++i) {
        if (!cells.column(k).has(cells.row + i)) continue;
        to.put(edgeOpens[k]);
        putXmlAttributeValue(to, cells.column(k), cells.row + i);
        text = "\"";
        appendWindow(text, edge.windows[i]);
        text += "/>";
        to.put(text);
      }
    }
    to.put("</attvalues></edge>\n");
  }

  std::vector<std::string> nodeOpens, edgeOpens;
  // Whether edges have attribute values, and the fields with places of their own.
  bool edgeValues = false;
  std::optional<std::size_t> edgeLabel, edgeWeight;
  // A dynamic graph's times are timestamps (1.3); its merged edges' count, dynamic.
  bool timestamps = false;
  std::optional<std::size_t> countField;
  std::string countOpen;
};

}  // namespace

std::unique_ptr<FormatWriter> makeGexfWriter(OutBuffer& out) { return std::make_unique<GexfWriter>(out); }

}  // namespace dyadform
