#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/InputFile.h"
#include "core/Platform.h"
#include "tests/common/TemporaryFolder.h"

namespace fs = std::filesystem;
using rtc_test::TemporaryFolder;

namespace {

// Only a plain file, or a link to one, opens. Anything else fails with the system's reason at
// once: a pipe without a writer would otherwise hold the open for good.
TEST(InputFile, OnlyAPlainFileOpensAndNothingElseIsWaitedFor) {
  struct Case {
    const char* Name;
    std::function<void(const TemporaryFolder&, const std::string&)> Put;
    const char* Reason;  // empty: it opens
  };
  const Case cases[] = {
      {"plain file", [](const TemporaryFolder& f, const std::string&) { f.Write("in", "a,b\n"); },
       ""},
      {"link to a plain file",
       [](const TemporaryFolder& f, const std::string& path) {
         f.Write("plain", "a,b\n");
         fs::create_symlink(f.PathOf("plain"), path);
       },
       ""},
      {"missing", [](const TemporaryFolder&, const std::string&) {}, "No such file or directory"},
      {"folder",
       [](const TemporaryFolder&, const std::string& path) { fs::create_directory(path); },
       "Is a directory"},
      {"link to a folder",
       [](const TemporaryFolder& f, const std::string& path) {
         fs::create_directory(f.PathOf("folder"));
         fs::create_directory_symlink(f.PathOf("folder"), path);
       },
       "Is a directory"},
      {"pipe without a writer",
       [](const TemporaryFolder&, const std::string& path) {
         ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
       },
       "Not a plain file"},
      {"device",
       [](const TemporaryFolder&, const std::string& path) {
         fs::create_symlink("/dev/zero", path);
       },
       "Not a plain file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TemporaryFolder folder("rtc_input");
    const std::string path = folder.PathOf("in");
    c.Put(folder, path);
    const HighResolutionTimer timer;
    InputFile file(path);
    EXPECT_LT(timer.GetElapsedMilliseconds(), 1000.0);
    EXPECT_EQ(file.FailureReason(), c.Reason);
    EXPECT_EQ(InputReadFailureReason(path), c.Reason);
    ASSERT_EQ(file.IsOpen(), std::string(c.Reason).empty());
    if (file.IsOpen()) {
      EXPECT_EQ(file.Size(), 4u);
      std::string text(8, '\0');
      EXPECT_EQ(file.Read(text.data(), text.size()), 4);
      EXPECT_EQ(text.substr(0, 4), "a,b\n");
      EXPECT_EQ(file.Read(text.data(), text.size()), 0);
      ASSERT_TRUE(file.Rewind());
      EXPECT_EQ(file.Read(text.data(), 2), 2);
      EXPECT_EQ(text.substr(0, 2), "a,");
      EXPECT_FALSE(file.HasFailed());
    }
  }
}

// The message that names a file, written above the reader, gets the reason of that file's own
// failure, for as long as the file has not opened since; a message about another file gets none.
TEST(InputFile, AFailureIsToldForItsOwnPathUntilTheFileOpensAgain) {
  const TemporaryFolder folder("rtc_input");
  const std::string table = folder.PathOf("table.csv");
  const std::string other = folder.Write("other.csv", "x\n");
  const auto failedRead = [](const std::string& path) {
    return WithInputReadFailureReason("Failed to read '" + path + "'!", path);
  };

  EXPECT_FALSE(InputFile(table).IsOpen());
  EXPECT_EQ(failedRead(table), "Failed to read '" + table + "' - No such file or directory!");
  EXPECT_EQ(failedRead(other), "Failed to read '" + other + "'!");

  // Another file that opens changes nothing of what is known about the first.
  EXPECT_TRUE(InputFile(other).IsOpen());
  EXPECT_EQ(InputReadFailureReason(table), "No such file or directory");

  // Once the file opens, a later failed read of it is the reader's refusal, not the system's.
  folder.Write("table.csv", "not a table\n");
  EXPECT_TRUE(InputFile(table).IsOpen());
  EXPECT_EQ(failedRead(table), "Failed to read '" + table + "'!");
}

}  // namespace
