// The value container: what every id answers in either representation, the switching
// rule between them, the kept count, values handed back to the container that holds
// them, and the lines written when the state is impossible.
#include "ContainerProbe.h"

#include <marvola/MutableContainer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using mvltest::ContainerProbe;
using mvltest::ErrorCapture;
using mvltest::Representation;

// The largest unsigned int. It is not a usable id but a mark for "no id", and it is also the value
// of both bounds in an empty vector; 4294967294 is the last id that can be stored.
constexpr unsigned int NONE = 4294967295u;

// A null iterator gives an empty set. Order and repeated ids are lost in the set, so tests that
// use it check only which ids were yielded.
std::set<unsigned int> drain(mvl::Iterator<unsigned int>* it) {
  std::set<unsigned int> ids;
  std::unique_ptr<mvl::Iterator<unsigned int>> owned(it);
  while (owned && owned->hasNext()) ids.insert(owned->next());
  return ids;
}

// What the container must answer: a default and the ids that hold something else.
struct Model {
  std::string defaultValue;
  // Never holds a text equal to defaultValue, so its size is the count that the container must
  // report.
  std::map<unsigned int, std::string> values;

  // Setting the default erases the entry, and erasing an id that is not there does nothing.
  void set(unsigned int i, const std::string& v) {
    if (v == defaultValue)
      values.erase(i);
    else
      values[i] = v;
  }
  // Values held before are dropped with the old default, so afterwards each id answers v.
  void setAll(const std::string& v) {
    defaultValue = v;
    values.clear();
  }
  std::string get(unsigned int i) const {
    auto found = values.find(i);
    return found == values.end() ? defaultValue : found->second;
  }
  std::set<unsigned int> ids() const {
    std::set<unsigned int> keys;
    for (const auto& entry : values) keys.insert(entry.first);
    return keys;
  }
};

// Every id in [0, span) answers as the model does, and the kept count is the model's.
void expectSameAs(const Model& model, const mvl::MutableContainer<std::string>& c, unsigned int span) {
  // ASSERT in this helper leaves only the helper, not the test that called it. The count is
  // checked first, then the ids one by one.
  ASSERT_EQ(c.numberOfNonDefaultValues(), model.values.size());
  for (unsigned int i = 0; i < span; ++i) {
    // Starts as true, so an id at the default passes only if get really writes false.
    bool notDefault = true;
    ASSERT_EQ(c.get(i), model.get(i)) << "id " << i;
    ASSERT_EQ(c.get(i, notDefault), model.get(i)) << "id " << i;
    ASSERT_EQ(notDefault, model.values.count(i) == 1) << "id " << i;
  }
  EXPECT_EQ(drain(c.findAll(model.defaultValue, false)), model.ids());
}

// The same checks with the container held in one representation.
class PinnedContainer : public ::testing::TestWithParam<Representation> {
 protected:
  void SetUp() override { c.pin(GetParam()); }
  // Runs after each test of this fixture: while pinned, no operation may have changed the
  // representation. A test that calls setAll on c directly therefore has to pin again before it
  // ends.
  void TearDown() override { EXPECT_EQ(c.isHash(), GetParam() == Representation::HASH); }
  // setAll goes back to an empty vector; a check that calls it moves back.
  void setAll(const std::string& v) {
    c.setAll(v);
    c.pin(GetParam());
  }

  ContainerProbe<std::string> c;
};

INSTANTIATE_TEST_SUITE_P(BothRepresentations, PinnedContainer,
                         ::testing::Values(Representation::VECT, Representation::HASH),
                         [](const ::testing::TestParamInfo<Representation>& param) {
                           return param.param == Representation::VECT ? std::string("VECT") : std::string("HASH");
                         });

TEST_P(PinnedContainer, NewContainerAnswersTheEmptyTextEverywhere) {
  // The first and the last usable id and NONE itself; with nothing set they must all answer alike.
  for (unsigned int i : {0u, 1u, 17u, 4294967294u, NONE}) {
    bool notDefault = true;
    EXPECT_EQ(c.get(i), "");
    EXPECT_EQ(c.get(i, notDefault), "");
    EXPECT_FALSE(notDefault) << "id " << i;
  }
  EXPECT_EQ(c.numberOfNonDefaultValues(), 0u);
  EXPECT_TRUE(drain(c.findAll("", false)).empty());
  // drain takes null as empty, so this asks only that no id is yielded.
  EXPECT_TRUE(drain(c.findAll("x", true)).empty());
}

TEST_P(PinnedContainer, StoresAndOverwritesValues) {
  // Seven sets on five ids: 3 gets a new text and 40 gets the same text again, so the count must
  // end at 5.
  const std::vector<std::pair<unsigned int, std::string>> sets = {
      {40, "forty"}, {3, "three"}, {12, "twelve"}, {3, "THREE"}, {100, "hundred"}, {0, "zero"}, {40, "forty"}};
  Model model;
  for (const auto& s : sets) {
    c.set(s.first, s.second);
    model.set(s.first, s.second);
  }
  expectSameAs(model, c, 110);
  EXPECT_EQ(c.numberOfNonDefaultValues(), 5u);
}

TEST_P(PinnedContainer, ReturningToTheDefaultErasesButKeepsTheBounds) {
  c.set(3, "a");
  c.set(9, "b");
  c.set(20, "c");
  // The bounds are 3 and 20 here. Erasing does not shrink them, not even when the value at the
  // upper bound goes.
  const unsigned int low = c.lowBound(), high = c.highBound();
  const std::size_t slots = c.slots();

  c.set(9, "");
  bool notDefault = true;
  EXPECT_EQ(c.get(9, notDefault), "");
  EXPECT_FALSE(notDefault);
  EXPECT_EQ(c.numberOfNonDefaultValues(), 2u);
  // Three resets with nothing to erase: 9 was just cleared, 4 was never set and 500 lies outside
  // the range. None may lower the count or widen the range.
  c.set(9, "");
  c.set(4, "");
  c.set(500, "");
  // This one removes a held value at the upper bound, so the count falls from 2 to 1 and only id 3
  // is left.
  c.set(20, std::string());
  EXPECT_EQ(c.numberOfNonDefaultValues(), 1u);
  EXPECT_EQ(c.lowBound(), low);
  EXPECT_EQ(c.highBound(), high);
  EXPECT_EQ(c.slots(), slots);
  EXPECT_EQ(c.get(3), "a");
  EXPECT_EQ(drain(c.findAll("", false)), (std::set<unsigned int>{3}));
}

TEST_P(PinnedContainer, ATextEqualToTheDefaultIsTheDefault) {
  setAll("dflt");
  c.set(4, "x");
  // A separate string object with the same characters: the default is recognised by its text, not
  // by its address.
  const std::string sameText("dflt");
  c.set(4, sameText);
  bool notDefault = true;
  EXPECT_EQ(c.get(4, notDefault), "dflt");
  EXPECT_FALSE(notDefault);
  c.set(7, std::string("dflt"));
  EXPECT_EQ(c.numberOfNonDefaultValues(), 0u);
  EXPECT_TRUE(drain(c.findAll("dflt", false)).empty());
}

TEST_P(PinnedContainer, SetAllReleasesEverythingAndChangesTheDefault) {
  for (unsigned int i = 0; i < 30; i += 3) c.set(i, "v" + std::to_string(i));
  // Called on the container and not through the fixture, because the state that setAll itself
  // leaves is what gets checked: an empty vector with both bounds at NONE and no slots.
  c.setAll("all");
  EXPECT_TRUE(c.isVect());
  EXPECT_EQ(c.lowBound(), NONE);
  EXPECT_EQ(c.highBound(), NONE);
  EXPECT_EQ(c.slots(), 0u);
  Model model;
  model.setAll("all");
  expectSameAs(model, c, 40);
  // Back to the representation that TearDown expects.
  c.pin(GetParam());
}

TEST_P(PinnedContainer, ValuesTheContainerHoldsCanBeHandedBack) {
  c.set(3, "three, long enough to live on the heap");
  // get returns a reference into the container, so the argument is the very text being replaced.
  // It has to be copied before the old one is released; the text is long so that it does not fit
  // inside the string object.
  c.set(3, c.get(3));
  EXPECT_EQ(c.get(3), "three, long enough to live on the heap");
  // Id 8 lies outside the range, so the container has to make room while the argument still refers
  // to a text it holds.
  c.set(8, c.get(3));
  EXPECT_EQ(c.get(8), c.get(3));
  // Equal text at different addresses: each id has its own copy, so changing one cannot change the
  // other.
  EXPECT_NE(&c.get(8), &c.get(3));
  EXPECT_EQ(c.numberOfNonDefaultValues(), 2u);

  // A stored value as the new default: copied before the stored values go.
  setAll(c.get(3));
  Model model;
  model.setAll("three, long enough to live on the heap");
  expectSameAs(model, c, 20);

  // The default itself.
  setAll(c.get(12345));
  expectSameAs(model, c, 20);
  // Id 6 answers the default too, so this stores nothing.
  c.set(5, c.get(6));
  EXPECT_EQ(c.numberOfNonDefaultValues(), 0u);
}

TEST_P(PinnedContainer, TheNoneIdIsNeverStored) {
  // An empty vector has both bounds at NONE, so a bare range test would take NONE as inside. With
  // values at 2 and 6 it lies far above the range. Both situations are needed.
  for (bool filled : {false, true}) {
    SCOPED_TRACE(filled ? "filled" : "empty");
    if (filled) {
      c.set(2, "two");
      c.set(6, "six");
    }
    // Count, bounds and slots are noted before the call, since setting NONE may change none of
    // them.
    const unsigned int count = c.numberOfNonDefaultValues();
    const unsigned int low = c.lowBound(), high = c.highBound();
    const std::size_t slots = c.slots();
    ErrorCapture errors;

    c.set(NONE, "hidden");
    bool notDefault = true;
    EXPECT_EQ(c.get(NONE, notDefault), "");
    EXPECT_FALSE(notDefault);
    EXPECT_EQ(c.get(NONE), "");
    // Just outside the range on either side.
    EXPECT_EQ(c.get(1), "");
    EXPECT_EQ(c.get(7, notDefault), "");
    EXPECT_FALSE(notDefault);
    EXPECT_EQ(c.numberOfNonDefaultValues(), count);
    EXPECT_EQ(c.lowBound(), low);
    EXPECT_EQ(c.highBound(), high);
    EXPECT_EQ(c.slots(), slots);
    EXPECT_TRUE(drain(c.findAll("hidden")).empty());
    // The id is ignored silently: no line is written to the error output.
    EXPECT_EQ(errors.take(), "");
  }
}

TEST_P(PinnedContainer, MatchesAPlainModelUnderRandomOperations) {
  const std::vector<std::string> texts = {"", "a", "b", "a longer text that needs the heap", "d"};
  // The fixed seed repeats the same operations in each run, so a failing step can be found again
  // by its number.
  std::mt19937 rng(20240611u);
  std::uniform_int_distribution<unsigned int> id(0, 199);
  std::uniform_int_distribution<std::size_t> text(0, texts.size() - 1);
  std::uniform_int_distribution<int> kind(0, 99);
  Model model;
  for (int step = 0; step < 3000; ++step) {
    // Of the numbers 0 to 99, 0 calls setAll, 1 to 29 reset an id to the current default and the
    // other 70 set a text drawn from the list, which may also be the default.
    const int k = kind(rng);
    if (k == 0) {
      const std::string& v = texts[text(rng)];
      setAll(v);
      model.setAll(v);
    } else if (k < 30) {
      const unsigned int i = id(rng);
      c.set(i, model.defaultValue);
      model.set(i, model.defaultValue);
    } else {
      const unsigned int i = id(rng);
      const std::string& v = texts[text(rng)];
      c.set(i, v);
      model.set(i, v);
    }
    // The count is compared after each step. The full comparison reads all ids up to 209, past the
    // largest one drawn, and runs only at every fiftieth step.
    ASSERT_EQ(c.numberOfNonDefaultValues(), model.values.size()) << "step " << step;
    if (step % 50 == 0) {
      SCOPED_TRACE("step " + std::to_string(step));
      expectSameAs(model, c, 210);
    }
  }
  expectSameAs(model, c, 210);
}

// Ids set one after the other, and the representation expected after each set
// ('V' or 'H').
struct SwitchCase {
  const char* name;
  std::vector<unsigned int> ids;
  // One letter for each entry of ids; the test checks that the lengths agree before it reads them
  // together.
  const char* states;
};

// googletest finds this function by its argument type and prints the case by name instead of as
// raw bytes.
void PrintTo(const SwitchCase& sc, std::ostream* os) { *os << sc.name; }

class SwitchingThreshold : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchingThreshold, FollowsTheDensityOfTheSpan) {
  const SwitchCase& sc = GetParam();
  ContainerProbe<std::string> c;
  ASSERT_EQ(sc.ids.size(), std::string(sc.states).size());
  for (std::size_t k = 0; k < sc.ids.size(); ++k) {
    c.set(sc.ids[k], "v" + std::to_string(sc.ids[k]));
    // Checked after each set and not just at the end, because the rule is applied with the count
    // held before the set and the span that the new id would give.
    EXPECT_EQ(c.isHash() ? 'H' : 'V', sc.states[k]) << "after setting id " << sc.ids[k];
  }
  for (unsigned int i : sc.ids) EXPECT_EQ(c.get(i), "v" + std::to_string(i));
  EXPECT_EQ(c.numberOfNonDefaultValues(), sc.ids.size());
}

// The span is high - low + 1. With {0, 10} it is 11 and one value is held, less than 11 / 4, so
// the map takes over. With {5, 14} it is 10 and stays a vector although 1 is below 2.5: spans up
// to ten never switch. The cases at the top of the range repeat both sides of that limit where the
// ids are close to overflowing.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchingThreshold,
    ::testing::Values(SwitchCase{"ZeroToNineThenTen", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "VVVVVVVVVVV"},
                      SwitchCase{"ZeroThenTen", {0, 10}, "VH"}, SwitchCase{"TenThenZero", {10, 0}, "VH"},
                      SwitchCase{"FiveThenFifteen", {5, 15}, "VH"}, SwitchCase{"FiveThenFourteen", {5, 14}, "VV"},
                      SwitchCase{"TopOfTheRangeSpanTen", {4294967285u, 4294967294u}, "VV"},
                      SwitchCase{"TopOfTheRangeSpanEleven", {4294967284u, 4294967294u}, "VH"},
                      // A quarter of a span of 12 is 3: fewer values before the set switch,
                      // exactly 3 do not.
                      SwitchCase{"BelowAQuarter", {0, 1, 11}, "VVH"},
                      SwitchCase{"AQuarterIsNotBelow", {0, 1, 2, 11}, "VVVV"}),
    [](const ::testing::TestParamInfo<SwitchCase>& param) { return std::string(param.param.name); });

TEST(MutableContainerSwitching, HashReturnsToVectorAboveThreeEighthsOfTheSpan) {
  // The span, and the count before a set from which that set goes back to the vector:
  // the first count above 0.375 x span (6 of 16 is exactly the limit and stays).
  const std::vector<std::pair<unsigned int, unsigned int>> cases = {{16, 7}, {100, 38}};
  for (const auto& sc : cases) {
    const unsigned int span = sc.first, switching = sc.second;
    SCOPED_TRACE("span " + std::to_string(span));
    ContainerProbe<std::string> c;
    // The two ends fix the span before it is filled: the second set sees one held value, below a
    // quarter of 16 or 100, and moves to the map. Later ids fall inside, so the bounds stay.
    c.set(0, "v");
    c.set(span - 1, "v");
    ASSERT_TRUE(c.isHash());
    ASSERT_EQ(c.lowBound(), 0u);
    ASSERT_EQ(c.highBound(), span - 1);
    unsigned int id = 1;
    while (c.isHash()) {
      const unsigned int before = c.numberOfNonDefaultValues();
      // Ends the test if the container never leaves the map; the loop would otherwise go on.
      ASSERT_LE(before, switching);
      c.set(id++, "v");
      // With a span of 16 the limit is 6: the set that finds 6 values stays in the map, the one
      // that finds 7 goes back to the vector. With 100 the limit is 37.5, so it is the set that
      // finds 38.
      EXPECT_EQ(c.isVect(), before >= switching) << "count before the set " << before;
    }
    // The set that switches also stores its own value.
    EXPECT_EQ(c.numberOfNonDefaultValues(), switching + 1);
    EXPECT_FALSE(c.hasMap());
    EXPECT_EQ(c.lowBound(), 0u);
    EXPECT_EQ(c.highBound(), span - 1);
    EXPECT_EQ(c.slots(), span);
    // Filled are the ids from 0 up to the last one set, and the upper end; those between them hold
    // the default.
    for (unsigned int i = 0; i < span; ++i) EXPECT_EQ(c.get(i), i < id || i == span - 1 ? "v" : "") << "id " << i;

    // Above a quarter the vector stays.
    c.set(span / 2 + 1, "w");
    // With a span of 16, eight values are held here and the vector is left only below 4. As the
    // way back needs more than 6, a count between the two limits keeps whichever representation is
    // in use.
    EXPECT_TRUE(c.isVect());
  }
}

TEST(MutableContainerSwitching, SettingTheDefaultNeverSwitches) {
  ContainerProbe<std::string> c;
  c.set(0, "v");
  // A default is never stored, so a distant id neither widens the range nor triggers the switching
  // rule: one slot remains.
  c.set(1000000, "");
  EXPECT_TRUE(c.isVect());
  EXPECT_EQ(c.slots(), 1u);
  EXPECT_EQ(c.highBound(), 0u);

  c.set(100, "v");
  ASSERT_TRUE(c.isHash());
  // Clears both held values, at 0 and at 100. Even with nothing left the map stays, because
  // setting the default does not run the rule.
  for (unsigned int i = 0; i <= 100; ++i) c.set(i, "");
  EXPECT_TRUE(c.isHash());
  EXPECT_EQ(c.numberOfNonDefaultValues(), 0u);
}

TEST(MutableContainerSwitching, RebuildsTakeTheirBoundsFromTheHeldValues) {
  ContainerProbe<std::string> c;
  for (unsigned int i = 0; i < 10; ++i) c.set(i, "v");
  // Only id 0 keeps a value, while the vector's range still runs from 0 to 9.
  for (unsigned int i = 1; i < 10; ++i) c.set(i, "");
  c.set(100, "w");
  ASSERT_TRUE(c.isHash());
  EXPECT_EQ(c.lowBound(), 0u);
  EXPECT_EQ(c.highBound(), 100u);

  c.toVect();
  EXPECT_EQ(c.lowBound(), 0u);
  EXPECT_EQ(c.highBound(), 100u);
  // One slot for each id from 0 to 100, though only two of them hold a value.
  EXPECT_EQ(c.slots(), 101u);
  EXPECT_EQ(c.numberOfNonDefaultValues(), 2u);

  // Resetting id 0 leaves the lower bound at 0. The rebuild that follows looks at the values still
  // held and finds only id 100, so both bounds become 100.
  c.set(0, "");
  c.toHash();
  EXPECT_EQ(c.lowBound(), 100u);
  EXPECT_EQ(c.highBound(), 100u);
  EXPECT_EQ(c.numberOfNonDefaultValues(), 1u);
}

TEST(MutableContainerSwitching, MatchesAPlainModelThroughBothSwitches) {
  ContainerProbe<std::string> c;
  Model model;
  bool sawHash = false, sawVectAfterHash = false;
  // Applies the same set to both sides and notes the representations passed through. The second
  // flag needs the first, so it means a return to the vector and not the starting state.
  auto set = [&](unsigned int i, const std::string& v) {
    c.set(i, v);
    model.set(i, v);
    ASSERT_EQ(c.numberOfNonDefaultValues(), model.values.size());
    if (c.isHash()) sawHash = true;
    if (sawHash && c.isVect()) sawVectAfterHash = true;
  };
  for (unsigned int i = 0; i < 50; ++i) set(i, "dense");
  set(10000, "far");
  // By now id 10000 has stretched the span to 10001 with 50 values held, far below a quarter, so
  // these resets run on the map.
  for (unsigned int i = 20; i < 30; ++i) set(i, "");
  // Three of four ids receive a text, nearly 6000 values in all, which passes three eighths of
  // 10001 (about 3750) and brings the vector back.
  for (unsigned int i = 50; i <= 8000; ++i) set(i, i % 4 == 0 ? "" : "fill");
  std::mt19937 rng(7u);
  std::uniform_int_distribution<unsigned int> id(0, 10005);
  for (int step = 0; step < 5000; ++step) set(id(rng), step % 4 == 0 ? "" : "r" + std::to_string(step % 7));
  // Without these two checks the comparison could pass while the container had stayed in one
  // representation.
  EXPECT_TRUE(sawHash);
  EXPECT_TRUE(sawVectAfterHash);
  expectSameAs(model, c, 10010);
}

TEST(MutableContainerSwitching, TheNoneIdIsIgnoredWhileSwitchingIsOn) {
  ContainerProbe<std::string> c;
  c.set(0, "a");
  // NONE has to be dropped before the switching rule sees it; taken as an id, it would stretch the
  // range over all unsigned values.
  c.set(NONE, "x");
  EXPECT_TRUE(c.isVect());
  EXPECT_EQ(c.slots(), 1u);
  EXPECT_EQ(c.highBound(), 0u);
  EXPECT_EQ(c.numberOfNonDefaultValues(), 1u);
  EXPECT_EQ(c.get(NONE), "");
}

TEST(MutableContainerRepresentation, SwitchesRelinkTheValuesWithoutCopyingThem) {
  ContainerProbe<std::string> c;
  // Pinned because 7, 3 and 30 alone would switch: a span of 28 with two values held is below a
  // quarter.
  c.pin(Representation::VECT);
  const std::vector<unsigned int> ids = {7, 3, 30, 12};
  for (unsigned int i : ids) c.set(i, "value " + std::to_string(i));
  std::map<unsigned int, const std::string*> where;
  // Addresses, not texts: a value that was copied during a switch would compare equal but live
  // somewhere else.
  for (unsigned int i : ids) where[i] = &c.get(i);
  // Id 4 lies inside the range without a value, so this is the address of the default, which must
  // survive both switches as well.
  const std::string* dflt = &c.get(4);

  c.toHash();
  EXPECT_TRUE(c.isHash());
  EXPECT_FALSE(c.hasVector());
  EXPECT_TRUE(c.hasMap());
  EXPECT_EQ(c.lowBound(), 3u);
  EXPECT_EQ(c.highBound(), 30u);
  for (unsigned int i : ids) EXPECT_EQ(&c.get(i), where[i]) << "id " << i;
  EXPECT_EQ(&c.get(4), dflt);
  EXPECT_EQ(c.numberOfNonDefaultValues(), ids.size());

  c.toVect();
  EXPECT_TRUE(c.isVect());
  EXPECT_TRUE(c.hasVector());
  EXPECT_FALSE(c.hasMap());
  EXPECT_EQ(c.lowBound(), 3u);
  EXPECT_EQ(c.highBound(), 30u);
  // 30 - 3 + 1 slots: the rebuilt vector covers just the span of the held ids.
  EXPECT_EQ(c.slots(), 28u);
  for (unsigned int i : ids) EXPECT_EQ(&c.get(i), where[i]) << "id " << i;
  EXPECT_EQ(&c.get(4), dflt);
  EXPECT_EQ(c.numberOfNonDefaultValues(), ids.size());
}

TEST(MutableContainerRepresentation, AnEmptyContainerSwitchesBothWays) {
  ContainerProbe<std::string> c;
  c.toHash();
  EXPECT_TRUE(c.isHash());
  EXPECT_EQ(c.lowBound(), NONE);
  // An empty map has its lower bound at NONE and its upper bound at 0, an inverted range that
  // contains no id. The empty vector uses NONE for both.
  EXPECT_EQ(c.highBound(), 0u);
  EXPECT_EQ(c.get(0), "");
  c.toVect();
  EXPECT_TRUE(c.isVect());
  EXPECT_EQ(c.lowBound(), NONE);
  EXPECT_EQ(c.highBound(), NONE);
  EXPECT_EQ(c.slots(), 0u);
  // A container that went both ways while empty still accepts its first value.
  c.set(5, "five");
  EXPECT_EQ(c.get(5), "five");
}

// One operation run in an impossible state, on a container that holds "a" at id 0,
// and the whole text it must write.
struct StateErrorCase {
  const char* name;
  // Called with the state already broken. It may restore the state itself to look at what the
  // operation left behind.
  std::function<void(ContainerProbe<std::string>&)> run;
  std::string lines;
};

void PrintTo(const StateErrorCase& sc, std::ostream* os) { *os << sc.name; }

class StateError : public ::testing::TestWithParam<StateErrorCase> {};

TEST_P(StateError, WritesTheSignatureLineAndReturnsANeutralResult) {
  ContainerProbe<std::string> c;
  c.set(0, "a");
  // The capture starts before the state is broken, so it sees each line that the operation writes.
  ErrorCapture errors;
  c.breakState();
  GetParam().run(c);
  // The state is put back before c is destroyed, or the destructor would meet the impossible state
  // as well and write its own line.
  c.restoreState();
  // The whole text is compared, so a surplus line fails as much as a missing one.
  EXPECT_EQ(errors.take(), GetParam().lines);
}

// Follows the signature directly, without a space or line break between them.
const std::string TAIL = "unexpected state value (serious bug)\n";

INSTANTIATE_TEST_SUITE_P(
    Operations, StateError,
    ::testing::Values(
        StateErrorCase{"Get",
                       [](ContainerProbe<std::string>& c) { EXPECT_EQ(c.get(0), ""); },
                       "typename mvl::StoredType<TYPE>::ReturnedConstValue mvl::MutableContainer<TYPE>::get(unsigned "
                       "int) const [with TYPE = std::basic_string<char>; typename "
                       "mvl::StoredType<TYPE>::ReturnedConstValue = const std::basic_string<char>&]" +
                           TAIL},
        StateErrorCase{"GetNotDefault",
                       [](ContainerProbe<std::string>& c) {
                         // Starts as true: the failing get must still set it to false, so the
                         // caller does not take the empty text for a held value.
                         bool notDefault = true;
                         EXPECT_EQ(c.get(0, notDefault), "");
                         EXPECT_FALSE(notDefault);
                       },
                       "typename mvl::StoredType<TYPE>::ReturnedValue mvl::MutableContainer<TYPE>::get(unsigned int, "
                       "bool&) const [with TYPE = std::basic_string<char>; typename "
                       "mvl::StoredType<TYPE>::ReturnedValue = std::basic_string<char>&]" +
                           TAIL},
        StateErrorCase{"FindAll",
                       [](ContainerProbe<std::string>& c) { EXPECT_EQ(c.findAll("a", true), nullptr); },
                       "mvl::IteratorValue* mvl::MutableContainer<TYPE>::findAllValues(const TYPE&, bool) const "
                       "[with TYPE = std::basic_string<char>]" +
                           TAIL},
        // The default is refused before the state is looked at.
        StateErrorCase{"FindAllOfTheDefault",
                       [](ContainerProbe<std::string>& c) { EXPECT_EQ(c.findAll("", true), nullptr); }, ""},
        StateErrorCase{"SetInsideTheUnswitchedSpan",
                       [](ContainerProbe<std::string>& c) {
                         // Id 5 gives a span of 6, too small for the switching rule to act, so
                         // only the line of set appears. The next case uses id 20, a span of 21,
                         // where compress writes its line before set does.
                         c.set(5, "b");
                         c.restoreState();
                         // Read back with a valid state: the failed set stored nothing and did not
                         // raise the count.
                         EXPECT_EQ(c.get(5), "");
                         EXPECT_EQ(c.numberOfNonDefaultValues(), 1u);
                       },
                       "void mvl::MutableContainer<TYPE>::set(unsigned int, const TYPE&) [with TYPE = "
                       "std::basic_string<char>]" +
                           TAIL},
        StateErrorCase{"SetRunsTheSwitchingRuleFirst",
                       [](ContainerProbe<std::string>& c) { c.set(20, "b"); },
                       "void mvl::MutableContainer<TYPE>::compress(unsigned int, unsigned int, unsigned int) [with "
                       "TYPE = std::basic_string<char>]" +
                           TAIL +
                           "void mvl::MutableContainer<TYPE>::set(unsigned int, const TYPE&) [with TYPE = "
                           "std::basic_string<char>]" +
                           TAIL},
        StateErrorCase{"SetToTheDefault",
                       [](ContainerProbe<std::string>& c) {
                         // The reset fails as well and leaves the held "a" in place.
                         c.set(0, "");
                         c.restoreState();
                         EXPECT_EQ(c.get(0), "a");
                       },
                       "void mvl::MutableContainer<TYPE>::set(unsigned int, const TYPE&) [with TYPE = "
                       "std::basic_string<char>]" +
                           TAIL},
        StateErrorCase{"SetAllLeavesAnEmptyVector",
                       [](ContainerProbe<std::string>& c) {
                         // The value at id 0 is abandoned with the impossible state: drop it first.
                         c.restoreState();
                         c.set(0, "");
                         c.breakState();
                         c.setAll("z");
                         // setAll writes its line but still ends in a valid empty vector, so the
                         // calls that follow work normally and add no lines.
                         EXPECT_TRUE(c.isVect());
                         EXPECT_EQ(c.get(0), "z");
                         c.set(3, "three");
                         EXPECT_EQ(c.get(3), "three");
                         EXPECT_EQ(c.numberOfNonDefaultValues(), 1u);
                         // Pairs with the restoreState that the test calls after this function.
                         c.breakState();
                       },
                       "void mvl::MutableContainer<TYPE>::setAll(const TYPE&) [with TYPE = std::basic_string<char>]" +
                           TAIL}),
    [](const ::testing::TestParamInfo<StateErrorCase>& param) { return std::string(param.param.name); });

TEST(StateErrorOnDestruction, WritesTheDestructorsLine) {
  ErrorCapture errors;
  // Made with new so that the destructor runs at the delete, before the captured text is read. The
  // container holds no value that would be abandoned with the broken state.
  auto* c = new ContainerProbe<std::string>();
  c->breakState();
  delete c;
  EXPECT_EQ(errors.take(),
            "mvl::MutableContainer<TYPE>::~MutableContainer() [with TYPE = std::basic_string<char>]" + TAIL);
}

// The scalar instances name their own types, as the compiler spells them.
template <typename TYPE>
std::string brokenGetLines(TYPE value) {
  // Collects three lines, in the order in which expectedGetLines joins them: get, get with the
  // flag, set.
  ContainerProbe<TYPE> c;
  c.set(0, value);
  ErrorCapture errors;
  c.breakState();
  bool notDefault = true;
  // The neutral result is the zero of the type: 0, 0.0 or false.
  EXPECT_EQ(c.get(0), TYPE());
  EXPECT_EQ(c.get(0, notDefault), TYPE());
  // Id 1 next to id 0 keeps the span at 2, so no line from compress comes between.
  c.set(1, value);
  c.restoreState();
  return errors.take();
}

// Scalars are returned by value, so both get signatures end in the bare type, where the string
// instance names a reference.
std::string expectedGetLines(const std::string& type) {
  return "typename mvl::StoredType<TYPE>::ReturnedConstValue mvl::MutableContainer<TYPE>::get(unsigned int) const "
         "[with TYPE = " +
         type + "; typename mvl::StoredType<TYPE>::ReturnedConstValue = " + type + "]" + TAIL +
         "typename mvl::StoredType<TYPE>::ReturnedValue mvl::MutableContainer<TYPE>::get(unsigned int, bool&) const "
         "[with TYPE = " +
         type + "; typename mvl::StoredType<TYPE>::ReturnedValue = " + type + "]" + TAIL +
         "void mvl::MutableContainer<TYPE>::set(unsigned int, const TYPE&) [with TYPE = " + type + "]" + TAIL;
}

TEST(StateErrorOfScalars, NamesTheValueType) {
  // The arguments differ from the default of their type, so a value really is held at id 0 when
  // get fails.
  EXPECT_EQ(brokenGetLines<double>(2.5), expectedGetLines("double"));
  EXPECT_EQ(brokenGetLines<int>(42), expectedGetLines("int"));
  EXPECT_EQ(brokenGetLines<bool>(true), expectedGetLines("bool"));
}

// Scalars are stored by value; the same paths as for strings.
template <typename TYPE>
class ScalarContainer : public ::testing::Test {};

using ScalarTypes = ::testing::Types<int, double>;
TYPED_TEST_SUITE(ScalarContainer, ScalarTypes);

TYPED_TEST(ScalarContainer, StoresSwitchesAndResets) {
  using T = TypeParam;
  for (Representation r : {Representation::VECT, Representation::HASH}) {
    SCOPED_TRACE(r == Representation::VECT ? "VECT" : "HASH");
    ContainerProbe<T> c;
    // Unpinned, 3 and 40 would move to the map at once: one value held in a span of 38.
    c.pin(r);
    bool notDefault = true;
    EXPECT_EQ(c.get(5, notDefault), T(0));
    EXPECT_FALSE(notDefault);
    c.set(3, T(7));
    c.set(40, T(9));
    c.set(3, T(8));
    EXPECT_EQ(c.get(3, notDefault), T(8));
    EXPECT_TRUE(notDefault);
    EXPECT_EQ(c.get(40), T(9));
    EXPECT_EQ(c.get(10), T(0));
    // Three sets on two ids; writing 8 over 7 does not count again.
    EXPECT_EQ(c.numberOfNonDefaultValues(), 2u);
    EXPECT_EQ(drain(c.findAll(T(0), false)), (std::set<unsigned int>{3, 40}));
    EXPECT_EQ(drain(c.findAll(T(9), true)), (std::set<unsigned int>{40}));
    EXPECT_EQ(c.findAll(T(0), true), nullptr);

    // Lets the switching rule act again. The two branches below then leave the pinned
    // representation in opposite directions, and the values must survive either way.
    c.unpin();
    if (r == Representation::VECT) {
      // The range now runs from 3 to 1000 with two values held, far below a quarter of 998.
      c.set(1000, T(1));
      EXPECT_TRUE(c.isHash());
    } else {
      c.toVect();
      EXPECT_TRUE(c.isVect());
    }
    EXPECT_EQ(c.get(3), T(8));
    EXPECT_EQ(c.get(40), T(9));

    c.set(3, T(0));
    EXPECT_EQ(c.get(3, notDefault), T(0));
    EXPECT_FALSE(notDefault);
    // Drops the value still held at 40, so that id answers the new default 5 and setting 5 stores
    // nothing.
    c.setAll(T(5));
    EXPECT_EQ(c.get(40), T(5));
    EXPECT_EQ(c.numberOfNonDefaultValues(), 0u);
    c.set(2, T(5));
    EXPECT_EQ(c.numberOfNonDefaultValues(), 0u);
  }
}

TEST(ScalarContainerDouble, ANaNDefaultIsRecognised) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ContainerProbe<double> c;
  c.setAll(nan);
  // NaN is unequal to itself, so a plain == would take this for a value that differs from the
  // default and count it.
  c.set(4, nan);
  EXPECT_EQ(c.numberOfNonDefaultValues(), 0u);
  c.set(4, 1.5);
  EXPECT_EQ(c.numberOfNonDefaultValues(), 1u);
  // Going back to NaN must erase the 1.5, not store a second kind of default.
  c.set(4, nan);
  EXPECT_EQ(c.numberOfNonDefaultValues(), 0u);
  // EXPECT_EQ would fail on NaN whatever get returns, hence isnan.
  EXPECT_TRUE(std::isnan(c.get(4)));
  EXPECT_EQ(c.findAll(nan, true), nullptr);
}

}  // namespace
