#include "region/SimulationEventManager.h"

WeakPtr<ModelObject> SimulationEventManager::FindEventObject(
    const TimetableEventEntry& event) const {
  if (RegionRef == nullptr) return {};
  switch (event.TypeID) {
    default:
      return {};
  }
}
