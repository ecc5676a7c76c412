#pragma once

// What the emission loop needs of the network and of a pollutant's tables,
// laid out in flat vectors by position, so that the loop over links and
// fleets of an hour makes no key look-up and builds no text per cell.
//
// Links: the network's links in ascending key order, with their connector
// flag, length, the row of the pollutant state and the number of their
// (road type, gradient) pair. Tables: one slot per fleet table, holding for
// the current year the position of its values at the first speed bin for
// every (road type, gradient) pair; a cell's position is that base plus the
// speed bin of the cell.

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/Pointers.h"
#include "emissions/PollutantTable.h"
#include "network/NetworkLink.h"

class NetworkLinkManager;
class PollutantTableManager;
class TrafficState;

// One column of an hour's flow state, in fleet-name order, with where its
// cells lie in the other two states and its summary sums for the hour.
struct EmissionColumn {
  // The fleet name as the flow state holds it (valid while the state keeps its fleets).
  const std::string* Fleet = nullptr;
  std::uint32_t FlowColumn = 0;
  std::uint32_t SpeedColumn = 0;
  // The column of the pollutant state; LinkEmissionPlan::NoEntry when it has none.
  std::uint32_t PollutantColumn = 0;
  // The fleet's table slot; LinkEmissionPlan::NoEntry when the fleet has no table.
  std::uint32_t TableSlot = 0;
  std::uint32_t AddMode = 0;
  // The hour's summary contributions before they are weighted by the hour's
  // occurrences and the summary factor, and whether any cell added to them.
  double EmissionSum = 0.0;
  bool Touched = false;
};

class LinkEmissionPlan {
 public:
  static constexpr std::uint32_t NoEntry = std::numeric_limits<std::uint32_t>::max();

  // The links of the network, in key order. False when it holds none.
  bool BuildLinks(const NetworkLinkManager& links);
  // The pollutant state's row of every link (NoEntry for a link it lacks).
  void BindPollutantRows(const TrafficState& pollutant);
  // One slot per table of the manager, in its key order; the bases are made
  // for a year by PrepareYear.
  void BindTables(const PollutantTableManager& tables);
  // The slot of the table of a fleet; NoEntry when there is none.
  [[nodiscard]] std::uint32_t FindSlot(const std::string& fleet) const;
  // Every slot's bases for the year (only when the year changed since).
  void PrepareYear(std::uint32_t year);

  // The position of a cell's value in its table, or NoEntry for a miss: the
  // link's pair or the year is not in the table, or the speed is negative,
  // not a number or beyond 32 bits once rounded half away from zero.
  [[nodiscard]] std::uint32_t GetDataIndex(std::uint32_t slot, std::size_t link,
                                           double speed) const {
    const TableSlot& entry = m_slots[slot];
    const std::uint32_t base = entry.Bases[m_pairs[link]];
    if (base == NoEntry) return NoEntry;
    // Not "speed < 0": a speed that is not a number fails every comparison.
    if (!(speed >= 0.0) || !(speed < MaxSpeedPlusHalf)) return NoEntry;
    const auto rounded = static_cast<std::uint32_t>(speed + 0.5);
    const std::uint32_t bin = entry.Table->GetSpeedBin(rounded);
    if (bin == NoEntry) return NoEntry;
    const std::uint64_t index = std::uint64_t{base} + bin;
    return index < entry.Table->GetData().size() ? static_cast<std::uint32_t>(index) : NoEntry;
  }
  [[nodiscard]] const PollutantTable& Table(std::uint32_t slot) const {
    return *m_slots[slot].Table;
  }

  [[nodiscard]] std::size_t LinkCount() const { return m_keys.size(); }
  [[nodiscard]] const std::vector<LinkKeyType>& Keys() const { return m_keys; }
  [[nodiscard]] bool IsConnector(std::size_t link) const { return m_connectors[link] != 0; }
  [[nodiscard]] double Length(std::size_t link) const { return m_lengths[link]; }
  [[nodiscard]] std::uint32_t PollutantRow(std::size_t link) const { return m_pollutantRows[link]; }
  [[nodiscard]] std::size_t PairCount() const { return m_pairTexts.size(); }

 private:
  // Speeds from here on round beyond 32 bits.
  static constexpr double MaxSpeedPlusHalf = 4294967295.5;

  struct TableSlot {
    std::string Fleet;
    // Kept alive by the slot, so that a table cannot go while its bases are used.
    StrongPtr<PollutantTable> Table;
    std::vector<std::uint32_t> Bases;
  };

  std::vector<LinkKeyType> m_keys;
  std::vector<std::uint8_t> m_connectors;
  std::vector<double> m_lengths;
  std::vector<std::uint32_t> m_pairs;
  std::vector<std::uint32_t> m_pollutantRows;
  // (road type, gradient) of each pair number.
  std::vector<std::pair<std::string, std::string>> m_pairTexts;
  std::vector<TableSlot> m_slots;
  std::uint32_t m_year = 0;
  bool m_yearReady = false;
};
