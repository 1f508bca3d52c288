// The run's two ways through its passes build the same graph. With the framework's own
// property classes (the string property or the packed one for the texts) and no one
// watching, it reads the texts ahead and copies edge values as values; with a listener on any of its three properties,
// it reads each text and writes each value when the steps say. Random rows, each case run both ways on inputs built
// alike and compared node for node, edge for edge and value for value, both against a plain model of the passes; the
// listener sees every change of the steps, in their order.
#include "DyadformLibrary.h"

#include <marvola/BooleanProperty.h>
#include <marvola/DataSet.h>
#include <marvola/DoubleProperty.h>
#include <marvola/Graph.h>
#include <marvola/IntegerProperty.h>
#include <marvola/Observable.h>
#include <marvola/PackedStringProperty.h>
#include <marvola/PropertyInterface.h>
#include <marvola/StringProperty.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using mvl::edge;
using mvl::node;

enum class Texts {
  // "t<k>": a few bytes, held in a map slot.
  Short,
  // The empty text, texts of 7, 8, 15, 16, 17 and 40 bytes (around the word loads and the
  // slot's inline bytes), texts with a NUL inside; the two parts draw from the same texts.
  Mixed,
  // Mostly the empty text, the rest one byte.
  MostlyEmpty,
  // Around what a packed slot holds in itself: the empty text, 1 to 7 bytes, exactly 8,
  // longer ones up to past the arena's largest, and NULs inside short and long ones.
  SlotSizes,
};

// The class of the two part properties and of a string edge property.
enum class TextClass { String, Packed };

enum class EdgeType { String, Double, Integer, Boolean };

enum class Watched { P, Q, E };

// Which of the three parameters are one property.
enum class Shared {
  None,
  // "Node property 1" is also "Node property 2".
  BothParts,
  // "Node property 1" is also "Edge property" (a string property then).
  EdgeAndPart1,
};

struct PathCase {
  const char* name;
  std::uint64_t seed;
  std::size_t rows;
  // How many distinct texts each part draws from.
  std::size_t distinct1;
  std::size_t distinct2;
  Texts texts;
  EdgeType edgeType;
  Shared shared;
  bool rootInput;
  // The property the listener of the plain run is on.
  Watched watched;
  TextClass textClass = TextClass::String;
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

const PathCase kPathCases[] = {
    {"FewerRowsThanTheWindow", 1, 5, 3, 2, Texts::Short, EdgeType::Double, Shared::None, false, Watched::P},
    {"ShortTextsOftenRepeated", 2, 3000, 60, 7, Texts::Short, EdgeType::Double, Shared::None, false, Watched::Q},
    {"MixedLengthsInBothParts", 3, 4000, 400, 300, Texts::Mixed, EdgeType::String, Shared::None, true, Watched::E},
    {"ManyDistinctTexts", 4, 40000, 40000, 25000, Texts::Mixed, EdgeType::Integer, Shared::None, false, Watched::P},
    {"MostlyEmptyTexts", 5, 2000, 3, 5, Texts::MostlyEmpty, EdgeType::Boolean, Shared::None, true, Watched::Q},
    {"SamePropertyForBothParts", 6, 2500, 500, 500, Texts::Mixed, EdgeType::Double, Shared::BothParts, true,
     Watched::P},
    {"EdgePropertyIsAPartProperty", 7, 1500, 200, 30, Texts::Mixed, EdgeType::String, Shared::EdgeAndPart1, false,
     Watched::E},
    {"PackedFewerRowsThanTheWindow", 8, 6, 4, 3, Texts::SlotSizes, EdgeType::Double, Shared::None, false, Watched::Q,
     TextClass::Packed},
    {"PackedShortTexts", 9, 3000, 60, 7, Texts::Short, EdgeType::Integer, Shared::None, true, Watched::P,
     TextClass::Packed},
    {"PackedSlotSizesInBothParts", 10, 6000, 900, 400, Texts::SlotSizes, EdgeType::String, Shared::None, false,
     Watched::E, TextClass::Packed},
    {"PackedMixedLengths", 11, 20000, 15000, 9000, Texts::Mixed, EdgeType::Double, Shared::None, true, Watched::Q,
     TextClass::Packed},
    {"PackedMostlyEmpty", 12, 2000, 3, 5, Texts::MostlyEmpty, EdgeType::Boolean, Shared::None, false, Watched::P,
     TextClass::Packed},
    {"PackedSamePropertyForBothParts", 13, 2500, 500, 500, Texts::SlotSizes, EdgeType::Double, Shared::BothParts, true,
     Watched::P, TextClass::Packed},
    {"PackedEdgePropertyIsAPartProperty", 14, 2000, 300, 40, Texts::SlotSizes, EdgeType::String, Shared::EdgeAndPart1,
     false, Watched::E, TextClass::Packed},
};

// `marker` and k, filled up to `length` bytes after them or, with `numberLast`, between
// them, so that texts of one length differ in their first bytes or in their last.
std::string padded(char marker, std::size_t k, std::size_t length, bool numberLast) {
  const std::string number = std::to_string(k);
  const std::size_t fill = length > number.size() + 1 ? length - number.size() - 1 : 0;
  return numberLast ? marker + std::string(fill, '.') + number : marker + number + std::string(fill, '.');
}

// The k-th distinct text of a style; texts of different k differ.
std::string textOf(Texts style, std::size_t k) {
  switch (style) {
    case Texts::Short: return "t" + std::to_string(k);
    case Texts::MostlyEmpty: return k == 0 ? std::string() : std::string(1, static_cast<char>('a' + k));
    case Texts::SlotSizes: {
      if (k == 0) return std::string();
      // Few texts past the arena's largest: each takes 70 kB.
      if (k % 97 == 1) return padded('z', k, 70000, k % 2 == 0);
      switch (k % 6) {
        case 0: return padded('s', k, 1 + k / 6 % 7, k % 12 == 0);
        case 1: return padded('e', k, 8, k % 12 == 1);
        case 2: return padded('l', k, 9 + k / 6 % 60, k % 12 == 2);
        case 3: return std::string("n\0", 2) + std::to_string(k % 100000);
        case 4: return padded('m', k, 30, false) + std::string(1, '\0') + std::to_string(k);
        default: return std::string(1, '\0') + padded('x', k, 7, true);
      }
    }
    case Texts::Mixed: break;
  }
  if (k == 0) return std::string();
  switch (k % 8) {
    case 0: return padded('a', k, 7, k % 16 == 0);
    case 1: return padded('b', k, 8, k % 16 == 1);
    case 2: return padded('c', k, 15, k % 16 == 2);
    case 3: return padded('d', k, 16, k % 16 == 3);
    case 4: return padded('e', k, 17, k % 16 == 4);
    case 5: return padded('f', k, 40, k % 16 == 5);
    case 6: return std::string("g\0", 2) + std::to_string(k);
    default: return std::to_string(k);
  }
}

// Doubles whose text forms are the hard ones: NaNs of either sign and with a payload,
// both zeros, the infinities, the extremes, and random bit patterns.
double doubleFor(std::mt19937_64& random) {
  std::uint64_t bits = random();
  switch (bits % 12) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return -std::numeric_limits<double>::quiet_NaN();
    case 2:
      bits = 0x7FF8000000000123ull;  // a NaN with a payload
      break;
    case 3: return -0.0;
    case 4: return std::numeric_limits<double>::infinity();
    case 5: return -std::numeric_limits<double>::infinity();
    case 6: return std::numeric_limits<double>::denorm_min();
    case 7: return std::numeric_limits<double>::lowest();
    case 8: return 0.1;
    default: break;
  }
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Records every event of the properties it listens to.
class EventLog : public mvl::Observable {
 public:
  void treatEvent(const mvl::Event& event) override { events.push_back(event); }
  std::vector<mvl::Event> events;
};

struct Input {
  Input(const PathCase& c, const std::vector<std::pair<std::string, std::string>>& rows) : root(mvl::newGraph()) {
    graph = c.rootInput ? root.get() : root->addSubGraph("input");
    P = textProperty(c, "P");
    Q = c.shared == Shared::BothParts ? P : textProperty(c, "Q");
    switch (c.edgeType) {
      case EdgeType::String: E = c.shared == Shared::EdgeAndPart1 ? P : textProperty(c, "E"); break;
      case EdgeType::Double: E = root->getProperty<mvl::DoubleProperty>("E"); break;
      case EdgeType::Integer: E = root->getProperty<mvl::IntegerProperty>("E"); break;
      case EdgeType::Boolean: E = root->getProperty<mvl::BooleanProperty>("E"); break;
    }
    std::mt19937_64 random(c.seed * 7919);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const node n = graph->createNode();
      P->setNodeStringValue(n, rows[i].first);
      if (Q != P) Q->setNodeStringValue(n, rows[i].second);
      if (E == P) continue;
      switch (c.edgeType) {
        case EdgeType::String: E->setNodeStringValue(n, textOf(Texts::Mixed, random() % 50)); break;
        case EdgeType::Double: static_cast<mvl::DoubleProperty*>(E)->setNodeValue(n, doubleFor(random)); break;
        case EdgeType::Integer: {
          const int extremes[] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0, -1};
          const std::uint64_t pick = random();
          static_cast<mvl::IntegerProperty*>(E)->setNodeValue(
              n, pick % 5 == 0 ? extremes[(pick >> 8) % 4] : static_cast<int>(static_cast<std::uint32_t>(pick >> 16)));
          break;
        }
        case EdgeType::Boolean: static_cast<mvl::BooleanProperty*>(E)->setNodeValue(n, random() % 2 == 0); break;
      }
    }
    parameters.set("Node property 1", static_cast<mvl::PropertyInterface*>(P));
    parameters.set("Node property 2", static_cast<mvl::PropertyInterface*>(Q));
    parameters.set("Edge property", E);
  }

  mvl::PropertyInterface* textProperty(const PathCase& c, const std::string& name) const {
    if (c.textClass == TextClass::Packed) return root->getLocalProperty<mvl::PackedStringProperty>(name);
    return root->getProperty<mvl::StringProperty>(name);
  }

  bool run() {
    std::string errorMessage;
    return graph->applyAlgorithm("Dyadform", errorMessage, &parameters);
  }
  mvl::Graph* result() const { return graph->getParentGraph()->getSubGraph(P->getName() + "-> " + Q->getName()); }

  std::unique_ptr<mvl::Graph> root;
  mvl::Graph* graph = nullptr;
  mvl::PropertyInterface* P = nullptr;
  mvl::PropertyInterface* Q = nullptr;
  mvl::PropertyInterface* E = nullptr;
  mvl::DataSet parameters;
};

// Everything a run leaves in its subgraph, element by element: ids, texts of the three
// properties at every value-node, ends, labels and edge values at every edge. A double
// edge value is also kept as its bits, so that a sign or payload the text form does not
// show is compared as well.
struct Result {
  std::vector<std::string> nodes;
  std::vector<std::string> edges;
  std::vector<std::uint64_t> edgeBits;
};

Result resultOf(const Input& input) {
  Result out;
  const mvl::Graph* result = input.result();
  if (result == nullptr) return out;
  for (const node n : result->nodes())
    out.nodes.push_back(std::to_string(n.id) + " [" + input.P->getNodeStringValue(n) + "] [" +
                        input.Q->getNodeStringValue(n) + "] [" + input.E->getNodeStringValue(n) + "]");
  const mvl::PropertyInterface* labels = result->findProperty(result->getName());
  const auto* doubles = dynamic_cast<const mvl::DoubleProperty*>(input.E);
  for (const edge e : result->edges()) {
    out.edges.push_back(std::to_string(e.id) + " " + std::to_string(result->source(e).id) + "-" +
                        std::to_string(result->target(e).id) + " [" + labels->getEdgeStringValue(e) + "] [" +
                        input.E->getEdgeStringValue(e) + "]");
    if (doubles != nullptr) {
      const double value = doubles->getEdgeValue(e);
      std::uint64_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      out.edgeBits.push_back(bits);
    }
  }
  return out;
}

class DyadformPathsTest : public ::testing::TestWithParam<PathCase> {
 protected:
  void SetUp() override {
    std::string errorMessage;
    ASSERT_TRUE(dyadform_test::loadDyadform(errorMessage)) << errorMessage;
  }
};

TEST_P(DyadformPathsTest, ReadingAheadAndReadingInStepBuildTheSameGraph) {
  const PathCase& c = GetParam();
  std::mt19937_64 random(c.seed);
  std::vector<std::pair<std::string, std::string>> rows;
  for (std::size_t i = 0; i < c.rows; ++i) {
    // Skewed draws, so that some texts come back often and others once.
    const std::size_t k1 = static_cast<std::size_t>(random() % c.distinct1) % (1 + random() % c.distinct1);
    const std::size_t k2 = static_cast<std::size_t>(random() % c.distinct2);
    rows.emplace_back(textOf(c.texts, k1), textOf(c.texts, k2));
    // One property holds one text a node.
    if (c.shared == Shared::BothParts) rows.back().second = rows.back().first;
  }

  Input unseen(c, rows);
  ASSERT_TRUE(unseen.run());

  Input watchedInput(c, rows);
  mvl::PropertyInterface* watched = c.watched == Watched::P   ? watchedInput.P
                                    : c.watched == Watched::Q ? watchedInput.Q
                                                              : watchedInput.E;
  EventLog log;
  watched->addListener(&log);
  ASSERT_TRUE(watchedInput.run());
  watched->removeListener(&log);

  const Result fast = resultOf(unseen);
  const Result stepped = resultOf(watchedInput);
  ASSERT_EQ(fast.nodes.size(), stepped.nodes.size());
  ASSERT_EQ(fast.edges.size(), stepped.edges.size());
  for (std::size_t i = 0; i < fast.nodes.size(); ++i) ASSERT_EQ(fast.nodes[i], stepped.nodes[i]) << "node " << i;
  for (std::size_t i = 0; i < fast.edges.size(); ++i) ASSERT_EQ(fast.edges[i], stepped.edges[i]) << "edge " << i;
  EXPECT_EQ(fast.edgeBits, stepped.edgeBits);

  // The plain model of the passes: value-nodes in the order their texts are first met,
  // part 1 before part 2 within a row; one edge per row.
  std::map<std::string, std::size_t> part1, part2;
  std::vector<std::pair<int, std::string>> model;  // part, text
  for (const auto& [t1, t2] : rows) {
    if (part1.emplace(t1, model.size()).second) model.emplace_back(1, t1);
    if (part2.emplace(t2, model.size()).second) model.emplace_back(2, t2);
  }
  const mvl::Graph* result = watchedInput.result();
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->numberOfNodes(), model.size());
  ASSERT_EQ(result->numberOfEdges(), rows.size());
  const std::vector<node>& nodes = result->nodes();
  for (std::size_t i = 0; i < model.size(); ++i) {
    const mvl::PropertyInterface* own = model[i].first == 1 ? watchedInput.P : watchedInput.Q;
    ASSERT_EQ(own->getNodeStringValue(nodes[i]), model[i].second) << "node " << i;
  }
  const mvl::PropertyInterface* labels = result->findProperty(result->getName());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const edge e = result->edges()[i];
    ASSERT_EQ(result->source(e), nodes[part1[rows[i].first]]) << "edge " << i;
    ASSERT_EQ(result->target(e), nodes[part2[rows[i].second]]) << "edge " << i;
    ASSERT_EQ(labels->getEdgeStringValue(e), rows[i].first + "->" + rows[i].second) << "edge " << i;
  }

  // What the listener must have seen, in this order: in the first pass a before and an
  // after event for each value-node its property is written at; in the second, for
  // each edge the edge property is written at.
  std::vector<std::pair<mvl::EventType, unsigned int>> expected;
  for (std::size_t i = 0; i < model.size(); ++i) {
    const mvl::PropertyInterface* own = model[i].first == 1 ? watchedInput.P : watchedInput.Q;
    if (own != watched) continue;
    expected.emplace_back(mvl::EventType::BEFORE_SET_NODE_VALUE, nodes[i].id);
    expected.emplace_back(mvl::EventType::AFTER_SET_NODE_VALUE, nodes[i].id);
  }
  if (watchedInput.E == watched) {
    for (const edge e : result->edges()) {
      expected.emplace_back(mvl::EventType::BEFORE_SET_EDGE_VALUE, e.id);
      expected.emplace_back(mvl::EventType::AFTER_SET_EDGE_VALUE, e.id);
    }
  }
  ASSERT_EQ(log.events.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(log.events[i].sender, watched) << "event " << i;
    ASSERT_EQ(log.events[i].type, expected[i].first) << "event " << i;
    ASSERT_EQ(log.events[i].id, expected[i].second) << "event " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(RandomRows, DyadformPathsTest, ::testing::ValuesIn(kPathCases),
                         [](const ::testing::TestParamInfo<PathCase>& param) { return param.param.name; });

}  // namespace
