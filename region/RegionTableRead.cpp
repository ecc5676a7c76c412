// The region table (Region.csv): one keyword-driven table of the region, its
// fleets, sites, processes, phases, profiles, partial traffic states and
// their link or origin-destination values.

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/CSVTableFrame.h"
#include "core/FileParser.h"
#include "core/NumberText.h"
#include "core/PeriodMask.h"
#include "core/StringUtils.h"
#include "region/Region.h"

namespace {

// Passed with every message the reader reports and to the table frame, so all of them name the
// same method.
constexpr char Method[] = "ReadFromCSV";
// Both the header and each data line must have exactly this many fields. Any other count stops the
// read with an error instead of skipping the line.
constexpr std::uint32_t RegionTableFields = 12;

// Field positions of a data line.
constexpr std::uint32_t KeywordField = 0;
constexpr std::uint32_t SiteField = 1;
constexpr std::uint32_t ProcessField = 2;
constexpr std::uint32_t PhaseField = 3;
constexpr std::uint32_t NameField = 4;
// The identifier loop reads the site, process and phase ids as SiteField + level.
static_assert(ProcessField == SiteField + 1 && PhaseField == SiteField + 2);
constexpr std::uint32_t StartField = 5;
constexpr std::uint32_t EndField = 6;
constexpr std::uint32_t DirectionField = 7;
constexpr std::uint32_t NodeField = 8;        // Site: node; Profile: loading; OD, Link: A node
constexpr std::uint32_t SecondNodeField = 9;  // Site: x; OD, Link: B node
constexpr std::uint32_t ValueField = 10;      // Site: y; OD, Link: value
constexpr std::uint32_t DescriptionField = 11;

// LinkData stands for both the OD and the Link keyword. Unknown is returned for any other text,
// and ReadDataLine skips such a line with a warning.
enum class Keyword { Region, Fleet, Site, Process, Phase, Profile, Traffic, LinkData, Unknown };

// Walks the table in order and returns the first word that StringNaturalCompare reports as equal
// to the text. Returns Unknown when none matches.
Keyword KeywordOf(const std::string& text) {
  static constexpr struct {
    const char* Text;
    Keyword Word;
  } Words[] = {
      {"Region", Keyword::Region},   {"Fleet", Keyword::Fleet}, {"Site", Keyword::Site},
      {"Process", Keyword::Process}, {"Phase", Keyword::Phase}, {"Profile", Keyword::Profile},
      {"Traffic", Keyword::Traffic}, {"OD", Keyword::LinkData}, {"Link", Keyword::LinkData}};
  for (const auto& word : Words) {
    if (StringNaturalCompare(text.c_str(), word.Text) == 0) return word.Word;
  }
  return Keyword::Unknown;
}

// How many of the identifier fields (site, process, phase) a keyword uses.
std::uint32_t IdentifierFieldCount(Keyword keyword) {
  // Region, Fleet and Unknown fall to 0. Profile, Traffic and the link data use all three ids
  // because they hang from a phase.
  switch (keyword) {
    case Keyword::Site: return 1;
    case Keyword::Process: return 2;
    case Keyword::Phase:
    case Keyword::Profile:
    case Keyword::Traffic:
    case Keyword::LinkData: return 3;
    default: return 0;
  }
}

// Reads one table into a region. Every handler answers false after it has
// reported why the read stops.
class RegionTableReader {
 public:
  // Keeps a reference, so the region must outlive the reader.
  explicit RegionTableReader(Region& region) : m_region(region) {}

  enum class Result { Read, OpenFailed, Failed };

  // OpenFailed is returned only when the frame cannot open the file, which lets
  // Region::ReadFromCSV skip its clearing. Every later stop is Failed. After the last line,
  // ReadToEnd decides between Read and Failed.
  Result Read(const std::string& path) {
    const CSVTableFrame frame(m_region, m_region.GetTypeName(), nullptr, LevelInfo, Method);
    if (!frame.Open(m_parser, path)) return Result::OpenFailed;
    if (m_parser.ReadLine() <= 0) return Stop(LevelError, "Failed to read header line!");
    if (m_parser.ParseLine() <= 0) return Stop(LevelError, "Failed to parse header line!");
    if (const std::uint32_t count = m_parser.GetFieldCount(); count != RegionTableFields) {
      return Stop(LevelError,
                  FormatString("Header line contained %u fields, but %u fields were expected!",
                               count, RegionTableFields));
    }
    while (m_parser.ReadLine() > 0) {
      ++m_line;
      if (m_parser.ParseLine() <= 0)
        return Stop(LevelError, FormatString("Failed to parse line %u!", m_line));
      if (const std::uint32_t count = m_parser.GetFieldCount(); count != RegionTableFields) {
        return Stop(LevelError,
                    FormatString("Line %u contained %u fields, but %u fields were expected!",
                                 m_line, count, RegionTableFields));
      }
      // A handler that returns false has already reported, so the read stops at that line. Skipped
      // lines return true and the loop goes on.
      if (!ReadDataLine()) return Result::Failed;
    }
    return frame.ReadToEnd(m_parser) ? Result::Read : Result::Failed;
  }

 private:
  // A reference into the parser's current line. It is valid only until the next ReadLine or
  // ParseLine.
  const std::string& Field(std::uint32_t index) const { return m_parser.GetField(index); }
  const char* Text(std::uint32_t index) const { return m_parser.GetField(index).c_str(); }

  void Report(MessageLevel level, const std::string& message) {
    m_region.AddMessage(message, level, m_region.GetTypeName(), Method);
  }
  // Fail, Stop and Skip all report the message. They differ only in the value handed back: false,
  // Failed, or true to let the read go on.
  bool Fail(MessageLevel level, const std::string& message) {
    Report(level, message);
    return false;
  }
  Result Stop(MessageLevel level, const std::string& message) {
    Report(level, message);
    return Result::Failed;
  }
  // A line that is passed over with a warning.
  bool Skip(const std::string& message) {
    Report(LevelWarning, message);
    return true;
  }

  // Region and Fleet lines carry no identifiers, so they are dispatched before ReadLineIdentity.
  // Every other keyword needs the ids and the objects they name first.
  bool ReadDataLine() {
    const Keyword keyword = KeywordOf(Field(KeywordField));
    switch (keyword) {
      case Keyword::Region: return RegionLine();
      case Keyword::Fleet: return FleetLine();
      case Keyword::Unknown:
        return Skip(
            FormatString("Line %u, Unrecognised keyword '%s'!", m_line, Text(KeywordField)));
      default: break;
    }
    if (!ReadLineIdentity(keyword)) return false;
    switch (keyword) {
      case Keyword::Site: return SiteLine();
      case Keyword::Process: return ProcessLine();
      case Keyword::Phase: return PhaseLine();
      case Keyword::Profile: return ProfileLine();
      case Keyword::Traffic: return TrafficLine();
      // Only LinkData reaches this point, since Region, Fleet and Unknown returned in the first
      // switch.
      default: return LinkDataLine();
    }
  }

  // The identifiers, period and direction of the line, its packed
  // identifier and the objects it names.
  bool ReadLineIdentity(Keyword keyword) {
    static constexpr const char* Levels[] = {"Site", "Process", "Phase"};
    // Ids a keyword does not read stay 0. For example, a Process line leaves the phase id at 0 in
    // both the packed identifier and the lookup.
    std::uint16_t ids[3] = {0, 0, 0};
    // For a Process line, level 0 reads field 1 (site) and level 1 reads field 2 (process). The
    // loop stops at the first id out of range.
    for (std::uint32_t level = 0; level < IdentifierFieldCount(keyword); ++level) {
      if (!ReadIdentifier(SiteField + level, ids[level])) {
        return Fail(LevelError,
                    FormatString("Line %u, %s id '%s' is outside 0 to %u!", m_line, Levels[level],
                                 Text(SiteField + level), MaxRegionObjectIdentifier));
      }
    }
    m_siteID = ids[0];
    m_processID = ids[1];
    m_phaseID = ids[2];
    // Both bounds start at -1 in the default base year, so no bound from the previous line carries
    // over. The results of the text setters are not checked, so a bad date does not stop the line.
    m_window = TimeWindow(-1, -1, TimeWindow::DefaultBaseYear);
    m_window.SetStartString(Field(StartField));
    m_window.SetEndString(Field(EndField));
    // At most MaxRegionFleetCount fleets, so the index (the count for a name
    // outside the list) fits its byte.
    const auto fleetIndex = static_cast<std::uint8_t>(m_region.GetFleetIndex(Field(NameField)));
    // The packed identifier combines the fleet index, the direction kind, the three ids and both
    // period values. FindObjects fills m_objects with whatever the region already holds for it.
    // The handlers lock those pointers to find duplicates and parents.
    m_id = RegionObjectID(fleetIndex, DirectionObjectKind(Field(DirectionField)), m_siteID,
                          m_processID, m_phaseID, PeriodValue(m_window.Start),
                          PeriodValue(m_window.End));
    m_objects = m_region.FindObjects(m_id);
    return true;
  }

  // An identifier field: a whole number of 0 to 65535 ("NA" and text that is
  // no number read as 0). A larger or negative number is refused rather than
  // cut to its low 16 bits, and so are leading digits beyond 32 bits.
  bool ReadIdentifier(std::uint32_t index, std::uint16_t& id) const {
    // The double guards the range, and GetFieldAsInt gives the whole value. For example, "65536"
    // fails the range test, "-1" fails as negative, and "12" gives id 12.
    const double number = m_parser.GetFieldAsDouble(index, 0.0);
    std::int32_t whole = 0;
    if (!m_parser.GetFieldAsInt(index, whole)) return false;
    if (!(number >= 0.0 && number <= MaxRegionObjectIdentifier) || whole < 0 ||
        whole > static_cast<std::int32_t>(MaxRegionObjectIdentifier))
      return false;
    id = static_cast<std::uint16_t>(whole);
    return true;
  }

  // A node field, read as a 32-bit signed integer and widened with its sign.
  // A number beyond 32 bits, or leading digits beyond them, is refused rather
  // than read as 0.
  bool ReadNodeID(std::uint32_t index, std::uint64_t& node) {
    // The field is tested as a double before the integer read. A negative node keeps its sign
    // bits: "-5" becomes the 64-bit value 18446744073709551611.
    std::int32_t whole = 0;
    if (!FitsInt32(m_parser.GetFieldAsDouble(index, 0.0)) ||
        !m_parser.GetFieldAsInt(index, whole)) {
      return Fail(LevelError,
                  FormatString("Line %u, Node id '%s' does not fit 32 bits!", m_line, Text(index)));
    }
    node = static_cast<std::uint64_t>(static_cast<std::int64_t>(whole));
    return true;
  }

  // Key used in messages. For example, site 3, process 1, phase 2 gives "3, 1, 2".
  std::string PhaseKeyText() const {
    return FormatString("%u, %u, %u", unsigned{m_siteID}, unsigned{m_processID},
                        unsigned{m_phaseID});
  }
  // Site, process and phase ids, the fleet (or user class) and the direction.
  std::string StateKeyText() const {
    return FormatString("%s, %s, %s", PhaseKeyText().c_str(), Text(NameField),
                        Text(DirectionField));
  }

  bool RegionLine() {
    // A second Region line is an error that stops the read, not a warning.
    if (m_regionDefined)
      return Fail(LevelError, FormatString("Line %u, Region already defined!", m_line));
    m_regionDefined = true;
    m_region.Key = Field(NameField);
    m_region.Description = Field(DescriptionField);
    return true;
  }

  bool FleetLine() {
    // The list is applied at the first Site line; later Fleet lines add nothing.
    if (!m_fleetsApplied) m_fleetNames.push_back(Field(NameField));
    return true;
  }

  // Called once, at the first Site line, and fails the read either way. On failure it counts names
  // without empties and adjacent repeats only, so "A, A, B, A" counts 3. It adds a second error
  // when that count exceeds MaxRegionFleetCount.
  bool ApplyFleets() {
    m_fleetsApplied = true;
    if (m_region.SetFleetList(m_fleetNames)) return true;
    Report(LevelError, FormatString("Line %u, Failed to add fleets to region!", m_line));
    std::vector<std::string> distinct;
    for (const std::string& name : m_fleetNames) {
      if (!name.empty() && (distinct.empty() || distinct.back() != name)) distinct.push_back(name);
    }
    if (distinct.size() > MaxRegionFleetCount) {
      Report(LevelError, FormatString("Line %u, %zu fleets named, but at most %u can be keyed!",
                                      m_line, distinct.size(), MaxRegionFleetCount));
    }
    return false;
  }

  bool SiteLine() {
    // The region's fleet list is set when the first Site line is read. When there is no Site line,
    // SetFleetList is never called.
    if (!m_fleetsApplied && !ApplyFleets()) return false;
    const std::string key = FormatString("%u", unsigned{m_siteID});
    // A duplicate site only warns and the rest of its line is not read, so its node field is not
    // checked.
    if (m_objects.SiteObject.Lock())
      return Skip(FormatString("Line %u, Site '%s' already defined!", m_line, key.c_str()));
    std::uint64_t node = 0;
    if (!ReadNodeID(NodeField, node)) return false;
    std::unique_ptr<Site> site;
    try {
      // The x and y fields are joined into one text. For example, x "1.5" and y "2" give "1.5,2".
      site = std::make_unique<Site>(m_siteID, Field(NameField), Field(StartField), Field(EndField),
                                    FormatString("%s,%s", Text(SecondNodeField), Text(ValueField)),
                                    Field(DescriptionField), node);
    } catch (const std::bad_alloc&) {
      return Fail(LevelFatal, FormatString("Line %u, Failed to allocate memory for site '%s'!",
                                           m_line, key.c_str()));
    }
    // release hands the object to AddObject. The unique_ptr owns it only while it is being built.
    if (!m_region.AddObject(site.release()))
      return Fail(LevelError,
                  FormatString("Line %u, Failed to add site '%s' to region!", m_line, key.c_str()));
    return true;
  }

  bool ProcessLine() {
    const std::string key = FormatString("%u, %u", unsigned{m_siteID}, unsigned{m_processID});
    if (m_objects.ProcessObject.Lock())
      return Skip(FormatString("Line %u, Process '%s' already defined!", m_line, key.c_str()));
    // A process needs a site read earlier in the table. A missing parent is fatal, unlike a
    // duplicate, which only warns.
    const StrongPtr<Site> site = m_objects.SiteObject.Lock();
    if (!site)
      return Fail(LevelFatal,
                  FormatString("Line %u, Process '%s' has no parent site!", m_line, key.c_str()));
    std::unique_ptr<Process> process;
    try {
      process =
          std::make_unique<Process>(m_siteID, m_processID, Field(NameField), Field(StartField),
                                    Field(EndField), Field(DescriptionField));
    } catch (const std::bad_alloc&) {
      return Fail(LevelFatal, FormatString("Line %u, Failed to allocate memory for process '%s'!",
                                           m_line, key.c_str()));
    }
    if (!site->AddObject(process.release()))
      return Fail(LevelError, FormatString("Line %u, Failed to add process '%s' to site!", m_line,
                                           key.c_str()));
    return true;
  }

  bool PhaseLine() {
    const std::string key = PhaseKeyText();
    if (m_objects.PhaseObject.Lock())
      return Skip(
          FormatString("Line %u, Process phase '%s' already defined!", m_line, key.c_str()));
    // A phase needs its process from an earlier line. This is checked only after the duplicate
    // test.
    const StrongPtr<Process> process = m_objects.ProcessObject.Lock();
    if (!process) {
      return Fail(LevelFatal, FormatString("Line %u, Process phase '%s' has no parent process!",
                                           m_line, key.c_str()));
    }
    std::unique_ptr<ProcessPhase> phase;
    try {
      phase = std::make_unique<ProcessPhase>(m_siteID, m_processID, m_phaseID, Field(NameField),
                                             Field(StartField), Field(EndField),
                                             Field(DescriptionField));
    } catch (const std::bad_alloc&) {
      return Fail(LevelFatal, FormatString("Line %u, Failed to allocate memory for process '%s'!",
                                           m_line, key.c_str()));
    }
    if (!process->AddObject(phase.release())) {
      return Fail(LevelError, FormatString("Line %u, Failed to add process '%s' to process!",
                                           m_line, key.c_str()));
    }
    return true;
  }

  bool ProfileLine() {
    const std::string key = StateKeyText();
    // Profiles have no duplicate test. A repeated line sets the policy, mask and loading again on
    // the same profile.
    const StrongPtr<ProcessPhase> phase = m_objects.PhaseObject.Lock();
    if (!phase)
      return Fail(LevelError,
                  FormatString("Line %u, Profile '%s' has no parent phase!", m_line, key.c_str()));
    const std::string& direction = Field(DirectionField);
    WeeklyFlowScaling* profile = nullptr;
    // Only In and Out are accepted here. Traffic lines take any direction and treat what
    // IsOutboundDirection rejects as inbound.
    if (StringNaturalCompare(direction, "In") == 0) {
      profile = &phase->InboundProfile;
    } else if (StringNaturalCompare(direction, "Out") == 0) {
      profile = &phase->OutboundProfile;
    } else {
      return Fail(LevelError, FormatString("Line %u, Profile '%s'. Direction of flow is undefined!",
                                           m_line, key.c_str()));
    }
    // A profile with no fleets takes the region's fleet list the first time a line reaches it.
    if (!profile->HasFleets()) {
      std::vector<std::string> names;
      m_region.GetFleetNames(names);
      if (!profile->SetFleetList(names))
        return Fail(LevelError, FormatString("Line %u, Profile '%s'. Failed to set fleet list!",
                                             m_line, key.c_str()));
    }
    // For a Profile line, the start field holds day codes and the end field holds hour codes. The
    // two masks are combined with OR into one mask for the user class.
    PeriodMask days;
    if (!PeriodMask::ParsePeriodCodes(Field(StartField), days)) {
      return Fail(LevelError, FormatString("Line %u, Profile '%s' Failed to parse day value '%s'!",
                                           m_line, key.c_str(), Text(StartField)));
    }
    PeriodMask hours;
    if (!PeriodMask::ParsePeriodCodes(Field(EndField), hours)) {
      return Fail(LevelError, FormatString("Line %u, Profile '%s' Failed to parse hour value '%s'!",
                                           m_line, key.c_str(), Text(EndField)));
    }
    const PeriodMask mask = days | hours;
    const std::string& userClass = Field(NameField);
    if (!profile->SetPolicy(userClass, mask))
      return Fail(LevelError, FormatString("Line %u, Profile '%s'. Failed to set policy!", m_line,
                                           key.c_str()));
    if (!profile->SetProfileMask(userClass, mask)) {
      return Fail(LevelError,
                  FormatString("Line %u, Profile '%s'. Failed to set profile mask bits!", m_line,
                               key.c_str()));
    }
    // The result is ignored, so a failed normalisation does not stop the read. It runs after every
    // Profile line.
    static_cast<void>(profile->NormaliseAll());
    // For a Profile line, the node field holds the vehicle loading text.
    if (!profile->SetVehicleLoading(userClass, Field(NodeField))) {
      return Fail(
          LevelError,
          FormatString(
              "Line %u, Profile '%s'. Failed to set vehicle loading '%s' for user class '%s'!",
              m_line, key.c_str(), Text(NodeField), Text(NameField)));
    }
    return true;
  }

  bool TrafficLine() {
    const std::string key = StateKeyText();
    const StrongPtr<ProcessPhase> phase = m_objects.PhaseObject.Lock();
    if (!phase)
      return Fail(LevelError, FormatString("Line %u, Traffic state '%s' has no parent phase!",
                                           m_line, key.c_str()));
    std::unique_ptr<PartialTrafficState> state;
    try {
      // Traffic states have no duplicate test. Each Traffic line adds a new state to the phase.
      state = std::make_unique<PartialTrafficState>();
    } catch (const std::bad_alloc&) {
      return Fail(LevelFatal,
                  FormatString("Line %u, Failed to allocate memory for traffic state '%s'!", m_line,
                               key.c_str()));
    }
    // ID1 and ID2 are the key pair derived from the same packed identifier that FindObjects used
    // for this line.
    const auto stateKey = MakeObjectKey(m_id);
    state->ID1 = stateKey.first;
    state->ID2 = stateKey.second;
    // Clamped by the state's default period: 2000 to 2050, 2050 for an unset start.
    state->SetBaseYear(static_cast<std::uint32_t>(m_window.GetStartYear()));
    state->Key = Field(NameField);
    // The state takes the line's window and a mask built from it, even when a bound stayed unset
    // (-1).
    state->Period.Window = m_window;
    state->Period.Mask.SetFromTimeWindow(m_window);
    // Any direction text that IsOutboundDirection rejects, including an empty field, makes the
    // state inbound.
    state->Flow_Mode = IsOutboundDirection(Field(DirectionField))
                           ? PartialTrafficState::FlowModeOutbound
                           : PartialTrafficState::FlowModeInbound;
    if (!phase->AddObject(state.release())) {
      return Fail(LevelError, FormatString("Line %u, Failed to add traffic state '%s' to phase!",
                                           m_line, key.c_str()));
    }
    return true;
  }

  bool LinkDataLine() {
    const std::string key = StateKeyText();
    // The parent is the traffic state found for this line's identifier. So an OD or Link line must
    // repeat the fleet, direction, ids and period of its Traffic line.
    const StrongPtr<PartialTrafficState> state = m_objects.StateObject.Lock();
    if (!state) {
      return Fail(LevelError,
                  FormatString("Line %u, Link or OD data '%s' has no parent traffic state!", m_line,
                               key.c_str()));
    }
    std::uint64_t aNode = 0;
    std::uint64_t bNode = 0;
    // Both nodes must fit 32 bits before any value is added. A value field that is not a number is
    // passed as the fallback 0.0.
    if (!ReadNodeID(NodeField, aNode) || !ReadNodeID(SecondNodeField, bNode)) return false;
    // AddLinkValue answers false for a node pair the state already holds. That stops the read
    // instead of overwriting the value.
    if (!state->AddLinkValue(aNode, bNode, m_parser.GetFieldAsDouble(ValueField, 0.0))) {
      return Fail(
          LevelError,
          FormatString("Line %u, Link or OD data '%s' already holds a value for '%llu_%llu'!",
                       m_line, key.c_str(), static_cast<unsigned long long>(aNode),
                       static_cast<unsigned long long>(bNode)));
    }
    return true;
  }

  Region& m_region;
  FileParser m_parser;
  std::uint32_t m_line = 1;  // the header is line 1
  // Every Fleet line before the first Site line, in file order, repeats and empties included.
  std::vector<std::string> m_fleetNames;
  // Set on the first Site line, so later Fleet lines are ignored without a warning.
  bool m_fleetsApplied = false;
  bool m_regionDefined = false;

  // The line being read.
  std::uint16_t m_siteID = 0;
  std::uint16_t m_processID = 0;
  std::uint16_t m_phaseID = 0;
  TimeWindow m_window;
  RegionObjectID m_id;
  // Filled by FindObjects for each line. An empty lock means no such object exists yet.
  RegionObjectPointers m_objects;
};

}  // namespace

// Messages, objects and ObjectCount are reset first, so the table replaces the region's content. A
// file that cannot be opened returns false at once. Any later failure goes through
// ClearAfterFailure with Clear as its callback, and its answer is returned.
bool Region::ReadFromCSV(const std::string& path) {
  ClearMessages(AllLevels);
  Clear();
  ObjectCount = 0;
  RegionTableReader reader(*this);
  switch (reader.Read(path)) {
    case RegionTableReader::Result::Read: return true;
    case RegionTableReader::Result::OpenFailed: return false;
    case RegionTableReader::Result::Failed: break;
  }
  return CSVTableFrame(
             *this, GetTypeName(), [this] { Clear(); }, LevelInfo, Method)
      .ClearAfterFailure();
}
