// The timetable file form of the simulation event table.

#include "core/AtomicFileWriter.h"
#include "core/JSONMemberWriter.h"
#include "core/ModelObject.h"
#include "core/ModelObjectReaderHandler.h"
#include "region/SimulationEventManager.h"
#include "region/SimulationEventManagerReaderHandler.h"

namespace {

using Writer = JSONMemberWriter::Writer;

// The explicit size makes the writer emit the whole text rather than stop at the first NUL.
void WriteString(Writer& writer, const char* name, const std::string& value) {
  writer.Key(name);
  writer.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), true);
}

// Types 1 to 10 carry only their type; markers their own key under their
// name; the object types the identity of their object while it lives, else
// "UNDEFINED!" and their own key.
void WriteEvent(Writer& writer, const SimulationEvent& event) {
  const std::string typeName = GetSimulationEventTypeFileName(event.Type);
  writer.StartObject();
  WriteString(writer, "Type", typeName);
  writer.Key("TypeID");
  writer.Uint(event.Type);
  // Only types 11 to 24 get Key, ID1 and ID2; a type of 10 or less, or past 24, writes just Type
  // and TypeID.
  if (event.Type > EventBasePartialEnd && event.Type <= LastSimulationEventType) {
    std::string key = UndefinedString;
    std::uint64_t id1 = event.ID1;
    std::uint64_t id2 = event.ID2;
    if (IsMarkerEventType(event.Type)) {
      key = typeName;
    } else if (const StrongPtr<ModelObject> object = event.Object.Lock()) {
      key = object->Key;
      id1 = object->ID1;
      id2 = object->ID2;
    }
    WriteString(writer, "Key", key);
    writer.Key("ID1");
    writer.Uint64(id1);
    writer.Key("ID2");
    writer.Uint64(id2);
  }
  writer.EndObject();
}

void WritePeriod(Writer& writer, const SimulationPeriod& period) {
  writer.StartObject();
  writer.Key("ID");
  writer.Uint(period.ID);
  WriteString(writer, "Start", period.Period.Window.GetStartString());
  WriteString(writer, "End", period.Period.Window.GetEndString());
  writer.Key("Object_Count");
  // Object_Count is written even when it is 0, while the Objects array is left out for an empty
  // period.
  writer.Uint64(period.Events.size());
  if (!period.Events.empty()) {
    writer.Key("Objects");
    writer.StartArray();
    for (const SimulationEvent& event : period.Events) WriteEvent(writer, event);
    writer.EndArray();
  }
  writer.EndObject();
}

}  // namespace

bool SimulationEventManager::WriteToJSON(std::ostream& stream, std::uint32_t level,
                                         std::uint32_t /*flag*/) const {
  if (!stream) return false;
  JSONMemberWriter members(level);
  members.String("Type", "SimulationEventManager");
  members.Uint64("Create_Mask", Create_Mask);
  members.Bool("Use_Files", Use_Files);
  members.Uint64("Object_Count", Periods.size());
  if (!Periods.empty()) {
    members.Key("Objects");
    Writer& writer = members.GetWriter();
    writer.StartArray();
    for (const auto& entry : Periods) WritePeriod(writer, entry.second);
    writer.EndArray();
  }
  // A failed object write returns before the trailing newline is added.
  if (!members.WriteObject(stream)) return false;
  stream << '\n';
  return !stream.fail();
}

bool SimulationEventManager::WriteToFile(const std::string& path) const {
  if (path.empty()) return false;
  // The lambda captures this only to call WriteToJSON at level 1 on the stream it is given.
  return WriteFileAtomically(path,
                             [this](std::ostream& stream) { return WriteToJSON(stream, 1, 1); });
}

bool SimulationEventManager::ReadFromFile(const std::string& path) {
  // Clearing first makes the read a replacement, and a file without a top-level Object_Count
  // leaves DeclaredPeriodCount at 0, which fails the result.
  Periods.clear();
  DeclaredPeriodCount = 0;
  // The handler writes straight into this table: top-level members into its fields, and each
  // finished period through AddPeriod.
  SimulationEventManagerReaderHandler<SimulationEventManager> handler(this);
  if (ParseJSONFile(path, handler) != JSONParseStatus::Success) return false;
  // Example: a file declaring 3 periods, one of which repeats another's window, leaves 2 held and
  // so returns false.
  return DeclaredPeriodCount != 0 && DeclaredPeriodCount == Periods.size();
}
