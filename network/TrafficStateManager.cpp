/*
 * Fills the manager from a JSON file and looks states up by their key pair, given as two numbers,
 * as a pair or as key text; each text form is parsed into a pair and then searched under it.
 */
#include "network/TrafficStateManager.h"

#include "core/KeyPairText.h"
#include "network/PartialTrafficState.h"

bool TrafficStateManager::ReadFromFile(const std::string& fileName) {
  Clear();
  // ObjectCount starts again at 0, so only the count this file declares reaches HasDeclaredCount.
  ObjectCount = 0;
  TrafficStateManagerJSONHandler<TrafficStateManager> handler(this);
  if (ParseJSONFile(fileName, handler) != JSONParseStatus::Success) return false;
  return HasDeclaredCount();
}

WeakPtr<TrafficState> TrafficStateManager::GetState(const KeyPair& key) const {
  return FindObject(key);
}

WeakPtr<TrafficState> TrafficStateManager::GetState(const char* keyText) const {
  return GetState(std::string(keyText == nullptr ? "" : keyText));
}

WeakPtr<TrafficState> TrafficStateManager::GetState(std::uint64_t id1, std::uint64_t id2) const {
  return GetState(KeyPair(id1, id2));
}

WeakPtr<TrafficState> TrafficStateManager::GetState(const std::string& keyText) const {
  const auto key = ParseLinkKey(keyText);
  // A text with either half not parsed as a number gives an empty pointer without any search.
  if (key.first == NoKeyHalf || key.second == NoKeyHalf) return {};
  return GetState(key);
}
