#include "shape/NodeAttributes.h"

#include "input/CellReading.h"
#include "shape/FieldNames.h"

#include <unordered_map>
#include <unordered_set>

namespace dyadform {

namespace {

constexpr std::uint32_t NONE = UINT32_MAX;

// The text the framework writes for the cell's value under `type`. The table's cells
// of a typed column all read as that type.
std::string canonicalText(std::string_view cell, ColumnType type) {
  std::string text;
  switch (type) {
    case ColumnType::INTEGER: {
      int v = 0;
      parseInteger(cell, v);
      appendIntegerText(text, v);
      break;
    }
    case ColumnType::DOUBLE: {
      double v = 0;
      parseDouble(cell, v);
      appendDoubleText(text, v);
      break;
    }
    case ColumnType::BOOLEAN: {
      bool v = false;
      parseBoolean(cell, v);
      text = v ? "true" : "false";
      break;
    }
    case ColumnType::STRING: text = std::string(cell); break;
  }
  return text;
}

// The cells' values under `type`; the cells of a typed column all read as that type.
ValueColumn typedValues(const std::string& name, const std::vector<std::string_view>& cells, ColumnType type) {
  switch (type) {
    case ColumnType::INTEGER: {
      Integers values;
      for (std::string_view cell : cells) {
        int v = 0;
        parseInteger(cell, v);
        values.push_back(v);
      }
      return ValueColumn(name, std::move(values));
    }
    case ColumnType::DOUBLE: {
      Doubles values;
      for (std::string_view cell : cells) {
        double v = 0;
        parseDouble(cell, v);
        values.push_back(v);
      }
      return ValueColumn(name, std::move(values));
    }
    case ColumnType::BOOLEAN: {
      Booleans values;
      for (std::string_view cell : cells) {
        bool v = false;
        parseBoolean(cell, v);
        values.push_back(v ? 1 : 0);
      }
      return ValueColumn(name, std::move(values));
    }
    case ColumnType::STRING: break;
  }
  Texts values;
  for (std::string_view cell : cells) values.append(cell);
  return ValueColumn(name, std::move(values));
}

}  // namespace

bool parseNodeRule(std::string_view name, NodeRule& rule) {
  for (NodeRule r : {NodeRule::FIRST, NodeRule::LAST, NodeRule::COUNT_DISTINCT, NodeRule::LIST}) {
    if (name == nodeRuleName(r)) {
      rule = r;
      return true;
    }
  }
  return false;
}

const char* nodeRuleName(NodeRule rule) {
  switch (rule) {
    case NodeRule::LAST: return "last";
    case NodeRule::COUNT_DISTINCT: return "count-distinct";
    case NodeRule::LIST: return "list";
    case NodeRule::FIRST: break;
  }
  return "first";
}

bool parseNodeAttributeRule(std::string_view text, NodeAttributeRule& rule, std::string& message) {
  std::string_view named = text;
  rule.part.reset();
  for (const char* prefix : {"part1:", "part2:", "both:"}) {
    std::string_view p(prefix);
    if (named.substr(0, p.size()) != p) continue;
    if (p != "both:") rule.part = p == "part1:" ? 0 : 1;
    named.remove_prefix(p.size());
    break;
  }
  std::size_t at = named.rfind('=');
  std::string_view column = at == std::string_view::npos ? named : named.substr(0, at);
  rule.rule = NodeRule::FIRST;
  if (at != std::string_view::npos && !parseNodeRule(named.substr(at + 1), rule.rule)) {
    message =
        "--node-attr takes [part1:|part2:]COLUMN[=RULE] with RULE one of first, last, count-distinct, list (got \"" +
        std::string(text) + "\")";
    return false;
  }
  if (column.empty()) {
    message = "--node-attr needs a column name (got \"" + std::string(text) + "\")";
    return false;
  }
  rule.column = std::string(column);
  return true;
}

void computeNodeAttribute(const TextColumn& column, ColumnType type, NodeRule rule,
                          const std::vector<std::uint32_t>& sources, const std::vector<std::uint32_t>& targets,
                          std::size_t nodeCount, ValueColumn& attribute) {
  std::size_t records = sources.size();

  if (rule == NodeRule::FIRST || rule == NodeRule::LAST) {
    std::vector<std::uint32_t> chosen(nodeCount, NONE);
    for (std::size_t r = 0; r < records; ++r) {
      for (std::uint32_t n : {sources[r], targets[r]}) {
        if (rule == NodeRule::LAST || chosen[n] == NONE) chosen[n] = std::uint32_t(r);
      }
    }
    std::vector<std::string_view> cells(nodeCount);
    for (std::size_t n = 0; n < nodeCount; ++n)
      if (chosen[n] != NONE) cells[n] = column.cell(chosen[n]);
    attribute = typedValues(column.name, cells, type);
    return;
  }

  // Distinct values by their text, then distinct (node, value) pairs in the order met.
  std::unordered_map<std::string, std::uint32_t> valueIds;
  std::vector<const std::string*> valueTexts;
  std::unordered_set<std::uint64_t> seen;
  std::vector<std::uint32_t> counts(nodeCount, 0);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> firstMet;
  for (std::size_t r = 0; r < records; ++r) {
    auto [it, inserted] = valueIds.emplace(canonicalText(column.cell(r), type), std::uint32_t(valueTexts.size()));
    if (inserted) valueTexts.push_back(&it->first);
    std::uint32_t value = it->second;
    for (std::uint32_t n : {sources[r], targets[r]}) {
      if (!seen.insert(std::uint64_t(n) << 32 | value).second) continue;
      ++counts[n];
      if (rule == NodeRule::LIST) firstMet.emplace_back(n, value);
    }
  }
  if (rule == NodeRule::COUNT_DISTINCT) {
    attribute = ValueColumn(column.name, Integers(counts.begin(), counts.end()));
    return;
  }
  std::vector<std::string> lists(nodeCount);
  // An empty text is a value too, so an empty list does not mean no value yet.
  std::vector<unsigned char> started(nodeCount, 0);
  for (const auto& [n, value] : firstMet) {
    std::string& list = lists[n];
    if (started[n]) list += LIST_SEPARATOR;
    started[n] = 1;
    list += *valueTexts[value];
  }
  Texts texts;
  for (const std::string& list : lists) texts.append(list);
  attribute = ValueColumn(column.name, std::move(texts));
}

void keepNodeAttributeSources(const std::vector<NodeAttributeRule>& rules, const std::vector<TextColumn>& columns,
                              const std::vector<int>& indexes, NodeAttributeSources& sources) {
  sources.rules = rules;
  sources.indexes = indexes;
  sources.columns.clear();
  // A column asked for twice is copied once.
  std::vector<int> copied;
  for (int index : indexes) {
    bool seen = false;
    for (int c : copied) seen = seen || c == index;
    if (seen) continue;
    copied.push_back(index);
    sources.columns.push_back(columns[std::size_t(index)]);
  }
}

void addNodeAttributes(const NodeAttributeSources& sources, const std::vector<ColumnType>& types,
                       TwoPartGraph& result) {
  std::vector<std::string> taken = reservedNodeNames();
  for (std::size_t k = 0; k < sources.rules.size(); ++k) {
    int index = sources.indexes[k];
    const TextColumn* column = nullptr;
    for (const TextColumn& c : sources.columns)
      if (c.name == sources.rules[k].column) column = &c;
    ValueColumn attribute;
    computeNodeAttribute(*column, types[std::size_t(index)], sources.rules[k].rule, result.sources, result.targets,
                         result.nodeCount(), attribute);
    if (sources.rules[k].part) {
      attribute.present.resize(result.nodeCount());
      for (std::size_t n = 0; n < result.nodeCount(); ++n)
        attribute.present[n] = result.nodeParts[n] == *sources.rules[k].part ? 1 : 0;
    }
    attribute.name = freeName(attribute.name, nodeRuleName(sources.rules[k].rule), taken);
    taken.push_back(attribute.name);
    result.nodeAttributes.push_back(std::move(attribute));
  }
}

}  // namespace dyadform
