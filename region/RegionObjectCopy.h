#pragma once

// The copy that sites, processes and process phases share.

#include "core/ModelObject.h"

namespace region_copy {

// Nothing for a null source or the object itself. Otherwise Key, ID1 and ID2,
// deep copies of the children (the manager's CopyObjects), Description, the
// period (window and mask) and the identifiers the object has (SiteID, then
// ProcessID and PhaseID); then `own()` copies what only this kind of object
// has.
template <class Object, class Own>
void CopyObject(Object& target, const Object* source, Own&& own) {
  if (source == nullptr || source == &target) return;
  target.ModelObject::CopyFrom(*source);
  static_cast<void>(target.CopyObjects(*source));
  target.Description = source->Description;
  target.Period.Window = source->Period.Window;
  target.Period.Mask = source->Period.Mask;
  target.SiteID = source->SiteID;
  if constexpr (requires { target.ProcessID; }) target.ProcessID = source->ProcessID;
  if constexpr (requires { target.PhaseID; }) target.PhaseID = source->PhaseID;
  own();
}

// CopyFrom of any model object: the full copy (target.CopyFrom(const
// Object*)) when `source` is an Object, its identity alone otherwise.
template <class Object>
void CopyFromModelObject(Object& target, const ModelObject& source) {
  if (const auto* same = dynamic_cast<const Object*>(&source)) {
    target.CopyFrom(same);
  } else {
    target.ModelObject::CopyFrom(source);
  }
}

}  // namespace region_copy
