// The record files as the programs read and write them: one number rule for every reader,
// files that declare more than they hold, and writes that fail part way.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/NumberText.h"
#include "network/ODMatrix.h"
#include "network/PartialTrafficState.h"
#include "network/TrafficState.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/NumberReference.h"
#include "tests/common/TemporaryFolder.h"

using rtc_test::ReadWholeFile;
using rtc_test::TemporaryFolder;

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

// "1,2,...,n" of a text prefix: "<prefix>1,<prefix>2,...".
std::string NumberedList(const std::string& prefix, std::size_t count) {
  std::string text;
  for (std::size_t i = 1; i <= count; ++i) text += (i == 1 ? "" : ",") + prefix + std::to_string(i);
  return text;
}

}  // namespace

// One text, the same value: as an OD matrix cell of a CSV table, as a traffic-state cell of a CSV
// table, as a member of the JSON forms (an OD matrix's data, a partial state's link value) and as
// a cell of a traffic-state file.
TEST(RecordFilesTest, ANumberTextReadsAlikeInEveryFile) {
  TemporaryFolder folder("rtc_record_files");
  const char* texts[] = {"12.5",
                         "-0",
                         "0.1",
                         "+1.5",
                         "  2.25",
                         "7.",
                         ".5",
                         "1e3",
                         "1.5E-3",
                         "0x10",
                         "1e400",
                         "-1e400",
                         "1e-400",
                         "4.9e-324",
                         "NA",
                         "NaN",
                         "nan",
                         "inf",
                         "-inf",
                         "12abc",
                         "abc",
                         "+-1",
                         "1..2",
                         "99999999.99",
                         "9007199254740993",
                         "0.30000000000000004"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const double expected = rtc_test::ExpectedNumber(text);

    ODMatrix fromCSV;
    ASSERT_TRUE(fromCSV.ReadFromCSV(
        folder.Write("od.csv", std::string("Origin,Destination,Value\n1,1,") + text + "\n")));
    EXPECT_TRUE(SameBits(fromCSV.GetValue(1, 1), expected));

    TrafficState stateFromCSV;
    ASSERT_TRUE(stateFromCSV.ReadFromCSV(folder.Write(
        "state.csv",
        std::string("A_Node,B_Node,Fleet,Value\nFleet,Car,-,-\n1,2,Car,") + text + "\n")));
    EXPECT_TRUE(SameBits(stateFromCSV.Data.at(0), expected));

    ODMatrix fromJSON;
    ASSERT_TRUE(fromJSON.ReadFromJSON(
        std::string(R"({"Header_Count":1,"Headers":["1"],"Data_Count":1,"Data_Values":[")") + text +
        "\"]}"));
    EXPECT_TRUE(SameBits(fromJSON.GetValue(1, 1), expected));

    PartialTrafficState partial;
    ASSERT_TRUE(
        partial.ReadFromJSON(std::string(R"({"Key":"Car","Data_Values":["1,2,)") + text + "\"]}"));
    ASSERT_NE(partial.FindLinkValue(1, 2), nullptr);
    EXPECT_TRUE(SameBits(partial.FindLinkValue(1, 2)->Value, expected));

    const std::string stateText =
        std::string(
            R"({"Fleet_Count":1,"Fleets":["Car"],"PCU_Count":1,"PCU_Values":["1"],"Link_Count":1,)"
            R"("Links":["1_2"],"Data_Count":1,"Data":[")") +
        text + "\"]}";
    TrafficState stateFile;
    ASSERT_TRUE(stateFile.ReadFromFile(folder.Write("state.json", stateText)));
    EXPECT_TRUE(SameBits(stateFile.Data.at(0), expected));
    TrafficState stateText2;
    ASSERT_TRUE(stateText2.ReadFromJSON(stateText));
    EXPECT_TRUE(SameBits(stateText2.Data.at(0), expected));
  }
}

// Small files that declare large tables allocate by what they hold and fail, quickly.
TEST(RecordFilesTest, SmallFilesDeclaringLargeTablesAllocateLittleAndFail) {
  TemporaryFolder folder("rtc_record_files");
  constexpr std::size_t n = 20000;  // 20,000 x 20,000 cells would be 3.2 GB
  const std::string fleets = NumberedList("F", n);
  const std::string links = NumberedList("1_", n);
  const std::string head = R"({"Fleet_Count":20000,"Fleets":[")" + fleets +
                           R"("],"Link_Count":20000,"Links":[")" + links + "\"]";
  for (const std::string& tail :
       {std::string("}"), std::string(R"(,"Data_Count":400000000,"Data":[]})"),
        std::string(R"(,"Data_Count":400000000,"Data":["1,2,3"]})")}) {
    SCOPED_TRACE(tail);
    TrafficState state;
    EXPECT_FALSE(state.ReadFromFile(folder.Write("large.json", head + tail)));
    EXPECT_EQ(state.GetLinkCount(), n);
    EXPECT_EQ(state.GetFleetCount(), n);
    EXPECT_LE(state.Data.capacity(), head.size());
    TrafficState fromText;
    EXPECT_FALSE(fromText.ReadFromJSON(head + tail));
    EXPECT_LE(fromText.Data.capacity(), head.size());
  }

  // An OD matrix of 20,000 zones allocates nothing before its values arrive.
  const std::string zones = NumberedList("", n);
  for (const std::string& tail :
       {std::string("}"), std::string(R"(,"Data_Count":400000000,"Data_Values":["1,2"]})")}) {
    SCOPED_TRACE(tail);
    ODMatrix matrix;
    EXPECT_FALSE(matrix.ReadFromFile(folder.Write(
        "large_od.json", R"({"Header_Count":20000,"Headers":[")" + zones + "\"]" + tail)));
    EXPECT_EQ(matrix.GetZoneCount(), n);
    EXPECT_LE(matrix.Cells.capacity(), 2u);
  }

  // A short binary matrix fails before it changes a cell.
  ODMatrix matrix;
  ASSERT_TRUE(matrix.SetZones(std::vector<std::uint64_t>{1, 2}));
  std::string bytes(4, '\0');
  bytes[0] = 4;  // four cells announced, two given
  bytes += std::string(2 * sizeof(double), '\x11');
  for (double& cell : matrix.Cells) cell = -1.0;
  EXPECT_FALSE(matrix.ReadFromBinaryFile(folder.Write("short.bin", bytes)));
  EXPECT_EQ(matrix.Cells, std::vector<double>(4, -1.0));
}

// A CSV state whose lists need more cells than memory gives ends in its own message, not in an
// uncaught exception.
TEST(RecordFilesTest, AStateTooLargeForMemoryFailsWithItsMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address-space limit and AddressSanitizer's shadow memory do not mix";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address-space limit and AddressSanitizer's shadow memory do not mix";
#endif
#endif
  TemporaryFolder folder("rtc_record_files");
  constexpr std::size_t n = 20000;
  std::string csv = "A_Node,B_Node,Fleet,Value\n";
  for (std::size_t i = 1; i <= n; ++i) csv += "Fleet,F" + std::to_string(i) + ",-,-\n";
  for (std::size_t i = 1; i <= n; ++i) csv += "1," + std::to_string(i + 1) + ",F1,1\n";
  const std::string path = folder.Write("large.csv", csv);

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = rlim_t{2} << 30;  // 2 GB of address space
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &limited), 0);
  TrafficState state;
  const bool read = state.ReadFromCSV(path);
  ::setrlimit(RLIMIT_AS, &saved);

  EXPECT_FALSE(read);
  ASSERT_GE(state.Records.size(), 2u);
  EXPECT_EQ(state.Records[state.Records.size() - 2].FormatMessage(),
            "[FATAL!] : TrafficState::ReadFromCSV() - Failed to allocate memory for data block!");
  EXPECT_TRUE(state.Data.empty());
}

// A write that fails part way leaves the file that was there, whole.
TEST(RecordFilesTest, AFailedWriteKeepsTheEarlierFile) {
  TemporaryFolder folder("rtc_record_files");
  TrafficState small;
  ASSERT_TRUE(small.SetFleetList({"Car"}));
  ASSERT_TRUE(small.SetLinkKeys({"1_2"}));
  const std::string json = folder.PathOf("state.json");
  const std::string binary = folder.PathOf("state.bin");
  ASSERT_TRUE(small.WriteToFile(json));
  ASSERT_TRUE(small.WriteToBinaryFile(binary));
  const std::string oldJSON = ReadWholeFile(json);
  const std::string oldBinary = ReadWholeFile(binary);

  std::vector<std::string> keys;
  for (int i = 2; i < 5000; ++i) keys.push_back("1_" + std::to_string(i));
  TrafficState large;
  ASSERT_TRUE(large.SetFleetList({"Car", "HGV"}));
  ASSERT_TRUE(large.SetLinkKeys(keys));

  ODMatrix matrix;
  ASSERT_TRUE(matrix.SetZones(std::vector<std::uint64_t>{1, 2, 3}));
  const std::string od = folder.PathOf("od.bin");
  ASSERT_TRUE(matrix.WriteToBinaryFile(od));
  const std::string oldOD = ReadWholeFile(od);
  std::vector<std::uint64_t> ids;
  for (std::uint64_t i = 1; i <= 200; ++i) ids.push_back(i);
  ODMatrix largeMatrix;
  ASSERT_TRUE(largeMatrix.SetZones(ids));
  {
    const rtc_test::FileSizeLimit limit(4096);
    EXPECT_FALSE(large.WriteToFile(json));
    EXPECT_FALSE(large.WriteToBinaryFile(binary));
    EXPECT_FALSE(largeMatrix.WriteToBinaryFile(od));
  }
  EXPECT_EQ(ReadWholeFile(json), oldJSON);
  EXPECT_EQ(ReadWholeFile(binary), oldBinary);
  EXPECT_EQ(ReadWholeFile(od), oldOD);
  TrafficState back;
  EXPECT_TRUE(back.ReadFromFile(json));
}
