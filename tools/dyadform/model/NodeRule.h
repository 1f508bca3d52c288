// The rules that give nodes an attribute from another column, one row each
// (model/Choices.h); what each computes is shape/NodeAttributes.h.
#ifndef DYADFORM_NODERULE_H
#define DYADFORM_NODERULE_H

#include "model/Choices.h"

#include <string_view>
#include <vector>

namespace dyadform {

enum class NodeRule { FIRST, LAST, COUNT_DISTINCT, LIST };

// The first is the default.
const std::vector<Choice<NodeRule>>& nodeRuleTable();

// "first", "last", "count-distinct", "list".
bool parseNodeRule(std::string_view name, NodeRule& rule);
const char* nodeRuleName(NodeRule rule);

}  // namespace dyadform

#endif
