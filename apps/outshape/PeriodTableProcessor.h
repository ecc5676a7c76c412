#pragma once

// What the flow-and-speed and the ADMS processors share: the period map read
// from the period sub-folders of an input folder, its check, and the yearly
// table files with a header of link keys and one line per hour of every
// period, each holding one value per road link (connectors are left out).
//
// A run is one call of RunTables for the tables of several fleets that read
// the same hourly states (the flow tables of every fleet, or the emission
// tables of one pollutant): the map is built and checked, each yearly file of
// every table is opened once, in the set of files the processor was given,
// with its header, the periods are written in map order, and the files are
// finished. Each period reads the state of each hour of the week it needs
// once, when that hour first comes, and keeps every table's text of it for
// the later weeks of the period. The derived processor names the folders and
// files and gives each link's value for a table.
//
// The tables are written under temporary names: the owner of the set puts
// them in place (AtomicFileSet::Commit) once everything that belongs with them
// has been written, so a run that fails part way leaves the old tables, and
// no reader ever sees a table half written. A run that fails gives its files
// up at once, and the set that holds them can then no longer be committed.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "apps/outshape/PeriodFolder.h"
#include "core/AtomicFileWriter.h"
#include "core/ClockHours.h"
#include "core/ErrorManager.h"
#include "core/StringConstants.h"
#include "network/Network.h"
#include "network/TrafficState.h"

class PeriodTableProcessor : public ErrorManager {
 public:
  using PeriodMap = std::map<std::int32_t, PeriodFolder>;

  ~PeriodTableProcessor() override = default;
  PeriodTableProcessor(const PeriodTableProcessor&) = delete;
  PeriodTableProcessor& operator=(const PeriodTableProcessor&) = delete;

  // Store the folder when it exists; otherwise keep the old one.
  bool SetInputDirectory(const std::string& path);
  bool SetOutputDirectory(const std::string& path);

  // Fills the period map from the sub-folders of the listing folder and checks it; an invalid
  // map is reported with what makes it so.
  [[nodiscard]] bool BuildPeriodMap();
  // Not empty, every window set, neighbours 60 seconds apart, each period
  // within one calendar month, and what the processor adds.
  [[nodiscard]] bool IsPeriodMapValid() const { return GetPeriodMapFault().empty(); }
  // What makes the map invalid, naming the period folder that does (the first
  // one found, checked in the order above); empty for a valid map. A sub-folder
  // whose name is not of the period form is named before anything else: it
  // takes period 0 with the default window of fifty years, which would only
  // show as a period that does not fit.
  [[nodiscard]] std::string GetPeriodMapFault() const;
  // Opens the yearly files of the current tables in the set and writes their header line.
  [[nodiscard]] bool DoInitialiseOutputFiles();
  // Writes the hour lines of one period to every current table: one line
  // per clock hour the period counts (`hours`), in time order.
  [[nodiscard]] bool DoPeriodProcessing(const PeriodFolder& period, const ClockHourSpan& hours);
  // Writes what closes each yearly file of the current tables, after the last period (nothing
  // unless the processor adds an end).
  [[nodiscard]] virtual bool DoFinaliseOutputFiles() { return true; }

  [[nodiscard]] const PeriodMap& GetPeriodMap() const { return m_periods; }
  // The clock hours each period of the map counts, in map order, in seconds
  // from the periods' common base year: every clock hour that a period holds
  // a second of belongs to exactly one of them.
  [[nodiscard]] std::vector<ClockHourSpan> GetClockHours() const;
  // The calendar years of the map, first period's Start to last period's End.
  [[nodiscard]] std::vector<std::int32_t> GetTableYears() const;
  // "Year, day, hour, " and the keys of the road links.
  [[nodiscard]] std::string BuildHeaderLine() const;

  std::string InputDirectory;
  std::string OutputDirectory;
  std::string Scenario = UndefinedString;
  // The fleet of the single table that DoProcessing() of a processor writes.
  std::string FleetName;

  // The texts in which the two processors differ.
  struct Texts {
    const char* ClassName;
    const char* MapClassName;  // of the messages of BuildPeriodMap
    const char* TableLabel;    // "Mode" or "Pollutant"
    const char* EmptyMapMessage;
    const char* CreatedMapMessage;
    const char* InvalidMapMessage;
  };

  static constexpr std::uint32_t NoRow = 0xffffffffu;
  static constexpr std::size_t WeekHours = 168;

  // One table of a run: one fleet (or all of them) of the current mode or pollutant.
  struct Table {
    std::string FleetName;
    bool AllFleets = false;
    // The fleet's column in the state being read; the fleet count when it lacks the fleet.
    std::uint32_t Column = 0;
    // Values written as 0 because they were not set, over every line of the run.
    std::uint64_t MissedValues = 0;
  };

 protected:
  // The tables go into `tableFiles`, which must outlive every run.
  PeriodTableProcessor(const Network& network, const Texts& texts, AtomicFileSet& tableFiles);

  // The folder whose sub-folders are the periods.
  [[nodiscard]] virtual std::string GetListingFolder() const = 0;
  // The name of the current table in the period line (the mode or the pollutant).
  [[nodiscard]] virtual const std::string& GetTableName() const = 0;
  [[nodiscard]] virtual std::string GetTableFilePath(const std::string& fleet,
                                                     std::int32_t year) const = 0;
  [[nodiscard]] virtual std::string GetStateFilePath(const PeriodFolder& period,
                                                     std::int32_t dayOfWeek,
                                                     std::int32_t hour) const = 0;
  // A further condition on the map (the ADMS window): what breaks it, empty when it holds.
  [[nodiscard]] virtual std::string GetMapWindowFault() const { return {}; }
  // "'<listing folder>/<period's name>'", as a fault names the period.
  [[nodiscard]] std::string QuotedPeriodPath(const PeriodFolder& period) const;
  // Runs after the period lines, before the period's lines are written.
  [[nodiscard]] virtual bool PreparePeriod() { return true; }
  // The value of every road link (GetRoadLinks order) for `table` from the
  // state into `values`; rows[i] is road link i's row in the state, NoRow
  // when the state has no value for it. Answers how many values were not set.
  [[nodiscard]] virtual std::uint64_t GetStateValues(const TrafficState& state,
                                                     const std::vector<std::uint32_t>& rows,
                                                     const Table& table,
                                                     std::vector<double>& values) = 0;
  [[nodiscard]] virtual std::int32_t GetHourOffset() const { return 0; }

  // The tables of the fleets: map, files, periods, end, then the files finished (closed and
  // waiting in the set). Its messages carry the method name "DoProcessing".
  [[nodiscard]] bool RunTables(const std::vector<std::string>& fleets);
  // Writes `text` to every yearly file of the current tables; false, with an ERROR naming the
  // first file that failed, when a write failed.
  [[nodiscard]] bool WriteToTableFiles(std::string_view text, const char* method);

  void Report(MessageLevel level, const char* method, const std::string& message);

  // A road link of the table: its key, node IDs, whether a link precedes it in the map.
  struct RoadLink {
    std::uint64_t ANode = 0;
    std::uint64_t BNode = 0;
    std::string Key;
    bool HasPredecessor = false;
    const NetworkLink* Link = nullptr;
  };
  [[nodiscard]] const std::vector<RoadLink>& GetRoadLinks() const { return m_roadLinks; }
  [[nodiscard]] const std::vector<Table>& GetTables() const { return m_tables; }

  const Network& m_network;
  Texts m_texts;
  std::uint32_t m_precision = 2;
  bool m_scientific = false;

 private:
  // What a table keeps while a period is written.
  struct TableOutput {
    // The value texts of the hours of the week read in the period, one after another, in
    // the first HourTextsUsed characters.
    std::vector<char> HourTexts;
    std::size_t HourTextsUsed = 0;
    std::array<std::size_t, WeekHours> TextStart{};
    std::array<std::size_t, WeekHours> TextSize{};
    std::array<std::uint64_t, WeekHours> HourMissed{};
    // The table's file of each year (m_years order), members of the set, and the stream of the
    // period being written.
    std::vector<AtomicFileWriter*> YearFiles;
    std::ostream* Stream = nullptr;
  };

  void CollectRoadLinks();
  void ReportPeriodLines(const PeriodFolder& period);
  // Points every table at its file of the year.
  [[nodiscard]] bool SelectYearFiles(std::int32_t year);
  // False, with an ERROR naming the file and the system's reason, when a write to one of the
  // files failed.
  [[nodiscard]] bool CheckTableFiles(const char* method);
  // Writes the rest of every file and closes it; it waits in the set to be put in place. When
  // one fails, the run's files are given up.
  [[nodiscard]] bool FinishTableFiles();
  // Gives the run's files up: their temporary files are removed and the set cannot place them.
  void DiscardTableFiles();
  // Lets go of the run's writers, which stay the set's.
  void ReleaseTableFiles();
  // Reads the state of an hour of the week and keeps every table's text of it.
  [[nodiscard]] bool ReadWeekHour(const PeriodFolder& period, std::int32_t dayOfWeek,
                                  std::int32_t hour);
  // The state's row of every road link, by one walk of both ordered maps.
  void MatchRows(const TrafficState& state);
  // Appends the text of m_values (one line of values) to the table's hour texts.
  void AppendValueLine(TableOutput& output);
  void AppendHourLines(std::int32_t year, std::int32_t day, std::int32_t hour,
                       std::size_t weekHour);

  AtomicFileSet& m_tableFiles;
  PeriodMap m_periods;
  std::vector<std::int32_t> m_years;
  std::vector<RoadLink> m_roadLinks;
  std::vector<Table> m_tables;
  std::vector<TableOutput> m_outputs;
  std::vector<std::uint32_t> m_rows;
  std::vector<double> m_values;
  std::string m_valueText;
  std::array<bool, WeekHours> m_weekHourRead{};
  TrafficState m_state;
};

// Years of a seconds value of a window: its calendar year.
[[nodiscard]] std::int32_t YearOf(const TimeWindow& window, std::int32_t seconds);
