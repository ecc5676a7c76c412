// The timetable file form of the simulation event table.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "core/AtomicFileWriter.h"
#include "core/JSONMemberWriter.h"
#include "core/JSONText.h"
#include "core/ModelObject.h"
#include "core/ModelObjectReaderHandler.h"
#include "region/SimulationEventManager.h"
#include "region/SimulationEventManagerReaderHandler.h"

namespace {

// The nested values of the "Objects" list, laid out as the member writer lays out its own:
// every nesting step indents by `step` (2L) blanks; the list's elements stand at two steps.
class NestedObjectText {
 public:
  NestedObjectText(std::string& out, std::size_t step, std::size_t depth)
      : m_out(out), m_step(step), m_depth(depth) {
    m_out += '{';
  }

  std::string& Member(std::string_view name) {
    if (!m_firstMember) m_out += ',';
    m_firstMember = false;
    NewLine(m_depth + 1);
    AppendJSONString(m_out, name);
    m_out += ": ";
    return m_out;
  }
  void String(std::string_view name, std::string_view value) { AppendJSONString(Member(name), value); }
  void Uint64(std::string_view name, std::uint64_t value) { Member(name) += std::to_string(value); }

  // An array member whose elements the caller appends after each Element().
  void BeginArray(std::string_view name) {
    Member(name) += '[';
    m_firstElement = true;
  }
  std::string& Element() {
    if (!m_firstElement) m_out += ',';
    m_firstElement = false;
    NewLine(m_depth + 2);
    return m_out;
  }
  void EndArray() {
    if (!m_firstElement) NewLine(m_depth + 1);
    m_out += ']';
  }

  void Close() {
    if (!m_firstMember) NewLine(m_depth);
    m_out += '}';
  }

  [[nodiscard]] std::size_t Step() const { return m_step; }
  [[nodiscard]] std::size_t Depth() const { return m_depth; }

 private:
  void NewLine(std::size_t depth) {
    m_out += '\n';
    m_out.append(depth * m_step, ' ');
  }

  std::string& m_out;
  std::size_t m_step;
  std::size_t m_depth;
  bool m_firstMember = true;
  bool m_firstElement = true;
};

// Types 1 to 10 carry only their type; markers their own key under their
// name; the object types the identity of their object while it lives, else
// "UNDEFINED!" and their own key.
void AppendEvent(std::string& out, std::size_t step, std::size_t depth, const SimulationEvent& event) {
  const std::string typeName = GetSimulationEventTypeFileName(event.Type);
  NestedObjectText object(out, step, depth);
  object.String("Type", typeName);
  object.Uint64("TypeID", event.Type);
  if (event.Type > EventBasePartialEnd && event.Type <= LastSimulationEventType) {
    std::string key = UndefinedString;
    std::uint64_t id1 = event.ID1;
    std::uint64_t id2 = event.ID2;
    if (IsMarkerEventType(event.Type)) {
      key = typeName;
    } else if (const StrongPtr<ModelObject> owner = event.Object.Lock()) {
      key = owner->Key;
      id1 = owner->ID1;
      id2 = owner->ID2;
    }
    object.String("Key", key);
    object.Uint64("ID1", id1);
    object.Uint64("ID2", id2);
  }
  object.Close();
}

void AppendPeriod(std::string& out, std::size_t step, std::size_t depth, const SimulationPeriod& period) {
  NestedObjectText object(out, step, depth);
  object.Uint64("ID", period.ID);
  object.String("Start", period.Period.Window.GetStartString());
  object.String("End", period.Period.Window.GetEndString());
  object.Uint64("Object_Count", period.Events.size());
  if (!period.Events.empty()) {
    object.BeginArray("Objects");
    for (const SimulationEvent& event : period.Events) AppendEvent(object.Element(), step, depth + 2, event);
    object.EndArray();
  }
  object.Close();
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
    const std::size_t step = 2 * static_cast<std::size_t>(members.GetLevel());
    members.BeginArray("Objects");
    for (const auto& entry : Periods) AppendPeriod(members.ArrayElement(), step, 2, entry.second);
    members.EndArray();
  }
  if (!members.WriteObject(stream)) return false;
  stream << '\n';
  return !stream.fail();
}

bool SimulationEventManager::WriteToFile(const std::string& path) const {
  if (path.empty()) return false;
  return WriteFileAtomically(path, [this](std::ostream& stream) { return WriteToJSON(stream, 1, 1); });
}

bool SimulationEventManager::ReadFromFile(const std::string& path) {
  Periods.clear();
  DeclaredPeriodCount = 0;
  SimulationEventManagerReaderHandler<SimulationEventManager> handler(this);
  if (ParseJSONFile(path, handler) != JSONParseStatus::Success) return false;
  return DeclaredPeriodCount != 0 && DeclaredPeriodCount == Periods.size();
}
