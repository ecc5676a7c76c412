/*
 * Checks a directed graph built from a network's nodes and links, weighted from a one-fleet
 * traffic state, and grown into a shortest-path tree from a source, either in travel direction or
 * reversed. Helpers add nodes and links one at a time, fill a state with one weight per link,
 * generate a random network and compute reference distances with Bellman-Ford. Each test calls
 * Create, then UpdateEdgeWeights, then CalculateShortestPaths before reading distances,
 * predecessors, tree links and paths. Failed builds, searches from absent sources and negative
 * weights must leave no tree. Refused weight updates must change nothing, and an accepted update
 * drops the tree until it is grown again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "RoutingTestSupport.h"
#include "assignment/NetworkBGL.h"

namespace {

using routing_test::LinkKey;

// Adds a junction node whose key is "N" plus the ID, so 15 becomes "N15", and the collection takes
// ownership through release. ASSERT_TRUE returns only from this helper, so a refused node marks
// the test failed but lets the caller carry on.
void AddNode(Network& network, std::uint64_t id) {
  auto node = std::make_unique<NetworkNode>();
  node->ID1 = id;
  node->Key = "N" + std::to_string(id);
  node->Node_Type = NodeTypeJunction;
  ASSERT_TRUE(network.Nodes.AddObject(node.release()));
}

// Adds a directed link from a to b keyed by FormatLinkKey, without checking that either end node
// exists. The missingEnd case below depends on the collection accepting such a link.
void AddLink(Network& network, std::uint64_t a, std::uint64_t b) {
  auto link = std::make_unique<NetworkLink>();
  link->ID1 = a;
  link->ID2 = b;
  link->Key = FormatLinkKey(a, b);
  ASSERT_TRUE(network.Links.AddObject(link.release()));
}

// A one-fleet state over the network's links with the given weight per link (in link order).
StrongPtr<TrafficState> WeightState(const Network& network, const std::vector<double>& weights) {
  // Data is overwritten only after the size check. With one fleet, the cell at index k is
  // therefore the weight of link k in the network's link order.
  auto state = StrongPtr<TrafficState>(std::make_shared<TrafficState>());
  EXPECT_TRUE(state->SetFleetList({"Cars"}));
  EXPECT_TRUE(state->SetLinks(network.Links));
  EXPECT_EQ(state->Data.size(), weights.size());
  state->Data = weights;
  return state;
}

// A generated network: `nodes` nodes with IDs 5, 10, 15, ..., random links
// between them (some nodes without any), random weights with some zeros.
struct Generated {
  Network network;
  // Filled from a std::set, so the pairs are in ascending order. The tree test binary-searches
  // this vector with lower_bound to map a path link back to its weight.
  std::vector<LinkKey> links;  // in link order
  // weights[k] belongs to links[k].
  std::vector<double> weights;
};

void Generate(Generated& g, std::uint32_t nodes, std::uint32_t links, std::uint32_t seed) {
  std::mt19937 random(seed);
  for (std::uint32_t n = 1; n <= nodes; ++n) AddNode(g.network, 5ull * n);
  // With 200 nodes the picks run from 1 to 180, so nodes 905 to 1000 get no link at all.
  std::uniform_int_distribution<std::uint32_t> pick(
      1, nodes * 9 / 10);  // the last tenth stays isolated
  // The set drops repeated pairs and the a != b check drops self-loops, so the loop ends only once
  // `links` distinct directed pairs exist. `links` must not exceed the number of such pairs (180 x
  // 179 here), or the loop never ends.
  std::set<LinkKey> keys;
  while (keys.size() < links) {
    const std::uint64_t a = 5ull * pick(random);
    const std::uint64_t b = 5ull * pick(random);
    if (a != b) keys.insert({a, b});
  }
  std::uniform_int_distribution<int> weight(0, 40);
  for (const LinkKey& key : keys) {
    AddLink(g.network, key.first, key.second);
    g.links.push_back(key);
    const int w = weight(random);
    // Four of the 41 draws (0 to 3) give a zero weight. The rest give 10.0 to 100.0 in steps of
    // 2.5, so a draw of 7 gives 17.5.
    g.weights.push_back(w < 4 ? 0.0 : w * 2.5);
  }
}

// Independent distances: Bellman-Ford over the link list in travel direction
// from `source` (forward) or towards it (reversed).
std::map<std::uint64_t, double> BellmanFord(const Generated& g, std::uint64_t source,
                                            bool reversed) {
  // A node is in the map only once it is reached, so absent nodes are unreachable. With reversed
  // set, the value is the cost from the node to the source.
  std::map<std::uint64_t, double> distance{{source, 0.0}};
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t k = 0; k < g.links.size(); ++k) {
      const std::uint64_t from = reversed ? g.links[k].second : g.links[k].first;
      const std::uint64_t to = reversed ? g.links[k].first : g.links[k].second;
      const auto known = distance.find(from);
      if (known == distance.end()) continue;
      const double candidate = known->second + g.weights[k];
      const auto target = distance.find(to);
      // The strict comparison keeps equal costs from setting changed; otherwise zero-weight links
      // in a cycle would loop forever. Since no weight is negative, the passes stop once no
      // distance falls.
      if (target == distance.end() || candidate < target->second) {
        distance[to] = candidate;
        changed = true;
      }
    }
  }
  return distance;
}

// The parameter is the reversed flag passed to Create.
class NetworkBGLInvariants : public ::testing::TestWithParam<bool> {};

// The tree from every tenth node, forward and reversed: no edge improves a
// distance, every reached vertex has a tight predecessor edge, distances
// equal those of an independent search, and every path is a connected chain
// of links in driving order whose weights add up to its cost.
TEST_P(NetworkBGLInvariants, TreesOnGeneratedNetwork) {
  const bool reversed = GetParam();
  Generated g;
  Generate(g, 200, 700, 20240611u);
  NetworkBGL graph;
  // With reversed set, each link a -> b becomes an edge b -> a, so the tree gives costs towards
  // the source.
  ASSERT_TRUE(graph.Create(g.network, reversed));
  // One vertex per node, isolated nodes included, and one edge per link.
  ASSERT_EQ(graph.GetVertexCount(), 200u);
  ASSERT_EQ(graph.GetEdgeCount(), 700u);
  StrongPtr<TrafficState> state = WeightState(g.network, g.weights);
  ASSERT_TRUE(graph.UpdateEdgeWeights(WeakPtr<TrafficState>(state), "Cars"));

  // Twenty sources, 5 to 955. Nodes 905 and 955 lie in the isolated tenth, so their trees hold the
  // root alone.
  for (std::uint64_t source = 5; source <= 1000; source += 50) {
    SCOPED_TRACE("source " + std::to_string(source));
    ASSERT_TRUE(graph.CalculateShortestPaths(source));
    const std::uint32_t root = graph.GetVertex(source);
    ASSERT_EQ(graph.GetSourceVertex(), root);
    // The root is settled first.
    EXPECT_EQ(graph.GetSettledOrder().front(), root);

    for (std::size_t k = 0; k < g.links.size(); ++k) {
      const auto [a, b] = g.links[k];
      const std::uint32_t tail = graph.GetVertex(reversed ? b : a);
      const std::uint32_t head = graph.GetVertex(reversed ? a : b);
      // Only edges leaving a reached vertex are checked; an edge that could still lower its head's
      // distance would mean the tree is not shortest. The 1e-9 allows for rounding in summed
      // weights.
      if (!graph.IsReached(tail)) continue;
      ASSERT_TRUE(graph.IsReached(head));
      EXPECT_LE(graph.GetDistance(head), graph.GetDistance(tail) + g.weights[k] + 1e-9);
    }

    const auto expected = BellmanFord(g, source, reversed);
    std::vector<LinkKey> path;
    for (std::uint32_t v = 0; v < graph.GetVertexCount(); ++v) {
      const std::uint64_t node = graph.GetNodeID(v);
      // path is reused across vertices; the empty-path checks below show that each call replaces
      // its contents.
      const double cost = graph.GetShortestPath(node, path);
      const auto known = expected.find(node);
      // Bellman-Ford never reached this node, so the graph must report it unreached, with
      // NoPathCost and an empty path.
      if (known == expected.end()) {
        EXPECT_FALSE(graph.IsReached(v));
        EXPECT_EQ(cost, NetworkBGL::NoPathCost);
        EXPECT_TRUE(path.empty());
        continue;
      }
      ASSERT_TRUE(graph.IsReached(v));
      EXPECT_DOUBLE_EQ(cost, known->second);
      if (v == root) {
        EXPECT_EQ(cost, 0.0);
        EXPECT_TRUE(path.empty());
        continue;
      }
      // A tight predecessor edge.
      const std::uint32_t link = graph.GetTreeLink(v);
      ASSERT_LT(link, g.links.size());
      const LinkKey key = g.links[link];
      // The predecessor is the link's tail in graph direction: the first node when forward, the
      // second when reversed.
      EXPECT_EQ(graph.GetNodeID(graph.GetPredecessor(v)), reversed ? key.second : key.first);
      EXPECT_EQ(node, reversed ? key.first : key.second);
      // Tight means equal within DOUBLE_EQ's four-ULP tolerance, not merely no larger.
      EXPECT_DOUBLE_EQ(graph.GetDistance(v),
                       graph.GetDistance(graph.GetPredecessor(v)) + g.weights[link]);
      // The path in driving order: from the source (forward) or to it (reversed).
      ASSERT_FALSE(path.empty());
      // For example, reversed from source 5, the path for node 10 starts at 10 and ends at 5.
      EXPECT_EQ(path.front().first, reversed ? node : source);
      EXPECT_EQ(path.back().second, reversed ? source : node);
      double sum = 0.0;
      for (std::size_t i = 0; i < path.size(); ++i) {
        if (i > 0) {
          EXPECT_EQ(path[i - 1].second, path[i].first);
        }
        // Valid only because g.links is sorted; the found position gives the link's weight index.
        const auto position = std::lower_bound(g.links.begin(), g.links.end(), path[i]);
        ASSERT_TRUE(position != g.links.end() && *position == path[i]);
        sum += g.weights[static_cast<std::size_t>(position - g.links.begin())];
      }
      // The weights of the path's links must add up to the returned cost.
      EXPECT_DOUBLE_EQ(sum, cost);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Directions, NetworkBGLInvariants, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           // Names the instances Forward and Reversed instead of 0 and 1.
                           return param.param ? "Reversed" : "Forward";
                         });

// Create fails on a network with no nodes, on nodes without links, and on a link whose end node is
// missing. Each failure leaves the graph with no vertices or edges, so a search from node 1 is
// refused.
TEST(NetworkBGLTest, CreateRefusesNetworksItCannotBuild) {
  NetworkBGL graph;
  Network empty;
  EXPECT_FALSE(graph.Create(empty, false));

  Network nodesOnly;
  AddNode(nodesOnly, 1);
  AddNode(nodesOnly, 2);
  EXPECT_FALSE(graph.Create(nodesOnly, false));
  EXPECT_EQ(graph.GetVertexCount(), 0u);

  Network missingEnd;
  AddNode(missingEnd, 1);
  AddNode(missingEnd, 2);
  AddLink(missingEnd, 1, 2);
  AddLink(missingEnd, 2, 3);  // node 3 does not exist
  EXPECT_FALSE(graph.Create(missingEnd, false));
  EXPECT_EQ(graph.GetVertexCount(), 0u);
  EXPECT_EQ(graph.GetEdgeCount(), 0u);
  EXPECT_FALSE(graph.CalculateShortestPaths(1));

  // A graph that was built and then rebuilt from a bad network is empty again.
  Network good;
  AddNode(good, 1);
  AddNode(good, 2);
  AddLink(good, 1, 2);
  ASSERT_TRUE(graph.Create(good, false));
  ASSERT_TRUE(graph.CalculateShortestPaths(1));
  EXPECT_FALSE(graph.Create(missingEnd, false));
  EXPECT_FALSE(graph.HasTree());
  // Pre-filled so the test shows that GetShortestPath clears the path when there is no tree.
  std::vector<LinkKey> path{{9, 9}};
  EXPECT_EQ(graph.GetShortestPath(2, path), NetworkBGL::NoPathCost);
  EXPECT_TRUE(path.empty());
}

// A small chain 1 -> 2 -> 3 -> 4 with a short cut 1 -> 3 and a way back 4 -> 1.
class ChainGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::uint64_t n = 1; n <= 4; ++n) AddNode(network, n);
    AddLink(network, 1, 2);  // 2.0
    AddLink(network, 1, 3);  // 5.0
    AddLink(network, 2, 3);  // 1.0
    AddLink(network, 3, 4);  // 4.0
    AddLink(network, 4, 1);  // 7.0
    weights = WeightState(network, {2.0, 5.0, 1.0, 4.0, 7.0});
  }
  Network network;
  StrongPtr<TrafficState> weights;
};

TEST_F(ChainGraph, ForwardAndReversedPathsRunInDrivingOrder) {
  NetworkBGL forward;
  ASSERT_TRUE(forward.Create(network, false));
  ASSERT_TRUE(forward.UpdateEdgeWeights(WeakPtr<TrafficState>(weights), "cars"));  // any case
  ASSERT_TRUE(forward.CalculateShortestPaths(1));
  std::vector<LinkKey> path;
  // 7.0 via 1 -> 2 -> 3 -> 4 (2 + 1 + 4), less than 5 + 4 = 9 through the short cut 1 -> 3.
  EXPECT_DOUBLE_EQ(forward.GetShortestPath(4, path), 7.0);
  EXPECT_EQ(path, (std::vector<LinkKey>{{1, 2}, {2, 3}, {3, 4}}));
  EXPECT_EQ(forward.GetShortestPath(1, path), 0.0);
  EXPECT_TRUE(path.empty());
  // A node the graph lacks also gives NoPathCost.
  EXPECT_EQ(forward.GetShortestPath(99, path), NetworkBGL::NoPathCost);

  // Grown from destination 3, the reversed tree gives every origin's path to 3.
  NetworkBGL reversed;
  ASSERT_TRUE(reversed.Create(network, true));
  ASSERT_TRUE(reversed.UpdateEdgeWeights(WeakPtr<TrafficState>(weights), "Cars"));
  ASSERT_TRUE(reversed.CalculateShortestPaths(3));
  // From 4 the way back costs 7, then 1 -> 2 -> 3 costs 3, for 10 in all; that is less than 7 + 5
  // = 12 through the short cut. The path is listed from origin to destination.
  EXPECT_DOUBLE_EQ(reversed.GetShortestPath(4, path), 10.0);
  EXPECT_EQ(path, (std::vector<LinkKey>{{4, 1}, {1, 2}, {2, 3}}));
  EXPECT_DOUBLE_EQ(reversed.GetShortestPath(2, path), 1.0);
  EXPECT_EQ(path, (std::vector<LinkKey>{{2, 3}}));
}

TEST_F(ChainGraph, UnreachableTargetsAndSources) {
  Network split;
  for (std::uint64_t n = 1; n <= 3; ++n) AddNode(split, n);
  AddLink(split, 1, 2);
  NetworkBGL graph;
  ASSERT_TRUE(graph.Create(split, false));
  ASSERT_TRUE(graph.UpdateEdgeWeights(WeakPtr<TrafficState>(WeightState(split, {3.0})), "Cars"));
  ASSERT_TRUE(graph.CalculateShortestPaths(1));
  std::vector<LinkKey> path{{1, 2}};
  // Here the no-path cost is spelled as the largest finite double.
  EXPECT_EQ(graph.GetShortestPath(3, path), std::numeric_limits<double>::max());
  EXPECT_TRUE(path.empty());
  EXPECT_FALSE(graph.IsReached(graph.GetVertex(3)));
  // An unreached vertex has no tree link.
  EXPECT_EQ(graph.GetTreeLink(graph.GetVertex(3)), NetworkBGL::NoIndex);

  // A source the graph lacks leaves no tree.
  EXPECT_FALSE(graph.CalculateShortestPaths(7));
  EXPECT_FALSE(graph.HasTree());
  EXPECT_EQ(graph.GetShortestPath(2, path), NetworkBGL::NoPathCost);
  // A graph never built has nothing to search.
  NetworkBGL never;
  EXPECT_FALSE(never.CalculateShortestPaths(1));
  EXPECT_FALSE(never.UpdateEdgeWeights(WeakPtr<TrafficState>(weights), "Cars"));
}

TEST_F(ChainGraph, WeightUpdatesThatAreRefusedChangeNothing) {
  NetworkBGL graph;
  // A reversed graph with a tree from node 4 meets seven refused updates: too few cells, a link
  // key it lacks, an expired or empty state pointer, and a fleet that is missing, empty or
  // "undefined!". Each refusal must keep the tree and every edge weight.
  ASSERT_TRUE(graph.Create(network, true));
  ASSERT_TRUE(graph.UpdateEdgeWeights(WeakPtr<TrafficState>(weights), "Cars"));
  ASSERT_TRUE(graph.CalculateShortestPaths(4));

  // One link fewer than the graph.
  Network smaller;
  for (std::uint64_t n = 1; n <= 4; ++n) AddNode(smaller, n);
  AddLink(smaller, 1, 2);
  AddLink(smaller, 1, 3);
  AddLink(smaller, 2, 3);
  AddLink(smaller, 3, 4);
  StrongPtr<TrafficState> short4 = WeightState(smaller, {9.0, 9.0, 9.0, 9.0});
  // Same count, but a link the graph lacks (reversed graphs look links up by key).
  Network other;
  for (std::uint64_t n = 1; n <= 4; ++n) AddNode(other, n);
  for (const LinkKey& key : std::vector<LinkKey>{{1, 2}, {1, 3}, {2, 3}, {3, 4}, {4, 2}}) {
    AddLink(other, key.first, key.second);
  }
  StrongPtr<TrafficState> foreign = WeightState(other, {9.0, 9.0, 9.0, 9.0, 9.0});
  StrongPtr<TrafficState> gone = WeightState(network, {9.0, 9.0, 9.0, 9.0, 9.0});
  // The weak pointer outlives its state once the strong one is released, which gives the expired
  // case.
  WeakPtr<TrafficState> expired(gone);
  gone.Release();

  struct Case {
    const char* name;
    WeakPtr<TrafficState> state;
    std::string fleet;
  };
  const Case cases[] = {{"short", WeakPtr<TrafficState>(short4), "Cars"},
                        {"foreign key", WeakPtr<TrafficState>(foreign), "Cars"},
                        {"expired", expired, "Cars"},
                        {"empty pointer", WeakPtr<TrafficState>(), "Cars"},
                        {"missing fleet", WeakPtr<TrafficState>(weights), "Vans"},
                        {"empty fleet", WeakPtr<TrafficState>(weights), ""},
                        {"undefined fleet", WeakPtr<TrafficState>(weights), "undefined!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(graph.UpdateEdgeWeights(c.state, c.fleet));
    EXPECT_TRUE(graph.HasTree());
    for (std::uint32_t k = 0; k < 5; ++k) {
      // Edge k keeps link k's weight even in the reversed graph.
      EXPECT_EQ(graph.GetEdgeWeight(k), weights->Data[k]);
    }
  }

  // An accepted update discards the tree until it is grown again.
  ASSERT_TRUE(graph.UpdateEdgeWeights(WeakPtr<TrafficState>(weights), "Cars"));
  std::vector<LinkKey> path;
  EXPECT_EQ(graph.GetShortestPath(1, path), NetworkBGL::NoPathCost);
  ASSERT_TRUE(graph.CalculateShortestPaths(4));
  EXPECT_DOUBLE_EQ(graph.GetShortestPath(1, path), 7.0);  // 1 -> 2 -> 3 -> 4
}

TEST_F(ChainGraph, NegativeWeightLeavesNoTree) {
  NetworkBGL graph;
  ASSERT_TRUE(graph.Create(network, false));
  // Link 2 -> 3 gets -1.0. The update accepts it, but the search refuses to grow a tree.
  weights->Data[2] = -1.0;
  ASSERT_TRUE(graph.UpdateEdgeWeights(WeakPtr<TrafficState>(weights), "Cars"));
  EXPECT_FALSE(graph.CalculateShortestPaths(1));
  EXPECT_FALSE(graph.HasTree());
  std::vector<LinkKey> path;
  EXPECT_EQ(graph.GetShortestPath(4, path), NetworkBGL::NoPathCost);
}

}  // namespace
