#include "apps/outshape/LinkValueLookups.h"

#include <cstdint>

#include "core/KeyPairText.h"

namespace {

// The row of the link named by the text: false for a text that is not a key;
// row = the link count when the state lacks the link.
bool FindRow(const TrafficState& state, const std::string& linkKey, std::uint32_t& row) {
  const auto key = ParseKeyPair(linkKey);
  if (key.first == NoKeyHalf && key.second == NoKeyHalf) return false;
  row = state.GetLinkIndex(key.first, key.second);
  return true;
}

// The row holds cells only when the table is complete.
bool HasCells(const TrafficState& state, std::uint32_t row) {
  return row < state.GetLinkCount() &&
         state.Data.size() ==
             static_cast<std::size_t>(state.GetLinkCount()) * state.GetFleetCount();
}

}  // namespace

double GetLinkValue(const TrafficState& state, const std::string& linkKey,
                    const std::string& fleet) {
  std::uint32_t row = 0;
  if (!FindRow(state, linkKey, row)) return 0.0;
  const std::uint32_t column = state.GetFleetIndex(fleet);
  if (state.Data.empty() || column >= state.GetFleetCount() || !HasCells(state, row))
    return NotSetValue;
  return state.Cell(row, column);
}

double GetLinkTotal(const TrafficState& state, const std::string& linkKey) {
  std::uint32_t row = 0;
  if (!FindRow(state, linkKey, row) || state.GetFleetCount() == 0 || !HasCells(state, row))
    return 0.0;
  double total = 0.0;
  for (std::uint32_t column = 0; column < state.GetFleetCount(); ++column)
    total += state.Cell(row, column);
  return total;
}

double GetLinkMean(const TrafficState& state, const std::string& linkKey) {
  const std::uint32_t fleets = state.GetFleetCount();
  return fleets == 0 ? 0.0 : GetLinkTotal(state, linkKey) / fleets;
}
