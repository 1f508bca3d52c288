/*
 * Maps the node rules to their names and back through one table, whose first row is the default.
 */
#include "model/NodeRule.h"

namespace dyadform {

const std::vector<Choice<NodeRule>>& nodeRuleTable() {
  static const std::vector<Choice<NodeRule>> table = {
      {NodeRule::FIRST, "first", nullptr, "first (the default)"},
      {NodeRule::LAST, "last", nullptr, nullptr},
      {NodeRule::COUNT_DISTINCT, "count-distinct", nullptr, nullptr},
      {NodeRule::LIST, "list", nullptr, nullptr},
  };
  return table;
}

bool parseNodeRule(std::string_view name, NodeRule& rule) {
  const Choice<NodeRule>* row = findChoice(nodeRuleTable(), name);
  // On an unknown name the caller's rule is left untouched, so a default set beforehand survives a
  // failed parse.
  if (row == nullptr) return false;
  rule = row->value;
  return true;
}

const char* nodeRuleName(NodeRule rule) { return choiceRow(nodeRuleTable(), rule).name; }

}  // namespace dyadform
