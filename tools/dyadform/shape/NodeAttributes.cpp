#include "shape/NodeAttributes.h"

#include "shape/FieldNames.h"

#include <unordered_map>
#include <unordered_set>

namespace dyadform {

namespace {

constexpr std::uint32_t NONE = UINT32_MAX;

}  // namespace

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
    message = "--node-attr takes [part1:|part2:]COLUMN[=RULE] with RULE one of " +
              listed(choiceNames(nodeRuleTable()), ", ") + " (got \"" + std::string(text) + "\")";
    return false;
  }
  if (column.empty()) {
    message = "--node-attr needs a column name (got \"" + std::string(text) + "\")";
    return false;
  }
  rule.column = std::string(column);
  return true;
}

ValueColumn computeNodeAttribute(const ValueColumn& column, NodeRule rule, const std::vector<std::uint32_t>& sources,
                                 const std::vector<std::uint32_t>& targets, std::size_t nodeCount) {
  std::size_t records = sources.size();

  if (rule == NodeRule::FIRST || rule == NodeRule::LAST) {
    // Every node has a record (it was made from one), but maybe none with a value.
    std::vector<std::uint32_t> chosen(nodeCount, NONE);
    for (std::size_t r = 0; r < records; ++r) {
      if (!column.has(r)) continue;
      for (std::uint32_t n : {sources[r], targets[r]}) {
        if (rule == NodeRule::LAST || chosen[n] == NONE) chosen[n] = std::uint32_t(r);
      }
    }
    bool allChosen = true;
    for (std::uint32_t r : chosen) allChosen = allChosen && r != NONE;
    // A node of no value takes record 0's slot, whatever it holds, and is marked.
    std::vector<unsigned char> present;
    if (!allChosen) {
      present.resize(nodeCount);
      for (std::size_t n = 0; n < nodeCount; ++n) present[n] = chosen[n] != NONE ? 1 : 0;
      for (std::uint32_t& r : chosen)
        if (r == NONE) r = 0;
    }
    ValueColumn attribute = column.select(chosen);
    attribute.present = std::move(present);
    return attribute;
  }

  // Distinct values by their text, then distinct (node, value) pairs in the order met.
  std::unordered_map<std::string, std::uint32_t> valueIds;
  std::vector<const std::string*> valueTexts;
  std::unordered_set<std::uint64_t> seen;
  std::vector<std::uint32_t> counts(nodeCount, 0);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> firstMet;
  std::string text;
  for (std::size_t r = 0; r < records; ++r) {
    if (!column.has(r)) continue;
    text.clear();
    column.appendText(text, r);
    auto [it, inserted] = valueIds.emplace(text, std::uint32_t(valueTexts.size()));
    if (inserted) valueTexts.push_back(&it->first);
    std::uint32_t value = it->second;
    for (std::uint32_t n : {sources[r], targets[r]}) {
      if (!seen.insert(std::uint64_t(n) << 32 | value).second) continue;
      ++counts[n];
      if (rule == NodeRule::LIST) firstMet.emplace_back(n, value);
    }
  }
  if (rule == NodeRule::COUNT_DISTINCT) return ValueColumn(column.name, Integers(counts.begin(), counts.end()));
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
  ValueColumn attribute(column.name, std::move(texts));
  // A list of no values is no value; an empty text among the values is one.
  for (std::size_t n = 0; n < nodeCount; ++n) {
    if (started[n]) continue;
    attribute.present.assign(started.begin(), started.end());
    break;
  }
  return attribute;
}

void addNodeAttributes(const std::vector<NodeAttributeRule>& rules, const Table& table, const std::vector<int>& columns,
                       TwoPartGraph& result) {
  std::vector<std::string> taken = reservedNodeNames();
  for (std::size_t k = 0; k < rules.size(); ++k) {
    ValueColumn attribute = computeNodeAttribute(table.columns[std::size_t(columns[k])], rules[k].rule, result.sources,
                                                 result.targets, result.nodeCount());
    if (rules[k].part) {
      // The nodes of the other part have none, beside those of no value.
      attribute.present.resize(result.nodeCount(), 1);
      for (std::size_t n = 0; n < result.nodeCount(); ++n)
        if (result.nodeParts[n] != *rules[k].part) attribute.present[n] = 0;
    }
    attribute.name = freeName(attribute.name, nodeRuleName(rules[k].rule), taken);
    taken.push_back(attribute.name);
    result.nodeAttributes.push_back(std::move(attribute));
  }
}

}  // namespace dyadform
