/*
 * Computes the boxes that the boundaries writer shows. A value equal to UnsetCoordinate or its
 * negative counts as missing. HasAllValues tests only for missing values, and IsValid also
 * requires min not above max. MergeBounds ignores a source that is not valid. GetNetworkBounds
 * merges node and link boxes through MergeBounds. GetLinkBounds instead folds road-link extents
 * with min and max from opposite start values. GetBufferBounds grows that box, and GetGridBounds
 * stretches a valid box to whole grid cells from its minimum corner.
 */
#include "apps/outshape/NetworkBounds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Both signs count because GetLinkBounds starts its maxima at -UnsetCoordinate, so a box that no
// link touched reads as unset either way.
bool IsUnsetValue(double value) { return value == UnsetCoordinate || value == -UnsetCoordinate; }

BoundingBox FromBounds(const SBoundsStruct& bounds) {
  return BoundingBox{bounds.Left, bounds.Bottom, bounds.Right, bounds.Top};
}

void SortAxes(BoundingBox& box) {
  // A box with a missing value is left as it is, so a missing marker is never swapped into the
  // other field.
  if (!box.HasAllValues()) return;
  if (box.MinX > box.MaxX) std::swap(box.MinX, box.MaxX);
  if (box.MinY > box.MaxY) std::swap(box.MinY, box.MaxY);
}

// The whole cells of `grid` that cover `extent`; false when they do not fit 32 bits.
bool CellCount(double extent, double grid, std::int32_t& cells) {
  // Example: an extent of 1000 on a grid of 300 gives 3.33, rounded up to 4 cells.
  const double count = std::ceil(extent / grid);
  // The negated test also rejects NaN. Keeping the count below the 32-bit maximum lets
  // GetGridBounds add 1 for the points without overflow.
  if (!(count >= 0.0) || count >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return false;
  cells = static_cast<std::int32_t>(count);
  return true;
}

}  // namespace

bool BoundingBox::HasAllValues() const {
  return !IsUnsetValue(MinX) && !IsUnsetValue(MinY) && !IsUnsetValue(MaxX) && !IsUnsetValue(MaxY);
}

bool BoundingBox::IsValid() const { return HasAllValues() && MinX <= MaxX && MinY <= MaxY; }

void MergeBounds(const BoundingBox& source, BoundingBox& target) {
  // A target that is not valid is replaced by a copy rather than merged, so its missing markers
  // never win a min or max.
  if (!source.IsValid()) return;
  if (!target.IsValid()) {
    target = source;
    return;
  }
  target.MinX = std::min(target.MinX, source.MinX);
  target.MinY = std::min(target.MinY, source.MinY);
  target.MaxX = std::max(target.MaxX, source.MaxX);
  target.MaxY = std::max(target.MaxY, source.MaxY);
}

// Nodes and links are gathered in separate boxes and the link box is merged last. Any node or link
// whose box is not valid is skipped.
BoundingBox GetNetworkBounds(const Network& network) {
  BoundingBox nodes;
  for (const auto& entry : network.Nodes.Objects)
    MergeBounds(FromBounds(entry.second->GetBounds()), nodes);
  BoundingBox links;
  for (const auto& entry : network.Links.Objects)
    MergeBounds(FromBounds(entry.second->GetBounds()), links);
  MergeBounds(links, nodes);
  return nodes;
}

BoundingBox GetLinkBounds(const NetworkLinkManager& links) {
  // With no road link the four start values remain, and HasAllValues reads the box as unset.
  BoundingBox box{UnsetCoordinate, UnsetCoordinate, -UnsetCoordinate, -UnsetCoordinate};
  for (const auto& entry : links.Objects) {
    // Connectors are skipped here just as in CountNonConnectorLinks, so the road-link box and the
    // road-link count describe the same links.
    if (entry.second->Link_Type == LinkTypeConnector) continue;
    const SBoundsStruct bounds = entry.second->GetBounds();
    box.MinX = std::min(box.MinX, bounds.Left);
    box.MinY = std::min(box.MinY, bounds.Bottom);
    box.MaxX = std::max(box.MaxX, bounds.Right);
    box.MaxY = std::max(box.MaxY, bounds.Top);
  }
  return box;
}

std::uint32_t CountNonConnectorLinks(const NetworkLinkManager& links) {
  std::uint32_t count = 0;
  for (const auto& entry : links.Objects) {
    if (entry.second->Link_Type != LinkTypeConnector) ++count;
  }
  return count;
}

BoundingBox GetBufferBounds(const BoundingBox& linkBox, double bufferZone) {
  // Without a road link the start values stay; growing them would make numbers of them.
  if (!linkBox.HasAllValues()) return BoundingBox{};
  BoundingBox box = linkBox;
  // Sorting before and after growing keeps min below max even for a negative buffer larger than
  // half the extent. Example: 0..10 with a buffer of -8 becomes 8..2, then is swapped to 2..8.
  SortAxes(box);
  box.MinX -= bufferZone;
  box.MinY -= bufferZone;
  box.MaxX += bufferZone;
  box.MaxY += bufferZone;
  SortAxes(box);
  return box;
}

BoundingBox GetGridBounds(const BoundingBox& box, double grid, std::int32_t& pointsX,
                          std::int32_t& pointsY) {
  pointsX = 0;
  pointsY = 0;
  std::int32_t cellsX = 0;
  std::int32_t cellsY = 0;
  // The negated grid test also rejects NaN. Each failure leaves both point counts at the 0 set
  // above.
  if (!(grid > 0.0) || !box.IsValid() || !CellCount(box.MaxX - box.MinX, grid, cellsX) ||
      !CellCount(box.MaxY - box.MinY, grid, cellsY)) {
    return BoundingBox{};
  }
  pointsX = cellsX + 1;
  pointsY = cellsY + 1;
  // Only the maxima move. Example: MinX 500, width 1000 and a grid of 300 give 4 cells, MaxX 1700
  // and pointsX 5.
  return BoundingBox{box.MinX, box.MinY, box.MinX + cellsX * grid, box.MinY + cellsY * grid};
}
