#include "assignment/NetworkBGL.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <limits>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/breadth_first_search.hpp>
#include <boost/graph/detail/d_ary_heap.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <boost/property_map/property_map.hpp>

#include "core/StringConstants.h"
#include "core/StringUtils.h"
#include "network/Network.h"
#include "network/TrafficState.h"

namespace {

struct VertexProperty {
  std::uint64_t NodeID = 0;
};

struct EdgeProperty {
  std::uint64_t ANode = 0;
  std::uint64_t BNode = 0;
  double Weight = 0.0;
  // Position of the link in the network's link order.
  std::uint32_t Link = 0;
};

using Graph =
    boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, VertexProperty, EdgeProperty>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;
using Edge = boost::graph_traits<Graph>::edge_descriptor;

// Records the order in which the search settles the vertices and the edge
// that last improved each vertex (the tree edge once the vertex is settled).
class TreeRecorder : public boost::default_dijkstra_visitor {
 public:
  TreeRecorder(std::vector<std::uint32_t>* settled, std::vector<NetworkBGL::TreeStep>* steps,
               std::vector<std::uint32_t>* settledIn, std::uint32_t treeNumber)
      : m_settled(settled), m_steps(steps), m_settledIn(settledIn), m_treeNumber(treeNumber) {}

  void examine_vertex(Vertex vertex, const Graph& /*graph*/) {
    m_settled->push_back(static_cast<std::uint32_t>(vertex));
    (*m_settledIn)[vertex] = m_treeNumber;
  }
  void edge_relaxed(Edge edge, const Graph& graph) {
    (*m_steps)[boost::target(edge, graph)] = {
        static_cast<std::uint32_t>(boost::source(edge, graph)), graph[edge].Link};
  }

 private:
  std::vector<std::uint32_t>* m_settled;
  std::vector<NetworkBGL::TreeStep>* m_steps;
  std::vector<std::uint32_t>* m_settledIn;
  std::uint32_t m_treeNumber;
};

}  // namespace

struct NetworkBGL::Impl {
  using VertexIndex = boost::property_map<Graph, boost::vertex_index_t>::const_type;
  template <class T>
  using VertexMap = boost::iterator_property_map<typename std::vector<T>::iterator, VertexIndex>;
  using Queue = boost::d_ary_heap_indirect<Vertex, 4, VertexMap<std::size_t>, VertexMap<double>,
                                           std::less<double>>;

  // The maps and the queue of the search live as long as the graph, so that
  // growing a tree allocates nothing once the queue has reached its size.
  explicit Impl(std::size_t vertexCount)
      : predecessors(vertexCount, 0),
        distances(vertexCount, 0.0),
        colours(vertexCount, boost::white_color),
        heapPositions(vertexCount, 0),
        queue(Distances(), VertexMap<std::size_t>(heapPositions.begin(), VertexIndex())) {}

  [[nodiscard]] VertexMap<std::size_t> Predecessors() {
    return {predecessors.begin(), VertexIndex()};
  }
  [[nodiscard]] VertexMap<double> Distances() { return {distances.begin(), VertexIndex()}; }
  [[nodiscard]] VertexMap<boost::default_color_type> Colours() {
    return {colours.begin(), VertexIndex()};
  }

  Graph graph;
  // Node IDs in vertex order; vertices are added in ascending node ID, so
  // this is the node-to-vertex map as a sorted list.
  std::vector<std::uint64_t> nodeIDs;
  // The edge of each link position.
  std::vector<Edge> edges;
  std::vector<std::size_t> predecessors;
  std::vector<double> distances;
  std::vector<boost::default_color_type> colours;
  std::vector<std::size_t> heapPositions;
  Queue queue;
};

NetworkBGL::NetworkBGL() = default;
NetworkBGL::~NetworkBGL() = default;

void NetworkBGL::Reset() {
  m_impl.reset();
  m_settled.clear();
  m_treeSteps.clear();
  m_settledIn.clear();
  m_sourceNode = NoSource;
  m_sourceVertex = NoIndex;
}

bool NetworkBGL::Create(const Network& network, bool reversed) {
  Reset();
  m_reversed = reversed;
  if (network.Nodes.Objects.empty() || network.Links.Objects.empty()) return false;

  const std::size_t nodeCount = network.Nodes.Objects.size();
  const std::size_t linkCount = network.Links.Objects.size();
  if (nodeCount >= NoIndex || linkCount >= NoIndex) return false;
  std::unique_ptr<Impl> impl;
  try {
    impl = std::make_unique<Impl>(nodeCount);
    impl->nodeIDs.reserve(nodeCount);
    for (const auto& entry : network.Nodes.Objects) {
      impl->nodeIDs.push_back(entry.first);
      const Vertex vertex = boost::add_vertex(impl->graph);
      impl->graph[vertex].NodeID = entry.first;
    }
    impl->edges.reserve(linkCount);
    std::uint32_t position = 0;
    for (const auto& entry : network.Links.Objects) {
      const auto [aNode, bNode] = entry.first;
      const auto a = std::lower_bound(impl->nodeIDs.begin(), impl->nodeIDs.end(), aNode);
      const auto b = std::lower_bound(impl->nodeIDs.begin(), impl->nodeIDs.end(), bNode);
      if (a == impl->nodeIDs.end() || *a != aNode || b == impl->nodeIDs.end() || *b != bNode) {
        return false;
      }
      const auto aVertex = static_cast<Vertex>(a - impl->nodeIDs.begin());
      const auto bVertex = static_cast<Vertex>(b - impl->nodeIDs.begin());
      const EdgeProperty property{aNode, bNode, 0.0, position++};
      const auto added = reversed ? boost::add_edge(bVertex, aVertex, property, impl->graph)
                                  : boost::add_edge(aVertex, bVertex, property, impl->graph);
      impl->edges.push_back(added.first);
    }
    if (boost::num_vertices(impl->graph) != nodeCount ||
        boost::num_edges(impl->graph) != linkCount) {
      return false;
    }
    m_treeSteps.assign(nodeCount, TreeStep{NoIndex, NoIndex});
    m_settledIn.assign(nodeCount, 0);
    m_treeNumber = 0;
    m_settled.reserve(nodeCount);
  } catch (const std::exception&) {
    Reset();
    return false;
  }
  m_impl = std::move(impl);
  return true;
}

bool NetworkBGL::UpdateEdgeWeights(WeakPtr<TrafficState> state, const std::string& fleet) {
  if (fleet.empty() || StringNaturalCompare(fleet, UndefinedString) == 0) return false;
  StrongPtr<TrafficState> locked(state);
  if (!locked || !m_impl) return false;
  const TrafficState& costs = *locked;
  const std::uint32_t fleets = costs.GetFleetCount();
  const std::uint32_t column = costs.GetFleetIndex(fleet);
  if (column >= fleets) return false;
  const std::size_t edgeCount = m_impl->edges.size();
  if (costs.GetLinkCount() != edgeCount || costs.Data.size() != edgeCount * fleets) return false;

  Graph& graph = m_impl->graph;
  if (!m_reversed) {
    // The state's rows are the network's links in key order: row k is the
    // link at position k.
    for (std::size_t k = 0; k < edgeCount; ++k) {
      graph[m_impl->edges[k]].Weight = costs.Data[k * fleets + column];
    }
  } else {
    // Look every link up by its key; refuse the update as a whole when the
    // state lacks one.
    std::vector<std::uint32_t> rows(edgeCount);
    for (std::size_t k = 0; k < edgeCount; ++k) {
      const EdgeProperty& edge = graph[m_impl->edges[k]];
      rows[k] = costs.GetLinkIndex(edge.ANode, edge.BNode);
      if (rows[k] >= edgeCount) return false;
    }
    for (std::size_t k = 0; k < edgeCount; ++k) {
      graph[m_impl->edges[k]].Weight =
          costs.Data[static_cast<std::size_t>(rows[k]) * fleets + column];
    }
  }
  m_sourceNode = NoSource;
  m_sourceVertex = NoIndex;
  return true;
}

bool NetworkBGL::CalculateShortestPaths(std::uint64_t sourceNodeID) {
  if (!m_impl) return false;
  m_sourceNode = NoSource;
  m_sourceVertex = NoIndex;
  m_settled.clear();
  const std::uint32_t source = GetVertex(sourceNodeID);
  if (source == NoIndex) return false;

  // A new number marks this search's vertices; after the numbers wrap,
  // every old mark is cleared first.
  if (++m_treeNumber == 0) {
    std::fill(m_settledIn.begin(), m_settledIn.end(), 0);
    m_treeNumber = 1;
  }
  // As boost::dijkstra_shortest_paths does it, over the maps and the queue
  // kept with the graph: every vertex unreached (itself as predecessor, the
  // largest distance), the source at 0, then the search.
  Impl& impl = *m_impl;
  const std::size_t vertexCount = impl.nodeIDs.size();
  std::fill_n(impl.distances.begin(), vertexCount, std::numeric_limits<double>::max());
  for (std::size_t v = 0; v < vertexCount; ++v) impl.predecessors[v] = v;
  std::fill_n(impl.colours.begin(), vertexCount, boost::white_color);
  impl.distances[source] = 0.0;
  // A search stopped by a negative weight leaves vertices queued.
  while (!impl.queue.empty()) impl.queue.pop();

  using Visitor =
      boost::detail::dijkstra_bfs_visitor<TreeRecorder, Impl::Queue,
                                          boost::property_map<Graph, double EdgeProperty::*>::type,
                                          Impl::VertexMap<std::size_t>, Impl::VertexMap<double>,
                                          boost::closed_plus<double>, std::less<double>>;
  Graph& graph = impl.graph;
  Visitor visitor(TreeRecorder(&m_settled, &m_treeSteps, &m_settledIn, m_treeNumber), impl.queue,
                  boost::get(&EdgeProperty::Weight, graph), impl.Predecessors(), impl.Distances(),
                  boost::closed_plus<double>(), std::less<double>(), 0.0);
  const Vertex start = source;
  try {
    boost::breadth_first_visit(graph, &start, &start + 1, impl.queue, visitor, impl.Colours());
  } catch (const std::exception&) {
    // A negative edge weight: the search refuses it. No tree.
    m_settled.clear();
    return false;
  }
  m_sourceNode = sourceNodeID;
  m_sourceVertex = source;
  return true;
}

double NetworkBGL::GetShortestPath(std::uint64_t targetNodeID, std::vector<LinkKey>& links) const {
  links.clear();
  if (!m_impl || !HasTree()) return NoPathCost;
  const std::uint32_t target = GetVertex(targetNodeID);
  if (target == NoIndex) return NoPathCost;
  if (target == m_sourceVertex) return 0.0;
  const double distance = m_impl->distances[target];
  if (!IsReached(target)) return distance;

  const Graph& graph = m_impl->graph;
  std::uint32_t current = target;
  while (current != m_sourceVertex) {
    const EdgeProperty& edge = graph[m_impl->edges[m_treeSteps[current].Link]];
    links.emplace_back(edge.ANode, edge.BNode);
    current = static_cast<std::uint32_t>(m_impl->predecessors[current]);
  }
  // A forward tree was walked from the destination back to the origin; a
  // reversed tree from the origin forward to the destination.
  if (!m_reversed) std::reverse(links.begin(), links.end());
  return distance;
}

std::uint32_t NetworkBGL::GetVertexCount() const {
  return m_impl ? static_cast<std::uint32_t>(m_impl->nodeIDs.size()) : 0;
}

std::uint32_t NetworkBGL::GetEdgeCount() const {
  return m_impl ? static_cast<std::uint32_t>(m_impl->edges.size()) : 0;
}

std::uint32_t NetworkBGL::GetVertex(std::uint64_t nodeID) const {
  if (!m_impl) return NoIndex;
  const auto& ids = m_impl->nodeIDs;
  const auto found = std::lower_bound(ids.begin(), ids.end(), nodeID);
  if (found == ids.end() || *found != nodeID) return NoIndex;
  return static_cast<std::uint32_t>(found - ids.begin());
}

std::uint64_t NetworkBGL::GetNodeID(std::uint32_t vertex) const {
  if (!m_impl || vertex >= m_impl->nodeIDs.size()) return NoSource;
  return m_impl->nodeIDs[vertex];
}

double NetworkBGL::GetEdgeWeight(std::uint32_t linkPosition) const {
  if (!m_impl || linkPosition >= m_impl->edges.size()) return NoPathCost;
  return m_impl->graph[m_impl->edges[linkPosition]].Weight;
}

NetworkBGL::LinkKey NetworkBGL::GetLinkKey(std::uint32_t linkPosition) const {
  if (!m_impl || linkPosition >= m_impl->edges.size()) return {NoSource, NoSource};
  const EdgeProperty& edge = m_impl->graph[m_impl->edges[linkPosition]];
  return {edge.ANode, edge.BNode};
}

double NetworkBGL::GetDistance(std::uint32_t vertex) const {
  if (!m_impl || vertex >= m_impl->distances.size()) return NoPathCost;
  return m_impl->distances[vertex];
}

std::uint32_t NetworkBGL::GetPredecessor(std::uint32_t vertex) const {
  if (!m_impl || vertex >= m_impl->predecessors.size()) return NoIndex;
  return static_cast<std::uint32_t>(m_impl->predecessors[vertex]);
}

std::uint32_t NetworkBGL::GetTreeLink(std::uint32_t vertex) const {
  if (!IsReached(vertex) || vertex == m_sourceVertex) return NoIndex;
  return m_treeSteps[vertex].Link;
}
