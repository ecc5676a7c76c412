#pragma once

// What the five programs share around their own work: the banner, the console
// colours, the command line (its word count, the options every program reads
// alike, the reports kept for the log file and the values a run cannot do
// without), the chain of steps, the elapsed time and the end of the run. Each
// program keeps its own texts (ProgramTexts) and fills the option table with
// its own options.
//
//   int main(int argc, char* argv[]) {
//     ProgramFrame frame(Texts);
//     CommandLineOptions options;
//     options.Path(ProjectPath, CommandLineOptions::Need::AWord).Shapefiles();
//     if (!frame.ReadCommandLine(options, argc, argv)) return frame.Finish(false);
//     return frame.Finish(frame.RunChain({LoadAndCheckSimulationSettings, ...}));
//   }

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Platform.h"
#include "core/StringUtils.h"
#include "frame/LoadingStep.h"

// The texts and habits in which the programs' frames differ.
struct ProgramTexts {
  // The program's name: ProgramName, and the banner's name line.
  const char* Name = "";
  // The banner's build-date line.
  const char* BuildDate = "05/09/2018";
  // Blanks between "//" and the name line's text; below 0 centres it.
  int NameLineLeftBlanks = -1;
  // Blanks between "//" and the build-date line's text; below 0 centres it.
  int BuildDateLineLeftBlanks = 16;
  // Fewest command-line words, the program's own path counted, and the FATAL
  // line for fewer.
  int MinimumWordCount = 2;
  const char* WordCountMessage = "";
  // The report of the program as invoked; its "%s" takes the first word.
  const char* ApplicationPathFormat = "Application Path : '%s'.";
  // The prompt before the final key press, written without a line end (only
  // when a key can be pressed: standard input is a terminal).
  const char* KeyPrompt = "Press any key to quit...";
  // Where the end of the run writes a line end to the console (whether or not
  // the prompt follows): not at all, after the change to colour 15, or before it.
  enum class LineEndAtEnd { None, AfterColour, BeforeColour };
  LineEndAtEnd FinalLineEnd = LineEndAtEnd::AfterColour;
  // ProgramLog keeps its printer after the run (only until the process ends).
  bool KeepHandlerAtEnd = false;
};

// The version every program shows in its banner.
inline constexpr char ProgramVersion[] = "Version 1.1.0";
// Width of every banner line, line feed not counted.
inline constexpr std::size_t BannerWidth = 60;

// The start-up banner: seven framed lines of BannerWidth characters, each
// followed by a line feed.
[[nodiscard]] std::string BuildBanner(const ProgramTexts& texts);

// The option table of one program: options that take the next word as their
// value and flags, matched by StringNaturalCompare (so without regard to case
// or blanks). A value option waiting for its value takes the next word,
// whatever it is; a value option that is set no longer matches its name, so
// a second "-path" falls through and its next word is read as an ordinary
// word. The run goes on with the first value: the second "-path" is reported
// at WARNING with the word after it, its ignored value ("'-path' already set
// - 'a2' ignored!"), or alone when that word is an option read as itself or
// there is none ("'-path' already set - ignored!"). Any other word that
// matches nothing is ignored with a WARNING report naming it.
// The frame adds its own "-nopause" and "-uselogs" (ProgramFrame::ReadCommandLine).
class CommandLineOptions {
 public:
  // Whether a waiting value is taken before any option name is tested
  // ("-pols -path" makes "-path" the pollutant list), or the options are
  // tested one after the other, each first taking its pending value and then
  // matching its name ("-name -path A B" gives path A and name B).
  enum class PendingValues { InOptionOrder, BeforeOptionNames };

  // One report line of an option that was read (INFO), or of a word that
  // names no option or a value option given again (WARNING, never kept for
  // the log).
  struct Report {
    std::string Text;
    bool KeptForLog = true;
    MessageLevel Level = LevelInfo;
  };

  // What a value option needs for the run to go on: nothing, a word after its
  // name (an option still waiting when the words ran out took none), or a
  // word that is not empty.
  enum class Need { Nothing, AWord, ANonEmptyWord };

  explicit CommandLineOptions(PendingValues order = PendingValues::InOptionOrder)
      : m_order(order) {}

  // An option whose value is the next word; reported with `reportFormat`, whose
  // "%s" takes the value, and always kept for the log. When its `need` is not
  // met, `missingMessage` is the FATAL line that ends the run.
  CommandLineOptions& Value(std::string name, std::string& target, std::string reportFormat,
                            Need need = Need::Nothing, std::string missingMessage = {});

  // "-path", the folder the program works on: "'-path' set - '%s'.", and
  // "No project path set!" when its need is not met.
  CommandLineOptions& Path(std::string& target, Need need);
  // "-useshps": UseShapefiles, "'-useshps' set - reading links and nodes from shapefiles.".
  CommandLineOptions& Shapefiles();

  // A flag; an empty report says nothing. Each occurrence reports again.
  CommandLineOptions& Flag(std::string name, bool& target, std::string report = {},
                           bool keptForLog = true);

  // Reads the words in order, sets the targets, and answers the reports in order.
  std::vector<Report> Read(const std::vector<std::string>& words);

  // True when the value option of this name took a value. An option still
  // waiting when the words ran out is not set.
  [[nodiscard]] bool IsSet(const std::string& name) const;

  // After Read: the missing message of the first value option, in the order
  // they were declared, whose need is not met; empty when every need is met.
  [[nodiscard]] std::string FirstMissingValue() const;

 private:
  struct ValueOption {
    std::string Name;
    std::string* Target = nullptr;
    std::string ReportFormat;
    Need Needed = Need::Nothing;
    std::string MissingMessage;
    bool Waiting = false;
    bool Set = false;
  };
  struct FlagOption {
    std::string Name;
    bool* Target = nullptr;
    std::string Report;
    bool KeptForLog = true;
  };

  bool TakePendingValue(ValueOption& option, const std::string& word, std::vector<Report>& reports);
  // The value option (set or not) that the word names; null when none.
  [[nodiscard]] const ValueOption* FindValueOption(const std::string& word) const;

  PendingValues m_order;
  std::vector<ValueOption> m_values;
  std::vector<FlagOption> m_flags;
};

// One link of a program's chain: a step, and whether it runs at all.
struct ChainLink {
  // The formatter of Debian 12 misplaces requires clauses.
  // clang-format off
  template <class F>
    requires std::is_invocable_r_v<bool, F>
  ChainLink(F step) : Step(std::move(step)) {}  // implicit: a chain is written as a list of steps
  // clang-format on
  ChainLink(bool enabled, std::function<bool()> step) : Enabled(enabled), Step(std::move(step)) {}

  bool Enabled = true;
  std::function<bool()> Step;
};

// A link that runs only when the condition holds (read when the chain is built).
template <class F>
[[nodiscard]] ChainLink When(bool condition, F step) {
  return ChainLink(condition, std::function<bool()>(std::move(step)));
}

// Runs the links in order and stops at the first step that answers false;
// answers the result of the last step run (true when none ran). A step that
// throws ends the chain with a FATAL line instead of ending the program.
[[nodiscard]] bool RunChain(std::initializer_list<ChainLink> links);

// The last step of a run that wrote files, before its final lines: writes
// what the run left in the project folder out to the disk, with one flush of
// the folder's whole file system (FlushFileSystem) rather than one per file,
// and one of each other file system the run's files went to (an output folder
// that is a link onto another disk; WrittenFileSystemFolders). Each flush
// that fails adds "Failed to flush '%s' to disk - %s!" with its folder and
// the system's reason at ERROR, and the step answers false: a run whose files
// may still be lost has not succeeded.
[[nodiscard]] bool FlushProjectFolder();

// The frame of main: constructed first thing, it names the program, installs
// PrintMessages on ProgramLog, and prints the banner in colour 14 before
// returning to colour 10. Its messages carry the method name "main".
class ProgramFrame : public StepLog {
 public:
  explicit ProgramFrame(const ProgramTexts& texts);

  ProgramFrame(const ProgramFrame&) = delete;
  ProgramFrame& operator=(const ProgramFrame&) = delete;

  // The command line, up to the chain: with fewer words than the program
  // needs, its FATAL line and false. Otherwise the run timer starts anew,
  // BasePath takes the first word (reported at INFO, kept for the log), and
  // the words after it are read with `options` and the frame's own flags
  // ("-nopause" without a report, "-uselogs"); each report goes out at its
  // level (INFO, or WARNING for an ignored word) and the kept
  // ones into CommandArguments for the log file. Last, the first
  // value whose need is not met adds its FATAL line and answers false.
  [[nodiscard]] bool ReadCommandLine(CommandLineOptions& options, int argc, char* argv[]);

  // The chain of a program that works on a project folder: CreateBasePath,
  // OpenLogFile with -uselogs, then `steps` (see ::RunChain).
  [[nodiscard]] bool RunChain(std::initializer_list<ChainLink> steps) const;

  // The run timer: started with the frame and by ReadCommandLine, restarted here.
  void StartTimer() { m_timer.Restart(); }
  [[nodiscard]] double ElapsedMilliseconds() const { return m_timer.GetElapsedMilliseconds(); }

  // End of the run, on every way out: closes the log file, removes
  // ProgramLog's printer (unless the program keeps it), sets colour 15 with
  // the line end before or after it (FinalLineEnd), and, unless NoPause,
  // writes the prompt and waits for a key, both only when standard input is
  // a terminal (WaitForKey).
  // Answers the exit status: 0 on success, 1 otherwise.
  [[nodiscard]] int Finish(bool succeeded) const;

  // Set by -nopause and -uselogs.
  bool NoPause = false;
  bool UseLogs = false;

 private:
  ProgramTexts m_texts;
  HighResolutionTimer m_timer;
};
