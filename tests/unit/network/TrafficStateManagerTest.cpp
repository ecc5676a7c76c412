/*
 * Exercises TrafficStateManager: finding states by "ID1_ID2" text or by number pair, how weak
 * pointers behave once a state is removed, writing states to JSON and reading them back, and
 * copying states versus sharing them. Each test runs in a fixture that gives it a temporary folder
 * of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "network/TrafficStateManager.h"

namespace {

namespace fs = std::filesystem;

// Builds a heap state with 2 fleets and 2 links, so 4 cells, all set to fill. The callers pass the
// pointer to AddObject, which takes it over.
TrafficState* NewState(std::uint64_t id1, std::uint64_t id2, double fill) {
  auto* state = new TrafficState("State", "veh");
  state->ID1 = id1;
  state->ID2 = id2;
  EXPECT_TRUE(state->SetFleetList({"Car", "HGV"}));
  EXPECT_TRUE(state->SetLinkKeys({"1_2", "2_3"}));
  for (double& cell : state->Data) cell = fill;
  return state;
}

class TrafficStateManagers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name includes the test name so tests do not collide, and remove_all clears
    // anything left from an earlier run before the folder is made.
    m_folder = fs::temp_directory_path() /
               (std::string("rtc_states_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
  }
  void TearDown() override { fs::remove_all(m_folder); }
  std::string PathOf(const std::string& name) const { return (m_folder / name).string(); }
  fs::path m_folder;
};

}  // namespace

TEST_F(TrafficStateManagers, LookUps) {
  TrafficStateManager manager;
  ASSERT_TRUE(manager.AddObject(NewState(3000000, 3000000, 1.0)));
  EXPECT_TRUE(StrongPtr<TrafficState>(manager.GetState("3000000_3000000")));
  EXPECT_TRUE(StrongPtr<TrafficState>(manager.GetState(std::string("3000000_3000000"))));
  EXPECT_TRUE(StrongPtr<TrafficState>(manager.GetState(3000000, 3000000)));
  // "12" has no separator and "12_x" has a second part that is not a number, so neither text finds
  // a state.
  EXPECT_FALSE(StrongPtr<TrafficState>(manager.GetState("12")));
  EXPECT_FALSE(StrongPtr<TrafficState>(manager.GetState("12_x")));
  EXPECT_FALSE(StrongPtr<TrafficState>(manager.GetState(3000001, 3000001)));

  // A weak pointer handed out earlier locks while another strong pointer holds the state.
  WeakPtr<TrafficState> weak = manager.GetState(3000000, 3000000);
  // holder keeps the state alive after the manager drops it, and the weak pointer locks only while
  // such a strong pointer remains.
  StrongPtr<TrafficState> holder(weak);
  EXPECT_TRUE(manager.RemoveObject({3000000, 3000000}));
  EXPECT_TRUE(StrongPtr<TrafficState>(weak));
  holder.Release();
  EXPECT_FALSE(StrongPtr<TrafficState>(weak));
}

TEST_F(TrafficStateManagers, FileRoundTripAndFailures) {
  TrafficStateManager manager;
  ASSERT_TRUE(manager.AddObject(NewState(1, 1, 1.5)));
  ASSERT_TRUE(manager.AddObject(NewState(1, 2, 2.5)));
  const std::string path = PathOf("states.json");
  ASSERT_TRUE(manager.WriteToFile(path));

  TrafficStateManager read;
  ASSERT_TRUE(read.ReadFromFile(path));
  ASSERT_EQ(read.Objects.size(), 2u);
  StrongPtr<TrafficState> second(read.GetState(1, 2));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Data, std::vector<double>(4, 2.5));

  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  const std::string body = text.str();

  // The second state without "PCU_Count" is not valid: false, one state held.
  std::string noPCU = body;
  // This is the last "PCU_Count": 2 entry, so only the second state loses it.
  const auto last = noPCU.rfind("\"PCU_Count\": 2,");
  // Erases from the newline before that entry to its end; 15 is the length of the searched text.
  // This removes the whole line.
  noPCU.erase(noPCU.rfind('\n', last), last + 15 - noPCU.rfind('\n', last));
  std::ofstream(PathOf("no_pcu.json")) << noPCU;
  EXPECT_FALSE(read.ReadFromFile(PathOf("no_pcu.json")));
  // The read replaced the two states held before it. The first state in the file was still kept
  // before the failure.
  EXPECT_EQ(read.Objects.size(), 1u);

  // Two states with the same IDs: false, the first held.
  std::string same = body;
  // 8 is the length of "\"ID2\": 2". Replacing it makes the second state's key 1_1, the same as
  // the first.
  same.replace(same.rfind("\"ID2\": 2"), 8, "\"ID2\": 1");
  std::ofstream(PathOf("same.json")) << same;
  EXPECT_FALSE(read.ReadFromFile(PathOf("same.json")));
  ASSERT_EQ(read.Objects.size(), 1u);
  EXPECT_EQ(StrongPtr<TrafficState>(read.GetState(1, 1))->Data[0], 1.5);
  EXPECT_FALSE(read.ReadFromFile(PathOf("missing.json")));
}

TEST_F(TrafficStateManagers, CopyObjectsCopiesWholeStates) {
  TrafficStateManager source;
  ASSERT_TRUE(source.AddObject(NewState(1, 1, 4.0)));
  TrafficStateManager copies;
  ASSERT_TRUE(copies.CopyObjects(source));
  StrongPtr<TrafficState> copy(copies.GetState(1, 1));
  StrongPtr<TrafficState> original(source.GetState(1, 1));
  ASSERT_TRUE(copy);
  // CopyObjects makes new objects: the copy has its own address and data, so a change to the copy
  // does not reach the source.
  EXPECT_NE(copy.Get(), original.Get());
  EXPECT_TRUE(copy->IsValid());
  EXPECT_EQ(copy->Data, original->Data);
  copy->Data[0] = 9.0;
  EXPECT_EQ(original->Data[0], 4.0);

  // Merging shares the states.
  TrafficStateManager shared;
  ASSERT_TRUE(shared.MergeObjects(source));
  // MergeObjects stores the same object, so both managers return one pointer.
  EXPECT_EQ(StrongPtr<TrafficState>(shared.GetState(1, 1)).Get(), original.Get());
}
