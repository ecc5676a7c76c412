/*
 * Resolves the object a timetable file event names: the packed key is unpacked and looked up in
 * the region, and the event type picks which of the found pointers becomes the event's weak
 * reference.
 */
#include "region/SimulationEventManager.h"

#include "region/Region.h"
#include "region/RegionObjectID.h"

WeakPtr<ModelObject> SimulationEventManager::FindEventObject(
    const TimetableEventEntry& event) const {
  // A missing region or a type without a region object skips the lookup.
  if (RegionRef == nullptr || !IsRegionObjectEventType(event.TypeID)) return {};
  const RegionObjectPointers found = RegionRef->FindObjects(UnpackObjectKey(event.ID1, event.ID2));
  switch (event.TypeID) {
    case EventSiteStart: return WeakPtr<ModelObject>(found.SiteObject);
    case EventProcessStart: return WeakPtr<ModelObject>(found.ProcessObject);
    case EventPhaseStart: return WeakPtr<ModelObject>(found.PhaseObject);
    case EventPhaseOutboundStart:
    case EventPhaseInboundStart: return WeakPtr<ModelObject>(found.StateObject);
    default:
      // The ends and the phase OD matrices name no object of their own.
      return {};
  }
}
