#include "network/NetworkNodeManager.h"

#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>

#include "core/FileParser.h"
#include "core/FileUtils.h"
#include "core/StringUtils.h"
#include "network/ShapeFileHandles.h"

namespace {

constexpr char ClassName[] = "NetworkNodeManager";

bool FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// The DBF beside a .shp path: same folder, same stem.
std::string DbfPathOf(const std::string& shapePath) {
  const bool hasFolder = shapePath.find_first_of("/\\") != std::string::npos;
  const std::string stem = ExtractFileStem(shapePath);
  return hasFolder ? ExtractDirectory(shapePath) + PathSeparator + stem + DbfExtension
                   : stem + DbfExtension;
}

}  // namespace

bool NetworkNodeManager::AddObject(NetworkNode* node) {
  if (node == nullptr) return false;
  const std::uint64_t id = node->ID1;
  const std::size_t before = Objects.size();
  if (!NetworkNodeManagerBase::AddObject(node) || Objects.size() != before + 1) return false;
  // The node now belongs to the map; index it by its position of arrival.
  const StrongPtr<NetworkNode>& added = Objects.find(id)->second;
  const std::uint64_t index = Objects.size() - 1;
  added->ID2 = index;
  NodeIndex[index] = WeakPtr<NetworkNode>(added);
  return true;
}

void NetworkNodeManager::Clear() {
  NetworkNodeManagerBase::Clear();
  NodeIndex.clear();
}

bool NetworkNodeManager::ReadFromFile(const std::string& fileName) {
  Clear();
  ObjectCount = 0;
  NetworkNodeManagerJSONHandler<NetworkNodeManager> handler(this);
  if (ParseJSONFile(fileName, handler) != JSONParseStatus::Success) return false;
  return HasDeclaredCount();
}

bool NetworkNodeManager::AddObjectFromJSON(const std::string& typeName, const std::string& text) {
  if (typeName.empty()) return false;
  auto node = std::make_unique<NetworkNode>();
  if (!node->ReadFromJSON(text)) return false;
  return AddObject(node.release());
}

bool NetworkNodeManager::WriteToJSON(std::ostream& stream, std::uint32_t level, bool braces) const {
  return NetworkNodeManagerBase::WriteToJSON(stream, level, braces);
}

bool NetworkNodeManager::AddNodes(const NetworkNodeManager& other) {
  const bool added = AddObjects(other);
  if (added) Reindex();
  return added;
}

bool NetworkNodeManager::RemoveNode(std::uint64_t id) {
  if (!RemoveObject(id)) return false;
  Reindex();
  return true;
}

void NetworkNodeManager::Reindex() {
  NodeIndex.clear();
  std::uint64_t index = 0;
  for (auto& [id, node] : Objects) {
    node->ID2 = index;
    NodeIndex.emplace_hint(NodeIndex.end(), index, WeakPtr<NetworkNode>(node));
    ++index;
  }
}

bool NetworkNodeManager::ReadFromCSV(const std::string& path) {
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
    auto node = std::make_unique<NetworkNode>();
    node->InitialiseFromCSV(parser);
    if (!node->IsValid()) {
      AddMessage(FormatString("Line %u, Failed to add node!", lineNumber), LevelError, ClassName,
                 "ReadFromCSV");
      ok = false;
      break;
    }
    // A duplicate ID ends the read; AddObject has already destroyed the node.
    if (!AddObject(node.release())) ok = false;
  }
  if (ok) return true;

  Clear();
  AddMessage(FormatString("Clearing %s contents after failed load!", ClassName), LevelInfo,
             ClassName, "ReadFromCSV");
  return false;
}

std::uint32_t NetworkNodeManager::GetCentroidKeys(std::vector<std::uint64_t>& keys) const {
  keys.clear();
  for (const auto& entry : Objects) {
    const NetworkNode& node = *entry.second;
    if (node.Node_Type == NodeTypeCentroid) keys.push_back(node.ID1);
  }
  return static_cast<std::uint32_t>(keys.size());
}

bool NetworkNodeManager::ReadFromShapeFile(const std::string& path) {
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
  if (shapeType != SHPT_POINT && shapeType != SHPT_POINTZ && shapeType != SHPT_POINTM) {
    AddMessage("Invalid geometry type in shapefile (must be a point object)!", LevelError,
               ClassName, Method);
    return false;
  }

  const DBFFileHandle dbf(DBFOpen(dbfPath.c_str(), "rb"));
  if (!dbf) {
    AddMessage("Failed to obtain handle to DBF file!", LevelError, ClassName, Method);
    return false;
  }

  DBFFieldMap fields;
  for (const char* name : {"A_Node", "Name", "Type"}) {
    const int index = DBFGetFieldIndex(dbf.get(), name);
    if (index >= 0) fields.emplace(name, index);
  }
  const int recordCount = DBFGetRecordCount(dbf.get());
  if (fields.size() != 3 || recordCount != entityCount) {
    AddMessage(FormatString("The number of shape entities (%d) does not match the DBF record "
                            "count (%d)!",
                            entityCount, recordCount),
               LevelError, ClassName, Method);
    return false;
  }

  for (int i = 0; i < entityCount; ++i) {
    const ShapeObjectHandle shape(SHPReadObject(shapeFile.get(), i));
    auto node = std::make_unique<NetworkNode>();
    const bool initialised = node->InitialiseFromDBF(shape.get(), dbf.get(), i, fields);
    if (!initialised || !node->IsValid()) {
      AddMessage(FormatString("Failed to create node from shapefile, entity %d!", i), LevelError,
                 ClassName, Method);
      return false;
    }
    if (!AddObject(node.release())) {
      AddMessage(FormatString("Node created from entity %d is not a valid node!", i), LevelError,
                 ClassName, Method);
      return false;
    }
  }
  AddMessage(FormatString("Read %d nodes from '%s'.", entityCount, path.c_str()), LevelInfo,
             ClassName, Method);
  return true;
}

bool NetworkNodeManager::WriteToShapeFile(const std::string& folder, bool includeCentroids) {
  if (folder.empty()) return false;
  const std::string stem = folder + NodesFileName;
  const ShapeFileHandle shapeFile(SHPCreate(stem.c_str(), SHPT_POINT));
  const DBFFileHandle dbf(DBFCreate((stem + DbfExtension).c_str()));
  if (!shapeFile || !dbf) return false;
  if (DBFAddNativeFieldType(dbf.get(), "A_Node", 'N', 10, 0) < 0 ||
      DBFAddNativeFieldType(dbf.get(), "Name", 'C', 64, 0) < 0 ||
      DBFAddNativeFieldType(dbf.get(), "Type", 'C', 64, 0) < 0) {
    return false;
  }

  bool result = true;
  for (const auto& entry : Objects) {
    const StrongPtr<NetworkNode>& node = entry.second;
    if (node->Node_Type == NodeTypeCentroid && !includeCentroids) continue;
    const std::uint64_t id = node->ID1;
    if (id > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
      const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(id & 0xffffffffu));
      AddMessage(FormatString("Node %llu - ID does not fit the 32-bit DBF field, writing its low "
                              "32 bits (%d)!",
                              static_cast<unsigned long long>(id), low),
                 LevelWarning, ClassName, "WriteToShapeFile");
    }
    result = node->WriteToShapeFile(shapeFile.get(), dbf.get());
    if (!result) break;
  }
  return result;
}
