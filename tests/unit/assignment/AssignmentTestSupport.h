#pragma once

// Helpers shared by the assignment tests: fixture paths, a message handler
// that captures what the classes report, a scratch folder per test, and the
// small fixture network.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assignment/BaseTrafficEntry.h"
#include "core/ErrorManager.h"
#include "network/Network.h"
#include "tests/common/TemporaryFolder.h"

class TrafficState;

namespace assignment_test {

// tests/data/assignment/<name>.
std::string DataPath(const std::string& name);

// Every record handed to CaptureMessages, formatted as one line each.
std::vector<std::string>& CapturedLines();
void CaptureMessages(const ErrorRecord* first, const ErrorRecord* last);

// "[<level word>] : <class>::<method>() - <text>", as a record prints.
std::string MessageLine(const std::string& levelWord, const std::string& className,
                        const std::string& method, const std::string& text);

// The formatted lines of a log's kept records.
std::vector<std::string> RecordLines(const ErrorManager& log);

using rtc_test::ReadWholeFile;
// Writes a whole file, its folders created first.
void WriteWholeFile(const std::string& path, const std::string& text);

// A fresh scratch folder per test (removed afterwards), and the captured
// messages cleared.
class ScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The folder itself, and a path inside it.
  [[nodiscard]] std::string Folder() const { return m_folder->Text(); }
  [[nodiscard]] std::string PathOf(const std::string& name) const { return m_folder->PathOf(name); }
  // Writes `text` to a file of the folder (its sub-folders created) and answers its path.
  std::string Write(const std::string& name, const std::string& text) const;

 private:
  std::optional<rtc_test::TemporaryFolder> m_folder;
};

// The fixture network (4 nodes, 4 links, fleets Cars, HGV and Vans with PCU
// values 1.0, 2.5 and 1.5) with its base traffic states for 2019, all zero.
void LoadNetwork(Network& network);

// A scratch project with the fixture network loaded, an input folder "in"
// and an output folder "out", for running actions.
class ActionTest : public ScratchFolderTest {
 protected:
  void SetUp() override;

  [[nodiscard]] std::string In() const { return PathOf("in"); }
  [[nodiscard]] std::string Out() const { return PathOf("out"); }
  // A file of the action fixtures (tests/data/assignment/actions) with each
  // `from` replaced by its `to` (every `from` must be found), written into
  // the input folder under its own name.
  void WriteFixture(const std::string& name,
                    const std::vector<std::pair<std::string, std::string>>& replacements = {});
  // The entry of an "Entry" line (it must be valid), reporting to CaptureMessages.
  std::unique_ptr<BaseTrafficEntry> MakeEntry(const std::string& line) const;
  // The network's flow state.
  TrafficState& Flows();
  // The network's flow column of a fleet, link by link in key order.
  std::vector<double> FlowColumn(const std::string& fleet);
  // Reads a JSON output state of the output folder.
  TrafficState ReadOutput(const std::string& name) const;

  Network network;
};

}  // namespace assignment_test
