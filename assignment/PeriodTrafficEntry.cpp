/*
 * Holds one period of the traffic table (a day code in ID1, a time code in ID2) and the actions
 * filed under it. JSON text and files pass through PeriodTrafficEntryJSONHandler, which fills the
 * codes and key itself and hands each "Objects" element to AddObjectFromJSON; that builds an
 * action by its type name and files it. The three-argument WriteToJSON wraps the manager's own
 * output in the period's identity members.
 */
#include "assignment/PeriodTrafficEntry.h"

#include <fstream>
#include <limits>
#include <memory>

namespace {

// All ones marks a code that was never read or is unusable.
constexpr std::uint64_t NoCode = std::numeric_limits<std::uint64_t>::max();

}  // namespace

PeriodTrafficEntry::PeriodTrafficEntry(std::uint64_t dayCode, std::uint64_t timeCode)
    : ModelObject(dayCode, timeCode, UndefinedString) {}

bool PeriodTrafficEntry::ReadFromJSON(const std::string& text) {
  PeriodTrafficEntryJSONHandler<PeriodTrafficEntry> handler(this);
  if (!ParseJSONText(text, handler)) return false;
  // A period that parsed but has no actions still passes; only its two codes are checked.
  return ID1 != NoCode && ID2 != NoCode;
}

bool PeriodTrafficEntry::IsValid() const {
  if (ID1 == NoCode || ID2 == NoCode) return false;
  for (const auto& entry : Objects) {
    // One valid action is enough; a period with no actions is never valid.
    if (entry.second->IsValid()) return true;
  }
  return false;
}

bool PeriodTrafficEntry::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  return ModelObject::WriteToJSON(stream, level);
}

void PeriodTrafficEntry::Print(std::uint32_t flags) const {
  for (const auto& entry : Objects) entry.second->Print(flags);
}

bool PeriodTrafficEntry::ReadFromFile(const std::string& fileName) {
  ClearMessages(AllLevels);
  Clear();
  ObjectCount = 0;
  PeriodTrafficEntryJSONHandler<PeriodTrafficEntry> handler(this);
  // The reset above comes first, so the count and the actions come from this file alone.
  if (ParseJSONFile(fileName, handler) != JSONParseStatus::Success) return false;
  return HasDeclaredCount();
}

bool PeriodTrafficEntry::AddObjectFromJSON(const std::string& typeName, const std::string& text) {
  if (typeName.empty()) return false;
  std::unique_ptr<BaseTrafficEntry> entry = BaseTrafficEntryManagerAllocationFunction{}(typeName);
  if (!entry || !entry->ReadFromJSON(text)) return false;
  // The period takes ownership through release only after the action has read its JSON.
  return AddObject(entry.release());
}

bool PeriodTrafficEntry::WriteToJSON(std::ostream& stream, std::uint32_t level,
                                     bool /*braces*/) const {
  if (!stream) return false;
  JSONMemberWriter writer(level);
  writer.String("Type", GetTypeName());
  writer.Uint64("ID1", ID1);
  writer.Uint64("ID2", ID2);
  writer.String("Key", Key);
  const bool opened = writer.WriteOpening(stream);
  // The manager part is written without its own braces, so the comma joins it to the identity
  // members inside this one object.
  stream << ',';
  const bool actions = PeriodTrafficEntryBase::WriteToJSON(stream, writer.GetLevel(), false);
  const bool closed = writer.WriteClosing(stream, false);
  return opened && actions && closed;
}

void PeriodTrafficEntry::Copy(const PeriodTrafficEntry& source) {
  if (&source == this) return;
  CopyFrom(source);
  // The result of CopyObjects is ignored: the processing order is copied whether or not every
  // action copied.
  static_cast<void>(CopyObjects(source));
  ProcessingOrder = source.ProcessingOrder;
}
