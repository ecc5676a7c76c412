#pragma once

// The JSON reader of the members that sites, processes and process phases
// write about themselves ("Key", "Description", "Start", "End", "Mask",
// "ID1", "ID2" and their identifiers), on top of the manager reader that
// hands their children (the elements of "Objects") to their AddObjectFromJSON.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/ModelObjectManager.h"
#include "core/ModelObjectReaderHandler.h"
#include "core/RecordHeader.h"
#include "region/RegionObjectID.h"

template <class M, class Base = ManagerBaseReaderHandler<M>>
class RegionObjectJSONHandler : public Base {
 public:
  using typename Base::SizeType;

  explicit RegionObjectJSONHandler(M* object = nullptr) : Base(object) {}

  bool Uint(unsigned value) override {
    if (this->Manager == nullptr) return false;
    if (this->Depth == 0) {
      const NumberRead read = ReadOwnNumber(value);
      if (read != NumberRead::NotOwn) return read == NumberRead::Taken;
    }
    return Base::Uint(value);
  }

  bool Uint64(std::uint64_t value) override {
    if (this->Manager == nullptr) return false;
    if (this->Depth == 0) {
      const NumberRead read = ReadOwnNumber(value);
      if (read != NumberRead::NotOwn) return read == NumberRead::Taken;
    }
    return Base::Uint64(value);
  }

  bool String(const char* text, SizeType length, bool copy) override {
    if (this->Manager == nullptr) return false;
    if (this->Depth == 0) {
      M& object = *this->Manager;
      if (this->MemberIs("Key")) {
        object.Key = json_detail::TextUpToNul(text, length);
        return true;
      }
      if (this->MemberIs("Description")) {
        object.Description = json_detail::TextUpToNul(text, length);
        return true;
      }
      // A date-time that does not parse keeps its bound; a bad mask is passed over.
      if (ReadPeriodMember(*this, object.Period, std::string_view(text, length))) return true;
    }
    return Base::String(text, length, copy);
  }

 protected:
  enum class NumberRead { NotOwn, Taken, Refused };

  // "ID1", "ID2" and the identifiers of the object. An identifier beyond 16
  // bits is refused (the parse stops) rather than cut to its low bits.
  NumberRead ReadOwnNumber(std::uint64_t value) {
    M& object = *this->Manager;
    if (this->MemberIs("ID1")) {
      object.ID1 = value;
      return NumberRead::Taken;
    }
    if (this->MemberIs("ID2")) {
      object.ID2 = value;
      return NumberRead::Taken;
    }
    if (this->MemberIs("SiteID")) return SetIdentifier(object.SiteID, value);
    if constexpr (requires { object.ProcessID; }) {
      if (this->MemberIs("ProcessID")) return SetIdentifier(object.ProcessID, value);
    }
    if constexpr (requires { object.PhaseID; }) {
      if (this->MemberIs("PhaseID")) return SetIdentifier(object.PhaseID, value);
    }
    return NumberRead::NotOwn;
  }

 private:
  static NumberRead SetIdentifier(std::uint16_t& identifier, std::uint64_t value) {
    if (value > MaxRegionObjectIdentifier) return NumberRead::Refused;
    identifier = static_cast<std::uint16_t>(value);
    return NumberRead::Taken;
  }
};
