/*
 * Helpers for the assignment tests: fixture paths under RTC_TEST_DATA, a list of formatted
 * messages kept for the whole process, a scratch folder for each test, and loading of the fixture
 * network. ScratchFolderTest::SetUp makes a new folder and empties the captured list, so a test
 * sees only the messages of its own run. ActionTest builds on that: it loads the network and makes
 * the "in" and "out" folders, and MakeEntry's entries report to CaptureMessages. WriteFixture
 * copies action fixtures into "in", and Flows, FlowColumn and ReadOutput read results back from
 * the network and from "out".
 */
#include "AssignmentTestSupport.h"

#include <filesystem>

#include "assignment/BaseTrafficEntryManagerAllocationFunction.h"
#include "core/FileUtils.h"
#include "network/Network.h"
#include "network/TrafficState.h"

namespace assignment_test {

std::string DataPath(const std::string& name) {
  // For example, DataPath("Links.csv") gives RTC_TEST_DATA followed by "/assignment/Links.csv".
  return std::string(RTC_TEST_DATA) + "/assignment/" + name;
}

std::vector<std::string>& CapturedLines() {
  // A function-local static, so it lives across tests; only ScratchFolderTest::SetUp clears it.
  static std::vector<std::string> lines;
  return lines;
}

void CaptureMessages(const ErrorRecord* first, const ErrorRecord* last) {
  // The handler gets a half-open range [first, last); records are formatted and appended in the
  // order given.
  for (; first != last; ++first) CapturedLines().push_back(first->FormatMessage());
}

std::string MessageLine(const std::string& levelWord, const std::string& className,
                        const std::string& method, const std::string& text) {
  // MessageLine("ERROR!", "BaseTrafficTable", "IsValid", "Table is empty!") gives "[ERROR!] :
  // BaseTrafficTable::IsValid() - Table is empty!".
  return "[" + levelWord + "] : " + className + "::" + method + "() - " + text;
}

std::vector<std::string> RecordLines(const ErrorManager& log) {
  std::vector<std::string> lines;
  for (const ErrorRecord& record : log.Records) lines.push_back(record.FormatMessage());
  return lines;
}

void WriteWholeFile(const std::string& path, const std::string& text) {
  // Parent folders are made first, so nested names such as "in/x.csv" or "BaseInputs/OD.csv" can
  // be written into an empty scratch folder.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  rtc_test::WriteWholeFile(path, text);
}

void ScratchFolderTest::SetUp() {
  // A new folder is built for each test; TearDown resets the optional so the folder goes away
  // before the next SetUp.
  m_folder.emplace("rtc-assignment");
  CapturedLines().clear();
}

void ScratchFolderTest::TearDown() { m_folder.reset(); }

std::string ScratchFolderTest::Write(const std::string& name, const std::string& text) const {
  const std::string path = PathOf(name);
  WriteWholeFile(path, text);
  return path;
}

void LoadNetwork(Network& network) {
  const auto path = [](const char* name) { return DataPath(std::string("network/") + name); };
  // The cost curves are read before the links are bound to them, and nodes and links are both read
  // before binding. A failed ASSERT returns from this helper only, so the later steps are skipped
  // but the calling SetUp goes on.
  ASSERT_TRUE(network.Cost_Curves.ReadFromCSV(path("Speed_flow_curves.csv")));
  ASSERT_TRUE(network.Vehicles.ReadFromCSV(path("Vehicles_sim_table.csv")));
  ASSERT_TRUE(network.Fleets.ReadFromCSV(path("Fleets_sim_table.csv")));
  ASSERT_TRUE(network.Nodes.ReadFromCSV(path("Nodes.csv")));
  ASSERT_TRUE(network.Links.ReadFromCSV(path("Links.csv")));
  ASSERT_TRUE(network.BindLinksToCostCurves(false));
  ASSERT_TRUE(network.BindLinksToNodes(false));
  network.SetBaseYear(2019);
  ASSERT_TRUE(network.InitialiseBaseTrafficStates(false));
  // Loading messages are dropped at every level, so a test's checks of the network's log start
  // empty.
  network.ClearMessages(AllLevels);
}

void ActionTest::SetUp() {
  // The base SetUp runs first because In() and Out() need the scratch folder to exist.
  ScratchFolderTest::SetUp();
  LoadNetwork(network);
  std::filesystem::create_directories(In());
  std::filesystem::create_directories(Out());
}

std::unique_ptr<BaseTrafficEntry> ActionTest::MakeEntry(const std::string& line) const {
  // Field 4 (zero-based) holds the action code, for example "FIX" in
  // "Entry,0,7,Cars,FIX,1.5,Routes,CSV,JSON". A line with fewer than five fields passes "", for
  // which the factory makes no entry.
  const std::vector<std::string> fields = SplitString(line, ",");
  std::unique_ptr<BaseTrafficEntry> entry = CreateEntryFromCode(fields.size() > 4 ? fields[4] : "");
  // The && short-circuits, so a null entry fails the expectation without InitialiseFromCSV being
  // called.
  EXPECT_TRUE(entry && entry->InitialiseFromCSV(line)) << line;
  // The handler is attached after the line is read, and only when the factory made an entry; a
  // null entry is returned as it is.
  if (entry) entry->SetHandler(&CaptureMessages);
  return entry;
}

void ActionTest::WriteFixture(
    const std::string& name, const std::vector<std::pair<std::string, std::string>>& replacements) {
  // Each `from` is searched in the text as already changed by earlier pairs, and only its first
  // occurrence is replaced. A `from` that is not found stops the helper before anything is
  // written.
  std::string text = ReadWholeFile(DataPath("actions/" + name));
  for (const auto& [from, to] : replacements) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  Write("in/" + name, text);
}

TrafficState& ActionTest::Flows() {
  // The flow state is looked up with Network::FlowStateKey as both keys. The reference points into
  // the network, so changing it changes the network's flows.
  return *network.BaseStates.GetState(Network::FlowStateKey, Network::FlowStateKey).Lock();
}

std::vector<double> ActionTest::FlowColumn(const std::string& fleet) {
  TrafficState& flows = Flows();
  // The column comes from the fleet name; the rows run 0 to GetLinkCount()-1, one value per link.
  const std::uint32_t column = flows.GetFleetIndex(fleet);
  std::vector<double> values;
  for (std::uint32_t row = 0; row < flows.GetLinkCount(); ++row)
    values.push_back(flows.Cell(row, column));
  return values;
}

TrafficState ActionTest::ReadOutput(const std::string& name) const {
  TrafficState state;
  // The state is returned even when the read fails; the failure is only recorded as a non-fatal
  // expectation naming the file.
  EXPECT_TRUE(state.ReadFromFile(JoinFolderAndName(Out(), name))) << name;
  return state;
}

}  // namespace assignment_test
