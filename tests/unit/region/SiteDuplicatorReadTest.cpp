/*
 * Checks how SiteDuplicator::ReadFromCSV turns a ten-column instruction table into entries of its
 * ordered Instructions container. Each test writes the file into a scratch folder, points FilePath
 * at it and reads it. It then compares the stored columns, the order in which the container
 * iterates the entries, and the exact messages. Bad IDs and unknown instructions warn and are
 * skipped, and incomplete lines are dropped without a message. Only a missing file, a header of
 * the wrong width or a short data line makes the read return false.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "RegionTestSupport.h"
#include "region/SiteDuplicator.h"
#include "tests/common/CaseNames.h"

namespace {

using region_test::HasMessage;
using region_test::MessageLines;

// The header must hold exactly ten fields; the names are not checked, since the failure cases pass
// with A..J.
constexpr char Header[] =
    "Instruction,Site,New_Site,Name,Start,Node,Process_or_A,B,Target_or_A,B\n";

class SiteDuplicatorReadTest : public region_test::ScratchFolderTest {
 protected:
  bool Read(const std::string& text) {
    // FilePath is set first because ReadFromCSV takes no path argument.
    duplicator.FilePath = Write("Site_duplications.csv", text);
    return duplicator.ReadFromCSV();
  }
  [[nodiscard]] std::string ReadLine(unsigned count) const {
    // The count is the number of instructions kept, not the number of lines read.
    return "[INFO] : SiteDuplicator::ReadFromCSV() - Read " + std::to_string(count) +
           " instructions from '" + duplicator.FilePath + "'.";
  }
  // The instruction types in processing order.
  [[nodiscard]] std::vector<std::uint32_t> Types() const {
    std::vector<std::uint32_t> types;
    // Going by the first test, Dup_Process entries carry type 2, Duplicate type 1 and PTS_Change
    // type 3.
    for (const auto& entry : duplicator.Instructions) types.push_back(entry.second.Type);
    return types;
  }
  SiteDuplicator duplicator;
};

// Instruction names match in any letter case. Each ColumnN field holds CSV column N: Column2 is
// Site, Column3 New_Site, Column6 Node, and Columns 7-10 the process or link fields. A name of NA
// is stored as UNDEFINED!, and node fields hold the full unsigned 64-bit range.
TEST_F(SiteDuplicatorReadTest, ReadsEachInstructionFromItsColumns) {
  ASSERT_TRUE(Read(std::string(Header) +
                   "duplicate,3,12,Quarry,2021-05-01 00:00:00,4000000000,NA,NA,NA,NA\n"
                   "DUP_PROCESS,3,NA,NA,2021-06-01 06:00:00,NA,1,NA,7,NA\n"
                   "pts_change,NA,12,NA,NA,NA,101,102,18446744073709551615,104\n"));
  EXPECT_EQ(MessageLines(duplicator), std::vector<std::string>{ReadLine(3)});
  // The site copy is first in the file, yet the process copy iterates first.
  ASSERT_EQ(Types(), (std::vector<std::uint32_t>{2, 1, 3}));
  auto entry = duplicator.Instructions.begin();
  const SiteDuplicationInstruction& process = (entry++)->second;
  EXPECT_EQ(process.Column2, 3U);
  EXPECT_EQ(process.Column7, 1U);
  EXPECT_EQ(process.Column9, 7U);
  EXPECT_EQ(process.Start, "2021-06-01 06:00:00");
  EXPECT_EQ(process.Name, "UNDEFINED!");
  const SiteDuplicationInstruction& site = (entry++)->second;
  EXPECT_EQ(site.Column2, 3U);
  EXPECT_EQ(site.Column3, 12U);
  EXPECT_EQ(site.Name, "Quarry");
  EXPECT_EQ(site.Start, "2021-05-01 00:00:00");
  EXPECT_EQ(site.Column6, 4000000000ULL);
  const SiteDuplicationInstruction& change = entry->second;
  EXPECT_EQ(change.Column3, 12U);
  EXPECT_EQ(change.Column7, 101U);
  EXPECT_EQ(change.Column8, 102U);
  EXPECT_EQ(change.Column9, 18446744073709551615ULL);
  EXPECT_EQ(change.Column10, 104U);
}

// Site 5 sorts before site 12 whatever the file order, and for each new site the copy (type 1)
// comes before its link change (type 3).
TEST_F(SiteDuplicatorReadTest, KeyOrderRunsProcessesFirstAndEachNewSiteBeforeItsLinkChanges) {
  ASSERT_TRUE(Read(std::string(Header) +
                   "PTS_Change,NA,12,NA,NA,NA,1,2,3,4\n"
                   "PTS_Change,NA,5,NA,NA,NA,70000,2,3,4\n"
                   "Duplicate,3,12,Quarry,2021-05-01 00:00:00,10,NA,NA,NA,NA\n"
                   "Duplicate,3,5,Pit,2021-05-01 00:00:00,10,NA,NA,NA,NA\n"
                   "Dup_Process,12,NA,NA,2021-06-01 00:00:00,NA,1,NA,2,NA\n"));
  // (site 0) process copy; site 5: copy, change; site 12: copy, change.
  EXPECT_EQ(Types(), (std::vector<std::uint32_t>{2, 1, 3, 1, 3}));
  // Index 2 is site 5's link change, told apart by its 70000 node.
  EXPECT_EQ(std::next(duplicator.Instructions.begin(), 2)->second.Column7, 70000U);
}

// The three process copies name sites 3, 4 and 3 yet iterate in file order, so they share one key
// and the container keeps equal keys in insertion order.
TEST_F(SiteDuplicatorReadTest, InstructionsSharingAKeyAreAllKeptInFileOrder) {
  ASSERT_TRUE(Read(std::string(Header) + "Dup_Process,3,NA,NA,2021-06-01 00:00:00,NA,1,NA,7,NA\n"
                                         "Dup_Process,4,NA,NA,2021-07-01 00:00:00,NA,1,NA,8,NA\n"
                                         "Dup_Process,3,NA,NA,2021-08-01 00:00:00,NA,1,NA,9,NA\n"));
  EXPECT_TRUE(HasMessage(duplicator, ReadLine(3)));
  std::vector<std::uint64_t> targets;
  for (const auto& entry : duplicator.Instructions) targets.push_back(entry.second.Column9);
  EXPECT_EQ(targets, (std::vector<std::uint64_t>{7, 8, 9}));
}

// Dropped silently and left out of the count: a new site equal to its source, a source of 0 or NA,
// a process of 0, and a PTS change missing a node. Only the last line is kept.
TEST_F(SiteDuplicatorReadTest, IncompleteLinesAreSkippedSilentlyAndNotCounted) {
  ASSERT_TRUE(Read(std::string(Header) +
                   "Duplicate,3,3,Same,2021-05-01 00:00:00,10,NA,NA,NA,NA\n"
                   "Duplicate,0,12,Zero,2021-05-01 00:00:00,10,NA,NA,NA,NA\n"
                   "Duplicate,NA,12,NA,2021-05-01 00:00:00,10,NA,NA,NA,NA\n"
                   "Dup_Process,3,NA,NA,2021-06-01 00:00:00,NA,0,NA,7,NA\n"
                   "PTS_Change,NA,12,NA,NA,NA,1,2,3,NA\n"
                   "Duplicate,3,12,Quarry,2021-05-01 00:00:00,10,NA,NA,NA,NA\n"));
  EXPECT_EQ(MessageLines(duplicator), std::vector<std::string>{ReadLine(1)});
  EXPECT_EQ(duplicator.Instructions.size(), 1U);
}

// Site and process IDs must fit 16 bits (65535 kept, 65536 and -2 refused), while node IDs may use
// all 64. These warnings number data lines from 1, not counting the header.
TEST_F(SiteDuplicatorReadTest, IdsThatCannotBeOnesAreRefusedWithAWarning) {
  ASSERT_TRUE(Read(std::string(Header) +
                   "Duplicate,3,65536,Big,2021-05-01 00:00:00,10,NA,NA,NA,NA\n"
                   "Dup_Process,-2,NA,NA,2021-06-01 00:00:00,NA,1,NA,7,NA\n"
                   "PTS_Change,NA,12,NA,NA,NA,1,2,18446744073709551616,4\n"
                   "Duplicate,3,65535,Top,2021-05-01 00:00:00,10,NA,NA,NA,NA\n"));
  EXPECT_EQ(
      MessageLines(duplicator),
      (std::vector<std::string>{
          "[WARNING!] : SiteDuplicator::ReadFromCSV() - Line 1, Column 3 value '65536' is not "
          "a valid site or process ID!",
          "[WARNING!] : SiteDuplicator::ReadFromCSV() - Line 2, Column 2 value '-2' is not a "
          "valid site or process ID!",
          "[WARNING!] : SiteDuplicator::ReadFromCSV() - Line 3, Column 9 value "
          "'18446744073709551616' is not a valid node ID!",
          ReadLine(1)}));
  ASSERT_EQ(duplicator.Instructions.size(), 1U);
  EXPECT_EQ(duplicator.Instructions.begin()->second.Column3, 65535U);
}

// The unknown name is skipped and the valid line after it is still read and counted.
TEST_F(SiteDuplicatorReadTest, UnknownInstructionsWarnAndReadingGoesOn) {
  ASSERT_TRUE(Read(std::string(Header) +
                   "Copy,3,12,Quarry,2021-05-01 00:00:00,10,NA,NA,NA,NA\n"
                   "Duplicate,3,12,Quarry,2021-05-01 00:00:00,10,NA,NA,NA,NA\n"));
  EXPECT_EQ(MessageLines(duplicator),
            (std::vector<std::string>{
                "[WARNING!] : SiteDuplicator::ReadFromCSV() - Unknown instruction 'Copy' at line "
                "1!",
                ReadLine(1)}));
}

struct FileFailure {
  const char* name;
  const char* text;  // nullptr: no file
  const char* message;
  // The number of instructions left in the container after the failure.
  std::size_t kept;
};

class SiteDuplicatorFileFailureTest : public SiteDuplicatorReadTest,
                                      public ::testing::WithParamInterface<FileFailure> {};

TEST_P(SiteDuplicatorFileFailureTest, ReportsAndKeepsWhatWasRead) {
  const FileFailure& c = GetParam();
  // A null text uses the default file name without writing it, so the open fails.
  duplicator.FilePath =
      c.text == nullptr ? PathOf("Site_duplications.csv") : Write("Site_duplications.csv", c.text);
  EXPECT_FALSE(duplicator.ReadFromCSV());
  std::string expected = std::regex_replace(c.message, std::regex("<path>"), duplicator.FilePath);
  EXPECT_EQ(MessageLines(duplicator), std::vector<std::string>{expected});
  EXPECT_EQ(duplicator.Instructions.size(), c.kept);
}

// A nine-field header fails at once. In ShortLine the nine-field second data line stops the read,
// keeping the first line's instruction and never reaching the third.
INSTANTIATE_TEST_SUITE_P(
    Files, SiteDuplicatorFileFailureTest,
    ::testing::Values(
        FileFailure{"Missing", nullptr,
                    "[ERROR!] : SiteDuplicator::ReadFromCSV() - Failed to open '<path>' file - No "
                    "such file or directory!",
                    0},
        FileFailure{"NineFieldHeader", "A,B,C,D,E,F,G,H,I\n",
                    "[ERROR!] : SiteDuplicator::ReadFromCSV() - Header line contained 9 fields, "
                    "but 10 fields were expected!",
                    0},
        FileFailure{"ShortLine",
                    "A,B,C,D,E,F,G,H,I,J\n"
                    "Duplicate,3,12,Quarry,2021-05-01 00:00:00,10,NA,NA,NA,NA\n"
                    "Duplicate,3,13,Quarry,2021-05-01 00:00:00,10,NA,NA,NA\n"
                    "Duplicate,3,14,Quarry,2021-05-01 00:00:00,10,NA,NA,NA,NA\n",
                    "[ERROR!] : SiteDuplicator::ReadFromCSV() - Line 2 contained 9 fields, but "
                    "10 fields were expected!",
                    1}),
    rtc_test::NameByMember<&FileFailure::name>());

}  // namespace
