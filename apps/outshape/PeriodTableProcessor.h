#pragma once

// What the flow-and-speed and the ADMS processors share: the period map read
// from the period sub-folders of an input folder, its check, and the yearly
// table files with a header of link keys and one line per hour of every
// period, each holding one value per road link (connectors are left out).
//
// A table is one call of RunTable: the map is built and checked, the yearly
// files are created with their header, and the periods are appended in map
// order. The derived processor names the folders and files and gives each
// link's value for an hour.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "apps/outshape/PeriodFolder.h"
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

  // Fills the period map from the sub-folders of the listing folder and checks it.
  [[nodiscard]] bool BuildPeriodMap();
  // Not empty, every window set, neighbours 60 seconds apart, each period
  // within one calendar month, and what the processor adds.
  [[nodiscard]] bool IsPeriodMapValid() const;
  // Creates the yearly files of the current table with their header line.
  [[nodiscard]] bool DoInitialiseOutputFiles();
  // Appends the hour lines of one period: one line per clock hour whose first
  // minute lies in the period.
  [[nodiscard]] bool DoPeriodProcessing(const PeriodFolder& period);

  [[nodiscard]] const PeriodMap& GetPeriodMap() const { return m_periods; }
  // The calendar years of the map, first period's Start to last period's End.
  [[nodiscard]] std::vector<std::int32_t> GetTableYears() const;
  // "Year, day, hour, " and the keys of the road links.
  [[nodiscard]] std::string BuildHeaderLine() const;

  std::string InputDirectory;
  std::string OutputDirectory;
  std::string Scenario = UndefinedString;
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

 protected:
  PeriodTableProcessor(const Network& network, const Texts& texts);

  // The folder whose sub-folders are the periods.
  [[nodiscard]] virtual std::string GetListingFolder() const = 0;
  // The name of the current table in the period line (the mode or the pollutant).
  [[nodiscard]] virtual const std::string& GetTableName() const = 0;
  [[nodiscard]] virtual std::string GetTableFilePath(std::int32_t year) const = 0;
  [[nodiscard]] virtual std::string GetStateFilePath(const PeriodFolder& period,
                                                     std::int32_t dayOfWeek,
                                                     std::int32_t hour) const = 0;
  // A further condition on the map (the ADMS window).
  [[nodiscard]] virtual bool IsMapWindowValid() const { return true; }
  // Runs after the period line, before the table file is opened.
  [[nodiscard]] virtual bool PreparePeriod() { return true; }
  // The value of written link `link` (index into GetRoadLinks) for the hour;
  // `row` is its row in the state, NoRow when the state lacks it.
  [[nodiscard]] virtual double GetHourValue(const TrafficState& state, std::size_t link,
                                            std::uint32_t row) = 0;
  [[nodiscard]] virtual std::int32_t GetHourOffset() const { return 0; }

  // One table: map, files, periods. Its messages carry the method name "DoProcessing".
  [[nodiscard]] bool RunTable();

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
  // The column of FleetName in the state (fleet count when absent) and whether
  // the table is the all-fleet table.
  [[nodiscard]] std::uint32_t GetFleetColumn() const { return m_fleetColumn; }
  [[nodiscard]] bool IsAllFleetTable() const { return m_allFleets; }

  static constexpr std::uint32_t NoRow = 0xffffffffu;

  const Network& m_network;
  Texts m_texts;
  std::uint32_t m_precision = 2;
  bool m_scientific = false;

 private:
  void CollectRoadLinks();
  // The state's row of every road link, by one walk of both ordered maps.
  void MatchRows(const TrafficState& state);
  void AppendHourLine(std::string& line, std::int32_t year, std::int32_t day, std::int32_t hour,
                      const TrafficState& state);

  PeriodMap m_periods;
  std::vector<RoadLink> m_roadLinks;
  std::vector<std::uint32_t> m_rows;
  TrafficState m_state;
  std::uint32_t m_fleetColumn = 0;
  bool m_allFleets = false;
};

// Years of a seconds value of a window: its calendar year.
[[nodiscard]] std::int32_t YearOf(const TimeWindow& window, std::int32_t seconds);
