/*
 * Keeps the network's nodes in the base manager's ID-ordered map and maintains NodeIndex, a second
 * map from a dense position to a weak pointer, where each node's ID2 equals its position.
 * AddObject appends at position count-1. AddNodes and RemoveNode instead renumber every node in ID
 * order through Reindex, so ID2 follows arrival order only until one of them runs.
 * AddObjectFromJSON and the table reader add nodes through AddObject once they pass IsValid. The
 * shapefile writer streams each node through NetworkNode::WriteToShapeFile into output that is
 * committed as one set.
 */
#include "network/NetworkNodeManager.h"

#include <limits>
#include <memory>

#include "core/CSVTableFrame.h"
#include "core/FileParser.h"
#include "core/StringUtils.h"
#include "network/ShapeFileHandles.h"
#include "network/ShapeFileOutput.h"
#include "network/ShapeFileRead.h"

namespace {

constexpr char ClassName[] = "NetworkNodeManager";

// These are the DBF column names in order. The writer creates them, NetworkNode::WriteToShapeFile
// fills them by positions 0, 1 and 2, and the reader looks them up by name.
constexpr const char* NodeFieldNames[] = {"A_Node", "Name", "Type"};

}  // namespace

bool NetworkNodeManager::AddObject(NetworkNode* node) {
  if (node == nullptr) return false;
  // The ID is read before the node is handed over, because the base destroys a node whose ID is a
  // duplicate.
  const std::uint64_t id = node->ID1;
  const std::size_t before = Objects.size();
  // Indexing relies on the map having grown by exactly one; otherwise no index entry is made and
  // false is returned.
  if (!NetworkNodeManagerBase::AddObject(node) || Objects.size() != before + 1) return false;
  // The node now belongs to the map; index it by its position of arrival.
  const StrongPtr<NetworkNode>& added = Objects.find(id)->second;
  // With 4 nodes already present, the map grows to 5, so ID2 and the NodeIndex key become 4,
  // wherever the new ID falls in the map.
  const std::uint64_t index = Objects.size() - 1;
  added->ID2 = index;
  NodeIndex[index] = WeakPtr<NetworkNode>(added);
  return true;
}

void NetworkNodeManager::Clear() {
  NetworkNodeManagerBase::Clear();
  // NodeIndex holds weak pointers to nodes owned by the map, so it is emptied together with the
  // map.
  NodeIndex.clear();
}

bool NetworkNodeManager::ReadFromFile(const std::string& fileName) {
  Clear();
  // ObjectCount is reset before parsing; after a successful parse, HasDeclaredCount decides the
  // result.
  ObjectCount = 0;
  NetworkNodeManagerJSONHandler<NetworkNodeManager> handler(this);
  if (ParseJSONFile(fileName, handler) != JSONParseStatus::Success) return false;
  return HasDeclaredCount();
}

bool NetworkNodeManager::AddObjectFromJSON(const std::string& typeName, const std::string& text) {
  // The type name is only checked for being non-empty, and every object is read as a NetworkNode.
  if (typeName.empty()) return false;
  auto node = std::make_unique<NetworkNode>();
  // The unique_ptr frees a node whose JSON fails to read or validate; ownership passes to
  // AddObject only after that.
  if (!node->ReadFromJSON(text)) return false;
  return AddObject(node.release());
}

bool NetworkNodeManager::WriteToJSON(std::ostream& stream, std::uint32_t level, bool braces) const {
  return NetworkNodeManagerBase::WriteToJSON(stream, level, braces);
}

bool NetworkNodeManager::AddNodes(const NetworkNodeManager& other) {
  const bool added = AddObjects(other);
  // ID2 and NodeIndex are rebuilt in ID order only after a successful merge; after a failure they
  // stay as they were.
  if (added) Reindex();
  return added;
}

bool NetworkNodeManager::RemoveNode(std::uint64_t id) {
  if (!RemoveObject(id)) return false;
  // Positions are renumbered in ID order: with IDs 10, 20 and 30 at positions 0, 1 and 2, removing
  // 20 leaves 10 at 0 and 30 at 1.
  Reindex();
  return true;
}

void NetworkNodeManager::Reindex() {
  NodeIndex.clear();
  std::uint64_t index = 0;
  // Objects iterates in ascending ID order (std::less), so ID2 then follows ID order. Each
  // emplace_hint at the end is cheap because the indexes only grow.
  for (auto& [id, node] : Objects) {
    node->ID2 = index;
    NodeIndex.emplace_hint(NodeIndex.end(), index, WeakPtr<NetworkNode>(node));
    ++index;
  }
}

bool NetworkNodeManager::ReadFromCSV(const std::string& path) {
  // ReadManagerTable empties the manager, reads the header and calls this lambda for each data
  // line; answering false stops the read and empties the manager again.
  return ReadManagerTable(*this, ClassName, path,
                          [this](const FileParser& parser, std::uint32_t lineNumber) {
                            auto node = std::make_unique<NetworkNode>();
                            node->InitialiseFromCSV(parser);
                            // The return value of InitialiseFromCSV is ignored. IsValid covers a
                            // refused line as well as an unknown type, an empty name or an unset
                            // point, and is what produces the error message.
                            if (!node->IsValid()) {
                              AddMessage(FormatString("Line %u, Failed to add node!", lineNumber),
                                         LevelError, ClassName, CSVTableFrame::ReadMethod);
                              return false;
                            }
                            // A duplicate ID ends the read; AddObject has already destroyed the
                            // node.
                            return AddObject(node.release());
                          });
}

std::uint32_t NetworkNodeManager::GetCentroidKeys(std::vector<std::uint64_t>& keys) const {
  keys.clear();
  // Objects is in ID order, so the keys come out ascending.
  for (const auto& entry : Objects) {
    const NetworkNode& node = *entry.second;
    if (node.Node_Type == NodeTypeCentroid) keys.push_back(node.ID1);
  }
  return static_cast<std::uint32_t>(keys.size());
}

bool NetworkNodeManager::ReadFromShapeFile(const std::string& path) {
  // This lists the accepted point shape types, the required DBF field names and the words that
  // name this kind of object for the shared reader.
  static constexpr shape_read::ShapeFileKind Kind = {{SHPT_POINT, SHPT_POINTZ, SHPT_POINTM},
                                                     "point",
                                                     NodeFieldNames,
                                                     std::size(NodeFieldNames),
                                                     "node",
                                                     "Node"};
  return shape_read::ReadShapeFileObjects<NetworkNode>(
      *this, ClassName, path, Kind,
      [](NetworkNode& node, const SHPObject* shape, DBFHandle dbf, int record,
         const DBFFieldMap& fields) {
        // A node is kept only when the DBF fill succeeds and the node is valid; an empty DBF name
        // makes Key UndefinedString and fails here.
        return node.InitialiseFromDBF(shape, dbf, record, fields) && node.IsValid();
      });
}

bool NetworkNodeManager::WriteToShapeFile(const std::string& folder, bool includeCentroids) {
  // The folder text is joined directly to NodesFileName, so it must already end with a path
  // separator.
  if (folder.empty()) return false;
  // Written in memory and put in place as one set once Shapelib has closed the files.
  ShapeFileOutput output(folder + NodesFileName);
  // The handles live inside the lambda, so they close at its end, before Commit runs, whichever
  // way the lambda returns.
  const bool written = [&]() {
    const ShapeFileHandle shapeFile = output.CreateShapes(SHPT_POINT);
    const DBFFileHandle dbf = output.CreateTable();
    if (!shapeFile || !dbf) return false;
    // The node ID is a number, the name and type texts.
    if (!shape_files::AddDBFFields(dbf.get(), NodeFieldNames, std::size(NodeFieldNames), 1))
      return false;

    bool result = true;
    for (const auto& entry : Objects) {
      const StrongPtr<NetworkNode>& node = entry.second;
      // Centroids are skipped unless includeCentroids is set, and a skipped node does not change
      // result.
      if (node->Node_Type == NodeTypeCentroid && !includeCentroids) continue;
      const std::uint64_t id = node->ID1;
      // IDs above 2147483647 cannot be held whole by the 32-bit field, so a WARNING names the ID
      // and the stored value; 4294967296, for example, is stored as 0.
      if (id > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        const std::int32_t low = shape_files::LowSigned32(id);
        AddMessage(FormatString("Node %llu - ID does not fit the 32-bit DBF field, writing its low "
                                "32 bits (%d)!",
                                static_cast<unsigned long long>(id), low),
                   LevelWarning, ClassName, "WriteToShapeFile");
      }
      result = node->WriteToShapeFile(shapeFile.get(), dbf.get());
      // The first node that fails stops the loop, and Commit then receives false.
      if (!result) break;
    }
    return result;
  }();
  if (output.Commit(written)) return true;
  // When Commit answers false, the output's own failure message is logged as an ERROR.
  AddMessage(output.GetFailureMessage(), LevelError, ClassName, "WriteToShapeFile");
  return false;
}
