#include "output/Writers.h"

namespace dyadform {

GraphInfo graphInfo(const TwoPartGraph& graph, const WriteStyle& style, bool pairsRepeat) {
  GraphInfo info;
  info.name = graph.name;
  info.directed = style.directed;
  info.multigraph = pairsRepeat;
  info.drawLabels = style.dotLabels;
  for (unsigned char part : graph.nodeParts) ++info.partNodes[part];
  info.edgeCount = graph.edgeCount();
  // The framework's stand-in when the table has no edge column.
  info.valueIsPlaceholder = graph.edgeValue.name == "viewMetric";
  info.partNames[0] = graph.partNames[0];
  info.partNames[1] = graph.partNames[1];
  info.value = {edgeValueAttributeName(graph), graph.edgeValue.type(), graph.edgeValue.wide};
  info.nodeFields = schemaOf(graph.nodeAttributes);
  info.edgeFields = schemaOf(graph.edgeAttributes);
  info.multiplicity = graph.recordCounts;
  return info;
}

void writeGraph(const TwoPartGraph& graph, const GraphInfo& info, FormatWriter& writer, bool withEdges) {
  writer.begin(info);
  for (std::size_t i = 0; i < graph.nodeCount(); ++i) {
    if (writer.failed()) return;
    const unsigned char part = graph.nodeParts[i];
    writer.node({part, graph.nodeTexts[i], {&graph.nodeAttributes, i}});
  }
  if (withEdges) {
    for (std::size_t e = 0; e < graph.edgeCount(); ++e) {
      if (writer.failed()) return;
      const std::uint32_t s = graph.sources[e], t = graph.targets[e];
      writer.edge({s,
                   t,
                   &graph.nodeTexts[s],
                   &graph.nodeTexts[t],
                   graph.label(e),
                   &graph.edgeValue,
                   e,
                   {&graph.edgeAttributes, e}});
    }
  }
  writer.end();
}

ProjectionWriter::ProjectionWriter(const ProjectedGraph& projected, FormatWriter& target)
    : graph(projected), writer(target) {
  if (graph.weight == ProjectionWeight::COUNT) {
    weight.emplace_back("weight", ValueColumn::Values(Integers(1)));
  } else {
    weight.emplace_back("weight", ValueColumn::Values(Doubles(1)));
  }
}

void ProjectionWriter::begin(std::optional<std::uint64_t> edgeCount) {
  GraphInfo info;
  info.partNodes[graph.part] = graph.nodeCount();
  info.edgeCount = edgeCount;
  info.name = graph.name;
  info.directed = false;
  info.multigraph = false;
  info.projected = true;
  info.partNames[0] = info.partNames[1] = graph.partName();
  info.value = {"weight", weight[0].type(), true};
  info.valueIsWeight = true;
  info.labels = false;
  info.nodeFields = schemaOf(graph.nodeAttributes);
  writer.begin(info);
  for (std::size_t i = 0; i < graph.nodeCount() && !writer.failed(); ++i)
    writer.node({graph.part, graph.text(i), {&graph.nodeAttributes, i}});
}

bool ProjectionWriter::stopped() const { return writer.failed(); }

void ProjectionWriter::edge(std::uint32_t u, std::uint32_t v, std::uint32_t, double w) {
  ValueColumn& value = weight[0];
  if (value.type() == ColumnType::INTEGER) {
    std::get<Integers>(value.values)[0] = std::int64_t(w);
  } else {
    std::get<Doubles>(value.values)[0] = w;
  }
  writer.edge({u, v, &graph.text(u), &graph.text(v), {}, &value, 0, {}});
}

void ProjectionWriter::end() { writer.end(); }

}  // namespace dyadform
