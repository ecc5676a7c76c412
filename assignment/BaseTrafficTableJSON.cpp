// The JSON form of the base traffic table: the table object with its own
// members, its periods in "Objects", and each period's actions in its own
// "Objects".

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "assignment/BaseTrafficTable.h"

bool BaseTrafficTable::WriteToJSON(std::ostream& stream, std::uint32_t level,
                                   bool /*braces*/) const {
  if (!stream) return false;
  std::vector<std::string> fleetLines;
  GetFleetLines(fleetLines);

  JSONMemberWriter writer(level);
  writer.String("Type", GetTypeName());
  writer.Uint64("Day_Type", Day_Type);
  writer.Uint64("Time_Type", Time_Type);
  writer.String("Home_DIR", Home_DIR);
  writer.String("In_DIR", In_DIR);
  writer.String("Out_DIR", Out_DIR);
  writer.String("Start", Window.GetStartString());
  writer.String("End", Window.GetEndString());
  writer.Uint64("Fleet_Count", m_fleets.size());
  writer.StringArray("Fleets", fleetLines);
  const bool opened = writer.WriteOpening(stream);
  stream << ',';
  const bool periods = BaseTrafficTableBase::WriteToJSON(stream, writer.GetLevel(), false);
  const bool closed = writer.WriteClosing(stream, false);
  return opened && periods && closed;
}

bool BaseTrafficTable::ReadFromFile(const std::string& fileName) {
  Clear();
  ClearMessages(AllLevels);
  ObjectCount = 0;
  BaseTrafficTableJSONHandler<BaseTrafficTable> handler(this);
  // Whatever the parse gave, the checks tell whether the table is complete; a file the system
  // could not open or read is none.
  const JSONParseStatus status = ParseJSONFile(fileName, handler);
  if (status == JSONParseStatus::OpenFailed || status == JSONParseStatus::ReadFailed) return false;
  return IsValid(true);
}

bool BaseTrafficTable::AddObjectFromJSON(const std::string& typeName, const std::string& text) {
  if (typeName.empty()) return false;
  std::unique_ptr<PeriodTrafficEntry> period;
  try {
    period = std::make_unique<PeriodTrafficEntry>(0, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!period->ReadFromJSON(text)) return false;
  return AddObject(period.release());
}
