#include "AssignmentTestSupport.h"

#include <fstream>
#include <sstream>

#include "assignment/BaseTrafficEntryManagerAllocationFunction.h"
#include "network/Network.h"
#include "network/TrafficState.h"

namespace assignment_test {

std::string DataPath(const std::string& name) {
  return std::string(RTC_TEST_DATA) + "/assignment/" + name;
}

std::vector<std::string>& CapturedLines() {
  static std::vector<std::string> lines;
  return lines;
}

void CaptureMessages(const ErrorRecord* first, const ErrorRecord* last) {
  for (; first != last; ++first) CapturedLines().push_back(first->FormatMessage());
}

std::string MessageLine(const std::string& levelWord, const std::string& className,
                        const std::string& method, const std::string& text) {
  return "[" + levelWord + "] : " + className + "::" + method + "() - " + text;
}

std::vector<std::string> RecordLines(const ErrorManager& log) {
  std::vector<std::string> lines;
  for (const ErrorRecord& record : log.Records) lines.push_back(record.FormatMessage());
  return lines;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

void WriteWholeFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream << text;
}

void ScratchFolderTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("rtc_assignment_") + info->test_suite_name() + "_" + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  m_folder = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(m_folder);
  std::filesystem::create_directories(m_folder);
  CapturedLines().clear();
}

void ScratchFolderTest::TearDown() {
  std::error_code ignored;
  std::filesystem::remove_all(m_folder, ignored);
}

std::string ScratchFolderTest::Write(const std::string& name, const std::string& text) const {
  const std::string path = PathOf(name);
  WriteWholeFile(path, text);
  return path;
}

void LoadNetwork(Network& network) {
  const auto path = [](const char* name) { return DataPath(std::string("network/") + name); };
  ASSERT_TRUE(network.Cost_Curves.ReadFromCSV(path("Speed_flow_curves.csv")));
  ASSERT_TRUE(network.Vehicles.ReadFromCSV(path("Vehicles_sim_table.csv")));
  ASSERT_TRUE(network.Fleets.ReadFromCSV(path("Fleets_sim_table.csv")));
  ASSERT_TRUE(network.Nodes.ReadFromCSV(path("Nodes.csv")));
  ASSERT_TRUE(network.Links.ReadFromCSV(path("Links.csv")));
  ASSERT_TRUE(network.BindLinksToCostCurves(false));
  ASSERT_TRUE(network.BindLinksToNodes(false));
  network.SetBaseYear(2019);
  ASSERT_TRUE(network.InitialiseBaseTrafficStates(false));
  network.ClearMessages(AllLevels);
}

void ActionTest::SetUp() {
  ScratchFolderTest::SetUp();
  LoadNetwork(network);
  std::filesystem::create_directories(In());
  std::filesystem::create_directories(Out());
}

std::unique_ptr<BaseTrafficEntry> ActionTest::MakeEntry(const std::string& line) const {
  const std::vector<std::string> fields = SplitString(line, ",");
  std::unique_ptr<BaseTrafficEntry> entry = CreateEntryFromCode(fields.size() > 4 ? fields[4] : "");
  EXPECT_TRUE(entry && entry->InitialiseFromCSV(line)) << line;
  if (entry) entry->SetHandler(&CaptureMessages);
  return entry;
}

TrafficState& ActionTest::Flows() {
  return *network.BaseStates.GetState(Network::FlowStateKey, Network::FlowStateKey).Lock();
}

std::vector<double> ActionTest::FlowColumn(const std::string& fleet) {
  TrafficState& flows = Flows();
  const std::uint32_t column = flows.GetFleetIndex(fleet);
  std::vector<double> values;
  for (std::uint32_t row = 0; row < flows.GetLinkCount(); ++row)
    values.push_back(flows.Cell(row, column));
  return values;
}

TrafficState ActionTest::ReadOutput(const std::string& name) const {
  TrafficState state;
  EXPECT_TRUE(state.ReadFromFile(JoinFolderAndName(Out(), name))) << name;
  return state;
}

}  // namespace assignment_test
