#pragma once

// Fixtures of the OutShape tests: the small network, scratch folders, whole
// files, kept messages and generated hourly state files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/AtomicFileWriter.h"
#include "core/ErrorManager.h"
#include "network/Network.h"
#include "network/TrafficState.h"
#include "tests/common/MessageLines.h"
#include "tests/common/TemporaryFolder.h"

namespace outshape_test {

inline std::string DataPath(const std::string& name) {
  return std::string(RTC_TEST_DATA) + "/outshape/" + name;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

inline void WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream << text;
}

using rtc_test::HasMessage;
using rtc_test::MessageLines;

// Loads nodes and links from the fixture tables (or the given ones) and
// binds them, so that every link has its straight line between its nodes.
inline void LoadNetwork(Network& network, const std::string& nodes = DataPath("Nodes.csv"),
                        const std::string& links = DataPath("Links.csv")) {
  ASSERT_TRUE(network.Nodes.ReadFromCSV(nodes));
  ASSERT_TRUE(network.Links.ReadFromCSV(links));
  ASSERT_TRUE(network.BindLinksToNodes(false));
  ASSERT_TRUE(network.BindLinksToNodes(Network::DefaultCoordinateTolerance));
}

// An hourly state file: the given fleets as columns, one row per listed link
// with its values in fleet order.
inline void WriteStateFile(const std::string& path, const std::vector<std::string>& fleets,
                           const std::vector<std::pair<std::string, std::vector<double>>>& rows) {
  TrafficState state;
  ASSERT_TRUE(state.SetFleetList(fleets));
  std::vector<std::string> keys;
  for (const auto& row : rows) keys.push_back(row.first);
  ASSERT_TRUE(state.SetLinkKeys(keys));
  for (const auto& [key, values] : rows) {
    const std::size_t separator = key.find('_');
    const std::uint32_t link = state.GetLinkIndex(std::stoull(key.substr(0, separator)),
                                                  std::stoull(key.substr(separator + 1)));
    for (std::size_t i = 0; i < values.size(); ++i) {
      state.Cell(link, state.GetFleetIndex(fleets[i])) = values[i];
    }
  }
  ASSERT_TRUE(state.WriteToFile(path));
}

// The tables of a processor's run put in place when it succeeded, as OutShape's last step does,
// and given up otherwise. Answers whether they are in place.
inline bool PutInPlace(AtomicFileSet& tables, bool processed) {
  if (processed) return tables.Commit();
  tables.Discard();
  return false;
}

// A fresh folder per test under the system's temporary folder, removed afterwards.
class ScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { m_folder = std::make_unique<rtc_test::TemporaryFolder>("rtc-outshape"); }
  void TearDown() override { m_folder.reset(); }
  [[nodiscard]] std::string Folder() const { return m_folder->Text(); }
  [[nodiscard]] std::string PathOf(const std::string& name) const { return m_folder->PathOf(name); }
  void MakeFolder(const std::string& name) const {
    std::filesystem::create_directories(m_folder->Path() / name);
  }

 private:
  std::unique_ptr<rtc_test::TemporaryFolder> m_folder;
};

}  // namespace outshape_test
