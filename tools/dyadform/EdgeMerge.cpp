/*
 * Combines edges that join the same source to the same target into one edge with a count and one
 * folded value. A single pass over the edges gives each new pair the next index, and all columns
 * of the merged result grow together under that index. Means are kept as running sums and divided
 * after the pass. The name and type functions serve the options; the aggregate should pass
 * checkAggregate before a merge, because the folding has no arithmetic for texts or booleans.
 */
#include "EdgeMerge.h"

#include "Writers.h"

#include <cmath>
#include <unordered_map>

namespace dyadform {

namespace {

bool isNumeric(ColumnType type) { return type == ColumnType::INTEGER || type == ColumnType::DOUBLE; }

// First, last and list only pick or join values, so they work on every type.
bool needsNumbers(Aggregate aggregate) {
  return aggregate == Aggregate::SUM || aggregate == Aggregate::MEAN || aggregate == Aggregate::MIN ||
         aggregate == Aggregate::MAX;
}

void appendValueText(std::string& out, const TwoPartGraph& graph, std::size_t edge) {
  switch (graph.edgeValueType) {
    case ColumnType::INTEGER: appendIntegerText(out, graph.integerValue(edge)); break;
    case ColumnType::DOUBLE: appendDoubleText(out, graph.doubleValue(edge)); break;
    case ColumnType::BOOLEAN: out += graph.booleanValue(edge) ? "true" : "false"; break;
    case ColumnType::STRING: out += graph.stringValue(edge); break;
  }
}

// Folds edge `edge`'s value into the pair's value `i`; `first` for the pair's first record.
void fold(AttributeColumn& values, std::size_t i, bool first, Aggregate aggregate, const TwoPartGraph& graph,
          std::size_t edge) {
  // A pair's first value is appended, not stored at i, so i must then equal the length of the
  // vector. mergeEdges ensures this by numbering pairs in the order they first appear.
  ColumnType type = graph.edgeValueType;
  // Handled before the types, since a list is text whatever it is made of: the integers 3 and 5
  // give "3;5".
  if (aggregate == Aggregate::LIST) {
    if (first) {
      values.strings.emplace_back();
    } else {
      values.strings[i] += LIST_SEPARATOR;
    }
    appendValueText(values.strings[i], graph, edge);
    return;
  }
  // Read only for booleans and strings below; the numeric branches choose by aggregate.
  bool take = first || aggregate == Aggregate::LAST;
  if (type == ColumnType::INTEGER) {
    std::int64_t v = graph.integerValue(edge);
    if (aggregate == Aggregate::MEAN) {
      // The exact integer sum, divided once at the end.
      if (first) {
        // Only a placeholder that keeps doubles as long as the list of pairs. mergeEdges
        // overwrites it with the mean.
        values.doubles.push_back(double(v));
        values.integers.push_back(v);
      } else {
        values.integers[i] += v;
      }
      return;
    }
    if (first) {
      values.integers.push_back(v);
      return;
    }
    std::int64_t& r = values.integers[i];
    switch (aggregate) {
      case Aggregate::SUM: r += v; break;
      case Aggregate::MIN: r = v < r ? v : r; break;
      case Aggregate::MAX: r = v > r ? v : r; break;
      case Aggregate::LAST: r = v; break;
      // First ends up here and keeps the stored value.
      default: break;
    }
  } else if (type == ColumnType::DOUBLE) {
    double v = graph.doubleValue(edge);
    if (first) {
      values.doubles.push_back(v);
      return;
    }
    double& r = values.doubles[i];
    switch (aggregate) {
      case Aggregate::SUM:
      case Aggregate::MEAN: r += v; break;
      // A nan makes the result nan wherever it stands. The comparison alone would depend on order:
      // v < r is false for any nan, so a leading nan would stay but a later one would be dropped.
      case Aggregate::MIN: r = std::isnan(r) || std::isnan(v) ? NAN : (v < r ? v : r); break;
      case Aggregate::MAX: r = std::isnan(r) || std::isnan(v) ? NAN : (v > r ? v : r); break;
      case Aggregate::LAST: r = v; break;
      default: break;
    }
  } else if (type == ColumnType::BOOLEAN) {
    if (first) {
      values.booleans.push_back(graph.booleanValue(edge));
    } else if (take) {
      values.booleans[i] = graph.booleanValue(edge);
    }
  } else {
    if (first) {
      values.strings.emplace_back(graph.stringValue(edge));
    } else if (take) {
      values.strings[i] = std::string(graph.stringValue(edge));
    }
  }
}

}  // namespace

bool parseEdgePolicy(std::string_view name, EdgePolicy& policy) {
  if (name == "keep") {
    policy = EdgePolicy::KEEP;
  } else if (name == "merge") {
    policy = EdgePolicy::MERGE;
  } else {
    return false;
  }
  return true;
}

// Compares with the names aggregateName gives, so each spelling exists once. A new aggregate has
// to be added to this list as well, or its name is refused. An unknown name leaves aggregate
// unchanged.
bool parseAggregate(std::string_view name, Aggregate& aggregate) {
  for (Aggregate a : {Aggregate::SUM, Aggregate::MEAN, Aggregate::MIN, Aggregate::MAX, Aggregate::FIRST,
                      Aggregate::LAST, Aggregate::LIST}) {
    if (name == aggregateName(a)) {
      aggregate = a;
      return true;
    }
  }
  return false;
}

const char* aggregateName(Aggregate aggregate) {
  switch (aggregate) {
    case Aggregate::SUM: return "sum";
    case Aggregate::MEAN: return "mean";
    case Aggregate::MIN: return "min";
    case Aggregate::MAX: return "max";
    case Aggregate::FIRST: return "first";
    case Aggregate::LAST: return "last";
    case Aggregate::LIST: break;
  }
  return "list";
}

Aggregate defaultAggregate(ColumnType valueType) { return isNumeric(valueType) ? Aggregate::SUM : Aggregate::FIRST; }

bool checkAggregate(Aggregate aggregate, ColumnType valueType, const std::string& column, std::string& message) {
  if (!needsNumbers(aggregate) || isNumeric(valueType)) return true;
  message = std::string("--aggregate ") + aggregateName(aggregate) + " needs numbers, but the edge column \"" + column +
            "\" holds " + columnTypeName(valueType) + " values; use first, last or list";
  // Texts may be numbers read as strings (by --type, or one cell that is not a number);
  // true and false never read as numbers.
  if (valueType == ColumnType::STRING) message += ", or read the column as numbers with --type " + column + "=double";
  return false;
}

// The mean of integers need not be an integer (1 and 2 give 1.5), and a list is text. The other
// aggregates return a value of the column's own type.
ColumnType aggregateType(Aggregate aggregate, ColumnType valueType) {
  switch (aggregate) {
    case Aggregate::MEAN: return ColumnType::DOUBLE;
    case Aggregate::LIST: return ColumnType::STRING;
    default: break;
  }
  return valueType;
}

// Replaces whatever merged held. Pairs keep the order of their first edge: edges 0-5, 0-5, 1-5
// with values 2, 3, 4 under sum give counts 2, 1, values 5, 4 and firstEdges 0, 2.
void mergeEdges(const TwoPartGraph& graph, Aggregate aggregate, MergedEdges& merged) {
  merged = MergedEdges();
  merged.counts.name = "count";
  merged.counts.type = ColumnType::INTEGER;
  merged.values.name = graph.edgeValueName;
  merged.values.type = aggregateType(aggregate, graph.edgeValueType);
  std::unordered_map<std::uint64_t, std::uint32_t> pairs;
  // Room for the case where no pair repeats, so the map does not rehash during the pass.
  pairs.reserve(graph.edgeCount());
  for (std::size_t e = 0; e < graph.edgeCount(); ++e) {
    // Source in the upper 32 bits, target in the lower, so different pairs cannot share a key and
    // direction counts: 1,2 gives 4294967298 and 2,1 gives 8589934593.
    std::uint64_t key = std::uint64_t(graph.sources[e]) << 32 | graph.targets[e];
    // The offered index is the current number of pairs. It is stored only for a new pair;
    // otherwise the iterator leads to the index given earlier.
    auto [it, inserted] = pairs.emplace(key, std::uint32_t(merged.sources.size()));
    std::size_t i = it->second;
    if (inserted) {
      merged.sources.push_back(graph.sources[e]);
      merged.targets.push_back(graph.targets[e]);
      merged.firstEdges.push_back(std::uint32_t(e));
      merged.counts.integers.push_back(1);
    } else {
      ++merged.counts.integers[i];
    }
    fold(merged.values, i, inserted, aggregate, graph, e);
  }
  if (aggregate == Aggregate::MEAN) {
    bool fromIntegers = graph.edgeValueType == ColumnType::INTEGER;
    for (std::size_t i = 0; i < merged.size(); ++i) {
      // Integer sums stay exact until this conversion, while sums of doubles were gathered in
      // doubles itself.
      double sum = fromIntegers ? double(merged.values.integers[i]) : merged.values.doubles[i];
      merged.values.doubles[i] = sum / double(merged.counts.integers[i]);
    }
    // A finished column may fill only the vector of its type, which for a mean is doubles.
    merged.values.integers.clear();
    merged.values.integers.shrink_to_fit();
  }
}

}  // namespace dyadform
