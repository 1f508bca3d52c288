#include "Keywords.h"

#include "model/ColumnType.h"
#include "model/ProjectionWeight.h"
#include "shape/EdgeMerge.h"

#include <algorithm>
#include <string_view>

namespace dyadform::python {

namespace {

// What may follow an option in a message and is shown in the keyword's own form.
enum class Value {
  NONE,  // the keyword alone: "part1="
  WORD,  // a choice: aggregate="mean"
  RULE,  // COLUMN=VALUE: types={"w": "double"}
};

struct Keyword {
  std::string_view option;
  std::string_view keyword;
  Value value;
  // For WORD, whether a word is one of the option's choices.
  bool (*choice)(std::string_view);
  // For RULE, whether the column ends at the last "=" (a type never holds one).
  bool lastEquals;
};

bool aggregateChoice(std::string_view word) {
  Aggregate aggregate;
  return parseAggregate(word, aggregate);
}

bool edgesChoice(std::string_view word) {
  EdgePolicy policy;
  return parseEdgePolicy(word, policy);
}

bool weightChoice(std::string_view word) {
  ProjectionWeight weight;
  return parseProjectionWeight(word, weight);
}

// Longer options first where one begins another (--edges, --edge).
constexpr Keyword KEYWORDS[] = {
    {"--part1", "part1", Value::NONE, nullptr, false},
    {"--part2", "part2", Value::NONE, nullptr, false},
    {"--edges", "edges", Value::WORD, edgesChoice, false},
    {"--edge", "edge", Value::NONE, nullptr, false},
    {"--delimiter", "delimiter", Value::NONE, nullptr, false},
    {"--type", "types", Value::RULE, nullptr, true},
    {"--split", "split", Value::RULE, nullptr, false},
    {"--trim", "trim", Value::NONE, nullptr, false},
    {"--aggregate", "aggregate", Value::WORD, aggregateChoice, false},
    {"--node-attr", "node_attrs", Value::RULE, nullptr, false},
    {"--compress", "compress", Value::NONE, nullptr, false},
    {"--threads", "threads", Value::NONE, nullptr, false},
    {"--time-unit", "time_unit", Value::NONE, nullptr, false},
    {"--time", "time", Value::NONE, nullptr, false},
    // project()'s.
    {"--weight", "weight", Value::WORD, weightChoice, false},
    {"--window", "window", Value::NONE, nullptr, false},
    {"--step", "step", Value::NONE, nullptr, false},
    {"--within", "within", Value::NONE, nullptr, false},
};

bool optionCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

// A Python string literal of `text`.
std::string quoted(std::string_view text) {
  std::string literal = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') literal += '\\';
    literal += c;
  }
  return literal + "\"";
}

// The keyword for the option at `at` of `message`, and through `end` where what it
// replaces ends. An option that a sentence is about ("--node-attr takes ...") is named
// bare, as the module's own messages name their keywords; one given as a hint, with "=".
std::string keywordAt(const std::string& message, std::size_t at, const Keyword& keyword, std::size_t& end) {
  const bool subject = at == 0 || message.compare(at - std::min<std::size_t>(at, 2), 2, "; ") == 0;
  std::string named = std::string(keyword.keyword) + "=";
  end = at + keyword.option.size();
  if (end >= message.size() || message[end] != ' ') return named;
  if (keyword.value == Value::NONE) return subject ? std::string(keyword.keyword) : named;
  const std::size_t start = end + 1;
  if (keyword.value == Value::WORD) {
    std::size_t stop = start;
    while (stop < message.size() && message[stop] >= 'a' && message[stop] <= 'z') ++stop;
    std::string_view word(message.data() + start, stop - start);
    if (!keyword.choice(word)) return subject ? std::string(keyword.keyword) : named;
    end = stop;
    return named + quoted(word);
  }
  // A rule runs to the end of its sentence: the message's end, "; " or ")"; or, quoted
  // for a shell ('author=; '), to its closing quote.
  std::size_t stop = std::min({message.size(), message.find("; ", start), message.find(')', start)});
  std::string_view rule(message.data() + start, stop - start);
  const std::size_t closing = message[start] == '\'' ? message.find('\'', start + 1) : std::string::npos;
  if (closing != std::string::npos) {
    rule = std::string_view(message.data() + start + 1, closing - start - 1);
    stop = closing + 1;
  }
  // COLUMN=VALUE, a value of one word ("double", "first") unless quoted.
  std::size_t equals = keyword.lastEquals ? rule.rfind('=') : rule.find('=');
  if (equals == std::string_view::npos || equals == 0 || equals + 1 == rule.size() ||
      (closing == std::string::npos && rule.find(' ', equals) != std::string_view::npos))
    return subject ? std::string(keyword.keyword) : named;
  end = stop;
  return named + "{" + quoted(rule.substr(0, equals)) + ": " + quoted(rule.substr(equals + 1)) + "}";
}

}  // namespace

std::string withKeywords(const std::string& message) {
  std::string out;
  std::size_t done = 0;
  for (std::size_t at = message.find("--"); at != std::string::npos; at = message.find("--", at + 1)) {
    if (at < done || (at > 0 && optionCharacter(message[at - 1]))) continue;
    for (const Keyword& keyword : KEYWORDS) {
      std::size_t after = at + keyword.option.size();
      if (message.compare(at, keyword.option.size(), keyword.option) != 0 ||
          (after < message.size() && optionCharacter(message[after])))
        continue;
      out.append(message, done, at - done);
      out += keywordAt(message, at, keyword, done);
      break;
    }
  }
  return out.append(message, done, std::string::npos);
}

}  // namespace dyadform::python
