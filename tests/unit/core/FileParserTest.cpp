#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/FileParser.h"
#include "core/FileUtils.h"
#include "tests/common/OrdinaryUser.h"
#include "tests/common/TemporaryFolder.h"

namespace fs = std::filesystem;

namespace {

const std::string DataFolder = std::string(RTC_TEST_DATA) + "/core/";

// Every line that ReadLine delivers, with the length it answered checked against the line.
std::vector<std::string> ReadAllLines(FileParser& parser) {
  std::vector<std::string> lines;
  for (int guard = 0; guard < 100000; ++guard) {
    const std::int32_t length = parser.ReadLine();
    if (length <= 0) {
      EXPECT_EQ(length, -1);
      break;
    }
    EXPECT_EQ(static_cast<std::size_t>(length), parser.GetLine().size());
    lines.push_back(parser.GetLine());
  }
  return lines;
}

std::vector<std::string> Fields(FileParser& parser, std::int32_t count) {
  std::vector<std::string> fields;
  for (std::int32_t i = 0; i < count; ++i) {
    fields.push_back(parser.GetField(static_cast<std::uint32_t>(i)));
  }
  return fields;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

const std::vector<std::string> MixedLines = {
    "Name,Value,Flag", "\"Link, A\",12.5,TRUE", "x,,z", "B, 7 ,t", "7", "O'Neil,x", "a,\"\",b",
    "last,NA,no"};

}  // namespace

// CR LF and LF files, blank lines between data lines, a last line with and without a line end:
// every data line once, no empty line, then -1.
TEST(FileParserTest, ReadsEveryDataLineOnceWhateverTheLineEnds) {
  for (const char* name : {"parser_mixed_crlf.csv", "parser_mixed_lf.csv"}) {
    SCOPED_TRACE(name);
    FileParser parser;
    parser.UseStandardConfiguration();
    ASSERT_TRUE(parser.Open(DataFolder + name));
    EXPECT_EQ(ReadAllLines(parser), MixedLines);
    EXPECT_EQ(parser.ReadLine(), -1);  // stays at the end
  }
}

// A line of one character is data: only the end of the file ends the lines.
TEST(FileParserTest, SingleCharacterLinesAreData) {
  FileParser parser;
  parser.UseStandardConfiguration();
  ASSERT_TRUE(parser.Open(DataFolder + "parser_single_characters.csv"));
  EXPECT_EQ(ReadAllLines(parser), (std::vector<std::string>{"1", "2", "3"}));
}

// Lines crossing page boundaries come out whole for every page size, down to one byte.
TEST(FileParserTest, LinesAcrossPageBoundariesAreWhole) {
  for (const char* name : {"parser_mixed_crlf.csv", "parser_mixed_lf.csv"}) {
    for (std::int32_t pageSize = 1; pageSize <= 96; ++pageSize) {
      SCOPED_TRACE(std::string(name) + " page size " + std::to_string(pageSize));
      FileParser parser;
      parser.UseStandardConfiguration();
      parser.PageSize = pageSize;
      ASSERT_TRUE(parser.Open(DataFolder + name));
      EXPECT_EQ(ReadAllLines(parser), MixedLines);
    }
  }
}

// A generated table much larger than a page: every line and field survives, and Rewind
// starts again at the first line.
TEST(FileParserTest, LargeFileWithSmallPagesAndRewind) {
  rtc_test::TemporaryFolder folder("rtc_core");
  const std::string path = folder.Text() + "/large.csv";
  std::string text;
  std::vector<std::string> expected;
  for (int i = 0; i < 2000; ++i) {
    std::string line = std::to_string(i) + "," +
                       std::string(static_cast<std::size_t>(i % 37), 'x') + ",\"q," +
                       std::to_string(i * 7) + "\"";
    text += line + (i % 3 == 0 ? "\r\n" : "\n");
    expected.push_back(line);
  }
  WriteFile(path, text);

  FileParser parser;
  parser.UseStandardConfiguration();
  parser.PageSize = 4093;  // a prime, so that page ends fall everywhere
  ASSERT_TRUE(parser.Open(path));
  EXPECT_EQ(ReadAllLines(parser), expected);

  parser.Rewind();
  ASSERT_EQ(parser.ReadLine(), static_cast<std::int32_t>(expected[0].size()));
  ASSERT_GT(parser.ReadLine(), 0);
  ASSERT_EQ(parser.ParseLine(), 3);
  EXPECT_EQ(parser.GetField(0), "1");
  EXPECT_EQ(parser.GetField(1), "x");
  EXPECT_EQ(parser.GetField(2), "q,7");
}

// A file that shrinks after Open ends the reading with the read error text, after the lines of
// the first page, which Open read. That is no failure of the system's.
TEST(FileParserTest, FileShrunkAfterOpenEndsReading) {
  rtc_test::TemporaryFolder folder("rtc_core");
  const std::string path = folder.Text() + "/shrinking.csv";
  WriteFile(path, "abc\ndef\nghi\n");
  FileParser parser;
  parser.UseStandardConfiguration();
  parser.PageSize = 4;
  ASSERT_TRUE(parser.Open(path));
  EXPECT_EQ(parser.GetErrorText(), "");
  fs::resize_file(path, 0);
  EXPECT_EQ(parser.ReadLine(), 3);
  EXPECT_EQ(parser.ReadLine(), -1);
  EXPECT_EQ(parser.GetErrorText(), "FileParser::Error ('Read to buffer failed')!\r\n");
  EXPECT_FALSE(parser.HasReadFailed());
  EXPECT_EQ(parser.GetFailureReason(), "");
}

// The system's refusals keep its reason; the parser's own (an empty file, no page size) have none.
// A pipe is refused without waiting for a writer.
TEST(FileParserTest, OpenFailures) {
  rtc_test::TemporaryFolder folder("rtc_core");
  const std::string pipe = folder.PathOf("pipe.csv");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  struct Case {
    std::string path;
    std::int32_t pageSize;
    std::string error;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {DataFolder + "parser_empty.csv", FileParser::StandardPageSize,
       "FileParser::Error ('Zero length file')!\r\n", ""},
      {DataFolder + "no_such_file.csv", FileParser::StandardPageSize,
       "FileParser::Error (Failed to open '" + DataFolder + "no_such_file.csv')!\r\n",
       "No such file or directory"},
      {folder.Text(), FileParser::StandardPageSize,
       "FileParser::Error (Failed to open '" + folder.Text() + "')!\r\n", "Is a directory"},
      {pipe, FileParser::StandardPageSize, "FileParser::Error (Failed to open '" + pipe + "')!\r\n",
       "Not a plain file"},
      {DataFolder + "parser_mixed_lf.csv", 0, "FileParser::Error ('No file buffer size set')!\r\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FileParser parser;
    parser.PageSize = c.pageSize;
    EXPECT_FALSE(parser.Open(c.path));
    EXPECT_EQ(parser.GetErrorText(), c.error);
    EXPECT_EQ(parser.GetFailureReason(), c.reason);
    EXPECT_FALSE(parser.HasReadFailed());
    EXPECT_FALSE(parser.IsOpen());
    EXPECT_EQ(parser.ReadLine(), -1);
  }
}

// Fields of the standard configuration (separator ",", options 98).
TEST(FileParserTest, StandardFieldSplitting) {
  struct Case {
    std::string line;
    std::int32_t ended;
    std::vector<std::string> fields;
    std::uint32_t fieldCount;
  };
  const std::vector<Case> cases = {
      {"a,b,c", 3, {"a", "b", "c"}, 3},
      {"x,,z", 2, {"x", "z"}, 2},       // an empty field vanishes in the run
      {",a,b,", 2, {"a", "b"}, 2},      // single leading and trailing commas
      {"a,b,,", 3, {"a", "b", ""}, 2},  // two trailing commas: one empty field
      {",,,", 1, {""}, 0},
      {" 12 ,x", 2, {" 12 ", "x"}, 2},    // blanks stay
      {"\"a,b\",c", 2, {"a,b", "c"}, 2},  // quotes group and are removed
      {"a,\"b,c\",d", 3, {"a", "b,c", "d"}, 3},
      {"\"a,,b\",c", 2, {"a,,b", "c"}, 2},  // inside quotes a separator run is kept whole
      {"\",x\",y", 2, {",x", "y"}, 2},
      {"a,\"\",b", 3, {"a", "", "b"}, 1},    // empty quoted field stops the count
      {"O'Neil,x", 0, {}, 1},                // the apostrophe opens a quote
      {"a\tb,c", 3, {"a", "b", "c"}, 3},     // a tab inside a field ends it
      {"a,\tb", 2, {"a", "\tb"}, 2},         // tabs at the start of a field stay
      {"(a,b),c", 3, {"(a", "b)", "c"}, 3},  // brackets have no meaning
      {"'it''s',x", 2, {"its", "x"}, 2},
      {"", 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FileParser parser;
    parser.UseStandardConfiguration();
    parser.SetLine(c.line);
    EXPECT_EQ(parser.ParseLine(), c.ended);
    EXPECT_EQ(Fields(parser, c.ended), c.fields);
    EXPECT_EQ(parser.GetFieldCount(), c.fieldCount);
    EXPECT_EQ(parser.GetFirstFieldIndex(), c.ended > 0 ? 0 : -1);
    EXPECT_EQ(parser.GetLastFieldIndex(), c.ended - 1);
  }
}

// The slot of an unbalanced quote keeps what was copied; the next line starts clean.
TEST(FileParserTest, UnbalancedQuoteAndFreshLine) {
  FileParser parser;
  parser.UseStandardConfiguration();
  parser.SetLine("O'Neil,x");
  EXPECT_EQ(parser.ParseLine(), 0);
  EXPECT_EQ(parser.GetField(0), "ONeil,x");
  parser.SetLine("p,q");
  EXPECT_EQ(parser.ParseLine(), 2);
  EXPECT_EQ(Fields(parser, 2), (std::vector<std::string>{"p", "q"}));
}

// Fields are never cut, and the field table is bounded by MaxFields.
TEST(FileParserTest, LongFieldsAndManyFields) {
  FileParser parser;
  parser.UseStandardConfiguration();
  const std::string longField(300, 'k');
  parser.SetLine("a," + longField + ",b");
  ASSERT_EQ(parser.ParseLine(), 3);
  EXPECT_EQ(parser.GetField(1), longField);
  EXPECT_EQ(parser.GetField(2), "b");

  std::string manyFields;
  for (int i = 0; i < 300; ++i) manyFields += std::to_string(i) + ",";
  parser.SetLine(manyFields);
  EXPECT_EQ(parser.ParseLine(), 255);
  EXPECT_EQ(parser.GetFieldCount(), 255U);
  EXPECT_EQ(parser.GetField(254), "254");
  EXPECT_EQ(parser.GetField(255), "");

  // A line far longer than the default line buffer, read from a file with small pages.
  rtc_test::TemporaryFolder folder("rtc_core");
  const std::string huge(200000, 'h');
  WriteFile(folder.Text() + "/huge.csv", "first\n" + huge + ",tail\nlast\n");
  FileParser reader;
  reader.UseStandardConfiguration();
  reader.PageSize = 4096;
  ASSERT_TRUE(reader.Open(folder.Text() + "/huge.csv"));
  EXPECT_EQ(reader.ReadLine(), 5);
  ASSERT_EQ(reader.ReadLine(), 200005);
  ASSERT_EQ(reader.ParseLine(), 2);
  EXPECT_EQ(reader.GetField(0), huge);
  EXPECT_EQ(reader.GetField(1), "tail");
  EXPECT_EQ(reader.ReadLine(), 4);
  EXPECT_EQ(reader.ReadLine(), -1);
}

TEST(FileParserTest, TypedGetters) {
  struct Case {
    std::string field;
    bool asBool;
    double asDouble;  // with default -1
    std::int32_t asInt;
  };
  const std::vector<Case> cases = {
      {"true", true, 0.0, 0},
      {"TRUE", true, 0.0, 0},
      {"t", true, 0.0, 0},
      {"Untrue", true, 0.0, 0},
      {"1", false, 1.0, 1},
      {"yes", false, 0.0, 0},
      {"NA-true", false, -1.0, 0},
      {"NaN", false, -1.0, 0},
      {"Banana", false, -1.0, 0},
      {"N/A", false, 0.0, 0},
      {"1.5e3", false, 1500.0, 1},
      {" 12 ", false, 12.0, 12},
      {"+4.25", false, 4.25, 4},
      {"-7.9", false, -7.9, -7},
      {"12abc", false, 12.0, 12},
      {"T", true, 0.0, 0},
      {"tt", false, 0.0, 0},
      {"99999999999", false, 99999999999.0, 0},  // too large for 32 bits: no number
      // Below the smallest double: zero, as the standard conversion gives, not the default.
      {"1e-400", false, 0.0, 1},
      {"-2.5e-999", false, 0.0, -2},
      {"1e400", false, -1.0, 1},  // too large: the default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    FileParser parser;
    parser.UseStandardConfiguration();
    parser.SetLine("k," + c.field);
    ASSERT_EQ(parser.ParseLine(), 2);
    EXPECT_EQ(parser.GetFieldAsBool(1), c.asBool);
    EXPECT_DOUBLE_EQ(parser.GetFieldAsDouble(1, -1.0), c.asDouble);
    EXPECT_EQ(parser.GetFieldAsInt(1), c.asInt);
  }

  // An empty slot converts to 0; an index beyond the table gives the defaults.
  FileParser parser;
  parser.UseStandardConfiguration();
  parser.SetLine("a");
  ASSERT_EQ(parser.ParseLine(), 1);
  EXPECT_DOUBLE_EQ(parser.GetFieldAsDouble(3, -1.0), 0.0);
  EXPECT_DOUBLE_EQ(parser.GetFieldAsDouble(255, -1.0), -1.0);
  EXPECT_EQ(parser.GetFieldAsInt(1000), 0);
  EXPECT_FALSE(parser.GetFieldAsBool(1000));
  EXPECT_EQ(parser.GetField(1000), "");
}

// The checked whole-number getters read what GetFieldAsInt reads, but tell apart digits that do
// not fit 32 bits and two signs (the plain getter's 0 would pass for a valid value) and, for an
// unsigned field, a negative number (which would wrap round): it takes 0 to 2147483647.
TEST(FileParserTest, CheckedWholeNumbersRefuseWhatDoesNotFit) {
  struct Case {
    std::string field;
    bool fits;
    std::int32_t value;
    bool fitsUnsigned;
  };
  const std::vector<Case> cases = {
      {"42", true, 42, true},
      {" +7", true, 7, true},
      {"12.9", true, 12, true},
      {"1e10", true, 1, true},  // leading digits only, as GetFieldAsInt reads them
      {"NA", true, 0, true},
      {"x", true, 0, true},
      {"2147483647", true, 2147483647, true},
      {"-2147483648", true, -2147483647 - 1, false},
      {"-1", true, -1, false},
      {"-0", true, 0, true},
      {"2147483648", false, 0, false},
      {"4294967296", false, 0, false},
      {"-2147483649", false, 0, false},
      {"99999999999999999999999", false, 0, false},
      {"4294967296abc", false, 0, false},
      // Two signs are a mistake, not the 0 of a field without a number; a lone sign is no number.
      {"+-1", false, 0, false},
      {"++1", false, 0, false},
      {"--1", false, 0, false},
      {"+1", true, 1, true},
      {"+", true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    FileParser parser;
    parser.UseStandardConfiguration();
    parser.SetLine("k," + c.field);
    ASSERT_EQ(parser.ParseLine(), 2);
    std::int32_t value = 99;
    EXPECT_EQ(parser.GetFieldAsInt(1, value), c.fits);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(value, parser.GetFieldAsInt(1));
    std::uint32_t unsignedValue = 99;
    EXPECT_EQ(parser.GetFieldAsUnsigned(1, unsignedValue), c.fitsUnsigned);
    EXPECT_EQ(unsignedValue, c.fitsUnsigned ? static_cast<std::uint32_t>(c.value) : 0U);
  }
  // A missing field is 0, as GetFieldAsInt gives it.
  FileParser parser;
  parser.SetLine("a");
  ASSERT_EQ(parser.ParseLine(), 1);
  std::int32_t value = 99;
  EXPECT_TRUE(parser.GetFieldAsInt(1000, value));
  EXPECT_EQ(value, 0);
}

// Options other than the standard ones, as the few callers with their own settings use them.
TEST(FileParserTest, OtherOptions) {
  struct Case {
    std::uint32_t options;
    std::string separators;
    std::string line;
    std::vector<std::string> fields;
  };
  const std::vector<Case> cases = {
      {FileParserOptions::Standard, " \t", "  a  b\tc ", {"a", "b", "c"}},
      {FileParserOptions::EmptyFieldPerSeparator, ",", "x,,z", {"x", "", "z"}},
      // Without merging or empty fields, separators at the start of a field are copied into it.
      {FileParserOptions::UseQuotes | FileParserOptions::DropQuotes, ",", "x,,z", {"x", ",z"}},
      {FileParserOptions::UseBrackets | FileParserOptions::MergeSeparators,
       ",",
       "(a,b),c",
       {"(a,b)", "c"}},
      {FileParserOptions::UseBrackets | FileParserOptions::DropBrackets |
           FileParserOptions::MergeSeparators,
       ",",
       "[a,{b}],c",
       {"a,b", "c"}},
      {FileParserOptions::Standard | FileParserOptions::DropBlanks, ",", " 1 2 ,3", {"12", "3"}},
      {FileParserOptions::Standard | FileParserOptions::SkipLeadingTabs,
       ",",
       "\t\ta,b",
       {"a", "b"}},
      {FileParserOptions::UseQuotes | FileParserOptions::MergeSeparators,
       ",",
       "\"a,b\",c",
       {"\"a,b\"", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FileParser parser;
    parser.Options = c.options;
    parser.Separators = c.separators;
    parser.SetLine(c.line);
    const std::int32_t ended = parser.ParseLine();
    EXPECT_EQ(Fields(parser, ended), c.fields);
  }

  FileParser parser;
  parser.UseStandardConfiguration();
  parser.Options |= FileParserOptions::DropListedCharacters;
  parser.DropCharacters = "#";
  parser.ExpectedFieldCount = 3;
  parser.SetLine("a#,b");
  EXPECT_EQ(parser.ParseLine(), 2);
  EXPECT_EQ(parser.GetField(0), "a");
  EXPECT_FALSE(parser.IsFieldCountMatched());
  parser.SetLine("a,b,c");
  EXPECT_EQ(parser.ParseLine(), 3);
  EXPECT_TRUE(parser.IsFieldCountMatched());
}

TEST(FileParserTest, CloseResetsAndReopenReadsAgain) {
  FileParser parser;
  parser.UseStandardConfiguration();
  EXPECT_EQ(parser.PageSize, FileParser::StandardPageSize);
  ASSERT_TRUE(parser.Open(DataFolder + "parser_mixed_lf.csv"));
  EXPECT_EQ(parser.GetFileName(), DataFolder + "parser_mixed_lf.csv");
  EXPECT_EQ(parser.GetFileLength(), 82);
  EXPECT_GT(parser.ReadLine(), 0);
  parser.Close();
  EXPECT_FALSE(parser.IsOpen());
  EXPECT_EQ(parser.PageSize, FileParser::DefaultPageSize);
  EXPECT_EQ(parser.GetFileName(), "");
  EXPECT_EQ(parser.ReadLine(), -1);

  ASSERT_TRUE(parser.Open(DataFolder + "parser_mixed_crlf.csv"));
  ASSERT_TRUE(parser.Open(DataFolder + "parser_single_characters.csv"));  // closes the first
  EXPECT_EQ(ReadAllLines(parser), (std::vector<std::string>{"1", "2", "3"}));
}

TEST(FileUtilsTest, StemAndDirectory) {
  struct Case {
    std::string path;
    std::string stem;
    std::string directory;
  };
  const std::vector<Case> cases = {
      {"C:\\data\\Links.shp", "Links", "C:\\data"},
      {"/data/Links.shp", "Links", "/data"},
      {"/data/archive.tar.gz", "archive.tar", "/data"},
      {"mixed\\dir/Nodes", "Nodes", "mixed\\dir"},
      {"Fleets_sim_table.csv", "Fleets_sim_table", "Fleets_sim_table.csv"},
      {"/data/.hidden", "", "/data"},
      {"/data/", "", "/data"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtractFileStem(c.path), c.stem);
    EXPECT_EQ(ExtractDirectory(c.path), c.directory);
  }
  EXPECT_EQ(ConvertPathSeparators("BaseInputs\\Links.csv"), "BaseInputs/Links.csv");
}

TEST(FileUtilsTest, ListDirectoryFilesSortedEverythingButFolders) {
  rtc_test::TemporaryFolder folder("rtc_core");
  for (const char* name : {"b.csv", "a.json", "C.txt", ".hidden", "10.csv", "2.csv"}) {
    WriteFile(folder.Text() + "/" + name, "x");
  }
  fs::create_directories(folder.Text() + "/sub");
  WriteFile(folder.Text() + "/sub/inner.csv", "x");
  // A link counts as what it names: one to a folder is a folder; one that names nothing, a
  // pipe, a device and a link to a file are there to be read.
  const std::string p = folder.Text() + "/";
  fs::create_directory_symlink(p + "sub", p + "linked_sub");
  fs::create_symlink(p + "missing.json", p + "dangling.json");
  ASSERT_EQ(::mkfifo((p + "pipe.json").c_str(), 0644), 0);
  fs::create_symlink("/dev/null", p + "device.json");
  fs::create_symlink(p + "b.csv", p + "linked.csv");
  fs::create_symlink(p + "pipe.json", p + "linked_pipe.json");
  fs::create_symlink(p + "missing", p + ".hidden_link");

  std::vector<std::string> files = {"stale"};
  ASSERT_EQ(ListDirectoryFiles(files, folder.Text()), 10U);
  EXPECT_EQ(files,
            (std::vector<std::string>{p + "10.csv", p + "2.csv", p + "C.txt", p + "a.json",
                                      p + "b.csv", p + "dangling.json", p + "device.json",
                                      p + "linked.csv", p + "linked_pipe.json", p + "pipe.json"}));

  EXPECT_EQ(ListDirectoryFiles(folder.Text()), files);

  EXPECT_EQ(ListDirectoryFiles(files, folder.Text() + "/missing"), 0U);
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(ListDirectoryFiles(files, folder.Text() + "/b.csv"), 0U);  // a file, not a folder
}

TEST(FileUtilsTest, PathPresenceIsAbsentOnlyWhenNothingStandsThere) {
  rtc_test::TemporaryFolder folder("rtc_core");
  const std::string p = folder.Text() + "/";
  WriteFile(p + "file.csv", "x");
  fs::create_directories(p + "sub");
  fs::create_symlink(p + "missing.csv", p + "dangling.csv");
  ASSERT_EQ(::mkfifo((p + "pipe.csv").c_str(), 0644), 0);

  struct Case {
    std::string path;
    PathPresence presence;
    std::string reason;  // what `reason` holds afterwards
  };
  const std::vector<Case> cases = {
      {p + "missing.csv", PathPresence::Absent, "No such file or directory"},
      {p + "sub/missing.csv", PathPresence::Absent, "No such file or directory"},
      {"", PathPresence::Absent, "No such file or directory"},
      {p + "file.csv", PathPresence::Present, "untouched"},
      {p + "sub", PathPresence::Present, "untouched"},
      {p + "dangling.csv", PathPresence::Present, "untouched"},
      {p + "pipe.csv", PathPresence::Present, "untouched"},
      {p + "file.csv/inner.csv", PathPresence::CheckFailed, "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string reason = "untouched";
    EXPECT_EQ(GetPathPresence(c.path, &reason), c.presence);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(GetPathPresence(c.path), c.presence);
  }
}

// A folder without search right hides what it holds: whether a name is there is not known.
TEST(FileUtilsTest, PathPresenceBehindAFolderWithoutSearchRightIsNotKnown) {
  rtc_test::TemporaryFolder folder("rtc_core");
  const std::string p = folder.Text() + "/";
  fs::create_directories(p + "sub");
  WriteFile(p + "sub/inner.csv", "x");
  fs::permissions(p + "sub", fs::perms::owner_read | fs::perms::owner_write);
  std::string reason;
  PathPresence there{};
  PathPresence missing{};
  {
    // Root may look into any folder: the look is made as an ordinary user.
    const rtc_test::ScopedOrdinaryUser user;
    ASSERT_TRUE(user.IsOrdinary());
    there = GetPathPresence(p + "sub/inner.csv", &reason);
    missing = GetPathPresence(p + "sub/missing.csv");
  }
  fs::permissions(p + "sub", fs::perms::owner_all);
  EXPECT_EQ(there, PathPresence::CheckFailed);
  EXPECT_EQ(reason, "Permission denied");
  EXPECT_EQ(missing, PathPresence::CheckFailed);
}

TEST(FileUtilsTest, ExecutablePath) {
  const std::string path = GetExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_EQ(ExtractFileStem(path), "core_tests");
  EXPECT_TRUE(fs::is_regular_file(path));
}

TEST(FileUtilsTest, CreateDirectoryPath) {
  rtc_test::TemporaryFolder folder("rtc_core");
  const std::string root = folder.Text();

  // Absolute, nested; again creates nothing and still succeeds.
  EXPECT_TRUE(CreateDirectoryPath(root + "/a/b/c"));
  EXPECT_TRUE(fs::is_directory(root + "/a/b/c"));
  EXPECT_TRUE(CreateDirectoryPath(root + "/a/b/c"));
  EXPECT_TRUE(CreateDirectoryPath(root + "//a/b//d/"));
  EXPECT_TRUE(fs::is_directory(root + "/a/b/d"));

  // A plain file in the way fails, at the last level and in the middle.
  WriteFile(root + "/file", "x");
  EXPECT_FALSE(CreateDirectoryPath(root + "/file"));
  EXPECT_FALSE(CreateDirectoryPath(root + "/file/below"));

  EXPECT_FALSE(CreateDirectoryPath(""));
  EXPECT_TRUE(CreateDirectoryPath("/"));

  // Relative paths, a single part included, count from the working folder.
  const fs::path previous = fs::current_path();
  fs::current_path(root);
  const bool single = CreateDirectoryPath("single");
  const bool nested = CreateDirectoryPath("rel/x/y");
  fs::current_path(previous);
  EXPECT_TRUE(single);
  EXPECT_TRUE(nested);
  EXPECT_TRUE(fs::is_directory(root + "/single"));
  EXPECT_TRUE(fs::is_directory(root + "/rel/x/y"));
}
