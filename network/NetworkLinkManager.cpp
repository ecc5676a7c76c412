/*
 * Holds the network's links under (ID1, ID2) and loads them from a JSON file, JSON text, a
 * seven-field table or a line shapefile. Every reader passes each new link to AddObject. AddObject
 * owns every pointer it receives and reports true only when the manager grew. WriteToShapeFile
 * writes the links as lines or as polygons through a ShapeFileOutput that is committed at the end.
 */
#include "network/NetworkLinkManager.h"

#include <limits>
#include <memory>

#include "core/CSVTableFrame.h"
#include "core/FileParser.h"
#include "core/StringUtils.h"
#include "network/ShapeFileHandles.h"
#include "network/ShapeFileOutput.h"
#include "network/ShapeFileRead.h"

namespace {

constexpr char ClassName[] = "NetworkLinkManager";

// WriteRecord writes attributes by position 0 to 6 in this order, and AddDBFFields makes the first
// two numeric.
constexpr const char* LinkFieldNames[] = {"A_Node",   "B_Node",   "Name",    "Type",
                                          "Cost_Cur", "Pol_Type", "Gradient"};

}  // namespace

bool NetworkLinkManager::AddObject(NetworkLink* link) {
  if (link == nullptr) return false;
  // A link whose two ends are the same node is refused before the base sees it.
  if (link->ID1 == link->ID2) {
    // One ownership rule for every manager: a refused link is freed here.
    std::unique_ptr<NetworkLink> refused(link);
    return false;
  }
  const std::size_t before = Objects.size();
  // Comparing sizes makes the result true only when a new entry appeared, whatever the base
  // returns.
  return NetworkLinkManagerBase::AddObject(link) && Objects.size() == before + 1;
}

bool NetworkLinkManager::ReadFromFile(const std::string& fileName) {
  // Emptying the manager and zeroing ObjectCount first keeps earlier links out of this read;
  // HasDeclaredCount then decides the result.
  Clear();
  ObjectCount = 0;
  NetworkLinkManagerJSONHandler<NetworkLinkManager> handler(this);
  if (ParseJSONFile(fileName, handler) != JSONParseStatus::Success) return false;
  return HasDeclaredCount();
}

bool NetworkLinkManager::AddObjectFromJSON(const std::string& typeName, const std::string& text) {
  if (typeName.empty()) return false;
  auto link = std::make_unique<NetworkLink>();
  // A link that fails to read is freed by the unique_ptr; one that reads is handed to AddObject,
  // which owns it from then on.
  if (!link->ReadFromJSON(text)) return false;
  return AddObject(link.release());
}

bool NetworkLinkManager::WriteToJSON(std::ostream& stream, std::uint32_t level, bool braces) const {
  return NetworkLinkManagerBase::WriteToJSON(stream, level, braces);
}

std::uint32_t NetworkLinkManager::GetLinkKeyStrings(std::vector<std::string>& keys) const {
  keys.clear();
  keys.reserve(Objects.size());
  // Keys come from ID1 and ID2 in ascending (A, B) order: links (3, 9) and (12, 7) give "3_9",
  // "12_7".
  for (const auto& entry : Objects)
    keys.push_back(FormatLinkKey(entry.second->ID1, entry.second->ID2));
  return static_cast<std::uint32_t>(keys.size());
}

bool NetworkLinkManager::ReadFromCSV(const std::string& path) {
  return ReadManagerTable(*this, ClassName, path,
                          [this](const FileParser& parser, std::uint32_t lineNumber) {
                            auto link = std::make_unique<NetworkLink>();
                            // The initialiser's result is not checked; IsValid alone decides
                            // whether the line is refused with its line number.
                            link->InitialiseFromCSV(parser);
                            if (!link->IsValid()) {
                              AddMessage(FormatString("Line %u, Failed to add link!", lineNumber),
                                         LevelError, ClassName, CSVTableFrame::ReadMethod);
                              return false;
                            }
                            // A duplicate key, or A equal to B, ends the read; the link is freed.
                            return AddObject(link.release());
                          });
}

bool NetworkLinkManager::ReadFromShapeFile(const std::string& path) {
  static constexpr shape_read::ShapeFileKind Kind = {
      {SHPT_ARC, SHPT_ARCZ, SHPT_ARCM}, "line/polyline", LinkFieldNames,
      std::size(LinkFieldNames),        "link",          "Link"};
  return shape_read::ReadShapeFileObjects<NetworkLink>(
      *this, ClassName, path, Kind,
      [](NetworkLink& link, const SHPObject* shape, DBFHandle dbf, int record,
         const DBFFieldMap& fields) {
        // The initialiser's own result is ignored; IsValid decides the record.
        link.InitialiseFromShapeFile(shape, dbf, record, fields);
        return link.IsValid();
      });
}

bool NetworkLinkManager::WriteToShapeFile(const std::string& folder, bool includeConnectors,
                                          bool asPolygons, double widthFactor) {
  if (folder.empty()) return false;
  // Written in memory and put in place as one set once Shapelib has closed the files.
  ShapeFileOutput output(folder + (asPolygons ? "Link_Polygons" : LinksFileName));
  // The handles live inside this immediately invoked lambda, so they close before Commit runs.
  const bool written = [&]() {
    const ShapeFileHandle shapeFile = output.CreateShapes(asPolygons ? SHPT_POLYGON : SHPT_ARC);
    const DBFFileHandle dbf = output.CreateTable();
    if (!shapeFile || !dbf) return false;
    // The two node IDs are numbers, the other fields texts.
    if (!shape_files::AddDBFFields(dbf.get(), LinkFieldNames, std::size(LinkFieldNames), 2))
      return false;

    // An ID above this, such as 3000000000, draws a warning but the link is still written.
    constexpr auto LargestFit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    bool result = true;
    for (const auto& entry : Objects) {
      const StrongPtr<NetworkLink>& link = entry.second;
      if (link->Link_Type == LinkTypeConnector && !includeConnectors) continue;
      if (link->ID1 > LargestFit || link->ID2 > LargestFit) {
        AddMessage(
            FormatString("Link '%s' - node ID does not fit the 32-bit DBF field, writing its "
                         "low 32 bits!",
                         FormatLinkKey(link->ID1, link->ID2).c_str()),
            LevelWarning, ClassName, "WriteToShapeFile");
      }
      result = asPolygons ? link->WritePolygonToShapeFile(shapeFile.get(), dbf.get(), widthFactor)
                          : link->WriteToShapeFile(shapeFile.get(), dbf.get());
      // The first link that fails to write stops the loop, and Commit receives false.
      if (!result) break;
    }
    return result;
  }();
  // True only when Commit succeeds; otherwise its failure message is logged as an error.
  if (output.Commit(written)) return true;
  AddMessage(output.GetFailureMessage(), LevelError, ClassName, "WriteToShapeFile");
  return false;
}
