// The element adapters: UINTIterator turns ids into elements, GraphEltIterator lets
// through only the elements of one graph, asking the graph once per element drawn.
#include <marvola/AbstractProperty.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "PropertyTestSupport.h"

namespace {

using mvl::edge;
using mvl::node;
using mvltest::drainIds;
using mvltest::ListIterator;
using mvltest::MembershipGraph;

// How many membership questions of the element's own kind, and of the other kind.
int askedOwnKind(const MembershipGraph& g, node) { return g.containsNodeCalls; }
// The overloads are picked by the type of the element argument, whose value is unused, so a typed
// test can ask with a default T().
int askedOwnKind(const MembershipGraph& g, edge) { return g.containsEdgeCalls; }
int askedOtherKind(const MembershipGraph& g, node) { return g.containsEdgeCalls; }
int askedOtherKind(const MembershipGraph& g, edge) { return g.containsNodeCalls; }

// Builds typed elements from plain ids, so that the tests below can be written once for nodes and
// edges.
template <typename T>
std::vector<T> elements(const std::vector<unsigned int>& ids) {
  std::vector<T> result;
  result.reserve(ids.size());
  for (unsigned int id : ids) result.push_back(T(id));
  return result;
}

// Each typed test runs twice, with T as node and as edge, and gets a fresh graph whose counters
// start at zero.
template <typename T>
class GraphEltIteratorTest : public ::testing::Test {
 protected:
  int asked() const { return askedOwnKind(graph, T()); }

  // Holds ids 2 and 4 both as nodes and as edges: only the question of the element's
  // own kind may be asked.
  MembershipGraph graph{{2, 4}, {2, 4}};
};

using ElementTypes = ::testing::Types<node, edge>;
TYPED_TEST_SUITE(GraphEltIteratorTest, ElementTypes);

// Traces ids 1 to 5 through a graph holding 2 and 4: the filter stops at 2, then at 4, then runs
// to the end at 5, so it is one accepted element ahead of its caller.
TYPED_TEST(GraphEltIteratorTest, DrawsAheadOnlyAsFarAsTheNextAcceptedElement) {
  // The filter takes ownership of the wrapped iterator; this raw pointer is kept for reading the
  // counters and is valid while the filter lives.
  auto* wrapped = new ListIterator<TypeParam>(elements<TypeParam>({1, 2, 3, 4, 5}));
  std::unique_ptr<mvl::Iterator<TypeParam>> it(new GraphEltIterator<TypeParam>(&this->graph, wrapped));

  EXPECT_EQ(wrapped->pos, 2u) << "construction draws e1 and e2";
  EXPECT_EQ(this->asked(), 2);
  ASSERT_TRUE(it->hasNext());

  EXPECT_EQ(it->next().id, 2u);
  EXPECT_EQ(wrapped->pos, 4u) << "the first next draws e3 and e4";
  EXPECT_EQ(this->asked(), 4);
  ASSERT_TRUE(it->hasNext());

  // Before 4 is handed out its successor is looked for: 5 is drawn and refused, so hasNext turns
  // false.
  EXPECT_EQ(it->next().id, 4u);
  EXPECT_EQ(wrapped->pos, 5u);
  EXPECT_EQ(this->asked(), 5);
  EXPECT_FALSE(it->hasNext());

  // Exhausted: nothing more is drawn or asked, and the last drawn element comes back.
  const int drawn = wrapped->nextCalls;
  // 5 was refused by the graph, yet next answers it once hasNext is false, so a caller must test
  // hasNext first.
  EXPECT_EQ(it->next().id, 5u);
  EXPECT_EQ(it->next().id, 5u);
  EXPECT_EQ(wrapped->nextCalls, drawn);
  EXPECT_EQ(this->asked(), 5);
  EXPECT_FALSE(it->hasNext());

  // Ids 2 and 4 exist as both kinds, so a question of the wrong kind would still get the right
  // answer and show up in this count alone.
  EXPECT_EQ(askedOtherKind(this->graph, TypeParam()), 0);
  EXPECT_EQ(wrapped->misuses, 0) << "the wrapped next is called only after its hasNext answered true";
}

TYPED_TEST(GraphEltIteratorTest, HasNextOnlyReadsItsFlag) {
  auto* wrapped = new ListIterator<TypeParam>(elements<TypeParam>({2, 3}));
  std::unique_ptr<mvl::Iterator<TypeParam>> it(new GraphEltIterator<TypeParam>(&this->graph, wrapped));
  // The counts are taken after construction, which has already drawn and accepted 2.
  const int hasNextCalls = wrapped->hasNextCalls;
  const int asked = this->asked();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(it->hasNext());
  EXPECT_EQ(wrapped->hasNextCalls, hasNextCalls);
  EXPECT_EQ(wrapped->pos, 1u);
  EXPECT_EQ(this->asked(), asked);
}

TYPED_TEST(GraphEltIteratorTest, EmptyWrappedIteratorGivesTheInvalidElement) {
  auto* wrapped = new ListIterator<TypeParam>({});
  std::unique_ptr<mvl::Iterator<TypeParam>> it(new GraphEltIterator<TypeParam>(&this->graph, wrapped));
  EXPECT_FALSE(it->hasNext());
  // With nothing drawn there is no last element to repeat, so next answers the invalid id.
  EXPECT_EQ(it->next().id, mvl::INVALID_ID);
  EXPECT_EQ(wrapped->nextCalls, 0);
  EXPECT_EQ(this->asked(), 0);
}

// 1, 3 and 5 are all asked about and refused during construction, before the first hasNext.
TYPED_TEST(GraphEltIteratorTest, NoElementAcceptedLeavesTheLastDrawnBehind) {
  auto* wrapped = new ListIterator<TypeParam>(elements<TypeParam>({1, 3, 5}));
  std::unique_ptr<mvl::Iterator<TypeParam>> it(new GraphEltIterator<TypeParam>(&this->graph, wrapped));
  EXPECT_FALSE(it->hasNext());
  EXPECT_EQ(this->asked(), 3);
  EXPECT_EQ(it->next().id, 5u);
  EXPECT_EQ(wrapped->nextCalls, 3);
  EXPECT_EQ(wrapped->misuses, 0);
}

TYPED_TEST(GraphEltIteratorTest, NullGraphLetsEverythingThroughInOrder) {
  auto* wrapped = new ListIterator<TypeParam>(elements<TypeParam>({9, 1, 4, 1}));
  // With no graph there is no filter: the repeated 1 comes through twice, as duplicates are not
  // removed.
  EXPECT_EQ(drainIds(new GraphEltIterator<TypeParam>(nullptr, wrapped)),
            (std::vector<unsigned int>{9, 1, 4, 1}));
}

TYPED_TEST(GraphEltIteratorTest, AcceptedElementsKeepTheWrappedOrder) {
  auto* wrapped = new ListIterator<TypeParam>(elements<TypeParam>({4, 7, 2, 4}));
  EXPECT_EQ(drainIds(new GraphEltIterator<TypeParam>(&this->graph, wrapped)),
            (std::vector<unsigned int>{4, 2, 4}));
  // The repeated 4 is asked about again, as answers are not remembered from one element to the
  // next.
  EXPECT_EQ(this->asked(), 4);
}

// Counts its own deletion, on top of the id iterator it wraps counting its own.
template <typename T>
class CountedUINTIterator : public mvl::UINTIterator<T> {
 public:
  CountedUINTIterator(mvl::Iterator<unsigned int>* ids, int* deletionCounter)
      : mvl::UINTIterator<T>(ids), deletions(deletionCounter) {}
  ~CountedUINTIterator() override { ++*deletions; }

 private:
  int* deletions;
};

TYPED_TEST(GraphEltIteratorTest, DeletingTheFilterDeletesTheWholeChainOnce) {
  int idIteratorDeletions = 0;
  int uintIteratorDeletions = 0;
  auto* ids = new ListIterator<unsigned int>({2, 3}, &idIteratorDeletions);
  auto* elementsIt = new CountedUINTIterator<TypeParam>(ids, &uintIteratorDeletions);
  // Deletion runs down the chain from the filter to the UINTIterator to the id iterator. Each
  // counter must read exactly 1: 0 would be a leak, 2 a double delete.
  delete new GraphEltIterator<TypeParam>(&this->graph, elementsIt);
  EXPECT_EQ(uintIteratorDeletions, 1);
  EXPECT_EQ(idIteratorDeletions, 1);
}

// Its first draw fails: the adapter under construction must not lose what it wraps.
template <typename T>
class FailingIterator : public ListIterator<T> {
 public:
  explicit FailingIterator(int* deletionCounter) : ListIterator<T>({}, deletionCounter) {}
  bool hasNext() override { throw std::runtime_error("no more"); }
};

TYPED_TEST(GraphEltIteratorTest, AFailedFirstDrawDeletesTheWrappedIterator) {
  int deletions = 0;
  // When a constructor throws, the object's own destructor does not run and this delete is not
  // reached, so the construction itself has to release the wrapped iterator.
  EXPECT_THROW(
      delete new GraphEltIterator<TypeParam>(&this->graph, new FailingIterator<TypeParam>(&deletions)),
      std::runtime_error);
  EXPECT_EQ(deletions, 1);
}

TYPED_TEST(GraphEltIteratorTest, UINTIteratorTurnsIdsIntoElements) {
  int deletions = 0;
  auto* ids = new ListIterator<unsigned int>({0, 7}, &deletions);
  // drainIds consumes the iterator and deletes it, which is why the deletion counter can be read
  // right after.
  EXPECT_EQ(drainIds(new mvl::UINTIterator<TypeParam>(ids)), (std::vector<unsigned int>{0, 7}));
  EXPECT_EQ(deletions, 1);
}

// A null id iterator counts as an empty sequence, so it can be wrapped without a test beforehand.
TYPED_TEST(GraphEltIteratorTest, UINTIteratorOverNoIteratorIsEmpty) {
  EXPECT_TRUE(drainIds(new mvl::UINTIterator<TypeParam>(nullptr)).empty());
}

}  // namespace
