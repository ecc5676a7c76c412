// OutShape run as a program on a copy of a small project: the hourly flow,
// speed and pollutant states of twelve monthly periods are generated, the
// program writes its tables, ADMS files and shapefiles, and GDAL's ogrinfo
// reads the shapefiles back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "OutShapeTestSupport.h"
#include "core/TimeWindow.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/e2e/common/RunProgram.h"

namespace fs = std::filesystem;
using rtc_test::ProgramRun;
using rtc_test::RunProgram;
using rtc_test::TemporaryFolder;

namespace {

const std::string Program = std::string(RTC_BIN_DIR) + "/OutShape";
const std::vector<std::string> Fleets = {"Baseline", "Construction"};

std::string Line(const std::string& level, const std::string& method, const std::string& message) {
  return "[" + level + "] : OutShape::" + method + "() - " + message;
}

// The standard output of a shell command.
std::string CommandOutput(const std::string& command) {
  std::string output;
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return output;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get()))
    output.append(buffer, got);
  return output;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// What ogrinfo says of a shapefile: its summary lines.
std::vector<std::string> OgrSummary(const fs::path& shapefile) {
  return SplitLines(CommandOutput("ogrinfo -ro -so -al '" + shapefile.string() + "' 2>&1"));
}

// The lines that report a finished table, from their level on (a log line's time stamp left
// out), with an elapsed time of five decimals shown as "#".
std::vector<std::string> CompletionLines(const std::vector<std::string>& lines) {
  static const std::regex elapsed(R"(Elapsed time: \d+\.\d{5}ms\.$)");
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    const std::size_t level = line.find("[INFO] : ");
    if (level == std::string::npos || line.find("Processing for Phase") == std::string::npos)
      continue;
    found.push_back(std::regex_replace(line.substr(level), elapsed, "Elapsed time: #ms."));
  }
  return found;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& candidate : lines) {
    if (candidate == line) return true;
  }
  return false;
}

std::size_t CountLines(const fs::path& path) {
  const std::string text = outshape_test::ReadWholeFile(path.string());
  std::size_t count = 0;
  for (const char c : text) count += c == '\n';
  return count;
}

// Every yearly table of a run with -ADMS and -speedflow, relative to the project folder.
std::vector<std::string> TableNames() {
  std::vector<std::string> names;
  for (const std::string scenario : {"Baseline", "SiteActive"}) {
    for (const std::string fleet : {"Baseline", "Construction", "All"}) {
      names.push_back(scenario + "ADMS/NOx/" + fleet + "/2018/" + fleet + "_NOx_2018.hfc");
      for (const std::string mode : {"Flow", "Speed"})
        names.push_back(scenario + "Traffic/" + fleet + "_" + mode + "_2018.csv");
    }
  }
  return names;
}

// The temporary files under a folder (".<name>.tmp<pid>-<n>").
std::vector<std::string> TemporaryFiles(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.front() == '.' && name.find(".tmp") != std::string::npos)
      found.push_back(entry.path().string());
  }
  return found;
}

// What stands at a path: a plain file's bytes, and the inode that holds them.
struct Entry {
  std::string Bytes;
  ino_t Inode = 0;
  bool operator==(const Entry&) const = default;
};

Entry EntryAt(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return {};
  if (!S_ISREG(status.st_mode)) return {"", status.st_ino};
  return {outshape_test::ReadWholeFile(path.string()), status.st_ino};
}

// Everything a pipe at `path` is given until its writer closes it, read from before the run
// starts: a table written more than once would end at its first close. Gives up after a minute
// and a half, when nothing writes.
class PipeReader {
 public:
  explicit PipeReader(const fs::path& path)
      : m_descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    m_thread = std::thread([this] { Read(); });
  }
  ~PipeReader() {
    if (m_thread.joinable()) m_thread.join();
    if (m_descriptor >= 0) ::close(m_descriptor);
  }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;
  // Waits for the writer to close the pipe.
  const std::string& Bytes() {
    if (m_thread.joinable()) m_thread.join();
    return m_bytes;
  }

 private:
  void Read() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    char buffer[65536];
    while (m_descriptor >= 0 && std::chrono::steady_clock::now() < deadline) {
      pollfd wait{m_descriptor, POLLIN, 0};
      if (::poll(&wait, 1, 100) <= 0) continue;
      const ssize_t got = ::read(m_descriptor, buffer, sizeof buffer);
      if (got > 0) {
        m_bytes.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 && (wait.revents & POLLHUP) != 0) {
        break;  // written and closed
      }
    }
  }
  int m_descriptor;
  std::string m_bytes;
  std::thread m_thread;
};

// Reads a file again and again while a run goes on, keeping each text it finds there.
class FilePoller {
 public:
  explicit FilePoller(fs::path path) : m_path(std::move(path)) {
    m_thread = std::thread([this] {
      while (!m_stop) {
        std::string text = outshape_test::ReadWholeFile(m_path.string());
        if (m_seen.empty() || m_seen.back() != text) m_seen.push_back(std::move(text));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~FilePoller() { Stop(); }
  FilePoller(const FilePoller&) = delete;
  FilePoller& operator=(const FilePoller&) = delete;
  const std::vector<std::string>& Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    return m_seen;
  }

 private:
  fs::path m_path;
  std::atomic<bool> m_stop{false};
  std::vector<std::string> m_seen;
  std::thread m_thread;
};

// Each case runs the built program on a copy of the sample project.
class OutShapeProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_project = m_folder.Path() / "Project";
    fs::copy(outshape_test::DataPath("project"), m_project, fs::copy_options::recursive);
  }

  // One period per month of 2018, each with the states of the hours of the week it holds.
  void WriteStates(bool traffic, bool pollution) {
    for (int month = 1; month <= 12; ++month) {
      TimeWindow window;
      const int lastDay = month == 2                                                ? 28
                          : (month == 4 || month == 6 || month == 9 || month == 11) ? 30
                                                                                    : 31;
      char name[64];
      std::snprintf(name, sizeof name, "Period_%d_2018%02d01000000_2018%02d%02d235900", month,
                    month, month, lastDay);
      for (const char* scenario : {"Baseline", "SiteActive"}) {
        const fs::path trafficFolder = m_project / (std::string(scenario) + "Traffic") / name;
        const fs::path pollutionFolder =
            m_project / (std::string(scenario) + "Pollution") / "NOx" / name;
        if (traffic) fs::create_directories(trafficFolder);
        if (pollution) fs::create_directories(pollutionFolder);
        for (int day = 0; day < 7; ++day) {
          for (int hour = 0; hour < 24; ++hour) {
            const std::string stem = std::to_string(day) + "_" + std::to_string(hour);
            const double flow = 10.0 * month + hour;
            if (traffic) {
              outshape_test::WriteStateFile(
                  (trafficFolder / (stem + "_F.json")).string(), Fleets,
                  {{"12_34", {flow, 1.0}}, {"34_56", {flow, 2.0}}, {"56_12", {flow, 3.0}}});
              outshape_test::WriteStateFile(
                  (trafficFolder / (stem + "_S.json")).string(), Fleets,
                  {{"12_34", {50.0, 30.0}}, {"34_56", {60.0, 40.0}}, {"56_12", {70.0, 50.0}}});
            }
            if (pollution) {
              outshape_test::WriteStateFile(
                  (pollutionFolder / ("NOx_" + stem + ".json")).string(), Fleets,
                  {{"12_34", {1.0, 3.0}}, {"34_56", {0.5, 0.5}}, {"56_12", {0.25, 0.25}}});
            }
          }
        }
      }
    }
  }

  ProgramRun Run(std::vector<std::string> options) {
    options.insert(options.begin(), {"-path", m_project.string()});
    options.push_back("-nopause");
    return RunProgram(Program, options, std::chrono::seconds(300));
  }

  // Runs the program and kills it once the first bytes of a table reach the pipe at `pipe`
  // (which it then fills and waits on). True when it was killed there.
  bool RunAndKillAtPipe(const std::vector<std::string>& options, const fs::path& pipe) {
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0) return false;
    std::vector<std::string> words = {Program, "-path", m_project.string()};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back("-nopause");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      const int quiet = ::open("/dev/null", O_RDWR);
      for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(quiet, stream);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    pollfd wait{reader, POLLIN, 0};
    const bool reached = child > 0 && ::poll(&wait, 1, 120000) == 1 && (wait.revents & POLLIN);
    int status = 0;
    if (child > 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    ::close(reader);
    return reached && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

  // An old text at every table path of the run.
  void WriteOldTables() {
    for (const std::string& name : TableNames()) {
      fs::create_directories((m_project / name).parent_path());
      outshape_test::WriteWholeFile((m_project / name).string(), "old " + name + "\n");
    }
  }

  TemporaryFolder m_folder{"rtc-outshape"};
  fs::path m_project;
};

TEST_F(OutShapeProgramTest, WholeRunWritesTablesADMSFilesAndShapefilesThatGDALReads) {
  WriteStates(true, true);
  const ProgramRun run = Run(
      {"-speedflow", "-ADMS", "-dumplinks", "-aspolys", "-dumpnodes", "-dumpbounds", "-uselogs"});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_EQ(run.LinesWith("OVERALL PROCESSING COMPLETE").size(), 1u) << run.Output;
  EXPECT_TRUE(run.LinesWith("WARNING!").empty()) << run.Output;

  // The tables of the fleets (and All) of a pollutant or mode are written together: one line
  // tells of them, on the console and in the log.
  const std::string admsDone = "[INFO] : ADMSProcessor::DoProcessing() - Processing for Phase '";
  const std::string trafficDone =
      "[INFO] : SpeedAndFlowPostProcessor::DoProcessing() - Processing for Phase '";
  const std::vector<std::string> completions = {
      admsDone + "Baseline', Pollutant 'NOx' complete: Elapsed time: #ms.",
      admsDone + "Site Active', Pollutant 'NOx' complete: Elapsed time: #ms.",
      trafficDone + "Baseline', Mode 'Flow' complete: Elapsed time: #ms.",
      trafficDone + "Baseline', Mode 'Speed' complete: Elapsed time: #ms.",
      trafficDone + "Site Active', Mode 'Flow' complete: Elapsed time: #ms.",
      trafficDone + "Site Active', Mode 'Speed' complete: Elapsed time: #ms.",
  };
  EXPECT_EQ(CompletionLines(run.Lines()), completions) << run.Output;
  EXPECT_EQ(
      CompletionLines(SplitLines(outshape_test::ReadWholeFile((m_project / "log.txt").string()))),
      completions);

  // Shapefiles, as GDAL sees them.
  struct Shapefile {
    fs::path Path;
    const char* Geometry;
    const char* Count;
    std::vector<std::string> Fields;
  };
  const Shapefile shapefiles[] = {
      {m_project / "Links.shp",
       "Geometry: Line String",
       "Feature Count: 3",
       {"A_Node: Integer64 (10.0)", "B_Node: Integer64 (10.0)", "Name: String (64.0)",
        "Type: String (64.0)", "Cost_Cur: String (64.0)", "Pol_Type: String (64.0)",
        "Gradient: String (64.0)"}},
      {m_project / "Link_Polygons.shp",
       "Geometry: Polygon",
       "Feature Count: 3",
       {"A_Node: Integer64 (10.0)"}},
      {m_project / "Nodes.shp",
       "Geometry: Point",
       "Feature Count: 3",
       {"A_Node: Integer64 (10.0)", "Name: String (64.0)", "Type: String (64.0)"}},
      {m_project / "BaselineADMS/NOx/All/2018/All_NOx_2018_bounds.shp",
       "Geometry: Polygon",
       "Feature Count: 3",
       {"ID: Integer64 (10.0)", "Type: String (64.0)"}},
      {m_project / "SiteActiveADMS/NOx/Construction/2018/Construction_NOx_2018_bounds.shp",
       "Geometry: Polygon",
       "Feature Count: 3",
       {"ID: Integer64 (10.0)", "Type: String (64.0)"}},
  };
  for (const Shapefile& shapefile : shapefiles) {
    SCOPED_TRACE(shapefile.Path.string());
    const std::vector<std::string> summary = OgrSummary(shapefile.Path);
    EXPECT_TRUE(Contains(summary, shapefile.Geometry)) << ::testing::PrintToString(summary);
    EXPECT_TRUE(Contains(summary, shapefile.Count)) << ::testing::PrintToString(summary);
    for (const std::string& field : shapefile.Fields)
      EXPECT_TRUE(Contains(summary, field)) << field;
  }

  // One line per hour of the year in every table, and the end section of the ADMS tables.
  const std::size_t hours = 365 * 24;
  EXPECT_EQ(CountLines(m_project / "BaselineTraffic/All_Flow_2018.csv"), hours + 1);
  EXPECT_EQ(CountLines(m_project / "SiteActiveTraffic/Construction_Speed_2018.csv"), hours + 1);
  const fs::path table = m_project / "BaselineADMS/NOx/All/2018/All_NOx_2018.hfc";
  EXPECT_EQ(CountLines(table), hours + 1 + 1 + 3);
  const std::string text = outshape_test::ReadWholeFile(table.string());
  EXPECT_EQ(text.substr(0, 78),
            "Year, day, hour, , 12_34, 34_56, 56_12\n2018,1,1,,0.0010,0.0010,0.0010\n2018,1,2");
  for (const char* extension : {".eit", ".gpt", ".spt", ".tft", ".vgt", ".bds"}) {
    EXPECT_TRUE(
        fs::exists(m_project / (std::string("SiteActiveADMS/NOx/Baseline/2018/Baseline_NOx_2018") +
                                extension)));
  }
  EXPECT_TRUE(run.HasLine(
      Line("INFO", "ProcessBDSFile",
           "Written 3 '.shp' files to '" + (m_project / "BaselineADMS").string() + "'.")))
      << run.Output;
}

TEST_F(OutShapeProgramTest, WithoutOptionsOnlyTheNetworkIsLoaded) {
  const ProgramRun run = Run({});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_FALSE(fs::exists(m_project / "BaselineADMS"));
  EXPECT_FALSE(fs::exists(m_project / "Links.shp"));
  EXPECT_TRUE(run.LinesWith("LoadAndCheckLinks").size() > 0) << run.Output;
}

// A mistyped option is named and ignored: the run goes on as without it.
TEST_F(OutShapeProgramTest, AMistypedOptionIsNamedAndTheRunGoesOnWithoutIt) {
  const ProgramRun run = Run({"-ADSM"});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_EQ(run.LinesWith("Unknown option"),
            std::vector<std::string>{Line("WARNING!", "main", "Unknown option '-ADSM' ignored!")})
      << run.Output;
  EXPECT_FALSE(fs::exists(m_project / "BaselineADMS"));
  EXPECT_EQ(run.LinesWith("OVERALL PROCESSING COMPLETE").size(), 1u) << run.Output;
}

// The bounds shapefile is written only beside the ADMS boundaries files: alone, -dumpbounds
// is named as ignored and the run goes on as without it.
TEST_F(OutShapeProgramTest, DumpBoundsWithoutADMSIsNamedAndIgnored) {
  const ProgramRun run = Run({"-DumpBounds", "-dumpnodes"});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_EQ(run.LinesWith("-dumpbounds'"),
            (std::vector<std::string>{
                Line("INFO", "main", "'-dumpbounds' set - outputing ADMS boundaries to shapefile."),
                Line("WARNING!", "main", "'-dumpbounds' ignored without '-ADMS'!")}))
      << run.Output;
  EXPECT_TRUE(fs::exists(m_project / "Nodes.shp"));
  EXPECT_FALSE(fs::exists(m_project / "BaselineADMS"));
  EXPECT_EQ(run.LinesWith("OVERALL PROCESSING COMPLETE").size(), 1u) << run.Output;
}

TEST_F(OutShapeProgramTest, TheADMSRunStopsAtAMissingPollutionFolderAfterTheStaticFiles) {
  const ProgramRun run = Run({"-admS"});
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  EXPECT_TRUE(run.HasLine(
      Line("ERROR!", "CreateAndCheckInputPollutantDirectories",
           "Could not find '" + (m_project / "BaselinePollution").string() + "' directory!")))
      << run.Output;
  EXPECT_TRUE(fs::exists(m_project / "SiteActiveADMS/NOx/All/2018/All_NOx_2018.vgt"));
  EXPECT_TRUE(run.LinesWith("OVERALL PROCESSING COMPLETE").empty());
}

// A static ADMS file that cannot be written (a folder in its place) is named with one separator
// between its folder and its name and with the system's reason; the pass then tells how many
// files of its type it wrote. No path that the run names holds a doubled separator.
TEST_F(OutShapeProgramTest, AnADMSFileThatCannotBeWrittenIsNamedOnceWithTheReason) {
  const std::string base = (m_project / "BaselineADMS").string();
  const std::string folder = base + "/NOx/Construction/2018/";
  struct Case {
    const char* Name;
    std::string File;  // in `folder`
    std::vector<std::string> Lines;
  };
  const Case cases[] = {
      {"source file",
       "Construction_NOx_2018.eit",
       {"[ERROR!] : EITFileWriter::Write() - Failed to write '" + folder +
            "Construction_NOx_2018.eit' - Is a directory!",
        Line("ERROR!", "ProcessEITFile", "Failed to write '.eit' files to '" + base + "' [1/3]!")}},
      {"bounds shapefile",
       "Construction_NOx_2018_bounds.shp",
       {"[ERROR!] : BDSFileWriter::WriteBoundsShapefile() - Failed to write '" + folder +
            "Construction_NOx_2018_bounds.shp' - Is a directory!",
        Line("ERROR!", "ProcessBDSFile",
             "Failed to write '.bds' or '.shp' files to '" + base + "' [2/3]!")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(base);
    fs::create_directories(folder + c.File);
    const ProgramRun run = Run({"-ADMS", "-dumpbounds"});
    EXPECT_EQ(run.ExitStatus, 1) << run.Output;
    EXPECT_EQ(run.LinesWith("[ERROR!]"), c.Lines) << run.Output;
    for (const std::string& line : run.LinesWith(m_project.string()))
      EXPECT_EQ(line.find("//"), std::string::npos) << line;
    EXPECT_TRUE(fs::is_directory(folder + c.File));
    EXPECT_EQ(TemporaryFiles(m_project), std::vector<std::string>{});
    EXPECT_TRUE(run.LinesWith("OVERALL PROCESSING COMPLETE").empty());
  }
}

// A file, or a link that leads to no folder, where a scenario's output folder belongs: the folder
// is named, and what stands there.
TEST_F(OutShapeProgramTest, AFileInPlaceOfAnOutputFolderIsNamedWithTheReason) {
  struct Case {
    const char* Option;
    std::string Folder;
    std::string Line;
    bool Link;  // a link that leads nowhere, else a plain file
  };
  const Case cases[] = {
      {"-ADMS", "SiteActiveADMS",
       Line("ERROR!", "CreateOutputDirectories",
            "Could not find or create ADMS output directory '"),
       false},
      {"-speedflow", "BaselineTraffic",
       Line("ERROR!", "CreateOutputTrafficDirectories",
            "Could not find or create traffic output directory '"),
       false},
      {"-speedflow", "SiteActiveTraffic",
       Line("ERROR!", "CreateOutputTrafficDirectories",
            "Could not find or create traffic output directory '"),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Folder);
    const fs::path folder = m_project / c.Folder;
    fs::remove_all(folder);  // made by an earlier case's run
    if (c.Link) {
      fs::create_symlink(m_project / "nothing", folder);
    } else {
      outshape_test::WriteWholeFile(folder.string(), "not a folder");
    }
    const ProgramRun run = Run({c.Option});
    EXPECT_EQ(run.ExitStatus, 1) << run.Output;
    const char* what = c.Link ? "is a link that leads nowhere" : "exists but is not a folder";
    EXPECT_EQ(run.LinesWith("[ERROR!]"),
              std::vector<std::string>{c.Line + folder.string() + "' - " + what + "!"})
        << run.Output;
    EXPECT_TRUE(run.LinesWith("OVERALL PROCESSING COMPLETE").empty());
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(folder)), c.Link);
    fs::remove(folder);
  }
}

// Something other than a folder where an input folder belongs is named with what it is, and so
// is a sub-folder that makes a period map invalid: OutShape's own tables share the traffic
// folders with the period folders.
TEST_F(OutShapeProgramTest, AnInputFolderInTheWayIsNamedWithWhatItIs) {
  const std::string method = "CreateAndCheckInputPollutantDirectories";
  const std::string project = m_project.string();
  struct Case {
    const char* Name;
    const char* Option;
    std::function<void()> Prepare;
    std::vector<std::string> Lines;
  };
  const auto file = [](const fs::path& path) {
    fs::create_directories(path.parent_path());
    outshape_test::WriteWholeFile(path.string(), "not a folder");
  };
  const Case cases[] = {
      {"pollution folder a file",
       "-ADMS",
       [&] { file(m_project / "BaselinePollution"); },
       {Line("ERROR!", method,
             "Could not find '" + project +
                 "/BaselinePollution' directory - exists but is not a folder!")}},
      {"pollution folder a link to nothing",
       "-ADMS",
       [&] {
         fs::create_directories(m_project / "BaselinePollution/NOx");
         fs::create_symlink(m_project / "gone", m_project / "SiteActivePollution");
       },
       {Line("ERROR!", method,
             "Could not find '" + project +
                 "/SiteActivePollution' directory - is a link that leads nowhere!")}},
      {"pollutant folder a file",
       "-ADMS",
       [&] {
         fs::create_directories(m_project / "BaselinePollution/PM10");
         file(m_project / "BaselinePollution/NOx");
       },
       {Line("ERROR!", method,
             "Could not find directory for Baseline pollutant 'NOx' - '" + project +
                 "/BaselinePollution/NOx': exists but is not a folder.")}},
      {"a table's name as a traffic sub-folder",
       "-speedflow",
       [&] {
         fs::create_directories(m_project /
                                "BaselineTraffic/Period_1_20180101000000_20180131235900");
         fs::create_directories(m_project / "BaselineTraffic/Baseline_Flow_2018.csv");
         fs::create_directories(m_project / "SiteActiveTraffic");
       },
       {"[ERROR!] : SpeedFlowPeriodPostProcessor::BuildPeriodMap() - Speed and flow period map "
        "is invalid - '" +
        project +
        "/BaselineTraffic/Baseline_Flow_2018.csv' is not named "
        "Period_<ID>_<start>_<end>!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const char* folder :
         {"BaselinePollution", "SiteActivePollution", "BaselineTraffic", "SiteActiveTraffic"}) {
      fs::remove_all(m_project / folder);
    }
    c.Prepare();
    const ProgramRun run = Run({c.Option});
    EXPECT_EQ(run.ExitStatus, 1) << run.Output;
    EXPECT_EQ(run.LinesWith("[ERROR!]"), c.Lines) << run.Output;
    EXPECT_TRUE(run.LinesWith("OVERALL PROCESSING COMPLETE").empty());
  }
}

// Under -useshps, a member of the links' shapefile that cannot be opened or read is named with
// the system's reason before the words of the reader and of the step.
TEST_F(OutShapeProgramTest, AShapefileMemberThatCannotBeReadIsNamedWithTheReason) {
  ASSERT_EQ(Run({"-dumplinks", "-dumpnodes"}).ExitStatus, 0);
  for (const char* stem : {"Links", "Nodes"}) {
    for (const char* extension : {".shp", ".shx", ".dbf"}) {
      const std::string name = std::string(stem) + extension;
      fs::rename(m_project / name, m_project / "BaseInputs" / name);
    }
  }
  const fs::path index = m_project / "BaseInputs/Links.shx";
  const std::string shapefile = (m_project / "BaseInputs/Links.shp").string();
  ASSERT_EQ(Run({"-useshps"}).ExitStatus, 0);

  const std::string reader = "[ERROR!] : NetworkLinkManager::ReadFromShapeFile() - ";
  struct Case {
    const char* Name;
    std::function<void()> Break;
    std::string Line;
  };
  const Case cases[] = {
      {"pipe", [&] { ASSERT_EQ(::mkfifo(index.c_str(), 0644), 0); },
       "Failed to open '" + index.string() + "' file - Not a plain file!"},
      {"folder", [&] { fs::create_directories(index); },
       "Failed to open '" + index.string() + "' file - Is a directory!"},
      {"read that fails", [&] { fs::create_symlink("/proc/self/mem", index); },
       "Failed to read '" + index.string() + "' - Input/output error!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(index);
    c.Break();
    const ProgramRun run = Run({"-useshps"});
    EXPECT_EQ(run.ExitStatus, 1) << run.Output;
    EXPECT_EQ(run.LinesWith("[ERROR!]"),
              (std::vector<std::string>{reader + c.Line,
                                        reader + "Failed to obtain handle to shapefile!"}))
        << run.Output;
    EXPECT_TRUE(
        run.HasLine(Line("FATAL!", "LoadAndCheckLinks", "Failed to read '" + shapefile + "'!")))
        << run.Output;
  }
}

TEST_F(OutShapeProgramTest, PollutantFolderNamesMustMatchExactly) {
  fs::create_directories(m_project / "BaselinePollution" / "nox");
  const ProgramRun run = Run({"-ADMS"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_TRUE(run.HasLine(Line("ERROR!", "CreateAndCheckInputPollutantDirectories",
                               "Could not find directory for Baseline pollutant 'NOx'.")))
      << run.Output;
}

TEST_F(OutShapeProgramTest, CommandLineFailures) {
  const ProgramRun alone = RunProgram(Program, {});
  EXPECT_EQ(alone.ExitStatus, 1);
  EXPECT_TRUE(alone.HasLine(
      Line("FATAL!", "main", "Incorrect number of command line arguments - we need at least two!")))
      << alone.Output;
  const ProgramRun noPath = RunProgram(Program, {"-speedflow", "-nopause", "-path"});
  EXPECT_EQ(noPath.ExitStatus, 1);
  EXPECT_TRUE(noPath.HasLine(Line("FATAL!", "main", "No project path set!"))) << noPath.Output;
  // An empty word would make the file-system root the project folder.
  const ProgramRun emptyPath = RunProgram(Program, {"-path", "", "-speedflow", "-nopause"});
  EXPECT_EQ(emptyPath.ExitStatus, 1);
  EXPECT_TRUE(emptyPath.HasLine(Line("FATAL!", "main", "No project path set!")))
      << emptyPath.Output;
}

// A run that fails anywhere, here in the site-active scenario in July after the baseline tables
// and the ADMS tables were written, leaves every table of the run as it was: the same file, so a
// reader sees the old table throughout. It leaves no temporary file unless it was killed.
TEST_F(OutShapeProgramTest, ARunThatFailsLeavesEveryTableOfTheRunBefore) {
  WriteStates(true, true);
  WriteOldTables();
  const std::string july = "Period_7_20180701000000_20180731235900";
  const fs::path trafficState = m_project / "SiteActiveTraffic" / july / "3_10_S.json";
  const fs::path pollutionState = m_project / "SiteActivePollution/NOx" / july / "NOx_3_10.json";
  const fs::path lastTable = m_project / "SiteActiveTraffic/All_Speed_2018.csv";
  const std::string firstTable =
      (m_project / "BaselineADMS/NOx/Baseline/2018/Baseline_NOx_2018.hfc").string();
  struct Case {
    const char* Name;
    std::function<void()> Break;
    rlim_t SizeLimit;  // 0 for none
    bool Killed;
    std::string Line;
  };
  const Case cases[] = {
      {"missing state", [&] { fs::remove(trafficState); }, 0, false,
       "[ERROR!] : SpeedAndFlowPostProcessor::DoPeriodProcessing() - Failed to read input from '" +
           trafficState.string() + "' - No such file or directory!"},
      {"state that does not read",
       [&] { outshape_test::WriteWholeFile(pollutionState.string(), "{\"Hour\": "); }, 0, false,
       "[ERROR!] : ADMSProcessor::DoPeriodProcessing() - Failed to read input from '" +
           pollutionState.string() + "'!"},
      {"full disk", [] {}, 150000, false,
       "[ERROR!] : ADMSProcessor::DoPeriodProcessing() - Failed to write '" + firstTable +
           "' - File too large!"},
      {"killed while writing the last table",
       [&] {
         fs::remove(lastTable);
         ASSERT_EQ(::mkfifo(lastTable.c_str(), 0644), 0);
       },
       0, true, ""},
  };
  const std::vector<std::string> tables = TableNames();
  const fs::path savedTraffic = m_folder.Path() / "traffic.json";
  const fs::path savedPollution = m_folder.Path() / "pollution.json";
  fs::copy_file(trafficState, savedTraffic);
  fs::copy_file(pollutionState, savedPollution);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::copy_file(savedTraffic, trafficState, fs::copy_options::overwrite_existing);
    fs::copy_file(savedPollution, pollutionState, fs::copy_options::overwrite_existing);
    c.Break();
    std::vector<Entry> before;
    for (const std::string& name : tables) before.push_back(EntryAt(m_project / name));
    if (c.Killed) {
      EXPECT_TRUE(RunAndKillAtPipe({"-ADMS", "-speedflow"}, lastTable));
      EXPECT_TRUE(fs::is_fifo(lastTable));
    } else {
      std::optional<rtc_test::FileSizeLimit> limit;
      if (c.SizeLimit > 0) limit.emplace(c.SizeLimit);
      const ProgramRun run = Run({"-ADMS", "-speedflow"});
      limit.reset();
      EXPECT_EQ(run.ExitStatus, 1) << run.Output;
      EXPECT_TRUE(run.HasLine(c.Line)) << run.Output;
      EXPECT_EQ(TemporaryFiles(m_project), std::vector<std::string>{});
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
      const std::string& name = tables[i];
      if (m_project / name == lastTable && c.Killed) continue;
      EXPECT_EQ(EntryAt(m_project / name), before[i]) << name;
      EXPECT_EQ(before[i].Bytes, "old " + name + "\n");
    }
  }
}

// A table that its owner made read-only is replaced and stays read-only; a pipe or a link to
// /dev/null at a table path is written directly, once, and stays; and a reader that keeps
// reading a table while the run goes on finds the old table, then the whole new one.
TEST_F(OutShapeProgramTest, TablesReplaceReadOnlyFilesWritePipesOnceAndAreNeverSeenHalfDone) {
  WriteStates(true, false);
  fs::create_directories(m_project / "BaselineTraffic");
  fs::create_directories(m_project / "SiteActiveTraffic");
  const fs::path readOnly = m_project / "BaselineTraffic/Baseline_Flow_2018.csv";
  outshape_test::WriteWholeFile(readOnly.string(), "old\n");
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const fs::path pipe = m_project / "SiteActiveTraffic/All_Flow_2018.csv";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  const fs::path discarded = m_project / "SiteActiveTraffic/Construction_Speed_2018.csv";
  fs::create_symlink("/dev/null", discarded);
  const fs::path polled = m_project / "BaselineTraffic/All_Flow_2018.csv";
  outshape_test::WriteWholeFile(polled.string(), "old all flow\n");

  PipeReader reader(pipe);
  FilePoller poller(polled);
  const ProgramRun run = Run({"-speedflow"});
  const std::vector<std::string>& seen = poller.Stop();
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;

  // The two scenarios read the same states, so their tables are alike.
  const std::string allFlow = outshape_test::ReadWholeFile(polled.string());
  EXPECT_EQ(CountLines(polled), 365 * 24 + 1u);
  EXPECT_EQ(seen, (std::vector<std::string>{"old all flow\n", allFlow}));
  EXPECT_EQ(reader.Bytes(), allFlow);
  EXPECT_TRUE(fs::is_fifo(pipe));

  EXPECT_EQ(outshape_test::ReadWholeFile(readOnly.string()),
            outshape_test::ReadWholeFile(
                (m_project / "SiteActiveTraffic/Baseline_Flow_2018.csv").string()));
  EXPECT_EQ(fs::status(readOnly).permissions(),
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(fs::is_symlink(discarded));
  EXPECT_EQ(fs::read_symlink(discarded), "/dev/null");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(TemporaryFiles(m_project), std::vector<std::string>{});
}

}  // namespace
