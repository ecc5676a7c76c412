#pragma once

// The ADMS boundaries file (".bds"): the extent of the whole network, of the
// road links and of the road links grown by the buffer zone, each as computed
// and stretched to whole cells of the output grid; and, on request, the three
// boxes as a polygon shapefile beside it.

#include <ostream>

#include "apps/outshape/ADMSSourceFileWriter.h"
#include "apps/outshape/NetworkBounds.h"

class BDSFileWriter : public ADMSSourceFileWriter {
 public:
  BDSFileWriter(const Network& network, const ADMSSettings& settings);

  // Writes folder + "/" + name + "_bounds" (.shp, .shx, .dbf): the records
  // 1 "Full bounds", 2 "Link bounds" and 3 "Buffer bounds". False for a
  // network without links, and, with a message naming the member, for a set
  // that could not be written.
  [[nodiscard]] bool WriteBoundsShapefile();

  // The base name of the bounds shapefile.
  [[nodiscard]] std::string GetShapefileBaseName() const;

 protected:
  void InitialiseColumns() override;
  void WriteBody(std::ostream& stream) override;
  void WriteLinkRows(std::ostream& stream, const NetworkLink& link) override;

 private:
  void WriteBoxRow(std::ostream& stream, const char* name, const BoundingBox& box,
                   std::uint32_t linkCount, const std::string& pointsX,
                   const std::string& pointsY) const;
};
