#pragma once

// The extents of the road network that the ADMS boundaries file and the
// bounds shapefile show: the whole network, the road links without their
// connectors, and boxes stretched to whole cells of an output grid.

#include <cstdint>

#include "network/Network.h"
#include "network/SpatialObject.h"

// Minimum and maximum x and y, in the network's units; UnsetCoordinate (or
// its negative) marks a value that is not set.
struct BoundingBox {
  double MinX = UnsetCoordinate;
  double MinY = UnsetCoordinate;
  double MaxX = UnsetCoordinate;
  double MaxY = UnsetCoordinate;

  // No value is +/-UnsetCoordinate, MinX <= MaxX and MinY <= MaxY.
  [[nodiscard]] bool IsValid() const;
  // No value is +/-UnsetCoordinate (the order is not looked at).
  [[nodiscard]] bool HasAllValues() const;
};

// Merges `source` into `target`: nothing for a source that is not valid, a
// copy into a target that is not, the union of two valid boxes.
void MergeBounds(const BoundingBox& source, BoundingBox& target);

// The union of the boxes of every node and every link, connectors included;
// the unset box for a network without any set coordinate.
[[nodiscard]] BoundingBox GetNetworkBounds(const Network& network);

// The extent of the links that are not connectors; the unset box when there
// is none.
[[nodiscard]] BoundingBox GetLinkBounds(const NetworkLinkManager& links);

// The number of links that are not connectors.
[[nodiscard]] std::uint32_t CountNonConnectorLinks(const NetworkLinkManager& links);

// The link box grown by `bufferZone` on every side; the unset box stays unset.
[[nodiscard]] BoundingBox GetBufferBounds(const BoundingBox& linkBox, double bufferZone);

// The box stretched to whole cells of `grid` from its minimum corner, and the
// number of grid points along x and y (both ends counted). The unset box and
// counts of 0 for a grid that is not positive, a box that is not valid, or a
// cell count beyond 32 bits.
[[nodiscard]] BoundingBox GetGridBounds(const BoundingBox& box, double grid, std::int32_t& pointsX,
                                        std::int32_t& pointsY);
