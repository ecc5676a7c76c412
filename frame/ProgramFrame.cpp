/*
 * Builds the start-up banner, reads a program's command line against a table of value options and
 * flags, runs chains of boolean steps, flushes the file systems the run wrote to, and frames a run
 * from banner to exit status. ProgramFrame ties these together: its constructor prints the banner;
 * ReadCommandLine adds the frame's own flags to a CommandLineOptions table, feeds it every word
 * after the program path and logs the reports; RunChain runs the frame's two set-up steps before
 * the program's own; Finish closes the log, restores the console and turns success into 0 or 1.
 * Each value option keeps its Waiting and Set state from one word to the next during Read.
 */
#include "frame/ProgramFrame.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <utility>

#include "core/StringUtils.h"
#include "frame/BasePath.h"

namespace {

// The three credit lines of every banner.
constexpr const char* CreditLines[] = {
    "Road traffic, air pollution and noise modelling",
    "Copyright (c) the authors of this tool chain",
    "Provided as is, without warranty of any kind",
};

// With BannerWidth at 60, this leaves 56 columns for the blanks and the text.
constexpr std::size_t FrameInside = BannerWidth - 4;  // between the two "//"

// "//", the blanks, the text, blanks up to the closing "//", and a line feed.
// A negative `leftBlanks` centres the text (an odd blank goes to the right).
std::string FramedLine(const std::string& text, int leftBlanks) {
  // Text longer than the inside is cut, so every line has exactly BannerWidth characters before
  // its line feed.
  const std::string inside = text.substr(0, FrameInside);
  // Centring example: a 20-character text leaves 36 free columns, 18 on each side; a 21-character
  // text leaves 35, so 17 go left and 18 go right.
  std::size_t left =
      leftBlanks < 0 ? (FrameInside - inside.size()) / 2 : static_cast<std::size_t>(leftBlanks);
  // A requested left margin that would push the text past the closing "//" is clamped; for
  // example, 16 blanks with a 50-character text become 6 (56 - 50).
  left = std::min(left, FrameInside - inside.size());
  std::string line = "//";
  line.append(left, ' ');
  line += inside;
  // The remaining blanks fill the line. This can never go negative, because left was clamped to
  // the free space.
  line.append(FrameInside - inside.size() - left, ' ');
  line += "//\n";
  return line;
}

}  // namespace

// Seven lines result: a rule, the name-and-version line, the three centred credit lines, the
// build-date line and a closing rule.
std::string BuildBanner(const ProgramTexts& texts) {
  const std::string rule = std::string(BannerWidth, '/') + "\n";
  std::string banner = rule;
  banner += FramedLine(std::string(texts.Name) + ", " + ProgramVersion, texts.NameLineLeftBlanks);
  for (const char* credit : CreditLines) banner += FramedLine(credit, -1);
  banner +=
      FramedLine(std::string("Build date: ") + texts.BuildDate, texts.BuildDateLineLeftBlanks);
  banner += rule;
  return banner;
}

CommandLineOptions& CommandLineOptions::Value(std::string name, std::string& target,
                                              std::string reportFormat, Need need,
                                              std::string missingMessage) {
  // Only the target's address is stored, so the string must outlive every Read and
  // FirstMissingValue call. Options are tested in the order they are declared.
  m_values.push_back(ValueOption{std::move(name), &target, std::move(reportFormat), need,
                                 std::move(missingMessage)});
  return *this;
}

CommandLineOptions& CommandLineOptions::Path(std::string& target, Need need) {
  return Value("-path", target, "'-path' set - '%s'.", need, "No project path set!");
}

CommandLineOptions& CommandLineOptions::Shapefiles() {
  return Flag("-useshps", UseShapefiles,
              "'-useshps' set - reading links and nodes from shapefiles.");
}

CommandLineOptions& CommandLineOptions::Flag(std::string name, bool& target, std::string report,
                                             bool keptForLog) {
  m_flags.push_back(FlagOption{std::move(name), &target, std::move(report), keptForLog});
  return *this;
}

// The word becomes this option's value only when the previous word named the option. The report
// embeds the value through SubstituteValue and is kept for the log.
bool CommandLineOptions::TakePendingValue(ValueOption& option, const std::string& word,
                                          std::vector<Report>& reports) {
  if (!option.Waiting) return false;
  *option.Target = word;
  option.Waiting = false;
  option.Set = true;
  reports.push_back(Report{SubstituteValue(option.ReportFormat, word), true});
  return true;
}

std::vector<CommandLineOptions::Report> CommandLineOptions::Read(
    const std::vector<std::string>& words) {
  std::vector<Report> reports;
  const auto startsValue = [](ValueOption& option, const std::string& word) {
    // An option that is already set no longer matches its own name. That is how a repeated name
    // falls through to the repeat handling below.
    if (option.Set || StringNaturalCompare(word, option.Name) != 0) return false;
    option.Waiting = true;
    return true;
  };
  // Inserting at a chosen position puts a repeat warning before any reports produced by the same
  // word.
  const auto warn = [&reports](std::size_t at, std::string text) {
    reports.insert(reports.begin() + static_cast<std::ptrdiff_t>(at),
                   Report{std::move(text), false, LevelWarning});
  };
  const auto repeatWithoutValue = [](const ValueOption& option) {
    return "'" + option.Name + "' already set - ignored!";
  };
  // A value option named again after it was set: the next word is its value, ignored.
  const ValueOption* repeated = nullptr;
  for (const std::string& word : words) {
    // The repeat seen on the previous word is taken and cleared here, so it affects exactly one
    // following word.
    const ValueOption* const repeatedBefore = std::exchange(repeated, nullptr);
    const std::size_t firstReport = reports.size();
    bool handled = false;
    // With BeforeOptionNames, a waiting option takes the word before any name is tested, so even a
    // word that names another option becomes the waiting value.
    if (m_order == PendingValues::BeforeOptionNames) {
      for (ValueOption& option : m_values) {
        if (TakePendingValue(option, word, reports)) {
          handled = true;
          break;
        }
      }
      for (ValueOption& option : m_values) {
        if (handled) break;
        handled = startsValue(option, word);
      }
    } else {
      // With InOptionOrder, each option in turn either takes its pending value or matches its
      // name. With path declared before name, "-name -path A B" gives path A and name B, because
      // the path option sees "-path" before the waiting name option does.
      for (ValueOption& option : m_values) {
        handled = TakePendingValue(option, word, reports) || startsValue(option, word);
        if (handled) break;
      }
    }
    // Flags are tested only when no value option took the word. A flag given twice is set to true
    // again and reports again.
    for (FlagOption& flag : m_flags) {
      if (handled) break;
      if (StringNaturalCompare(word, flag.Name) != 0) continue;
      *flag.Target = true;
      if (!flag.Report.empty()) reports.push_back(Report{flag.Report, flag.KeptForLog});
      handled = true;
    }
    // A handled word was an option read as itself, so the repeated option got no value to ignore.
    if (repeatedBefore != nullptr) {
      // An option word is read as itself; any other word was the repeated option's value.
      warn(firstReport,
           handled ? repeatWithoutValue(*repeatedBefore)
                   : "'" + repeatedBefore->Name + "' already set - '" + word + "' ignored!");
    }
    // A word that follows a repeat is never looked up again as a new repeat or as an unknown word.
    if (handled || repeatedBefore != nullptr) continue;
    // At this point the word matches no unset option's name. A hit here therefore means it names
    // an option that is already set.
    repeated = FindValueOption(word);
    if (repeated == nullptr)
      warn(reports.size(), SubstituteValue("Unknown option '%s' ignored!", word));
  }
  // A repeat as the very last word has no following word, so only the short warning is given.
  if (repeated != nullptr) warn(reports.size(), repeatWithoutValue(*repeated));
  return reports;
}

const CommandLineOptions::ValueOption* CommandLineOptions::FindValueOption(
    const std::string& word) const {
  const auto found = std::find_if(
      m_values.begin(), m_values.end(),
      [&word](const ValueOption& option) { return StringNaturalCompare(word, option.Name) == 0; });
  return found == m_values.end() ? nullptr : &*found;
}

bool CommandLineOptions::IsSet(const std::string& name) const {
  return std::any_of(m_values.begin(), m_values.end(), [&name](const ValueOption& option) {
    return option.Set && StringNaturalCompare(name, option.Name) == 0;
  });
}

// AWord is met by any taken value, even an empty one; ANonEmptyWord also needs a non-empty target.
// An option still waiting when the words ran out is not Set, so it fails any need other than
// Nothing.
std::string CommandLineOptions::FirstMissingValue() const {
  for (const ValueOption& option : m_values) {
    const bool met = option.Needed == Need::Nothing ||
                     (option.Set && (option.Needed == Need::AWord || !option.Target->empty()));
    if (!met) return option.MissingMessage;
  }
  return {};
}

// Disabled links are skipped without touching the result, so a list whose links are all disabled
// answers true.
bool RunChain(std::initializer_list<ChainLink> links) {
  bool succeeded = true;
  for (const ChainLink& link : links) {
    if (!link.Enabled) continue;
    try {
      succeeded = link.Step();
    } catch (const std::exception& failure) {
      // A step should have turned this into its own message; never let it end the program.
      ProgramLog.AddMessage(failure.what(), LevelFatal, ProgramName, "main");
      succeeded = false;
    }
    if (!succeeded) break;
  }
  return succeeded;
}

bool FlushProjectFolder() {
  // The project folder's file system, and each other one that an output folder linked out of the
  // project led the run's files to; each once, each failure said.
  bool flushed = true;
  // The loop continues past a failure, so every folder is flushed and every failure reported. The
  // platform error is read right after the failed call.
  for (const std::string& folder : WrittenFileSystemFolders(ProjectPath)) {
    if (FlushFileSystem(folder)) continue;
    const std::string reason = PlatformErrorText(GetLastPlatformError());
    StepLog("FlushProjectFolder")
        .Error("Failed to flush '%s' to disk - %s!", folder.c_str(), reason.c_str());
    flushed = false;
  }
  return flushed;
}

// ProgramName and the console handle are set before anything is logged or printed, so the banner
// and every later message use them.
ProgramFrame::ProgramFrame(const ProgramTexts& texts) : StepLog("main"), m_texts(texts) {
  ProgramName = m_texts.Name;
  ConsoleHandle = GetStdOutputHandle();
  ProgramLog.SetHandler(PrintMessages);
  SetConsoleTextAttribute(ConsoleHandle, ColourBrightYellow);
  BannerText = BuildBanner(m_texts);
  std::cout << BannerText << '\n' << std::flush;
  SetConsoleTextAttribute(ConsoleHandle, ColourBrightGreen);
}

bool ProgramFrame::ReadCommandLine(CommandLineOptions& options, int argc, char* argv[]) {
  // argc counts the program's own path, so a minimum of 2 requires at least one word after it.
  if (argc < m_texts.MinimumWordCount) {
    Add(m_texts.WordCountMessage, LevelFatal);
    return false;
  }
  m_timer.Restart();

  // A null first argument becomes an empty BasePath.
  BasePath = argv[0] != nullptr ? argv[0] : "";
  const std::string applicationPath = SubstituteValue(m_texts.ApplicationPathFormat, BasePath);
  Add(applicationPath, LevelInfo);
  CommandArguments.push_back(applicationPath);

  // These flags are added after the program's own options, so they are tested after them.
  options.Flag("-nopause", NoPause)
      .Flag("-uselogs", UseLogs, "'-uselogs' set - echoing output to 'log.txt'.");
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i] != nullptr ? argv[i] : "");
  for (const CommandLineOptions::Report& report : options.Read(words)) {
    Add(report.Text, report.Level);
    // Only kept reports go into CommandArguments; warnings are never kept.
    if (report.KeptForLog) CommandArguments.push_back(report.Text);
  }

  const std::string missing = options.FirstMissingValue();
  if (missing.empty()) return true;
  Add(missing, LevelFatal);
  return false;
}

bool ProgramFrame::RunChain(std::initializer_list<ChainLink> steps) const {
  // The set-up chain runs first, and if it fails the program's steps never run. UseLogs is read
  // here, after ReadCommandLine has set it.
  return ::RunChain({CreateBasePath, When(UseLogs, OpenLogFile)}) && ::RunChain(steps);
}

int ProgramFrame::Finish(bool succeeded) const {
  using LineEnd = ProgramTexts::LineEndAtEnd;
  // The log file is closed before the handler is dropped and the console colour is reset. The
  // flush before returning pushes out everything written so far.
  if (UseLogs) CloseLogFile();
  if (!m_texts.KeepHandlerAtEnd) ProgramLog.SetHandler(nullptr);
  if (m_texts.FinalLineEnd == LineEnd::BeforeColour) std::cout << '\n';
  SetConsoleTextAttribute(ConsoleHandle, ColourBrightWhite);
  if (m_texts.FinalLineEnd == LineEnd::AfterColour) std::cout << '\n';
  if (!NoPause) WaitForKey(m_texts.KeyPrompt);
  std::cout << std::flush;
  return succeeded ? 0 : 1;
}
