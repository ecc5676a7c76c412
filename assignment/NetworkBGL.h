#pragma once

// The routing graph of the assignments: one vertex per network node, one
// edge per network link, each edge weighted with one fleet's cost of its
// link. Built forward (A-node to B-node) or reversed (B-node to A-node, so
// that one tree grown from a destination serves every origin). It owns the
// graph and the maps of the last shortest-path tree; the graph library stays
// inside the .cpp.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Pointers.h"

class Network;
class TrafficState;

class NetworkBGL {
 public:
  // The tree edge that ends at a vertex: the vertex it comes from and the
  // position of its link.
  struct TreeStep {
    std::uint32_t Parent;
    std::uint32_t Link;
  };

  // (A-node ID, B-node ID): the key of a network link.
  using LinkKey = std::pair<std::uint64_t, std::uint64_t>;

  // The source node ID that means "no tree".
  static constexpr std::uint64_t NoSource = std::numeric_limits<std::uint64_t>::max();
  // A vertex or link position that does not exist.
  static constexpr std::uint32_t NoIndex = std::numeric_limits<std::uint32_t>::max();
  // The distance of an unreached vertex and the cost of a path that does not exist.
  static constexpr double NoPathCost = std::numeric_limits<double>::max();

  NetworkBGL();
  ~NetworkBGL();
  NetworkBGL(const NetworkBGL&) = delete;
  NetworkBGL& operator=(const NetworkBGL&) = delete;

  // (Re)builds the graph from the network's nodes (vertices in ascending
  // node ID) and links (edges in ascending link key), every weight 0. False,
  // leaving an empty graph, for a network without nodes or links or with a
  // link whose end node is not a network node.
  bool Create(const Network& network, bool reversed);

  // Sets every edge weight from the fleet's column of the state (one row per
  // network link) and discards the tree. False, changing nothing, for an
  // empty or "UNDEFINED!" fleet, an empty or expired state, a fleet the
  // state lacks, a state whose link count differs from the edge count, and
  // (reversed graph) a state that lacks a link of the graph.
  bool UpdateEdgeWeights(WeakPtr<TrafficState> state, const std::string& fleet);

  // Grows the shortest-path tree from the node over the current weights.
  // False, with no tree, for a graph never built, a node the graph lacks,
  // or a negative edge weight (the search refuses it).
  bool CalculateShortestPaths(std::uint64_t sourceNodeID);

  // The links of the tree's path between the source and the target, in the
  // order a vehicle drives them (origin to destination in both directions),
  // and the path's cost. No tree, an unknown node or an unreachable target:
  // an empty list and NoPathCost; the source itself: an empty list and 0.
  double GetShortestPath(std::uint64_t targetNodeID, std::vector<LinkKey>& links) const;

  // ---- Flat access for the assignments' loading loops ----
  [[nodiscard]] bool IsReversed() const { return m_reversed; }
  [[nodiscard]] bool HasTree() const { return m_sourceNode != NoSource; }
  [[nodiscard]] std::uint64_t GetSourceNode() const { return m_sourceNode; }
  [[nodiscard]] std::uint32_t GetVertexCount() const;
  [[nodiscard]] std::uint32_t GetEdgeCount() const;
  // The vertex of a node ID; NoIndex when the graph lacks it.
  [[nodiscard]] std::uint32_t GetVertex(std::uint64_t nodeID) const;
  [[nodiscard]] std::uint64_t GetNodeID(std::uint32_t vertex) const;
  // The weight of the edge of the link at this position of the network's
  // link order (which is the row order of the network's traffic states).
  [[nodiscard]] double GetEdgeWeight(std::uint32_t linkPosition) const;
  // The key of the link at this position.
  [[nodiscard]] LinkKey GetLinkKey(std::uint32_t linkPosition) const;

  // Of the current tree (meaningless without one):
  [[nodiscard]] std::uint32_t GetSourceVertex() const { return m_sourceVertex; }
  // The reached vertices in the order the search settled them, the source
  // first: every vertex comes after its predecessor.
  [[nodiscard]] const std::vector<std::uint32_t>& GetSettledOrder() const { return m_settled; }
  [[nodiscard]] bool IsReached(std::uint32_t vertex) const {
    return HasTree() && vertex < m_settledIn.size() && m_settledIn[vertex] == m_treeNumber;
  }
  [[nodiscard]] double GetDistance(std::uint32_t vertex) const;
  [[nodiscard]] std::uint32_t GetPredecessor(std::uint32_t vertex) const;
  // The link position of the tree edge that ends at the vertex (for a
  // reversed graph: the link that leaves the vertex's node towards the root).
  // NoIndex for the source and for unreached vertices.
  [[nodiscard]] std::uint32_t GetTreeLink(std::uint32_t vertex) const;
  // The tree step of every vertex, unchecked: meaningful only for the
  // vertices of GetSettledOrder after the first (the hot loops walk it).
  [[nodiscard]] const std::vector<TreeStep>& GetTreeSteps() const { return m_treeSteps; }

 private:
  struct Impl;
  void Reset();

  bool m_reversed = false;
  std::uint64_t m_sourceNode = NoSource;
  std::uint32_t m_sourceVertex = NoIndex;
  std::unique_ptr<Impl> m_impl;
  // Settled order and tree steps of the last search, by vertex.
  std::vector<std::uint32_t> m_settled;
  std::vector<TreeStep> m_treeSteps;
  // The number of the search that settled each vertex; the current search's
  // number marks the vertices its tree reaches.
  std::vector<std::uint32_t> m_settledIn;
  std::uint32_t m_treeNumber = 0;
};
