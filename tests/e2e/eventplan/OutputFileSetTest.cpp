// The outputs of a run written as one set: all of them or none.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/eventplan/OutputFileSet.h"
#include "core/ErrorManager.h"
#include "tests/e2e/eventplan/EventPlanTestSupport.h"

namespace {

namespace fs = std::filesystem;
using eventplan_test::ReadWholeFile;
using eventplan_test::WriteWholeFile;

// Wraps a fixed text as an OutputFile whose writer always succeeds. The text is captured by value
// because WriteOutputFiles calls the lambda after this function has returned. Failures in these
// tests therefore come only from the path or from a writer built by hand.
OutputFile Text(const std::string& method, const std::string& path, const std::string& text) {
  return {method, path, [text](std::ostream& stream) {
            stream << text;
            return true;
          }};
}

using rtc_test::FolderNames;

// Each test starts from three files holding "earlier\n" in the folders A and B, so a failed set
// can be recognised by all three still holding that text.
class OutputFileSetTest : public eventplan_test::ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    // The expected messages read "EventPlan::WriteOne()" and so on, so the program name is set
    // before anything is logged.
    ProgramName = "EventPlan";
    // ProgramLog is shared by every test, so it is emptied here and again in TearDown to keep one
    // test's messages out of another's comparison.
    ProgramLog.ClearMessages(AllLevels);
    fs::create_directories(Folder() / "A");
    fs::create_directories(Folder() / "B");
    for (const char* name : {"A/One.json", "B/Two.json", "B/Three.json"}) Write(name, "earlier\n");
  }
  void TearDown() override {
    ProgramLog.ClearMessages(AllLevels);
    ScratchFolderTest::TearDown();
  }
};

TEST_F(OutputFileSetTest, AllFilesReplacedAndReported) {
  ASSERT_TRUE(WriteOutputFiles({Text("WriteOne", PathOf("A/One.json"), "one\n"),
                                Text("WriteTwo", PathOf("B/Two.json"), "two\n"),
                                Text("WriteThree", PathOf("B/Three.json"), "three\n")}));
  EXPECT_EQ(ReadWholeFile(PathOf("A/One.json")), "one\n");
  EXPECT_EQ(ReadWholeFile(PathOf("B/Two.json")), "two\n");
  EXPECT_EQ(ReadWholeFile(PathOf("B/Three.json")), "three\n");
  // Exactly one INFO line per file, in the order the files were given, and no other message.
  EXPECT_EQ(eventplan_test::MessageLines(ProgramLog),
            (std::vector<std::string>{
                "[INFO] : EventPlan::WriteOne() - Written '" + PathOf("A/One.json") + "'!",
                "[INFO] : EventPlan::WriteTwo() - Written '" + PathOf("B/Two.json") + "'!",
                "[INFO] : EventPlan::WriteThree() - Written '" + PathOf("B/Three.json") + "'!"}));
  // After a successful set, B holds the two target names and no other entry.
  EXPECT_EQ(FolderNames(Folder() / "B"), (std::vector<std::string>{"Three.json", "Two.json"}));
}

TEST_F(OutputFileSetTest, OneFailureReplacesNothing) {
  struct Case {
    const char* Name;
    std::vector<OutputFile> Files;
    std::string Failed;
  };
  const std::vector<Case> cases{
      {"MissingFolder",
       {Text("WriteOne", PathOf("A/One.json"), "one\n"),
        Text("WriteTwo", PathOf("C/Two.json"), "two\n"),
        Text("WriteThree", PathOf("B/Three.json"), "three\n")},
       "[ERROR!] : EventPlan::WriteTwo() - Failed to write '" + PathOf("C/Two.json") +
           "' - No such file or directory!"},
      {"WriterFails",
       {Text("WriteOne", PathOf("A/One.json"), "one\n"),
        Text("WriteTwo", PathOf("B/Two.json"), "two\n"),
        {"WriteThree", PathOf("B/Three.json"), [](std::ostream&) { return false; }}},
       "[ERROR!] : EventPlan::WriteThree() - Failed to write '" + PathOf("B/Three.json") + "'!"},
      // Every text is written and closed, and the first two are already in place, when the
      // last one cannot take its place (a folder now stands at its path): the two are put back.
      {"LastRenameFails",
       {Text("WriteOne", PathOf("A/One.json"), "one\n"),
        Text("WriteTwo", PathOf("B/Two.json"), "two\n"),
        {"WriteThree", PathOf("B/Three.json"),
         [this](std::ostream& stream) {
           // The writer takes the earlier file away itself and leaves a non-empty folder at its
           // path, yet still writes its text and reports success.
           fs::remove(PathOf("B/Three.json"));
           fs::create_directories(PathOf("B/Three.json/held"));
           stream << "three\n";
           return true;
         }}},
       "[ERROR!] : EventPlan::WriteThree() - Failed to write '" + PathOf("B/Three.json") +
           "' - Is a directory!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Cleared for each case, so the single expected line is compared against this case's messages
    // only.
    ProgramLog.ClearMessages(AllLevels);
    EXPECT_FALSE(WriteOutputFiles(c.Files));
    // A failure logs one ERROR line and no INFO line, not even for the files that were written
    // before it.
    EXPECT_EQ(eventplan_test::MessageLines(ProgramLog), std::vector<std::string>{c.Failed});
    EXPECT_EQ(ReadWholeFile(PathOf("A/One.json")), "earlier\n");
    EXPECT_EQ(ReadWholeFile(PathOf("B/Two.json")), "earlier\n");
    // Only LastRenameFails leaves a folder here, and its earlier file was removed by the test's
    // own writer, so the test rebuilds it for the check below and for the next case.
    if (fs::is_directory(PathOf("B/Three.json"))) {
      fs::remove_all(PathOf("B/Three.json"));
      Write("B/Three.json", "earlier\n");
    }
    EXPECT_EQ(ReadWholeFile(PathOf("B/Three.json")), "earlier\n");
    // No temporary file is left behind.
    EXPECT_EQ(FolderNames(Folder() / "A"), std::vector<std::string>{"One.json"});
    EXPECT_EQ(FolderNames(Folder() / "B"), (std::vector<std::string>{"Three.json", "Two.json"}));
  }
}

}  // namespace
