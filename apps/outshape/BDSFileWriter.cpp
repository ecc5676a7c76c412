/*
 * Writes the ADMS boundaries file and, on request, a polygon shapefile of the same boxes. The
 * constructor passes an empty version line and fills the column list. WriteBody replaces the base
 * class's body: it writes the column row, then six rows. For each of the full network, the
 * buffered road-link box and the road-link box, it writes the box as computed and then the box
 * stretched to whole grid cells with its grid point counts. No rows come from single links.
 * WriteBoundsShapefile builds the three boxes again from the network and settings, then passes
 * ShapeFileOutput's Commit whether every record and attribute was written.
 */
#include "apps/outshape/BDSFileWriter.h"

#include <string>

#include <shapefil.h>

#include "core/FileUtils.h"
#include "core/StringUtils.h"
#include "network/ShapeFileHandles.h"
#include "network/ShapeFileOutput.h"

namespace {

// The box rows show coordinates with two decimals.
constexpr int CoordinateDecimals = 2;

std::string Coordinate(double value) { return DoubleToString(value, CoordinateDecimals, false); }

// One closed ring of five vertices round the box, as a polygon record: its
// record number, -1 when it could not be written.
int AppendBoxPolygon(SHPHandle shapeFile, const BoundingBox& box) {
  // The corners run min-min, min-max, max-max, max-min and back to the start, so four corners take
  // five vertices and the ring closes on itself. With y growing upward the ring runs clockwise,
  // the order shapefiles use for outer rings.
  double xs[] = {box.MinX, box.MinX, box.MaxX, box.MaxX, box.MinX};
  double ys[] = {box.MinY, box.MaxY, box.MaxY, box.MinY, box.MinY};
  return shape_files::AppendSimpleShape(shapeFile, SHPT_POLYGON, 5, xs, ys);
}

}  // namespace

BDSFileWriter::BDSFileWriter(const Network& network, const ADMSSettings& settings)
    : ADMSSourceFileWriter(network, settings, "BDSFileWriter", BdsExtension, std::string()) {
  InitialiseColumns();
}

void BDSFileWriter::InitialiseColumns() {
  m_columns = {"Bounds",        "Minimum x (m)", "Minimum y (m)",
               "Maximum x (m)", "Maximum y (m)", "Link Count"};
}

// Every row of this file comes from WriteBody's table of boxes, so the per-link hook writes
// nothing.
void BDSFileWriter::WriteLinkRows(std::ostream& /*stream*/, const NetworkLink& /*link*/) {}

void BDSFileWriter::WriteBoxRow(std::ostream& stream, const char* name, const BoundingBox& box,
                                std::uint32_t linkCount, const std::string& pointsX,
                                const std::string& pointsY) const {
  // Field order is name, MinX, MinY, MaxX, MaxY, link count, then the x and y grid point counts.
  WriteLine(stream, name + m_separator + Coordinate(box.MinX) + m_separator + Coordinate(box.MinY) +
                        m_separator + Coordinate(box.MaxX) + m_separator + Coordinate(box.MaxY) +
                        m_separator + std::to_string(linkCount) + m_separator + pointsX +
                        m_separator + pointsY);
}

void BDSFileWriter::WriteBody(std::ostream& stream) {
  WriteColumnRow(stream);
  const BoundingBox full = GetNetworkBounds(m_network);
  const BoundingBox links = GetLinkBounds(m_network.Links);
  const BoundingBox buffer = GetBufferBounds(links, m_settings.Buffer_Zone);
  // The Full rows count every link, connectors included, to match GetNetworkBounds; the Buffer and
  // Bounds rows count only road links, as their boxes do.
  const auto allLinks = static_cast<std::uint32_t>(m_network.Links.Objects.size());
  const std::uint32_t roadLinks = CountNonConnectorLinks(m_network.Links);

  struct Row {
    const char* Name;
    const char* GridName;
    // Box is a reference to the locals full, buffer and links, which outlive the loop that reads
    // them.
    const BoundingBox& Box;
    std::uint32_t LinkCount;
  };
  const Row rows[] = {{"Full", "Full_ADMS", full, allLinks},
                      {"Buffer", "Buffer_ADMS", buffer, roadLinks},
                      {"Bounds", "Bounds_ADMS", links, roadLinks}};
  for (const Row& row : rows) {
    std::int32_t pointsX = 0;
    std::int32_t pointsY = 0;
    // For a grid that is not positive or a box that is not valid, this gives the unset box and 0
    // points. The two rows are still written, so a network without road links still gets all six
    // rows.
    const BoundingBox grid = GetGridBounds(row.Box, m_settings.Desired_Grid, pointsX, pointsY);
    // The computed box has no grid, so both point fields carry NotAvailableString.
    WriteBoxRow(stream, row.Name, row.Box, row.LinkCount, NotAvailableString, NotAvailableString);
    // Example: MinX 0, MaxX 1000 and a grid of 300 give 4 cells, a grid MaxX of 1200 and 5 points
    // along x.
    WriteBoxRow(stream, row.GridName, grid, row.LinkCount,
                std::to_string(static_cast<std::uint32_t>(pointsX)),
                std::to_string(static_cast<std::uint32_t>(pointsY)));
  }
}

std::string BDSFileWriter::GetShapefileBaseName() const {
  // The three shapefile members share this name and differ only by extension.
  return JoinFolderAndName(m_outputDirectory, m_fileName + "_bounds");
}

bool BDSFileWriter::WriteBoundsShapefile() {
  // An empty network ends here with no message, unlike a failed write.
  if (m_network.Links.Objects.empty()) return false;
  ShapeFileOutput output(GetShapefileBaseName());
  // The handles close at the end of the write, before the files are put in place.
  const bool written = [&]() {
    const ShapeFileHandle shapeFile = output.CreateShapes(SHPT_POLYGON);
    const DBFFileHandle dbf = output.CreateTable();
    if (!shapeFile || !dbf) return false;
    // ID becomes field 0 and Type field 1, the indexes that the attribute writes below use.
    if (DBFAddField(dbf.get(), "ID", FTInteger, 10, 0) < 0 ||
        DBFAddField(dbf.get(), "Type", FTString, 64, 0) < 0) {
      return false;
    }
    // The link box is computed once and feeds both record 2 and the buffer of record 3.
    const BoundingBox links = GetLinkBounds(m_network.Links);
    const struct {
      int ID;
      const char* Type;
      BoundingBox Box;
    } records[] = {{1, "Full bounds", GetNetworkBounds(m_network)},
                   {2, "Link bounds", links},
                   {3, "Buffer bounds", GetBufferBounds(links, m_settings.Buffer_Zone)}};
    for (const auto& entry : records) {
      // The record number returned for the polygon is also used as the table row, keeping each
      // shape aligned with its attributes.
      const int record = AppendBoxPolygon(shapeFile.get(), entry.Box);
      if (record < 0) return false;
      // The shapelib attribute writers return 0 when they fail.
      if (DBFWriteIntegerAttribute(dbf.get(), record, 0, entry.ID) == 0 ||
          DBFWriteStringAttribute(dbf.get(), record, 1, entry.Type) == 0) {
        return false;
      }
    }
    return true;
  }();
  // When Commit fails, its message goes into the writer's own list under this class and method
  // name.
  if (output.Commit(written)) return true;
  AddMessage(output.GetFailureMessage(), LevelError, "BDSFileWriter", "WriteBoundsShapefile");
  return false;
}
