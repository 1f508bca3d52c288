// The closed sets the command offers (formats, codecs, weights, aggregates, node
// rules, column types, parts): each is one table of rows, declared beside its enum, and
// everything that names its members reads that table: the options' parsing and
// choices, --help, the manual, the completions, the messages that list them, the
// module's keywords. A new member is its row and its code (a switch on the enum where it
// runs, which the compiler checks for completeness).
//
// A row has at least:
//   value  the enum's member;
//   name   its name as given on the command line and shown everywhere;
//   alias  another name it is read by (shown in --help and offered by the
//          completions), or null;
//   help   how --help names it: the name with a few words ("count (shared
//          neighbours, the default)"), or null for the name alone.
#ifndef DYADFORM_CHOICES_H
#define DYADFORM_CHOICES_H

#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

template <typename T>
struct Choice {
  T value;
  const char* name;
  const char* alias;
  const char* help;
};

// "a, b or c" with `last` " or ", "a, b and c" with " and ", "a, b, c" with ", ".
std::string listed(const std::vector<std::string>& items, std::string_view last);
// "a b c", as the completions take them.
std::string words(const std::vector<std::string>& items);
// The same as `a == b`, ignoring the case of ASCII letters.
bool sameNoCase(std::string_view a, std::string_view b);

// The names of the rows, in their order.
template <typename Row>
std::vector<std::string> choiceNames(const std::vector<Row>& rows) {
  std::vector<std::string> names;
  for (const Row& row : rows) names.emplace_back(row.name);
  return names;
}

// The names and, after each, its alias: what the completions offer.
template <typename Row>
std::vector<std::string> choiceSpellings(const std::vector<Row>& rows) {
  std::vector<std::string> names;
  for (const Row& row : rows) {
    names.emplace_back(row.name);
    if (row.alias != nullptr) names.emplace_back(row.alias);
  }
  return names;
}

// How --help names each row.
template <typename Row>
std::vector<std::string> choiceHelps(const std::vector<Row>& rows) {
  std::vector<std::string> helps;
  for (const Row& row : rows) helps.emplace_back(row.help != nullptr ? row.help : row.name);
  return helps;
}

// The row named `name` (or its alias), or null; `anyCase` ignores the letters' case.
template <typename Row>
const Row* findChoice(const std::vector<Row>& rows, std::string_view name, bool anyCase = false) {
  auto same = [&](const char* candidate) {
    return candidate != nullptr && (anyCase ? sameNoCase(name, candidate) : name == candidate);
  };
  for (const Row& row : rows)
    if (same(row.name) || same(row.alias)) return &row;
  return nullptr;
}

// The row of `value`; every value has one.
template <typename Row, typename T>
const Row& choiceRow(const std::vector<Row>& rows, T value) {
  for (const Row& row : rows)
    if (row.value == value) return row;
  return rows.front();
}

}  // namespace dyadform

#endif
