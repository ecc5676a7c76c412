#pragma once

// Partial traffic states kept by their (ID1, ID2) pair, ascending. The base
// of a process phase's state list.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/ModelObjectManager.h"
#include "network/PartialTrafficState.h"

class PartialTrafficStateManager
    : public ModelObjectManager<std::pair<std::uint64_t, std::uint64_t>, PartialTrafficState,
                                ModelObjectManagerBaseAllocationFunction<PartialTrafficState>,
                                std::less<std::pair<std::uint64_t, std::uint64_t>>> {
 public:
  using BaseManager =
      ModelObjectManager<std::pair<std::uint64_t, std::uint64_t>, PartialTrafficState,
                         ModelObjectManagerBaseAllocationFunction<PartialTrafficState>,
                         std::less<std::pair<std::uint64_t, std::uint64_t>>>;
  using BaseManager::FindObject;
  using BaseManager::GetObject;

  [[nodiscard]] std::string GetTypeName() const override { return "PartialTrafficStateManager"; }
  [[nodiscard]] bool ReadFromFile(const std::string& fileName) override;

  // The state filed under the pair written "A_B"; empty for a text that is
  // not a key pair.
  [[nodiscard]] virtual WeakPtr<PartialTrafficState> GetObject(const std::string& keyText) const;
  [[nodiscard]] virtual WeakPtr<PartialTrafficState> FindObject(const std::string& keyText) const;
};
