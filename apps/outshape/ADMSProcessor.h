#pragma once

// The hourly ADMS emission tables (".hfc") of one scenario: for each system
// pollutant and fleet (or "All"), one file per calendar year in the folder
// that the static source files use, with one line per hour, one emission per
// metre per road link, and an end section naming every road link.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "apps/outshape/ADMSSettings.h"
#include "apps/outshape/PeriodTableProcessor.h"

// How the values of one ADMS pollutant are scaled and written.
struct ADMSValueFormat {
  std::uint32_t Precision = 5;
  bool UseSci = false;
  double ScaleFactor = 0.0;
};

// Finds the unit of an ADMS pollutant; false when there is none.
using ADMSUnitLookup =
    std::function<bool(const std::string& admsPollutant, ADMSValueFormat& format)>;

class ADMSProcessor : public PeriodTableProcessor {
 public:
  ADMSProcessor(const Network& network, const ADMSSettings& settings, ADMSUnitLookup units,
                AtomicFileSet& tableFiles);

  // One table (Scenario, Pollutant, FleetName) for every year of its periods.
  [[nodiscard]] bool DoProcessing();
  // The tables of the fleets (Scenario, Pollutant), from one read of each hour's state,
  // with one completion line for them all.
  [[nodiscard]] bool DoProcessing(const std::vector<std::string>& fleets);
  // Writes the end section to every year's file of the current tables, after the last period.
  [[nodiscard]] bool DoFinaliseOutputFiles() override;

  // Hourly values of the last run's tables that were not set and were written as 0.
  [[nodiscard]] std::uint64_t GetMissedValueCount() const;

  std::string Pollutant;

 protected:
  [[nodiscard]] std::string GetListingFolder() const override;
  [[nodiscard]] const std::string& GetTableName() const override { return Pollutant; }
  [[nodiscard]] std::string GetTableFilePath(const std::string& fleet,
                                             std::int32_t year) const override;
  [[nodiscard]] std::string GetStateFilePath(const PeriodFolder& period, std::int32_t dayOfWeek,
                                             std::int32_t hour) const override;
  [[nodiscard]] std::string GetMapWindowFault() const override;
  [[nodiscard]] bool PreparePeriod() override;
  [[nodiscard]] std::uint64_t GetStateValues(const TrafficState& state,
                                             const std::vector<std::uint32_t>& rows,
                                             const Table& table,
                                             std::vector<double>& values) override;
  [[nodiscard]] std::int32_t GetHourOffset() const override { return m_settings.Start_Hour; }

 private:
  // 1 / length of every road link; false, with an ERROR naming the first
  // link without a length, when one has none.
  [[nodiscard]] bool PrepareLinkLengths();

  const ADMSSettings& m_settings;
  ADMSUnitLookup m_units;
  std::vector<double> m_inverseLengths;
  double m_scaleFactor = 0.0;
  bool m_unitWarned = false;
};
