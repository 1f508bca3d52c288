#include "shape/EdgeMerge.h"

#include "shape/FieldNames.h"

#include <cmath>

namespace dyadform {

namespace {

bool isNumeric(ColumnType type) { return type == ColumnType::INTEGER || type == ColumnType::DOUBLE; }

bool needsNumbers(Aggregate aggregate) { return choiceRow(aggregateTable(), aggregate).numbersOnly; }

// "first, last or list": the aggregates of any column.
std::string anyColumnAggregates() {
  std::vector<std::string> names;
  for (const AggregateInfo& row : aggregateTable())
    if (!row.numbersOnly) names.emplace_back(row.name);
  return listed(names, " or ");
}

// The pair values while they are folded; strings are joined in place before they are
// packed into the column.
struct Folded {
  std::vector<std::string> strings;
  Integers integers;
  Doubles doubles;
  Booleans booleans;
  // How many of each pair's records have a value: the others are skipped, and a pair
  // with none has no value.
  Integers valued;
  // A mean of doubles also keeps its sum in a wider type, which two values near the
  // largest double do not overflow: used only when the double sum did.
  std::vector<long double> wideSums;
};

// The slot of the next pair, holding no value yet.
void openPair(Folded& values, Aggregate aggregate, ColumnType type) {
  values.valued.push_back(0);
  if (aggregate == Aggregate::LIST || type == ColumnType::STRING) {
    values.strings.emplace_back();
    return;
  }
  switch (type) {
    case ColumnType::INTEGER:
      values.integers.push_back(0);
      // The exact integer sum of a mean, divided once at the end.
      if (aggregate == Aggregate::MEAN) values.doubles.push_back(0);
      break;
    case ColumnType::DOUBLE:
      values.doubles.push_back(0);
      if (aggregate == Aggregate::MEAN) values.wideSums.push_back(0);
      break;
    case ColumnType::BOOLEAN: values.booleans.push_back(0); break;
    case ColumnType::STRING: break;
  }
}

// Folds edge `edge`'s value, if it has one, into the pair's value `i`.
void fold(Folded& values, std::size_t i, Aggregate aggregate, const ValueColumn& column, std::size_t edge) {
  if (!column.has(edge)) return;
  const bool first = values.valued[i]++ == 0;
  ColumnType type = column.type();
  if (aggregate == Aggregate::LIST) {
    if (!first) values.strings[i] += LIST_SEPARATOR;
    column.appendText(values.strings[i], edge);
    return;
  }
  bool take = first || aggregate == Aggregate::LAST;
  if (type == ColumnType::INTEGER) {
    std::int64_t v = column.integer(edge);
    std::int64_t& r = values.integers[i];
    if (first) {
      r = v;
      return;
    }
    switch (aggregate) {
      case Aggregate::SUM:
      case Aggregate::MEAN: r += v; break;
      case Aggregate::MIN: r = v < r ? v : r; break;
      case Aggregate::MAX: r = v > r ? v : r; break;
      case Aggregate::LAST: r = v; break;
      default: break;
    }
  } else if (type == ColumnType::DOUBLE) {
    double v = column.real(edge);
    double& r = values.doubles[i];
    if (aggregate == Aggregate::MEAN) values.wideSums[i] += v;
    if (first) {
      r = v;
      return;
    }
    switch (aggregate) {
      case Aggregate::SUM:
      case Aggregate::MEAN: r += v; break;
      case Aggregate::MIN: r = std::isnan(r) || std::isnan(v) ? NAN : (v < r ? v : r); break;
      case Aggregate::MAX: r = std::isnan(r) || std::isnan(v) ? NAN : (v > r ? v : r); break;
      case Aggregate::LAST: r = v; break;
      default: break;
    }
  } else if (type == ColumnType::BOOLEAN) {
    if (take) values.booleans[i] = column.boolean(edge) ? 1 : 0;
  } else if (take) {
    values.strings[i] = std::string(column.string(edge));
  }
}

}  // namespace

Aggregate defaultAggregate(ColumnType valueType) { return isNumeric(valueType) ? Aggregate::SUM : Aggregate::FIRST; }

bool checkAggregate(Aggregate aggregate, ColumnType valueType, const std::string& column, std::string& message) {
  if (!needsNumbers(aggregate) || isNumeric(valueType)) return true;
  message = std::string("--aggregate ") + aggregateName(aggregate) + " needs numbers, but the edge column \"" + column +
            "\" holds " + columnTypeName(valueType) + " values; use " + anyColumnAggregates();
  // Texts may be numbers read as strings (by --type, or one cell that is not a number);
  // true and false never read as numbers.
  if (valueType == ColumnType::STRING) message += ", or read the column as numbers with --type " + column + "=double";
  return false;
}

ColumnType aggregateType(Aggregate aggregate, ColumnType valueType) {
  switch (aggregate) {
    case Aggregate::MEAN: return ColumnType::DOUBLE;
    case Aggregate::LIST: return ColumnType::STRING;
    default: break;
  }
  return valueType;
}

void pairLeaders(std::size_t nodeCount, const std::vector<std::uint32_t>& sources,
                 const std::vector<std::uint32_t>& targets, std::vector<std::uint32_t>& leaders) {
  // The edges grouped by source, in edge order within a group (a counting sort); then,
  // source by source, a mark per target node holds the group's first edge to it. No
  // hash is involved, so no choice of pairs can make it slow.
  const std::size_t edges = sources.size();
  std::vector<std::uint32_t> start(nodeCount + 1, 0);
  for (std::uint32_t s : sources) ++start[s + 1];
  for (std::size_t i = 0; i < nodeCount; ++i) start[i + 1] += start[i];
  std::vector<std::uint32_t> grouped(edges);
  {
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (std::size_t e = 0; e < edges; ++e) grouped[next[sources[e]]++] = std::uint32_t(e);
  }
  constexpr std::uint32_t NONE = ~std::uint32_t(0);
  std::vector<std::uint32_t> seen(nodeCount, NONE), first(nodeCount);
  leaders.assign(edges, 0);
  for (std::uint32_t s = 0; s < nodeCount; ++s) {
    for (std::uint32_t k = start[s]; k < start[s + 1]; ++k) {
      std::uint32_t e = grouped[k];
      std::uint32_t t = targets[e];
      if (seen[t] != s) {
        seen[t] = s;
        first[t] = e;
      }
      leaders[e] = first[t];
    }
  }
}

std::size_t repeatedPairs(std::size_t nodeCount, const std::vector<std::uint32_t>& sources,
                          const std::vector<std::uint32_t>& targets) {
  std::vector<std::uint32_t> leaders;
  pairLeaders(nodeCount, sources, targets, leaders);
  // A leader comes before the rest of its pair, and its own slot is read only when it is
  // met: once its pair is counted, the slot marks it so.
  constexpr std::uint32_t COUNTED = ~std::uint32_t(0);
  std::size_t repeated = 0;
  for (std::size_t e = 0; e < leaders.size(); ++e) {
    const std::uint32_t leader = leaders[e];
    if (leader == e || leaders[leader] == COUNTED) continue;
    leaders[leader] = COUNTED;
    ++repeated;
  }
  return repeated;
}

void mergeEdges(const TwoPartGraph& graph, Aggregate aggregate, MergedEdges& merged) {
  merged = MergedEdges();
  const ValueColumn& column = graph.edgeValue;
  ColumnType valueType = aggregateType(aggregate, column.type());
  Folded values;
  Integers counts;
  // leaders[e] is the first edge of e's pair. It comes before e, so when e is met the
  // leader's own slot already holds the pair's merged index.
  std::vector<std::uint32_t> leaders;
  pairLeaders(graph.nodeCount(), graph.sources, graph.targets, leaders);
  for (std::size_t e = 0; e < graph.edgeCount(); ++e) {
    bool inserted = leaders[e] == e;
    std::size_t i;
    if (inserted) {
      i = merged.sources.size();
      merged.sources.push_back(graph.sources[e]);
      merged.targets.push_back(graph.targets[e]);
      merged.firstEdges.push_back(std::uint32_t(e));
      counts.push_back(1);
      leaders[e] = std::uint32_t(i);
      openPair(values, aggregate, column.type());
    } else {
      i = leaders[leaders[e]];
      ++counts[i];
    }
    fold(values, i, aggregate, column, e);
  }
  if (aggregate == Aggregate::MEAN) {
    bool fromIntegers = column.type() == ColumnType::INTEGER;
    for (std::size_t i = 0; i < merged.size(); ++i) {
      if (values.valued[i] == 0) continue;
      double sum = fromIntegers ? double(values.integers[i]) : values.doubles[i];
      if (!fromIntegers && std::isinf(sum) && std::isfinite(values.wideSums[i]))
        values.doubles[i] = double(values.wideSums[i] / static_cast<long double>(values.valued[i]));
      else
        values.doubles[i] = sum / double(values.valued[i]);
    }
  }
  merged.counts = ValueColumn("count", std::move(counts));
  switch (valueType) {
    case ColumnType::INTEGER: merged.values = ValueColumn(column.name, std::move(values.integers)); break;
    case ColumnType::DOUBLE: merged.values = ValueColumn(column.name, std::move(values.doubles)); break;
    case ColumnType::BOOLEAN: merged.values = ValueColumn(column.name, std::move(values.booleans)); break;
    case ColumnType::STRING: {
      Texts texts;
      for (const std::string& text : values.strings) texts.append(text);
      merged.values = ValueColumn(column.name, std::move(texts));
      break;
    }
  }
  for (std::size_t i = 0; i < merged.size(); ++i) {
    if (values.valued[i] != 0) continue;
    merged.values.present.assign(merged.size(), 1);
    for (std::size_t k = i; k < merged.size(); ++k) merged.values.present[k] = values.valued[k] != 0 ? 1 : 0;
    break;
  }
}

void mergeParallelEdges(TwoPartGraph& graph, Aggregate aggregate) {
  MergedEdges merged;
  mergeEdges(graph, aggregate, merged);
  TextRefs labels;
  labels.reserve(merged.firstEdges.size());
  const TextRefs& all = std::get<TextRefs>(graph.labels.values);
  for (std::uint32_t e : merged.firstEdges) labels.push_back(all[e]);
  graph.labels.values = std::move(labels);
  graph.sources = std::move(merged.sources);
  graph.targets = std::move(merged.targets);
  // Every aggregate keeps integers in 64 bits; a sum needs them.
  merged.values.wide = true;
  graph.edgeValue = std::move(merged.values);
  ValueColumn counts = std::move(merged.counts);
  std::vector<std::string> taken = reservedEdgeNames();
  taken.push_back(edgeValueAttributeName(graph));
  counts.name = freeName("count", "records", taken);
  graph.recordCounts = graph.edgeAttributes.size();
  graph.edgeAttributes.push_back(std::move(counts));
}

}  // namespace dyadform
