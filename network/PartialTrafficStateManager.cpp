/*
 * Reads a manager file of partial traffic states, and finds a state by its "A_B" key text, parsed
 * into the pair the base manager files states under.
 */
#include "network/PartialTrafficStateManager.h"

#include "core/KeyPairText.h"
#include "network/PartialTrafficStateJSONHandler.h"

bool PartialTrafficStateManager::ReadFromFile(const std::string& fileName) {
  Clear();
  ObjectCount = 0;
  PartialTrafficStateManagerJSONHandler<PartialTrafficStateManager> handler(this);
  if (ParseJSONFile(fileName, handler) != JSONParseStatus::Success) return false;
  return HasDeclaredCount();
}

WeakPtr<PartialTrafficState> PartialTrafficStateManager::GetObject(
    const std::string& keyText) const {
  return FindObject(keyText);
}

WeakPtr<PartialTrafficState> PartialTrafficStateManager::FindObject(
    const std::string& keyText) const {
  const auto key = ParseLinkKey(keyText);
  // A half marked as no key means the text was not a key pair, so no lookup is done.
  if (key.first == NoKeyHalf || key.second == NoKeyHalf) return {};
  return BaseManager::FindObject(key);
}
