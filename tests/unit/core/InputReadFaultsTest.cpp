// Input files whose reads the system fails after they opened (a failing disk answers EIO): the
// failure is the reader's failure, named with the system's reason, never a file that seems to end
// early. The test program stands in for read() itself, passing every call on to the C library's
// unless a case arms it.

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <rapidjson/reader.h>

#include "core/CSVTableFrame.h"
#include "core/FileParser.h"
#include "core/InputFile.h"
#include "core/ModelObjectReaderHandler.h"
#include "core/StringUtils.h"
#include "tests/common/MessageLines.h"
#include "tests/common/TemporaryFolder.h"

using rtc_test::TemporaryFolder;

namespace {

int FailingRead = 0;  // the read (counted from 1 after arming) that fails; 0: none
int ReadCount = 0;

void FailRead(int which) {
  FailingRead = which;
  ReadCount = 0;
}

}  // namespace

extern "C" ssize_t read(int descriptor, void* buffer, size_t size) {
  if (FailingRead > 0 && ++ReadCount == FailingRead) {
    FailingRead = 0;
    errno = EIO;
    return -1;
  }
  static auto* const next =
      reinterpret_cast<ssize_t (*)(int, void*, size_t)>(::dlsym(RTLD_NEXT, "read"));
  return next(descriptor, buffer, size);
}

namespace {

constexpr char Reason[] = "Input/output error";

TEST(InputReadFaults, AFailedReadIsTheFilesFailureWithTheSystemsReason) {
  const TemporaryFolder folder("rtc_input_faults");
  const std::string path = folder.Write("state.json", "{\"Key\": \"Hour\"}");
  InputFile file(path);
  ASSERT_TRUE(file.IsOpen());
  std::string text(file.Size(), '\0');
  FailRead(1);
  EXPECT_EQ(file.Read(text.data(), text.size()), -1);
  EXPECT_EQ(file.FailureReason(), Reason);
  EXPECT_EQ(WithInputReadFailureReason("Failed to read flow state from '" + path + "'!", path),
            "Failed to read flow state from '" + path + "' - " + Reason + "!");
}

// A table whose first page does not read fails to open. One whose later page does not read ends
// its lines with the last whole line before that page, and the frame fails the read rather than
// keep a table cut short.
TEST(InputReadFaults, ATableThatDoesNotReadToItsEndIsNoTable) {
  // Lines of ten characters, so that the first page ends inside one; more than a page of them.
  const std::string header = "A,B\n";
  std::string text = header;
  std::vector<std::string> lines;
  for (int i = 0; i < 120000; ++i) {
    lines.push_back(FormatString("%07d,1", i));
    text += lines.back() + "\n";
  }
  const std::size_t wholeLinesOfFirstPage = (FileParser::StandardPageSize - header.size()) / 10;
  ASSERT_GT(text.size(), static_cast<std::size_t>(FileParser::StandardPageSize));
  const TemporaryFolder folder("rtc_input_faults");
  const std::string path = folder.Write("table.csv", text);
  struct Case {
    const char* Name;
    int FailingRead;
    std::size_t LinesHandedOn;
  };
  const Case cases[] = {
      {"first page", 1, 0},
      {"second page", 2, wholeLinesOfFirstPage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ErrorManager log;
    bool cleared = false;
    const CSVTableFrame frame(log, "Table", [&cleared] { cleared = true; });
    FileParser parser;
    std::vector<std::string> handedOn;
    FailRead(c.FailingRead);
    const bool opened = frame.OpenWithHeader(parser, path);
    const bool read = opened && frame.ForEachLine(parser, [&](const FileParser& p, std::uint32_t) {
      handedOn.push_back(p.GetLine());
      return true;
    });
    FailRead(0);
    EXPECT_FALSE(read);
    EXPECT_EQ(opened, c.FailingRead > 1);
    EXPECT_EQ(handedOn,
              std::vector<std::string>(
                  lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(c.LinesHandedOn)));
    EXPECT_TRUE(parser.HasReadFailed());
    EXPECT_EQ(parser.GetFailureReason(), Reason);
    ASSERT_FALSE(log.Records.empty());
    EXPECT_EQ(rtc_test::MessageLines(log).front(),
              "[ERROR!] : Table::ReadFromCSV() - Failed to read '" + path + "' - " + Reason + "!");
    EXPECT_EQ(cleared, opened);
  }
}

// A JSON file whose read fails is ReadFailed with the system's reason, whatever the parser made of
// the text read before: even when the read that fails is the one that would find the end.
TEST(InputReadFaults, AJSONFileThatDoesNotReadIsReadFailed) {
  const TemporaryFolder folder("rtc_input_faults");
  const std::string path = folder.Write("Timetable.json", "{\"Periods\": []}");
  for (const int failing : {1, 2}) {
    SCOPED_TRACE(failing);
    rapidjson::BaseReaderHandler<> handler;
    std::string errorText;
    FailRead(failing);
    EXPECT_EQ(ParseJSONFile(path, handler, &errorText), JSONParseStatus::ReadFailed);
    FailRead(0);
    EXPECT_EQ(errorText, Reason);
    EXPECT_EQ(InputReadFailureReason(path), Reason);
  }
  rapidjson::BaseReaderHandler<> handler;
  EXPECT_EQ(ParseJSONFile(path, handler), JSONParseStatus::Success);
  EXPECT_EQ(InputReadFailureReason(path), "");
}

}  // namespace
