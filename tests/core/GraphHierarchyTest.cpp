// The host's graph hierarchy: elements shared down the ancestors, order of iteration,
// subgraphs and clones, the property registry, ownership, and applyAlgorithm.
#include <marvola/Algorithm.h>
#include <marvola/DataSet.h>
#include <marvola/Diagnostics.h>
#include <marvola/DoubleProperty.h>
#include <marvola/Graph.h>
#include <marvola/PluginLister.h>
#include <marvola/PluginProgress.h>
#include <marvola/StringProperty.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drains the iterator into a vector and deletes it: the caller hands over ownership and must not
// use the pointer again.
std::vector<mvl::node> iterated(mvl::Iterator<mvl::node>* it) {
  std::vector<mvl::node> result;
  while (it->hasNext()) result.push_back(it->next());
  delete it;
  return result;
}

// The same for edges, with the same transfer of ownership.
std::vector<mvl::edge> iterated(mvl::Iterator<mvl::edge>* it) {
  std::vector<mvl::edge> result;
  while (it->hasNext()) result.push_back(it->next());
  delete it;
  return result;
}

// Unlike the overloads above, this one asks the graph for the iterator itself, so the caller has
// nothing to hand over.
std::vector<mvl::Graph*> subGraphsOf(const mvl::Graph* g) {
  std::vector<mvl::Graph*> result;
  mvl::Iterator<mvl::Graph*>* it = g->getSubGraphs();
  while (it->hasNext()) result.push_back(it->next());
  delete it;
  return result;
}

// Climbs from g towards the root. The root is its own parent, so without the second test the loop
// would spin there forever. For ancestor b and g a1 it visits a1, a and root, then answers false;
// for ancestor a it answers true at the second step.
bool isAncestorOrSelf(const mvl::Graph* ancestor, const mvl::Graph* g) {
  for (;; g = g->getParentGraph()) {
    if (g == ancestor) return true;
    if (g == g->getRootGraph()) return false;
  }
}

// root
//  +- a
//  |  +- a1
//  +- b
class HierarchyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = mvl::newGraph();
    a = root->addSubGraph("a");
    a1 = a->addSubGraph("a1");
    b = root->addSubGraph("b");
    // From here on the lines written on error() land in `errors`, so a test can compare their
    // exact text, and an empty text shows that nothing was reported.
    mvl::setErrorStream(&errors);
  }
  // The stream is detached first, because `errors` dies with the fixture and must not be written
  // to afterwards. Deleting the root takes a, a1 and b along.
  void TearDown() override {
    mvl::setErrorStream(nullptr);
    delete root;
  }
  // The order matters: the tables below name graphs by their index here, 0 for root, 1 for a, 2
  // for a1 and 3 for b.
  std::vector<mvl::Graph*> all() const { return {root, a, a1, b}; }
  // Gives the root `other` the subgraphs of this hierarchy; answers its graphs in the
  // order of all().
  static std::vector<mvl::Graph*> sameShape(mvl::Graph* other) {
    mvl::Graph* otherA = other->addSubGraph("a");
    mvl::Graph* otherA1 = otherA->addSubGraph("a1");
    mvl::Graph* otherB = other->addSubGraph("b");
    return {other, otherA, otherA1, otherB};
  }

  // The root is the one graph the fixture deletes; the other three pointers are owned by their
  // parents and dangle once it is gone.
  mvl::Graph* root = nullptr;
  mvl::Graph* a = nullptr;
  mvl::Graph* a1 = nullptr;
  mvl::Graph* b = nullptr;
  std::ostringstream errors;
};

TEST_F(HierarchyTest, ElementMadeInAGraphJoinsItAndItsAncestorsOnly) {
  for (mvl::Graph* maker : all()) {
    SCOPED_TRACE(maker->getName());
    const mvl::node n = maker->createNode();
    const mvl::node m = maker->createNode();
    const mvl::edge e = maker->createEdge(n, m);
    ASSERT_TRUE(n.isValid());
    ASSERT_TRUE(e.isValid());
    for (mvl::Graph* g : all()) {
      SCOPED_TRACE(g->getName());
      // An element belongs to its maker and to the graphs above it. One made in a1 is in a1, a and
      // root but not in b; one made in root is in no subgraph.
      const bool expected = isAncestorOrSelf(g, maker);
      EXPECT_EQ(g->containsNode(n), expected);
      EXPECT_EQ(g->containsNode(m), expected);
      EXPECT_EQ(g->containsEdge(e), expected);
    }
  }
  // Ids are global: each maker got fresh ones.
  EXPECT_EQ(root->numberOfNodes(), 8u);
  // Four makers made two nodes and one edge each, and the root holds them all. a holds its own and
  // those of a1, hence 4 nodes and 2 edges.
  EXPECT_EQ(root->numberOfEdges(), 4u);
  EXPECT_EQ(a->numberOfNodes(), 4u);
  EXPECT_EQ(a->numberOfEdges(), 2u);
  EXPECT_EQ(a1->numberOfNodes(), 2u);
  EXPECT_EQ(b->numberOfNodes(), 2u);
  EXPECT_EQ(b->numberOfEdges(), 1u);
  EXPECT_EQ(errors.str(), "");
}

// Nodes made in bulk are those the same number of createNode calls would make: the same
// ids, in every graph from the maker up, in the same order, and in no sibling.
TEST_F(HierarchyTest, NodesMadeAtOnceAreThoseMadeOneByOne) {
  // The reference hierarchy: the same shape, filled by single createNode calls.
  std::unique_ptr<mvl::Graph> other(mvl::newGraph());
  const std::vector<mvl::Graph*> otherMakers = sameShape(other.get());
  // Pairs of a graph's index in all() and a number of nodes. Ids run on across makers: a1 gets 0
  // to 2, root 3 to 7, b 8, a1 again 9 to 1008 and root 1009 and 1010. So a1 ends up with a gap in
  // its ids, and the batch of 0 must use up none.
  const std::vector<std::pair<int, unsigned int>> batches = {{2, 3}, {0, 5}, {1, 0}, {3, 1}, {2, 1000}, {0, 2}};
  const std::vector<mvl::Graph*> makers = all();
  for (const auto& [maker, count] : batches) {
    EXPECT_EQ(makers[std::size_t(maker)]->createNodes(count), count);
    for (unsigned int k = 0; k < count; ++k) otherMakers[std::size_t(maker)]->createNode();
  }
  for (std::size_t g = 0; g < makers.size(); ++g) {
    EXPECT_EQ(makers[g]->nodes(), otherMakers[g]->nodes()) << g;
    EXPECT_EQ(iterated(makers[g]->getNodeIterator()), otherMakers[g]->nodes()) << g;
    // The reference root holds every node made, so this also checks that a graph lacks the nodes
    // of its siblings and of its ancestors.
    for (mvl::node n : other->nodes()) EXPECT_EQ(makers[g]->containsNode(n), otherMakers[g]->containsNode(n));
  }
  EXPECT_EQ(errors.str(), "");
}

// Room reserved for edges, too little or far too much, in any graph and whether its
// edges are listed or a run, changes none of the edges made after it: the same ids,
// ends and order in every graph, as in a hierarchy that reserved nothing.
TEST_F(HierarchyTest, EdgesMadeAfterAReserveAreThoseMadeWithout) {
  std::unique_ptr<mvl::Graph> other(mvl::newGraph());
  const std::vector<mvl::Graph*> makers = all();
  const std::vector<mvl::Graph*> otherMakers = sameShape(other.get());
  // Each graph makes four nodes of its own, so root ends with 16, a with 8 and a1 and b with 4
  // each. Both hierarchies do so in the same order, which keeps their ids in step.
  for (std::size_t g = 0; g < makers.size(); ++g) {
    makers[g]->createNodes(4);
    otherMakers[g]->createNodes(4);
  }
  // Graph, room asked for, edges then made there, whether its edges are asked for as a
  // list first (which breaks nothing but keeps a vector).
  struct Step {
    // The graph is an index into all(); reserve and edges are chosen apart, so the room may be
    // short, exact or excessive.
    int graph;
    unsigned int reserve;
    unsigned int edges;
    bool listed;
  };
  // The room is too small in {2, 1, 5}, absent in {1, 0, 2}, exact in {2, 7, 7} and far too large
  // in {0, 1000000, 2}. Graphs 0 and 2 come up twice, first unlisted and then listed.
  const std::vector<Step> steps = {{0, 10, 3, false}, {2, 1, 5, false},      {1, 0, 2, true},
                                   {3, 100, 1, true}, {0, 1000000, 2, true}, {2, 7, 7, true}};
  for (const Step& step : steps) {
    mvl::Graph* maker = makers[std::size_t(step.graph)];
    mvl::Graph* otherMaker = otherMakers[std::size_t(step.graph)];
    if (step.listed) {
      (void)maker->edges();
      (void)otherMaker->edges();
    }
    // Only the first hierarchy reserves; everything else is done to both alike, so a difference
    // further down can come from the reservation alone.
    maker->reserveEdges(step.reserve);
    const std::vector<mvl::node> ends = maker->nodes();
    for (unsigned int k = 0; k < step.edges; ++k) {
      // With the four nodes of a1, k = 0 to 3 joins positions 0-1, 1-0, 2-3 and 3-2, and k = 4
      // repeats 0-1. Parallel edges are therefore part of the check, and each must get an id of
      // its own.
      const mvl::node source = ends[k % ends.size()], target = ends[(k * 3 + 1) % ends.size()];
      // Both hierarchies hold the same node ids by now, so nodes taken from one serve as ends in
      // the other.
      EXPECT_EQ(maker->createEdge(source, target), otherMaker->createEdge(source, target));
    }
  }
  for (std::size_t g = 0; g < makers.size(); ++g) {
    SCOPED_TRACE(makers[g]->getName());
    EXPECT_EQ(makers[g]->edges(), otherMakers[g]->edges());
    EXPECT_EQ(iterated(makers[g]->getEdgeIterator()), otherMakers[g]->edges());
    EXPECT_EQ(makers[g]->numberOfEdges(), otherMakers[g]->numberOfEdges());
    for (mvl::edge e : other->edges()) {
      EXPECT_EQ(makers[g]->containsEdge(e), otherMakers[g]->containsEdge(e));
      // ends() writes an error line for an edge the graph lacks, which would spoil the check for
      // empty errors at the end.
      if (otherMakers[g]->containsEdge(e)) {
        EXPECT_EQ(makers[g]->ends(e), otherMakers[g]->ends(e));
      }
    }
  }
  EXPECT_EQ(errors.str(), "");
}

// The counts a watcher reads are the ids handed out in the whole hierarchy, whichever
// graph made them and however (one by one, at once, by a clone, by adding).
TEST_F(HierarchyTest, ElementsMadeSoFarCountTheWholeHierarchy) {
  const mvl::node n0 = root->createNode();
  // The four nodes get ids 1 to 4, after n0, which has id 0.
  EXPECT_EQ(a1->createNodes(4), 4u);
  const mvl::node n5 = b->createNode();
  root->createEdge(n0, n5);
  // The clone shares the four nodes of a and uses up no new ids.
  mvl::Graph* clone = a->cloneIntoSubGraph("copy", false);
  const mvl::node some = a1->nodes().front();
  a->createEdge(some, some);
  // Adding shares a node that exists already, so the count stays at six: one from root, four from
  // a1 and one from b. The two edges are root's and a's.
  b->addNode(some);
  for (const mvl::Graph* g : {root, a, a1, b, clone}) {
    const mvl::ElementCounts counts = mvl::elementsMadeSoFar(g);
    EXPECT_EQ(counts.nodes, 6u);
    EXPECT_EQ(counts.edges, 2u);
  }
  // A null graph counts as nothing made. The counts are unsigned, so a sum of 0 here stands for
  // both being 0.
  const mvl::ElementCounts none = mvl::elementsMadeSoFar(nullptr);
  EXPECT_EQ(none.nodes + none.edges, 0u);
  EXPECT_EQ(errors.str(), "");
}

// Read from another thread while the hierarchy grows (the sanitizer build checks that
// the reads race with nothing): the counts never go back and end at what was made.
TEST_F(HierarchyTest, ElementsMadeSoFarMayBeReadWhileTheHierarchyGrows) {
  constexpr unsigned int ROWS = 20000;
  std::atomic<bool> done{false};
  // Written by the watcher alone until it is joined, so the vector needs no lock; just the counts
  // are read while another thread changes them.
  std::vector<mvl::ElementCounts> seen;
  std::thread watcher([&] {
    while (!done.load()) seen.push_back(mvl::elementsMadeSoFar(root));
  });
  // The first half is made in bulk and the second one node at a time, so the watcher may read
  // during either way of making.
  EXPECT_EQ(root->createNodes(ROWS), ROWS);
  for (unsigned int k = 0; k < ROWS; ++k) {
    const mvl::node end = a1->createNode();
    a1->createEdge(end, end);
  }
  done = true;
  // The join has to come before the next line, which appends to the same vector from this thread.
  watcher.join();
  // Asked of b, which made nothing, to show that the totals belong to the hierarchy. It also
  // ensures at least one reading if the watcher got none.
  seen.push_back(mvl::elementsMadeSoFar(b));
  for (std::size_t k = 1; k < seen.size(); ++k) {
    EXPECT_GE(seen[k].nodes, seen[k - 1].nodes);
    EXPECT_GE(seen[k].edges, seen[k - 1].edges);
  }
  // 20000 nodes from the bulk call and 20000 from the loop, which also made one self-loop per
  // node.
  EXPECT_EQ(seen.back().nodes, 2u * ROWS);
  EXPECT_EQ(seen.back().edges, ROWS);
}

// A graph whose elements are a run of consecutive ids keeps the run as its ends and
// lists it only when asked: under random making, adding, asking for the list and
// cloning, every graph answers its elements, their order and its membership as a plain
// list of them says, for nodes and for edges.
TEST(HierarchyRuns, AnswerAsAListOfTheirElementsWould) {
  // The fixed seed makes a failing trial repeatable. The generator runs on from one trial to the
  // next, so the trials differ.
  std::mt19937 random(99);
  for (int trial = 0; trial < 30; ++trial) {
    std::unique_ptr<mvl::Graph> root(mvl::newGraph());
    // graphs, parents and the two models are parallel vectors: index g stands for the same graph
    // in each, and 0 is the root. A null parent marks the root here, although getParentGraph would
    // answer the root itself.
    std::vector<mvl::Graph*> graphs = {root.get()};
    std::vector<mvl::Graph*> parents = {nullptr};
    std::vector<std::vector<unsigned int>> nodeModel(1), edgeModel(1);
    for (int step = 0; step < 400; ++step) {
      const std::size_t g = random() % graphs.size();
      mvl::Graph* graph = graphs[g];
      // Of ten values, 0 to 3 make nodes, 4 and 5 add a node from the parent, 6 makes an edge, 7
      // asks for the lists, 8 makes a subgraph and 9 does nothing. The root has no parent to take
      // from, so 4 and 5 fall through to making an edge there. With eight graphs, 8 does nothing
      // either.
      const int op = int(random() % 10);
      if (op < 4) {
        // One time in three a batch of 0 to 4, otherwise a single node.
        const unsigned int count = random() % 3 == 0 ? unsigned(random() % 5) : 1u;
        // A count of 1 goes through createNode and the others through createNodes, so single and
        // bulk making are mixed within one graph.
        const unsigned int made = count == 1 ? (graph->createNode(), 1u) : graph->createNodes(count);
        ASSERT_EQ(made, count);
        // The root receives every node made and appends it, so the last `count` entries of its
        // list are the new ones.
        const std::vector<mvl::node> all = root->nodes();
        // Climbs from the maker to the root and records the new nodes in the model of every graph
        // passed, since making an element adds it to the ancestors too. For a graph under a under
        // root, three models grow.
        for (std::size_t h = g;;
             h = std::size_t(std::find(graphs.begin(), graphs.end(), parents[h]) - graphs.begin())) {
          for (std::size_t k = all.size() - count; k < all.size(); ++k) nodeModel[h].push_back(all[k].id);
          if (parents[h] == nullptr) break;
        }
      } else if (op < 6 && g != 0) {
        // An element of the parent, maybe one that breaks the run.
        const std::vector<unsigned int>& above =
            nodeModel[std::size_t(std::find(graphs.begin(), graphs.end(), parents[g]) - graphs.begin())];
        // Nothing to take from an empty parent; the step is spent without an operation.
        if (above.empty()) continue;
        const unsigned int id = above[random() % above.size()];
        // Asked before the add, because adding a node the graph already holds must not give a
        // second entry, and so must not lengthen the model either.
        const bool had = graph->containsNode(mvl::node(id));
        graph->addNode(mvl::node(id));
        if (!had) nodeModel[g].push_back(id);
      } else if (op < 7) {
        const std::vector<unsigned int>& nodes = nodeModel[g];
        // An edge needs ends that the graph holds, and an empty graph has none to offer.
        if (nodes.empty()) continue;
        // The two draws are independent, so the ends may coincide and give a self-loop.
        const mvl::node a(nodes[random() % nodes.size()]), b(nodes[random() % nodes.size()]);
        const mvl::edge e = graph->createEdge(a, b);
        ASSERT_TRUE(e.isValid());
        for (std::size_t h = g;;
             h = std::size_t(std::find(graphs.begin(), graphs.end(), parents[h]) - graphs.begin())) {
          // Like a node, an edge joins its maker and all the graphs above it.
          edgeModel[h].push_back(e.id);
          if (parents[h] == nullptr) break;
        }
      } else if (op < 8) {
        // Asking for the list makes it; the graph then keeps it up to date.
        (void)graph->nodes();
        (void)graph->edges();
      } else if (op < 9 && graphs.size() < 8) {
        // Either way the new graph sits directly under `graph`, as the parent recorded next says.
        mvl::Graph* sub = random() % 2 == 0 ? graph->addSubGraph("s") : graph->cloneIntoSubGraph("c");
        graphs.push_back(sub);
        parents.push_back(graph);
        // Told from the contents: a plain subgraph starts empty. A clone of an empty graph is
        // taken for a plain one, which makes no difference, as the models copied would be empty
        // too.
        const bool clone = sub->numberOfNodes() != 0 || sub->numberOfEdges() != 0;
        nodeModel.push_back(clone ? nodeModel[g] : std::vector<unsigned int>());
        edgeModel.push_back(clone ? edgeModel[g] : std::vector<unsigned int>());
      }
    }
    SCOPED_TRACE(trial);
    // Ids are handed out from 0 without gaps, so these counts are also the first ids not yet made.
    const unsigned int nodeCount = root->numberOfNodes(), edgeCount = root->numberOfEdges();
    for (std::size_t g = 0; g < graphs.size(); ++g) {
      std::vector<unsigned int> iteratedNodes, listedNodes, iteratedEdges, listedEdges;
      // Iteration comes before nodes() and edges() below, because asking for a list makes one; a
      // graph still kept as a run is thus iterated as a run.
      for (mvl::node n : iterated(graphs[g]->getNodeIterator())) iteratedNodes.push_back(n.id);
      for (mvl::edge e : iterated(graphs[g]->getEdgeIterator())) iteratedEdges.push_back(e.id);
      EXPECT_EQ(iteratedNodes, nodeModel[g]) << g;
      EXPECT_EQ(iteratedEdges, edgeModel[g]) << g;
      // Now the lists themselves: they must agree with the model in content and in order, whether
      // they existed before or are made by this call.
      for (mvl::node n : graphs[g]->nodes()) listedNodes.push_back(n.id);
      for (mvl::edge e : graphs[g]->edges()) listedEdges.push_back(e.id);
      EXPECT_EQ(listedNodes, nodeModel[g]) << g;
      EXPECT_EQ(listedEdges, edgeModel[g]) << g;
      EXPECT_EQ(graphs[g]->numberOfNodes(), nodeModel[g].size());
      // Sets for the membership checks, which go through every id for every graph and would be
      // slow on the plain vectors.
      const std::set<unsigned int> nodeSet(nodeModel[g].begin(), nodeModel[g].end());
      const std::set<unsigned int> edgeSet(edgeModel[g].begin(), edgeModel[g].end());
      // The range includes nodeCount itself, an id that no node has yet, so one question just past
      // the end is asked as well.
      for (unsigned int id = 0; id <= nodeCount; ++id)
        ASSERT_EQ(graphs[g]->containsNode(mvl::node(id)), nodeSet.count(id) == 1) << g << " node " << id;
      for (unsigned int id = 0; id <= edgeCount; ++id)
        ASSERT_EQ(graphs[g]->containsEdge(mvl::edge(id)), edgeSet.count(id) == 1) << g << " edge " << id;
      EXPECT_FALSE(graphs[g]->containsNode(mvl::node()));
    }
  }
}

// An iterator over a graph whose run is broken, or listed, while it runs goes on from
// where it was.
TEST(HierarchyRuns, AnIteratorOutlivesTheRunItStartedOn) {
  std::unique_ptr<mvl::Graph> root(mvl::newGraph());
  root->createNodes(6);
  mvl::Graph* sub = root->addSubGraph("s");
  // Ids 2 and 3 follow each other, so the subgraph starts as a run.
  for (unsigned int id : {2u, 3u}) sub->addNode(mvl::node(id));
  std::unique_ptr<mvl::Iterator<mvl::node>> it(sub->getNodeIterator());
  ASSERT_TRUE(it->hasNext());
  EXPECT_EQ(it->next().id, 2u);
  // 0 does not continue 2, 3 and breaks the run while the iterator stands after its first element.
  sub->addNode(mvl::node(0));
  (void)sub->nodes();
  // Added once the list has been asked for, so the iterator also has to see an element appended to
  // the list.
  sub->addNode(mvl::node(5));
  std::vector<unsigned int> rest;
  while (it->hasNext()) rest.push_back(it->next().id);
  // The iterator goes on by position: 2 is not repeated, 3 follows, then 0 and 5 in the order they
  // were added.
  EXPECT_EQ(rest, (std::vector<unsigned int>{3, 0, 5}));
  EXPECT_TRUE(sub->containsNode(mvl::node(0)));
  // 1 and 4 lie between the lowest and highest ids held but were not added, so membership may not
  // be answered from the two ends alone once the run is broken.
  EXPECT_FALSE(sub->containsNode(mvl::node(1)));
  EXPECT_FALSE(sub->containsNode(mvl::node(4)));
}

TEST_F(HierarchyTest, NoGraphHoldsIdsNotYetMade) {
  const mvl::node n = root->createNode();
  const mvl::node m = a->createNode();
  // Nodes 0 and 1 and edge 0 now exist, so node 2 and edge 1 are the next ids to be handed out.
  // The root may join n and m because it holds what a made.
  root->createEdge(n, m);
  for (mvl::Graph* g : all()) {
    SCOPED_TRACE(g->getName());
    EXPECT_FALSE(g->containsNode(mvl::node(2)));
    EXPECT_FALSE(g->containsEdge(mvl::edge(1)));
    EXPECT_FALSE(g->containsNode(mvl::node()));
    EXPECT_FALSE(g->containsEdge(mvl::edge()));
  }
}

TEST_F(HierarchyTest, IterationFollowsTheOrderAdded) {
  std::vector<mvl::node> made;
  for (int i = 0; i < 6; ++i) made.push_back(root->createNode());
  std::vector<mvl::edge> madeEdges;
  // A path: edge i joins nodes i and i + 1.
  for (int i = 0; i < 5; ++i) madeEdges.push_back(root->createEdge(made[i], made[i + 1]));

  // Neither rising nor falling, so an order sorted by id would show.
  const std::vector<mvl::node> order = {made[4], made[1], made[5], made[2]};
  for (const mvl::node n : order) a->addNode(n);
  a->addNode(made[1]);  // already there: no second entry
  // Edge 4 joins nodes 4 and 5, and edge 1 joins 1 and 2. All four were added above, which addEdge
  // requires.
  a->addEdge(madeEdges[4]);
  a->addEdge(madeEdges[1]);

  // Adding to a subgraph leaves the order of the parent alone.
  EXPECT_EQ(root->nodes(), made);
  EXPECT_EQ(iterated(root->getNodeIterator()), made);
  EXPECT_EQ(iterated(root->getEdgeIterator()), madeEdges);
  EXPECT_EQ(a->nodes(), order);
  EXPECT_EQ(iterated(a->getNodeIterator()), order);
  const std::vector<mvl::edge> edgeOrder = {madeEdges[4], madeEdges[1]};
  EXPECT_EQ(a->edges(), edgeOrder);
  EXPECT_EQ(iterated(a->getEdgeIterator()), edgeOrder);
  EXPECT_EQ(a->numberOfNodes(), 4u);
  EXPECT_EQ(a->numberOfEdges(), 2u);
}

TEST_F(HierarchyTest, IteratorSeesElementsAddedWhileItRuns) {
  const mvl::node first = a->createNode();
  mvl::Iterator<mvl::node>* it = a->getNodeIterator();
  ASSERT_TRUE(it->hasNext());
  // One element is consumed before the others exist, so the iterator is in the middle of its work,
  // at what was the end, when the graph grows.
  EXPECT_EQ(it->next(), first);
  // Enough to move the vector's storage.
  std::vector<mvl::node> later;
  for (int i = 0; i < 100; ++i) later.push_back(a->createNode());
  std::vector<mvl::node> rest;
  while (it->hasNext()) rest.push_back(it->next());
  delete it;
  // An iterator that had fixed its end, or kept a pointer into the old storage, would miss these
  // hundred nodes or read freed memory.
  EXPECT_EQ(rest, later);
}

TEST_F(HierarchyTest, AddTakesOnlyWhatTheParentHolds) {
  const mvl::node inB = b->createNode();
  const mvl::node inRoot = root->createNode();
  const mvl::edge inBEdge = b->createEdge(inB, inB);
  // a lacks both, so a1 may take neither, though the root holds them.
  a1->addNode(inRoot);
  // An element has to come down one level at a time: root to a, and then a to a1.
  a1->addNode(inB);
  a1->addNode(mvl::node());
  a1->addEdge(inBEdge);
  a1->addEdge(mvl::edge());
  EXPECT_EQ(a1->numberOfNodes(), 0u);
  EXPECT_EQ(a1->numberOfEdges(), 0u);
  EXPECT_FALSE(a1->containsNode(inB));

  // The parent of a is the root, which holds what b made, so a may take it. The node goes first,
  // as the edge would be refused without its end.
  a->addNode(inB);
  a->addEdge(inBEdge);
  EXPECT_TRUE(a->containsNode(inB));
  EXPECT_TRUE(a->containsEdge(inBEdge));
  EXPECT_FALSE(a->containsNode(inRoot));
  // Unlike an edge whose ends are missing, an element that the parent lacks is ignored without an
  // error line.
  EXPECT_EQ(errors.str(), "");
}

TEST_F(HierarchyTest, AddEdgeRefusesAnEdgeWhoseEndsAreMissing) {
  const mvl::node n = root->createNode();
  const mvl::node m = root->createNode();
  const mvl::edge e = root->createEdge(n, m);
  a->addNode(n);
  // The parent holds edge 0, but of its ends 0 and 1 a has just node 0, so the edge is refused and
  // the error names node 1.
  a->addEdge(e);
  EXPECT_FALSE(a->containsEdge(e));
  EXPECT_EQ(a->numberOfEdges(), 0u);
  EXPECT_EQ(errors.str(), "addEdge: edge 0 has node 1, which is not in graph \"a\"\n");

  a->addNode(m);
  // The earlier refusal left no trace, and the same call succeeds once both ends are there.
  a->addEdge(e);
  EXPECT_TRUE(a->containsEdge(e));
}

// One way of giving createEdge an end that the making graph does not hold.
struct StrayEnd {
  const char* label;
  // Which graph makes the edge, and where its second end comes from.
  int maker;
  // An index into all(), like maker; unused when invalidEnd is set.
  int endOwner;
  bool invalidEnd;
  // The line that one refused call writes.
  const char* line;
};

// Found by GoogleTest through argument-dependent lookup, so that a failure shows the label instead
// of the bytes of the struct.
void PrintTo(const StrayEnd& param, std::ostream* out) { *out << param.label; }

class CreateEdgeTest : public HierarchyTest, public ::testing::WithParamInterface<StrayEnd> {};

TEST_P(CreateEdgeTest, RefusesEndsTheGraphLacks) {
  const StrayEnd& stray = GetParam();
  mvl::Graph* maker = all()[stray.maker];
  // The first node of a fresh hierarchy has id 0, so the stray one made next has id 1, the number
  // in the expected lines.
  const mvl::node mine = maker->createNode();
  const mvl::node other = stray.invalidEnd ? mvl::node() : all()[stray.endOwner]->createNode();
  const unsigned int rootEdges = root->numberOfEdges();

  // The stray end is tried as target and then as source, and the two calls must report the same
  // line, hence the line twice below.
  EXPECT_FALSE(maker->createEdge(mine, other).isValid());
  EXPECT_FALSE(maker->createEdge(other, mine).isValid());
  EXPECT_EQ(errors.str(), std::string(stray.line) + stray.line);
  // A refused edge must not be left behind in an ancestor either.
  EXPECT_EQ(root->numberOfEdges(), rootEdges);
  EXPECT_EQ(maker->numberOfEdges(), 0u);
}

// a with a node of b, a1 with a node of its parent a, and the root with a default node. 4294967295
// is the id such a node carries, and the root's name is empty.
INSTANTIATE_TEST_SUITE_P(
    Hierarchy, CreateEdgeTest,
    ::testing::Values(StrayEnd{"SiblingNode", 1, 3, false, "createEdge: node 1 is not in graph \"a\"\n"},
                      StrayEnd{"ParentNode", 2, 1, false, "createEdge: node 1 is not in graph \"a1\"\n"},
                      StrayEnd{"InvalidNode", 0, 0, true, "createEdge: node 4294967295 is not in graph \"\"\n"}),
    [](const ::testing::TestParamInfo<StrayEnd>& param) { return std::string(param.param.label); });

TEST_F(HierarchyTest, EdgeEndsAreSeenFromEveryGraphHoldingTheEdge) {
  const mvl::node n = a->createNode();
  const mvl::node m = a->createNode();
  // The loop takes id 0, which leaves id 1 for e, the number in the error line below. e runs from
  // the later node to the earlier, so ends sorted by id would be noticed.
  const mvl::edge loop = a->createEdge(m, m);
  const mvl::edge e = a->createEdge(m, n);
  for (mvl::Graph* g : {root, a}) {
    EXPECT_EQ(g->source(e), m);
    EXPECT_EQ(g->target(e), n);
    EXPECT_EQ(g->ends(e), std::make_pair(m, n));
    EXPECT_EQ(g->ends(loop), std::make_pair(m, m));
  }
  EXPECT_EQ(errors.str(), "");

  // Edge 1 exists, but not in b; edge 7 exists nowhere. Both give an invalid node and one error
  // line, and source and target report alike under the name "ends".
  EXPECT_FALSE(b->source(e).isValid());
  EXPECT_FALSE(root->target(mvl::edge(7)).isValid());
  EXPECT_EQ(errors.str(), "ends: edge 1 is not in graph \"b\"\nends: edge 7 is not in graph \"\"\n");
}

// Membership of a subgraph against a plain set, over ids met in every order: rising,
// falling, scattered, and far from each other.
TEST(HierarchyMembership, SubgraphAnswersExactlyItsOwnIds) {
  std::unique_ptr<mvl::Graph> root(mvl::newGraph());
  const unsigned int count = 20000;
  for (unsigned int i = 0; i < count; ++i) root->createNode();
  std::vector<unsigned int> ids;
  // Falling in steps of three from 19999 to 19000, which is 334 ids. The next loop adds 150 even
  // ids, rising, from far below.
  for (unsigned int i = 19999; i >= 19000; i -= 3) ids.push_back(i);
  for (unsigned int i = 5000; i < 5300; i += 2) ids.push_back(i);
  std::mt19937 random(42);
  // These 400 may repeat each other or the ids above; the set drops repeats, and the graph has to
  // do the same for the sizes to agree.
  for (int i = 0; i < 400; ++i) ids.push_back(random() % count);
  ids.push_back(0);
  ids.push_back(63);
  ids.push_back(64);

  mvl::Graph* sub = root->addSubGraph("sub");
  std::set<unsigned int> model;
  for (const unsigned int id : ids) {
    sub->addNode(mvl::node(id));
    model.insert(id);
  }
  EXPECT_EQ(sub->numberOfNodes(), model.size());
  // An assertion, so that the first wrong id ends the test instead of reporting up to 20000 of
  // them.
  for (unsigned int id = 0; id < count; ++id) ASSERT_EQ(sub->containsNode(mvl::node(id)), model.count(id) == 1) << id;
  EXPECT_FALSE(sub->containsNode(mvl::node(count)));

  // A subgraph whose nodes were all made in it holds only high ids.
  mvl::Graph* fresh = root->addSubGraph("fresh");
  // The root has used ids 0 to 19999, so this node gets 20000 and is the first that `fresh` holds.
  const mvl::node made = fresh->createNode();
  EXPECT_EQ(made.id, count);
  EXPECT_TRUE(fresh->containsNode(made));
  EXPECT_FALSE(fresh->containsNode(mvl::node(0)));
  // The id just below is held by the root and not by this graph, so the lower end is checked too.
  EXPECT_FALSE(fresh->containsNode(mvl::node(count - 1)));
  // A jump from 20000 down to 3: the high id must survive it, and the ids between must stay out.
  fresh->addNode(mvl::node(3));
  EXPECT_TRUE(fresh->containsNode(mvl::node(3)));
  EXPECT_TRUE(fresh->containsNode(made));
  EXPECT_FALSE(fresh->containsNode(mvl::node(4)));
}

TEST_F(HierarchyTest, SubGraphsAreListedInCreationOrder) {
  // Names need not be unique: a second "a" is made beside the first.
  mvl::Graph* secondA = root->addSubGraph("a");
  EXPECT_EQ(subGraphsOf(root), (std::vector<mvl::Graph*>{a, b, secondA}));
  EXPECT_EQ(root->numberOfSubGraphs(), 3u);
  // Of two subgraphs with one name, the first made is found.
  EXPECT_EQ(root->getSubGraph("a"), a);
  EXPECT_EQ(root->getSubGraph("b"), b);
  // Only direct subgraphs are searched, and a1 is one level further down.
  EXPECT_EQ(root->getSubGraph("a1"), nullptr);
  EXPECT_EQ(a->getSubGraph("a1"), a1);
  EXPECT_EQ(subGraphsOf(a1), std::vector<mvl::Graph*>{});
  EXPECT_EQ(a1->numberOfSubGraphs(), 0u);

  EXPECT_EQ(secondA->numberOfNodes(), 0u);
  // Renaming the second "a" must not affect finding the first.
  secondA->setName("c");
  EXPECT_EQ(secondA->getName(), "c");
  EXPECT_EQ(root->getSubGraph("a"), a);
}

TEST_F(HierarchyTest, RootAndParentOfEachGraph) {
  EXPECT_EQ(root->getRootGraph(), root);
  // The root answers itself rather than null, so a climb has to stop at getRootGraph and not wait
  // for a null parent.
  EXPECT_EQ(root->getParentGraph(), root);
  EXPECT_EQ(a->getParentGraph(), root);
  EXPECT_EQ(a1->getParentGraph(), a);
  EXPECT_EQ(b->getParentGraph(), root);
  for (mvl::Graph* g : all()) EXPECT_EQ(g->getRootGraph(), root);
}

struct CloneCase {
  const char* label;
  bool fromRoot;
  // Passed on to cloneIntoSubGraph: true asks for a place beside the source, false for one below
  // it.
  bool addSibling;
  bool underSource;  // else under the source's parent
};

void PrintTo(const CloneCase& param, std::ostream* out) { *out << param.label; }

class CloneTest : public HierarchyTest, public ::testing::WithParamInterface<CloneCase> {};

TEST_P(CloneTest, CloneHoldsEverythingOfItsSourceInOrder) {
  const CloneCase& clone = GetParam();
  mvl::Graph* source = clone.fromRoot ? root : a;
  // Elements in a scattered order, some of which the source lacks.
  std::vector<mvl::node> made;
  // Ids 0 to 69, of which a takes four; a clone of a must lack the other 66.
  for (int i = 0; i < 70; ++i) made.push_back(root->createNode());
  const mvl::edge e1 = root->createEdge(made[66], made[2]);
  const mvl::edge e2 = root->createEdge(made[1], made[66]);
  // The order 66, 2, 40, 1 is not sorted, and it includes the ends of both edges, so that both can
  // be added.
  for (const int i : {66, 2, 40, 1}) a->addNode(made[i]);
  // e2 goes in before e1, against the order of their ids, to show that the clone keeps the order
  // of the source.
  a->addEdge(e2);
  a->addEdge(e1);

  mvl::Graph* copy = source->cloneIntoSubGraph("copy", clone.addSibling);
  // Follows from the flag in the table, not from addSibling, because the two differ for the root.
  mvl::Graph* expectedParent = clone.underSource ? source : source->getParentGraph();
  EXPECT_EQ(copy->getParentGraph(), expectedParent);
  EXPECT_EQ(expectedParent->getSubGraph("copy"), copy);
  EXPECT_EQ(copy->getName(), "copy");
  EXPECT_EQ(copy->nodes(), source->nodes());
  EXPECT_EQ(copy->edges(), source->edges());
  for (const mvl::node n : made) EXPECT_EQ(copy->containsNode(n), source->containsNode(n)) << n.id;
  // 70 is the next id to be handed out, and it becomes that of `later` below.
  EXPECT_FALSE(copy->containsNode(mvl::node(70)));
  EXPECT_EQ(copy->source(e1), made[66]);
  EXPECT_EQ(copy->numberOfSubGraphs(), 0u);
  // Properties are not copied along with the elements: even a clone of the root has no viewMetric
  // of its own and sees the root's from below.
  EXPECT_FALSE(copy->hasLocalProperty("viewMetric"));

  // What the clone makes later reaches the source only when it sits under it.
  const mvl::node later = copy->createNode();
  // False for SubGraphAsSibling, where the copy hangs under the root beside a, and true for the
  // other three.
  EXPECT_EQ(source->containsNode(later), isAncestorOrSelf(source, copy));
  EXPECT_EQ(errors.str(), "");
}

// The root is its own parent, so its "sibling" ends up below it, and underSource is true in that
// row as well.
INSTANTIATE_TEST_SUITE_P(Hierarchy, CloneTest,
                         ::testing::Values(CloneCase{"RootAsChild", true, false, true},
                                           CloneCase{"RootAsSibling", true, true, true},
                                           CloneCase{"SubGraphAsChild", false, false, true},
                                           CloneCase{"SubGraphAsSibling", false, true, false}),
                         [](const ::testing::TestParamInfo<CloneCase>& param) {
                           return std::string(param.param.label);
                         });

TEST(NewGraph, OwnsAViewMetricOfZeros) {
  std::unique_ptr<mvl::Graph> root(mvl::newGraph());
  EXPECT_EQ(root->getRootGraph(), root.get());
  EXPECT_EQ(root->numberOfNodes(), 0u);
  EXPECT_EQ(root->numberOfSubGraphs(), 0u);
  EXPECT_EQ(root->getLocalPropertyNames(), std::vector<std::string>{"viewMetric"});

  // findProperty answers the base type; the cast gives null if the property is missing or of
  // another type.
  mvl::DoubleProperty* metric = dynamic_cast<mvl::DoubleProperty*>(root->findProperty("viewMetric"));
  ASSERT_NE(metric, nullptr);
  EXPECT_EQ(metric->getName(), "viewMetric");
  EXPECT_EQ(metric->getGraph(), root.get());
  EXPECT_EQ(metric->getTypename(), "double");
  // The elements are made after the property and were not given a value, so these are its
  // defaults.
  const mvl::node n = root->createNode();
  const mvl::edge e = root->createEdge(n, n);
  EXPECT_EQ(metric->getNodeValue(n), 0.0);
  EXPECT_EQ(metric->getEdgeValue(e), 0.0);
  EXPECT_EQ(metric->getNodeStringValue(n), "0");

  // Each root has its own.
  std::unique_ptr<mvl::Graph> other(mvl::newGraph());
  EXPECT_NE(other->findProperty("viewMetric"), metric);
}

TEST_F(HierarchyTest, PropertiesAreOwnedLocallyAndSeenFromBelow) {
  // There is no "label" yet, so this call makes one on a.
  mvl::StringProperty* label = a->getLocalProperty<mvl::StringProperty>("label");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getGraph(), a);
  EXPECT_TRUE(a->hasLocalProperty("label"));
  EXPECT_FALSE(a1->hasLocalProperty("label"));
  EXPECT_FALSE(root->hasLocalProperty("label"));
  // The search climbs from the graph asked: a1 finds the property of its parent, while root above
  // and b beside do not see it.
  EXPECT_EQ(a->findProperty("label"), label);
  EXPECT_EQ(a1->findProperty("label"), label);
  EXPECT_EQ(root->findProperty("label"), nullptr);
  EXPECT_EQ(b->findProperty("label"), nullptr);
  EXPECT_TRUE(a1->existProperty("label"));
  EXPECT_FALSE(b->existProperty("label"));
  // existProperty looks upwards as findProperty does; hasLocalProperty stays on the graph itself.
  EXPECT_TRUE(a1->existProperty("viewMetric"));
  EXPECT_FALSE(a1->hasLocalProperty("viewMetric"));

  EXPECT_EQ(a->getLocalProperty<mvl::StringProperty>("label"), label);
  // The name is taken by a property of another type, so the answer is null and nothing is
  // replaced. Callers have to test for that.
  EXPECT_EQ(a->getLocalProperty<mvl::DoubleProperty>("label"), nullptr);
  EXPECT_EQ(a1->getProperty<mvl::StringProperty>("label"), label);
  // getProperty was content with the inherited one and made no copy on a1.
  EXPECT_FALSE(a1->hasLocalProperty("label"));
  EXPECT_EQ(a1->getProperty<mvl::DoubleProperty>("viewMetric"), root->findProperty("viewMetric"));

  // Seen nowhere: made on the graph asked.
  mvl::StringProperty* made = a1->getProperty<mvl::StringProperty>("made");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(a1->hasLocalProperty("made"));
  EXPECT_EQ(a->findProperty("made"), nullptr);
}

TEST_F(HierarchyTest, RegisteringATakenNameTakesNothing) {
  mvl::StringProperty* first = a->getLocalProperty<mvl::StringProperty>("label");
  // Held by a unique_ptr, because a refused registration leaves the property with its caller, who
  // still has to delete it.
  std::unique_ptr<mvl::StringProperty> second(new mvl::StringProperty(a, "label"));
  EXPECT_FALSE(a->registerLocalProperty("label", second.get()));
  EXPECT_EQ(a->findProperty("label"), first);
  EXPECT_FALSE(a->registerLocalProperty("nothing", nullptr));
  EXPECT_FALSE(a->hasLocalProperty("nothing"));

  // The same name below is a property of its own that hides the one above.
  EXPECT_TRUE(a1->registerLocalProperty("label", second.get()));
  // After a successful registration the graph owns the property, so the unique_ptr must let go or
  // it would be deleted twice.
  mvl::StringProperty* hiding = second.release();
  EXPECT_EQ(a1->findProperty("label"), hiding);
  EXPECT_EQ(a->findProperty("label"), first);
}

TEST_F(HierarchyTest, PropertyNamesNearestFirstInRegistrationOrder) {
  // "zeta" comes before "alpha" to tell the order of registration from an alphabetical one.
  a->getLocalProperty<mvl::StringProperty>("zeta");
  a->getLocalProperty<mvl::StringProperty>("alpha");
  a1->getLocalProperty<mvl::StringProperty>("own");
  // Has the name of the root's property and hides it from a1.
  a1->getLocalProperty<mvl::StringProperty>("viewMetric");
  root->getLocalProperty<mvl::StringProperty>("label");

  EXPECT_EQ(a->getLocalPropertyNames(), (std::vector<std::string>{"zeta", "alpha"}));
  EXPECT_EQ(a1->getLocalPropertyNames(), (std::vector<std::string>{"own", "viewMetric"}));
  // Own names first, then those of a, then those of the root. viewMetric appears once, at its
  // place in a1, so the root contributes just "label".
  EXPECT_EQ(a1->getPropertyNames(), (std::vector<std::string>{"own", "viewMetric", "zeta", "alpha", "label"}));
  EXPECT_EQ(b->getPropertyNames(), (std::vector<std::string>{"viewMetric", "label"}));
  EXPECT_EQ(b->getLocalPropertyNames(), std::vector<std::string>{});
}

// A property that counts its destructions, to see who deletes it.
class CountedProperty final : public mvl::StringProperty {
 public:
  // Keeps a reference to the counter, which therefore has to outlive the property.
  CountedProperty(mvl::Graph* g, const std::string& n, int& counter) : mvl::StringProperty(g, n), destroyed(counter) {}
  ~CountedProperty() override { ++destroyed; }
  using mvl::StringProperty::operator=;

 private:
  int& destroyed;
};

TEST(HierarchyOwnership, DeletingTheRootDeletesSubgraphsAndProperties) {
  int destroyed = 0;
  mvl::Graph* root = mvl::newGraph();
  mvl::Graph* a = root->addSubGraph("a");
  // `deep` is the graph named "deeper", two levels under a, so deletion has to go down more than
  // one level.
  mvl::Graph* deep = a->addSubGraph("deep")->addSubGraph("deeper");
  for (mvl::Graph* g : {root, a, deep})
    ASSERT_TRUE(g->registerLocalProperty("counted", new CountedProperty(g, "counted", destroyed)));
  deep->createEdge(deep->createNode(), deep->createNode());
  // The clone gets no CountedProperty, so the three registered above remain the number to expect.
  a->cloneIntoSubGraph("copy");
  delete root;
  EXPECT_EQ(destroyed, 3);
}

TEST(HierarchyOwnership, SubgraphDeletedOnItsOwnLeavesItsParent) {
  int destroyed = 0;
  mvl::Graph* root = mvl::newGraph();
  mvl::Graph* a = root->addSubGraph("a");
  mvl::Graph* b = root->addSubGraph("b");
  // Gives b a subgraph of its own, which has to go with it.
  b->addSubGraph("b1");
  ASSERT_TRUE(b->registerLocalProperty("counted", new CountedProperty(b, "counted", destroyed)));
  const mvl::node n = b->createNode();
  delete b;
  EXPECT_EQ(destroyed, 1);
  // The parent no longer lists the deleted graph; otherwise deleting the root below would delete b
  // a second time.
  EXPECT_EQ(subGraphsOf(root), std::vector<mvl::Graph*>{a});
  // The node was made through b but belongs to the root as well, and it stays there.
  EXPECT_TRUE(root->containsNode(n));
  delete root;
}

// Test algorithms, registered by this program as a host would.
struct Seen {
  // applyAlgorithm makes and destroys the plugin itself, so a test cannot reach the object; the
  // plugin leaves here what it was given.
  mvl::Graph* graph = nullptr;
  mvl::DataSet* dataSet = nullptr;
  mvl::PluginProgress* progress = nullptr;
  int runs = 0;
  // Plugins made with a context and not yet destroyed; anything but 0 after a call is a leak or a
  // double delete.
  int alive = 0;
};
Seen seen;

class Probe final : public mvl::Algorithm {
 public:
  // An instance made with a null context is left out of the count, in the constructor and, through
  // `counted`, in the destructor too.
  explicit Probe(const mvl::PluginContext* context) : mvl::Algorithm(context), counted(context != nullptr) {
    if (counted) ++seen.alive;
  }
  ~Probe() override {
    if (counted) --seen.alive;
  }
  std::string name() const override { return "Probe"; }
  std::string group() const override { return "Tests"; }
  std::string author() const override { return "tests"; }
  std::string date() const override { return "07/08/2024"; }
  std::string info() const override { return "Records its context."; }
  std::string release() const override { return "1.0"; }
  std::string marvolaRelease() const override { return "4.8"; }

  // A data set holding "refuse" says with which message to refuse.
  bool check(std::string& errorMessage) override {
    std::string refusal;
    // Without a data set, or without the key, the check passes. An empty message under the key
    // still refuses.
    if (dataSet == nullptr || !dataSet->get("refuse", refusal)) return true;
    errorMessage = refusal;
    return false;
  }
  bool run() override {
    // Copies the members that the base took from the context, so a test can compare them with its
    // own arguments.
    seen.graph = graph;
    seen.dataSet = dataSet;
    seen.progress = pluginProgress;
    ++seen.runs;
    bool fail = false;
    // False only when the data set holds "fail" as true.
    return dataSet == nullptr || !dataSet->get("fail", fail) || !fail;
  }

 private:
  bool counted;
};

// Registered like Probe but not derived from Algorithm. It counts its instances too, to show that
// one made and then turned down is destroyed again.
class Inert final : public mvl::Plugin {
 public:
  explicit Inert(const mvl::PluginContext* context) : counted(context != nullptr) {
    if (counted) ++seen.alive;
  }
  ~Inert() override {
    if (counted) --seen.alive;
  }
  std::string icon() const override { return ""; }
  std::string category() const override { return "Export"; }
  std::string name() const override { return "Inert"; }
  std::string group() const override { return "Tests"; }
  std::string author() const override { return "tests"; }
  std::string date() const override { return "07/08/2024"; }
  std::string info() const override { return "Not an algorithm."; }
  std::string release() const override { return "1.0"; }
  std::string marvolaRelease() const override { return "4.8"; }

 private:
  bool counted;
};

template <typename PluginType>
class TestFactory final : public mvl::FactoryInterface {
 public:
  // Constructing a factory is enough to register it, so the two objects below put their plugins in
  // place before the tests run.
  TestFactory() { mvl::PluginLister::registerPlugin(this); }
  // Each call makes a new plugin, which belongs to the caller.
  mvl::Plugin* createPluginObject(mvl::PluginContext* context) override { return new PluginType(context); }
};

TestFactory<Probe> probeFactory;
TestFactory<Inert> inertFactory;

// Always says to continue, so a run is not stopped from here. The tests need just its address.
class NoProgress final : public mvl::PluginProgress {
 public:
  mvl::ProgressState progress(int, int) override { return mvl::MVL_CONTINUE; }
  void setComment(const std::string&) override {}
};

class ApplyAlgorithmTest : public HierarchyTest {
 protected:
  void SetUp() override {
    // The base comes first: it builds the graphs and attaches the error stream.
    HierarchyTest::SetUp();
    // The record is a global and outlives each test, so it is cleared before the next one counts
    // runs.
    seen = Seen();
  }
  mvl::DataSet dataSet;
  NoProgress progress;
  std::string message;
};

TEST_F(ApplyAlgorithmTest, RunsWithAContextOfTheGraph) {
  // A leftover text, which a successful call has to clear.
  message = "from an earlier call";
  EXPECT_TRUE(a->applyAlgorithm("Probe", message, &dataSet, &progress));
  EXPECT_EQ(seen.runs, 1);
  EXPECT_EQ(seen.graph, a);
  EXPECT_EQ(seen.dataSet, &dataSet);
  EXPECT_EQ(seen.progress, &progress);
  EXPECT_EQ(seen.alive, 0);
  EXPECT_EQ(message, "");

  // The data set and the progress may be left out, and the plugin then sees null for both.
  EXPECT_TRUE(root->applyAlgorithm("Probe", message));
  EXPECT_EQ(seen.graph, root);
  EXPECT_EQ(seen.dataSet, nullptr);
  EXPECT_EQ(seen.progress, nullptr);
}

TEST_F(ApplyAlgorithmTest, AnswersTheRunsResult) {
  dataSet.set("fail", true);
  EXPECT_FALSE(a->applyAlgorithm("Probe", message, &dataSet));
  // The algorithm did run, which tells this false from that of a refusal, where runs stays 0.
  EXPECT_EQ(seen.runs, 1);
  EXPECT_EQ(seen.alive, 0);
}

struct Refusal {
  const char* label;
  std::string algorithm;
  // Kept apart from checkMessage, because refusing with an empty message is a case of its own.
  bool refuseInCheck;
  std::string checkMessage;
  std::string expected;
};

void PrintTo(const Refusal& param, std::ostream* out) { *out << param.label; }

class RefusalTest : public ApplyAlgorithmTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, AnswersFalseAndSaysWhy) {
  const Refusal& refusal = GetParam();
  // Stored even when the message is empty, as Probe refuses by the presence of the key.
  if (refusal.refuseInCheck) dataSet.set("refuse", refusal.checkMessage);
  message = "from an earlier call";
  EXPECT_FALSE(b->applyAlgorithm(refusal.algorithm, message, &dataSet, &progress));
  EXPECT_EQ(message, refusal.expected);
  // Refused before run was reached, whichever of the four reasons applied, and any plugin made on
  // the way is gone again.
  EXPECT_EQ(seen.runs, 0);
  EXPECT_EQ(seen.alive, 0);
}

// The message from check is passed on as it is. When it is empty, a general text naming the
// algorithm takes its place, so the caller gets a reason in both cases. The last two rows fail
// before any check: no such plugin, and a plugin of another kind.
INSTANTIATE_TEST_SUITE_P(
    Graph, RefusalTest,
    ::testing::Values(Refusal{"CheckSaysWhy", "Probe", true, "needs three nodes", "needs three nodes"},
                      Refusal{"CheckSaysNothing", "Probe", true, "",
                              "The algorithm \"Probe\" refused to run on this graph"},
                      Refusal{"UnknownName", "Nope", false, "", "No plugin named \"Nope\" is registered"},
                      Refusal{"NotAnAlgorithm", "Inert", false, "", "The plugin \"Inert\" is not an algorithm"}),
    [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.label); });

}  // namespace
