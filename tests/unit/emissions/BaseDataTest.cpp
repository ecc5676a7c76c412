/*
 * Checks the base data folder against the readers that load it. BaseTableFiles lists the pollutant
 * table files there, leaving out reserved names, and BaseFleetNames reads the fleet table's keys.
 * Each test builds its own managers from these, so no state passes between tests. The first test
 * reads every table file and writes it back, comparing the text; the second probes each fleet's
 * table over a grid of years, road types, gradients and speeds and checks the shape of each speed
 * curve; the third reads the three unit tables and compares their pollutant keys.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EmissionsTestSupport.h"
#include "core/FileUtils.h"
#include "demand/FleetManager.h"
#include "emissions/PollutantTableManager.h"
#include "emissions/PollutantUnitManager.h"

// The base data that DirSeed copies into every new project: its processed
// pollutant tables and pollutant unit tables must read, and must fit the
// base data's fleets.

namespace {

using emissions_test::BaseDataPath;
using emissions_test::ReadWholeFile;
using rtc_test::TemporaryFolder;

// Keeps the listing order of ListDirectoryFiles; the expected list NOx, Noise, PM10 in the first
// test depends on that order.
std::vector<std::string> BaseTableFiles() {
  std::vector<std::string> files;
  for (const std::string& file : ListDirectoryFiles(BaseDataPath(""))) {
    if (!IsReservedTableName(GetPollutantNameFromTableFile(file))) files.push_back(file);
  }
  return files;
}

// Uses EXPECT_TRUE because a fatal assertion cannot return from a function that returns a value; a
// failed read shows up again as a wrong key list at the caller's ASSERT_EQ.
std::vector<std::string> BaseFleetNames() {
  FleetManager fleets;
  EXPECT_TRUE(fleets.ReadFromCSV(BaseDataPath("Fleets_sim_table.csv")));
  std::vector<std::string> names;
  fleets.GetKeys(names);
  return names;
}

TEST(BaseDataTest, PollutantTablesReadAndWriteBackUnchanged) {
  const std::vector<std::string> files = BaseTableFiles();
  std::vector<std::string> pollutants;
  for (const std::string& file : files) pollutants.push_back(GetPollutantNameFromTableFile(file));
  EXPECT_EQ(pollutants, (std::vector<std::string>{"NOx", "Noise", "PM10"}));

  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    PollutantTableManager tables;
    ASSERT_TRUE(tables.ReadFromFile(file));
    EXPECT_TRUE(tables.Records.empty());
    // The files are in the writer's own form; only "Pollutant" is not read back.
    TemporaryFolder folder;
    ASSERT_TRUE(tables.WriteToFile(folder.PathOf("written.json")));
    std::string expected = ReadWholeFile(file);
    // The written file carries "Pollutant": "UNDEFINED!" where the stored file names the
    // pollutant, e.g. "Pollutant": "NOx", so every occurrence is swapped in the expected text. The
    // search starts over after each swap, and it ends because the replacement does not contain the
    // pattern for these names.
    const std::string pollutant = "\"Pollutant\": \"" + GetPollutantNameFromTableFile(file) + "\"";
    for (std::size_t at = expected.find(pollutant); at != std::string::npos;
         at = expected.find(pollutant))
      expected.replace(at, pollutant.size(), "\"Pollutant\": \"UNDEFINED!\"");
    // The comparison is byte for byte, so the writer's spacing and number formatting must match
    // the stored files exactly.
    EXPECT_EQ(ReadWholeFile(folder.PathOf("written.json")), expected);
  }
}

// Every fleet has a table in every file, and every year of the fleet table,
// road type, gradient and speed finds a value; the emission factors are
// highest at low speed and lowest between 60 and 80 km/h.
TEST(BaseDataTest, PollutantTablesCoverTheFleets) {
  const std::vector<std::string> fleets = BaseFleetNames();
  ASSERT_EQ(fleets, (std::vector<std::string>{"Baseline", "Site_HGV"}));
  for (const std::string& file : BaseTableFiles()) {
    const std::string pollutant = GetPollutantNameFromTableFile(file);
    const bool noise = pollutant == "Noise";
    PollutantTableManager tables;
    ASSERT_TRUE(tables.ReadFromFile(file));
    for (const std::string& fleet : fleets) {
      SCOPED_TRACE(pollutant + " " + fleet);
      const StrongPtr<PollutantTable> table = tables.FindObject(fleet).Lock();
      ASSERT_TRUE(table);
      EXPECT_EQ(table->GetAddMode(), noise ? 3U : 2U);
      EXPECT_EQ(table->GetUnits(), noise ? "dB(A)" : "g/km");
      // The grid is 21 years, 4 road types, 4 gradients and 28 speeds from 5 to 140 km/h, with the
      // fourth key held at "All".
      for (std::uint32_t year = 2015; year <= 2035; ++year) {
        for (const char* roadType : {"All", "Urban", "Rural", "Motorway"}) {
          for (const char* gradient : {"All", "Flat", "Uphill", "Downhill"}) {
            std::vector<double> curve;
            for (std::uint32_t speed = 5; speed <= 140; speed += 5) {
              const std::uint32_t index =
                  table->GetDataIndex(year, fleet, roadType, "All", gradient, speed);
              // An index at or past the data size means the look-up found nothing; ASSERT stops at
              // the first such cell, and the streamed keys name it.
              ASSERT_LT(index, table->GetData().size()) << year << roadType << gradient << speed;
              curve.push_back(table->GetValue(index));
            }
            const auto lowest = std::min_element(curve.begin(), curve.end());
            if (noise) {
              EXPECT_GT(*lowest, 80.0);
              EXPECT_LT(*std::max_element(curve.begin(), curve.end()), 115.0);
            } else {
              // curve[i] holds the value at speed 5 + 5i, so position 11 is 60 km/h and position
              // 15 is 80 km/h; min_element takes the first of equal minima.
              const auto lowestSpeed = 5 + 5 * (lowest - curve.begin());
              EXPECT_GE(lowestSpeed, 60) << year << roadType << gradient;
              EXPECT_LE(lowestSpeed, 80) << year << roadType << gradient;
              EXPECT_GT(*lowest, 0.0);
              EXPECT_GT(curve.front(), 1.5 * *lowest);
            }
          }
        }
      }
    }
  }
}

TEST(BaseDataTest, UnitTablesNameEveryPollutant) {
  struct Case {
    const char* file;
    std::vector<std::string> pollutants;
  };
  // The ADMS table names only NOx and PM10; each list is compared in the order GetKeys returns.
  const Case cases[] = {
      {"Pollutant_units_hourly.csv", {"Noise", "NOx", "PM10"}},
      {"Pollutant_units_summary.csv", {"Noise", "NOx", "PM10"}},
      {"Pollutant_units_ADMS.csv", {"NOx", "PM10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    PollutantUnitManager units;
    ASSERT_TRUE(units.ReadFromCSV(BaseDataPath(c.file)));
    EXPECT_TRUE(units.Records.empty());
    std::vector<std::string> keys;
    units.GetKeys(keys);
    EXPECT_EQ(keys, c.pollutants);
  }
}

}  // namespace
