/*
 * Turns one table column into one attribute value per node, by a rule that says how the cells of a
 * node's records combine. parseNodeAttributeRule reads the command-line form into a column and a
 * rule; computeNodeAttribute then walks the records, where record r belongs to both sources[r] and
 * targets[r]. First and last only pick a record for each node, while count-distinct and list share
 * one pass that numbers the distinct values.
 */
#include "NodeAttributes.h"

#include <unordered_map>
#include <unordered_set>

namespace dyadform {

namespace {

constexpr std::uint32_t NONE = UINT32_MAX;

// The text the framework writes for the cell's value under `type`. The table's cells
// of a typed column all read as that type.
std::string canonicalText(std::string_view cell, ColumnType type) {
  // Cells that parse to the same value give the same text, which lets computeNodeAttribute find
  // duplicates by text.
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

// Fills only the vector that matches type, one element per call, so calls made in node order keep
// element n for node n.
void appendTyped(AttributeColumn& attribute, std::string_view cell, ColumnType type) {
  switch (type) {
    case ColumnType::INTEGER: {
      int v = 0;
      parseInteger(cell, v);
      attribute.integers.push_back(v);
      break;
    }
    case ColumnType::DOUBLE: {
      double v = 0;
      parseDouble(cell, v);
      attribute.doubles.push_back(v);
      break;
    }
    case ColumnType::BOOLEAN: {
      bool v = false;
      parseBoolean(cell, v);
      attribute.booleans.push_back(v ? 1 : 0);
      break;
    }
    case ColumnType::STRING: attribute.strings.emplace_back(cell); break;
  }
}

}  // namespace

bool parseNodeRule(std::string_view name, NodeRule& rule) {
  for (NodeRule r : {NodeRule::FIRST, NodeRule::LAST, NodeRule::COUNT_DISTINCT, NodeRule::LIST}) {
    // Comparing with nodeRuleName keeps the accepted spellings equal to the printed ones; an
    // unknown name leaves rule unchanged.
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
  // The last equals sign splits, so a column name may hold one itself if a rule follows:
  // "a=b=last" gives column "a=b" with rule last, while plain "year" gives year with first.
  std::size_t at = text.rfind('=');
  std::string_view column = at == std::string_view::npos ? text : text.substr(0, at);
  rule.rule = NodeRule::FIRST;
  if (at != std::string_view::npos && !parseNodeRule(text.substr(at + 1), rule.rule)) {
    message = "--node-attr takes COLUMN or COLUMN=RULE with RULE one of first, last, count-distinct, list (got \"" +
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
                          std::size_t nodeCount, AttributeColumn& attribute) {
  attribute = AttributeColumn();
  attribute.name = column.name;
  std::size_t records = sources.size();

  if (rule == NodeRule::FIRST || rule == NodeRule::LAST) {
    attribute.type = type;
    std::vector<std::uint32_t> chosen(nodeCount, NONE);
    for (std::size_t r = 0; r < records; ++r) {
      for (std::uint32_t n : {sources[r], targets[r]}) {
        // First keeps the earliest record, last overwrites until the latest: a node in records 2,
        // 5 and 9 ends with 2 or 9.
        if (rule == NodeRule::LAST || chosen[n] == NONE) chosen[n] = std::uint32_t(r);
      }
    }
    for (std::size_t n = 0; n < nodeCount; ++n)
      appendTyped(attribute, chosen[n] == NONE ? std::string_view() : column.cell(chosen[n]), type);
    return;
  }

  // Distinct values by their text, then distinct (node, value) pairs in the order met.
  std::unordered_map<std::string, std::uint32_t> valueIds;
  // Points at the map's own keys, which an unordered_map does not move when it rehashes; the
  // position here is the value's id.
  std::vector<const std::string*> valueTexts;
  std::unordered_set<std::uint64_t> seen;
  std::vector<std::uint32_t> counts(nodeCount, 0);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> firstMet;
  for (std::size_t r = 0; r < records; ++r) {
    auto [it, inserted] = valueIds.emplace(canonicalText(column.cell(r), type), std::uint32_t(valueTexts.size()));
    if (inserted) valueTexts.push_back(&it->first);
    std::uint32_t value = it->second;
    for (std::uint32_t n : {sources[r], targets[r]}) {
      // The node fills the high 32 bits and the value id the low ones, so each pair has its own
      // key: node 3 with value 5 gives 3 * 4294967296 + 5 = 12884901893. A pair already seen is
      // skipped.
      if (!seen.insert(std::uint64_t(n) << 32 | value).second) continue;
      ++counts[n];
      if (rule == NodeRule::LIST) firstMet.emplace_back(n, value);
    }
  }
  if (rule == NodeRule::COUNT_DISTINCT) {
    attribute.type = ColumnType::INTEGER;
    attribute.integers.assign(counts.begin(), counts.end());
    return;
  }
  attribute.type = ColumnType::STRING;
  attribute.strings.resize(nodeCount);
  // An empty text is a value too, so an empty list does not mean no value yet.
  std::vector<unsigned char> started(nodeCount, 0);
  for (const auto& [n, value] : firstMet) {
    std::string& list = attribute.strings[n];
    if (started[n]) list += LIST_SEPARATOR;
    started[n] = 1;
    list += *valueTexts[value];
  }
}

}  // namespace dyadform
