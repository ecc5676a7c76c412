#pragma once

// Traffic states kept under the key pair (ID1, ID2) of each state, ascending.
// The network keeps its base states in one; the assignments build their own
// and share states between managers by strong pointer.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/ModelObjectManager.h"
#include "network/TrafficState.h"

class TrafficStateManager
    : public ModelObjectManager<std::pair<std::uint64_t, std::uint64_t>, TrafficState,
                                ModelObjectManagerBaseAllocationFunction<TrafficState>,
                                std::less<std::pair<std::uint64_t, std::uint64_t>>> {
 public:
  using KeyPair = std::pair<std::uint64_t, std::uint64_t>;
  using BaseManager = ModelObjectManager<KeyPair, TrafficState,
                                         ModelObjectManagerBaseAllocationFunction<TrafficState>,
                                         std::less<KeyPair>>;

  [[nodiscard]] std::string GetTypeName() const override { return "TrafficStateManager"; }
  // Replaces the content by the states of a manager file; true when the file
  // parsed, its "Object_Count" is not 0 and every declared state was added.
  [[nodiscard]] bool ReadFromFile(const std::string& fileName) override;

  [[nodiscard]] virtual WeakPtr<TrafficState> GetState(const KeyPair& key) const;
  // The state under the pair written "A_B"; empty for a text that is not a key pair.
  [[nodiscard]] virtual WeakPtr<TrafficState> GetState(const char* keyText) const;
  [[nodiscard]] virtual WeakPtr<TrafficState> GetState(std::uint64_t id1, std::uint64_t id2) const;
  [[nodiscard]] virtual WeakPtr<TrafficState> GetState(const std::string& keyText) const;
};

// The reader of a manager file of traffic states; adds nothing to the base reader.
template <class M>
class TrafficStateManagerJSONHandler : public ManagerBaseReaderHandler<M> {
 public:
  explicit TrafficStateManagerJSONHandler(M* manager = nullptr)
      : ManagerBaseReaderHandler<M>(manager) {}
};
