#include "emissions/LinkEmissionPlan.h"

#include <map>

#include "emissions/PollutantTableManager.h"
#include "network/NetworkLinkManager.h"
#include "network/TrafficState.h"

bool LinkEmissionPlan::BuildLinks(const NetworkLinkManager& links) {
  m_keys.clear();
  m_connectors.clear();
  m_lengths.clear();
  m_pairs.clear();
  m_pollutantRows.clear();
  m_pairTexts.clear();
  m_yearReady = false;
  const std::size_t count = links.Objects.size();
  m_keys.reserve(count);
  m_connectors.reserve(count);
  m_lengths.reserve(count);
  m_pairs.reserve(count);
  // Exact texts: pairs that differ only in case get numbers of their own and
  // the table's own comparison still finds the same values for them.
  std::map<std::pair<std::string, std::string>, std::uint32_t> pairNumbers;
  for (const auto& [key, link] : links.Objects) {
    if (!link) continue;
    m_keys.push_back(key);
    m_connectors.push_back(link->Link_Type == LinkTypeConnector ? 1 : 0);
    m_lengths.push_back(link->GetLength());
    const auto [entry, added] = pairNumbers.try_emplace(
        {link->Pol_Type, link->Gradient}, static_cast<std::uint32_t>(m_pairTexts.size()));
    if (added) m_pairTexts.push_back(entry->first);
    m_pairs.push_back(entry->second);
  }
  m_pollutantRows.assign(m_keys.size(), NoEntry);
  return !m_keys.empty();
}

void LinkEmissionPlan::BindPollutantRows(const TrafficState& pollutant) {
  m_pollutantRows.assign(m_keys.size(), NoEntry);
  // Both lists ascend by key: one walk in step pairs them.
  auto row = pollutant.LinkMap.begin();
  const auto rowsEnd = pollutant.LinkMap.end();
  for (std::size_t link = 0; link < m_keys.size(); ++link) {
    while (row != rowsEnd && row->first < m_keys[link]) ++row;
    if (row == rowsEnd) break;
    if (row->first == m_keys[link]) m_pollutantRows[link] = row->second;
  }
}

void LinkEmissionPlan::BindTables(const PollutantTableManager& tables) {
  m_slots.clear();
  m_yearReady = false;
  for (const auto& [fleet, table] : tables.Objects) {
    if (!table) continue;
    m_slots.push_back(TableSlot{fleet, table, {}});
  }
}

std::uint32_t LinkEmissionPlan::FindSlot(const std::string& fleet) const {
  // A handful of fleets: a walk in the natural comparison, once per column and hour.
  for (std::size_t slot = 0; slot < m_slots.size(); ++slot) {
    if (StringNaturalCompare(m_slots[slot].Fleet, fleet) == 0)
      return static_cast<std::uint32_t>(slot);
  }
  return NoEntry;
}

void LinkEmissionPlan::PrepareYear(std::uint32_t year) {
  if (m_yearReady && year == m_year) return;
  for (TableSlot& slot : m_slots) {
    const PollutantTable& table = *slot.Table;
    const auto miss = static_cast<std::uint32_t>(table.GetData().size());
    slot.Bases.assign(m_pairTexts.size(), NoEntry);
    for (std::size_t pair = 0; pair < m_pairTexts.size(); ++pair) {
      // The position at the first speed bin: the cell adds its own bin.
      const std::uint32_t base =
          table.GetDataIndex(year, slot.Fleet, m_pairTexts[pair].first, AllString,
                             m_pairTexts[pair].second, table.GetMinSpeed());
      if (base != miss) slot.Bases[pair] = base;
    }
  }
  m_year = year;
  m_yearReady = true;
}
