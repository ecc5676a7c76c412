// The network's JSON form: Network.json in the base-week folder.

#include <ostream>

#include "core/AtomicFileWriter.h"
#include "core/InputFile.h"
#include "core/JSONText.h"
#include "core/ModelObjectReaderHandler.h"
#include "core/StringUtils.h"
#include "network/Network.h"
#include "network/NetworkJSONHandler.h"

namespace {
constexpr char ClassName[] = "Network";
}  // namespace

void Network::SetName(const std::string& name) { Name = name.empty() ? UndefinedString : name; }

bool Network::AddObjectFromJSON(const std::string& /*typeName*/, const std::string& /*text*/) {
  return true;
}

void Network::SetObjectCount(std::uint32_t /*count*/) {}

bool Network::WriteToJSON(std::ostream& stream, std::uint32_t level, bool /*braces*/) {
  // A stream that has already failed gets nothing written.
  if (stream.fail()) return false;
  // Level 0 is treated as 1. Only the opening brace is indented, by 2×level−2 spaces (level 3
  // gives 4); later lines use a fixed two spaces.
  if (level == 0) level = 1;
  std::string head(2 * static_cast<std::size_t>(level) - 2, ' ');
  head += "{\n  \"Type\": \"Network\",\n  \"Name\": ";
  AppendJSONString(head, Name);
  head += ",\n  \"Base_Year\": ";
  head += std::to_string(Base_Year);
  head += ",\n";
  stream << head;

  // Each section writes its key, then the member's JSON one level deeper, then a comma, or the
  // network's closing brace after the last section.
  const auto section = [&stream, level](const char* name, const auto& member, bool last) {
    stream << "  \"" << name << "\": ";
    if (!member.WriteToJSON(stream, level + 1, true)) return false;
    stream << (last ? "}\n" : ",\n");
    return !stream.fail();
  };
  // The chain stops at the first section that fails, and false is returned; Links is last and
  // closes the object.
  return section("Cost_Curves", Cost_Curves, false) && section("Vehicles", Vehicles, false) &&
         section("Fleets", Fleets, false) && section("Annual_Scalings", Annual_Scalings, false) &&
         section("Monthly_Scalings", Monthly_Scalings, false) &&
         section("Weekly_Scalings", Weekly_Scalings, false) && section("Nodes", Nodes, false) &&
         section("Links", Links, true);
}

bool Network::WriteToFile(const std::string& path) {
  bool written = false;
  // An empty path skips writing and logs the failure with an empty name.
  if (!path.empty()) {
    written = WriteFileAtomically(
        path, [this](std::ostream& stream) { return WriteToJSON(stream, 1, true); });
  }
  if (!written) {
    AddMessage(FormatString("Failed to write '%s'!", path.c_str()), LevelError, ClassName,
               "WriteToFile");
  }
  return written;
}

bool Network::ReadFromFile(const std::string& path) {
  static constexpr char Method[] = "ReadFromFile";
  // The read clears all earlier messages; the chain below then passes true so its steps keep what
  // came before.
  ClearMessages(AllLevels);
  bool read = false;
  InputFile file(path);
  if (file.IsOpen()) {
    AddMessage(FormatString("Opened '%s' file for network read!", path.c_str()), LevelInfo,
               ClassName, Method);
    NetworkJSONHandler<Network> handler(this);
    // After a successful parse, the base states are built and the links are bound to nodes and
    // then to curves. The first failure ends the chain and fails the read.
    read = ParseJSONFile(file, handler) == JSONParseStatus::Success &&
           InitialiseBaseTrafficStates(true) && BindLinksToNodes(true) &&
           BindLinksToCostCurves(true);
  }
  if (!read) {
    // With the system's reason when the file did not open or read.
    AddMessage(FailedFileMessage("Failed to read network", path, file.FailureReason()), LevelError,
               ClassName, Method);
  }
  return read;
}
