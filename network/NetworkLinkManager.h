#pragma once

// The links of the network by link key (A-node ID, B-node ID), with their
// table, JSON and shapefile (line and polygon) forms.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/ErrorManager.h"
#include "core/ModelObjectManager.h"
#include "network/NetworkLink.h"

using NetworkLinkManagerBase =
    ModelObjectManager<LinkKeyType, NetworkLink,
                       ModelObjectManagerBaseAllocationFunction<NetworkLink>,
                       PairKeyAscendingSortCriterion>;

// The reader of a link manager file; it adds nothing to the manager reader.
template <class M>
class NetworkLinkManagerJSONHandler : public ManagerBaseReaderHandler<M> {
 public:
  explicit NetworkLinkManagerJSONHandler(M* manager = nullptr)
      : ManagerBaseReaderHandler<M>(manager) {}
};

class NetworkLinkManager : public NetworkLinkManagerBase, public ErrorManager {
 public:
  NetworkLinkManager() = default;
  ~NetworkLinkManager() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "NetworkLinkManager"; }

  // Always takes the link: files it under (ID1, ID2), or destroys it when the
  // key is already present or its two ends are the same node. True when the
  // manager grew by one.
  bool AddObject(NetworkLink* link) override;
  [[nodiscard]] bool ReadFromFile(const std::string& fileName) override;
  bool AddObjectFromJSON(const std::string& typeName, const std::string& text) override;
  bool WriteToJSON(std::ostream& stream, std::uint32_t level, bool braces) const override;

  // Adds the links of a line shapefile (arc, arc Z or arc M) and its DBF.
  // Links added before a failure stay.
  virtual bool ReadFromShapeFile(const std::string& path);
  // Writes folder + "Links" (lines) or folder + "Link_Polygons" (polygons,
  // half width scaled by widthFactor for COBA links); the folder text ends
  // with the path separator. Connectors only when includeConnectors is set.
  // A node ID that does not fit the 32-bit DBF field is written by its low
  // 32 bits with a WARNING.
  virtual bool WriteToShapeFile(const std::string& folder, bool includeConnectors, bool asPolygons,
                                double widthFactor);

  // Loads the link table (header, then seven fields per line). The manager
  // is emptied first and after a failure.
  [[nodiscard]] bool ReadFromCSV(const std::string& path);
  // Empties the list and appends "%llu_%llu" of every link in key order.
  std::uint32_t GetLinkKeyStrings(std::vector<std::string>& keys) const;
};
