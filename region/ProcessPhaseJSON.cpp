// The JSON form of a process phase.

#include <memory>
#include <string>

#include "core/ModelObjectReaderHandler.h"
#include "core/StringUtils.h"
#include "region/ProcessPhase.h"
#include "region/RegionJSON.h"

bool ProcessPhase::ReadFromFile(const std::string& fileName) {
  // ParseFile fills the phase; then the declared "Object_Count" must match the states read.
  if (!region_json::ParseFile<ProcessPhaseJSONHandler<ProcessPhase>>(*this, fileName)) return false;
  if (!HasDeclaredCount()) return false;
  // The result is UpdateScaling's, so a file with no states, or with an invalid period, reads as
  // failure even though it parsed.
  return UpdateScaling();
}

bool ProcessPhase::ReadFromJSON(const std::string& text) {
  // Unlike ReadFromFile, neither the count is checked nor the scaling updated here.
  return region_json::ReadObject<ProcessPhaseJSONHandler<ProcessPhase>>(*this, text);
}

bool ProcessPhase::AddObjectFromJSON(const std::string& typeName, const std::string& text) {
  // Profile type names are matched before the empty test, with natural comparison.
  if (StringNaturalCompare(typeName, "InboundScaling") == 0)
    return InboundProfile.ReadFromJSON(text);
  if (StringNaturalCompare(typeName, "OutboundScaling") == 0)
    return OutboundProfile.ReadFromJSON(text);
  if (typeName.empty()) return false;
  // The state stays owned here until AddObject takes it; AddObject destroys it when its key is
  // taken.
  auto state = std::make_unique<PartialTrafficState>();
  if (!state->ReadFromJSON(text)) return false;
  return AddObject(state.release());
}

bool ProcessPhase::WriteToJSON(std::ostream& stream, std::uint32_t level, bool /*braces*/) const {
  JSONMemberWriter writer(level);
  region_json::WriteOwnMembers(writer, *this);
  level = writer.GetLevel();  // 0 is taken as 1

  // Each profile as the one object of its array, laid out as the elements of
  // "Objects" are: one level deeper, its braces in line with the members.
  const std::string indent(2 * static_cast<std::size_t>(level), ' ');
  // Passed to WriteWithChildren, which writes it alongside the states; both profiles are always
  // written, even when the first fails.
  const auto profiles = [this, level, &indent](std::ostream& out) {
    out << ",\n" << indent << "\"Inbound\": [\n";
    const bool inbound = InboundProfile.WriteToJSON(out, level + 1, true);
    out << '\n' << indent << "],\n" << indent << "\"Outbound\": [\n";
    const bool outbound = OutboundProfile.WriteToJSON(out, level + 1, true);
    out << '\n' << indent << ']';
    return inbound && outbound;
  };
  return region_json::WriteWithChildren<BaseManager>(stream, writer, *this, profiles);
}

bool ProcessPhase::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  return WriteToJSON(stream, level, true);
}
