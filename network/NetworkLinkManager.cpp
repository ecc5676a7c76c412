#include "network/NetworkLinkManager.h"

#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>

#include "core/FileParser.h"
#include "core/FileUtils.h"
#include "core/StringUtils.h"
#include "network/ShapeFileHandles.h"

namespace {

constexpr char ClassName[] = "NetworkLinkManager";

bool FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

std::string DbfPathOf(const std::string& shapePath) {
  const bool hasFolder = shapePath.find_first_of("/\\") != std::string::npos;
  const std::string stem = ExtractFileStem(shapePath);
  return hasFolder ? ExtractDirectory(shapePath) + PathSeparator + stem + DbfExtension
                   : stem + DbfExtension;
}

constexpr const char* LinkFieldNames[] = {"A_Node",   "B_Node",   "Name",    "Type",
                                          "Cost_Cur", "Pol_Type", "Gradient"};

}  // namespace

bool NetworkLinkManager::AddObject(NetworkLink* link) {
  if (link == nullptr) return false;
  if (link->ID1 == link->ID2) {
    // One ownership rule for every manager: a refused link is freed here.
    std::unique_ptr<NetworkLink> refused(link);
    return false;
  }
  const std::size_t before = Objects.size();
  return NetworkLinkManagerBase::AddObject(link) && Objects.size() == before + 1;
}

bool NetworkLinkManager::ReadFromFile(const std::string& fileName) {
  Clear();
  ObjectCount = 0;
  NetworkLinkManagerJSONHandler<NetworkLinkManager> handler(this);
  if (ParseJSONFile(fileName, handler) != JSONParseStatus::Success) return false;
  return HasDeclaredCount();
}

bool NetworkLinkManager::AddObjectFromJSON(const std::string& typeName, const std::string& text) {
  if (typeName.empty()) return false;
  auto link = std::make_unique<NetworkLink>();
  if (!link->ReadFromJSON(text)) return false;
  return AddObject(link.release());
}

bool NetworkLinkManager::WriteToJSON(std::ostream& stream, std::uint32_t level, bool braces) const {
  return NetworkLinkManagerBase::WriteToJSON(stream, level, braces);
}

std::uint32_t NetworkLinkManager::GetLinkKeyStrings(std::vector<std::string>& keys) const {
  keys.clear();
  keys.reserve(Objects.size());
  for (const auto& entry : Objects) keys.push_back(FormatLinkKey(entry.second->ID1, entry.second->ID2));
  return static_cast<std::uint32_t>(keys.size());
}

bool NetworkLinkManager::ReadFromCSV(const std::string& path) {
  ClearMessages(AllLevels);
  Clear();
  ObjectCount = 0;

  FileParser parser;
  parser.UseStandardConfiguration();
  if (!parser.Open(path)) {
    AddMessage(FormatString("Failed to open '%s' file!", path.c_str()), LevelError, ClassName,
               "ReadFromCSV");
    return false;
  }

  bool ok = true;
  if (parser.ReadLine() <= 0) {
    AddMessage("Failed to read header line!", LevelError, ClassName, "ReadFromCSV");
    ok = false;
  }
  std::uint32_t lineNumber = 1;
  while (ok && parser.ReadLine() > 0) {
    ++lineNumber;
    parser.ParseLine();
    auto link = std::make_unique<NetworkLink>();
    link->InitialiseFromCSV(parser);
    if (!link->IsValid()) {
      AddMessage(FormatString("Line %u, Failed to add link!", lineNumber), LevelError, ClassName,
                 "ReadFromCSV");
      ok = false;
      break;
    }
    // A duplicate key, or A equal to B, ends the read; the link is freed.
    if (!AddObject(link.release())) ok = false;
  }
  if (ok) return true;

  Clear();
  AddMessage(FormatString("Clearing %s contents after failed load!", ClassName), LevelInfo,
             ClassName, "ReadFromCSV");
  return false;
}

bool NetworkLinkManager::ReadFromShapeFile(const std::string& path) {
  constexpr char Method[] = "ReadFromShapeFile";
  ClearMessages(AllLevels);

  const std::string dbfPath = DbfPathOf(path);
  for (const std::string* file : {&path, &dbfPath}) {
    if (!FileExists(*file)) {
      AddMessage(FormatString("Failed to open '%s' file!", file->c_str()), LevelError, ClassName,
                 Method);
      return false;
    }
  }

  const ShapeFileHandle shapeFile(SHPOpen(path.c_str(), "rb"));
  if (!shapeFile) {
    AddMessage("Failed to obtain handle to shapefile!", LevelError, ClassName, Method);
    return false;
  }
  int entityCount = 0;
  int shapeType = 0;
  SHPGetInfo(shapeFile.get(), &entityCount, &shapeType, nullptr, nullptr);
  if (shapeType != SHPT_ARC && shapeType != SHPT_ARCZ && shapeType != SHPT_ARCM) {
    AddMessage("Invalid geometry type in shapefile (must be a line/polyline object)!", LevelError,
               ClassName, Method);
    return false;
  }

  const DBFFileHandle dbf(DBFOpen(dbfPath.c_str(), "rb"));
  if (!dbf) {
    AddMessage("Failed to obtain handle to DBF file!", LevelError, ClassName, Method);
    return false;
  }

  DBFFieldMap fields;
  for (const char* name : LinkFieldNames) {
    const int index = DBFGetFieldIndex(dbf.get(), name);
    if (index >= 0) fields.emplace(name, index);
  }
  const int recordCount = DBFGetRecordCount(dbf.get());
  if (fields.size() != std::size(LinkFieldNames) || recordCount != entityCount) {
    AddMessage(FormatString("The number of shape entities (%d) does not match the DBF record "
                            "count (%d)!",
                            entityCount, recordCount),
               LevelError, ClassName, Method);
    return false;
  }

  for (int i = 0; i < entityCount; ++i) {
    const ShapeObjectHandle shape(SHPReadObject(shapeFile.get(), i));
    auto link = std::make_unique<NetworkLink>();
    link->InitialiseFromShapeFile(shape.get(), dbf.get(), i, fields);
    if (!link->IsValid()) {
      AddMessage(FormatString("Failed to create link from shapefile, entity %d!", i), LevelError,
                 ClassName, Method);
      return false;
    }
    if (!AddObject(link.release())) {
      AddMessage(FormatString("Link created from entity %d is not a valid link!", i), LevelError,
                 ClassName, Method);
      return false;
    }
  }
  AddMessage(FormatString("Read %d links from '%s'.", entityCount, path.c_str()), LevelInfo,
             ClassName, Method);
  return true;
}

bool NetworkLinkManager::WriteToShapeFile(const std::string& folder, bool includeConnectors,
                                          bool asPolygons, double widthFactor) {
  if (folder.empty()) return false;
  const std::string stem = folder + (asPolygons ? "Link_Polygons" : LinksFileName);
  const ShapeFileHandle shapeFile(SHPCreate(stem.c_str(), asPolygons ? SHPT_POLYGON : SHPT_ARC));
  const DBFFileHandle dbf(DBFCreate((stem + DbfExtension).c_str()));
  if (!shapeFile || !dbf) return false;
  for (const char* name : LinkFieldNames) {
    const bool numeric = name == LinkFieldNames[0] || name == LinkFieldNames[1];
    if (DBFAddNativeFieldType(dbf.get(), name, numeric ? 'N' : 'C', numeric ? 10 : 64, 0) < 0)
      return false;
  }

  constexpr auto LargestFit = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  bool result = true;
  for (const auto& entry : Objects) {
    const StrongPtr<NetworkLink>& link = entry.second;
    if (link->Link_Type == LinkTypeConnector && !includeConnectors) continue;
    if (link->ID1 > LargestFit || link->ID2 > LargestFit) {
      AddMessage(FormatString("Link '%s' - node ID does not fit the 32-bit DBF field, writing its "
                              "low 32 bits!",
                              FormatLinkKey(link->ID1, link->ID2).c_str()),
                 LevelWarning, ClassName, "WriteToShapeFile");
    }
    result = asPolygons ? link->WritePolygonToShapeFile(shapeFile.get(), dbf.get(), widthFactor)
                        : link->WriteToShapeFile(shapeFile.get(), dbf.get());
    if (!result) break;
  }
  return result;
}
