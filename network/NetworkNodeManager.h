#pragma once

// The nodes of the network by node ID, with a dense index (ID2) in insertion
// order, and their table, JSON and shapefile forms.

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/ErrorManager.h"
#include "core/ModelObjectManager.h"
#include "network/NetworkNode.h"

using NetworkNodeManagerBase =
    ModelObjectManager<std::uint64_t, NetworkNode,
                       ModelObjectManagerBaseAllocationFunction<NetworkNode>,
                       std::less<std::uint64_t>>;

// The reader of a node manager file; it adds nothing to the manager reader.
template <class M>
class NetworkNodeManagerJSONHandler : public ManagerBaseReaderHandler<M> {
 public:
  explicit NetworkNodeManagerJSONHandler(M* manager = nullptr)
      : ManagerBaseReaderHandler<M>(manager) {}
};

class NetworkNodeManager : public NetworkNodeManagerBase, public ErrorManager {
 public:
  NetworkNodeManager() = default;
  ~NetworkNodeManager() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "NetworkNodeManager"; }

  // Takes the node (a duplicate ID destroys it); when the manager grew, the
  // node's ID2 becomes its index (node count - 1) in NodeIndex.
  bool AddObject(NetworkNode* node) override;
  // Empties the nodes and NodeIndex.
  void Clear() override;
  [[nodiscard]] bool ReadFromFile(const std::string& fileName) override;
  bool AddObjectFromJSON(const std::string& typeName, const std::string& text) override;
  bool WriteToJSON(std::ostream& stream, std::uint32_t level, bool braces) const override;

  // AddObjects, then re-indexing in ID order when it succeeded.
  virtual bool AddNodes(const NetworkNodeManager& other);
  // Removes the node and re-indexes; false when the ID is absent.
  virtual bool RemoveNode(std::uint64_t id);
  // Adds the nodes of a point shapefile and its DBF ("A_Node", "Name",
  // "Type"). Nodes added before a failure stay.
  virtual bool ReadFromShapeFile(const std::string& path);
  // Writes folder + "Nodes" (.shp, .shx, .dbf); the folder text ends with the
  // path separator. Centroids only when includeCentroids is set. An ID that
  // does not fit the 32-bit DBF field is written by its low 32 bits with a
  // WARNING.
  virtual bool WriteToShapeFile(const std::string& folder, bool includeCentroids);

  // Loads the node table (header, then ID, name, type, X, Y per line). The
  // manager is emptied first and after a failure.
  [[nodiscard]] bool ReadFromCSV(const std::string& path);
  // Empties the list and appends the ID of every centroid in ID order.
  std::uint32_t GetCentroidKeys(std::vector<std::uint64_t>& keys) const;

  // Index i -> the node whose ID2 is i.
  std::map<std::uint64_t, WeakPtr<NetworkNode>> NodeIndex;

 private:
  void Reindex();
};
