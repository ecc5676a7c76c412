#pragma once

// Moving the entries of an object map to new keys, as the objects of the
// site hierarchy do when one of their identifiers changes.

#include <cstddef>
#include <set>
#include <utility>
#include <vector>

namespace region_keys {

// Moves every entry named in `changes` (old key, new key) to its new key in
// one step. Refused, with the map unchanged, when an old key is absent or
// named twice, or when the new keys collide with each other or with an
// entry that stays where it is; so no entry is ever lost or overwritten.
// Pairs whose keys are equal move nothing.
template <class Map>
bool MoveEntries(
    Map& map,
    const std::vector<std::pair<typename Map::key_type, typename Map::key_type>>& changes) {
  using Key = typename Map::key_type;
  std::set<Key, typename Map::key_compare> moving(map.key_comp());
  for (const auto& [oldKey, newKey] : changes) {
    if (oldKey == newKey) continue;
    if (map.find(oldKey) == map.end() || !moving.insert(oldKey).second) return false;
  }
  std::set<Key, typename Map::key_compare> targets(map.key_comp());
  for (const auto& [oldKey, newKey] : changes) {
    if (oldKey == newKey) continue;
    if (!targets.insert(newKey).second) return false;
    if (map.find(newKey) != map.end() && moving.find(newKey) == moving.end()) return false;
  }
  std::vector<std::pair<Key, typename Map::mapped_type>> taken;
  taken.reserve(moving.size());
  for (const auto& [oldKey, newKey] : changes) {
    if (oldKey == newKey) continue;
    const auto entry = map.find(oldKey);
    taken.emplace_back(newKey, std::move(entry->second));
    map.erase(entry);
  }
  for (auto& [newKey, object] : taken) map.emplace(newKey, std::move(object));
  return true;
}

// Moves the one entry under `oldKey` to `newKey`. False, with the map
// unchanged, for equal keys, an absent entry or a taken new key.
template <class Map>
bool MoveEntry(Map& map, const typename Map::key_type& oldKey,
               const typename Map::key_type& newKey) {
  if (oldKey == newKey || map.find(oldKey) == map.end()) return false;
  return MoveEntries(map, {{oldKey, newKey}});
}

// What RekeyEntries did: the entries that took a new key (old key, new key)
// in map order, how many kept theirs, and whether the move was made.
template <class Key>
struct RekeyOutcome {
  std::vector<std::pair<Key, Key>> Changes;
  std::size_t Kept = 0;
  bool Moved = false;
};

// The one re-keying walk of the site hierarchy: `newKeyOf(key, object)` gives
// (and may first renew) the key of every entry in map order, and the entries
// whose key changed are then moved together (MoveEntries).
template <class Map, class NewKeyOf>
RekeyOutcome<typename Map::key_type> RekeyEntries(Map& map, NewKeyOf&& newKeyOf) {
  RekeyOutcome<typename Map::key_type> outcome;
  for (auto& [key, object] : map) {
    const typename Map::key_type newKey = newKeyOf(key, object);
    if (newKey == key) {
      ++outcome.Kept;
    } else {
      outcome.Changes.emplace_back(key, newKey);
    }
  }
  outcome.Moved = MoveEntries(map, outcome.Changes);
  return outcome;
}

}  // namespace region_keys
