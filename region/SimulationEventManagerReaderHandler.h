/*
 * Streams a timetable file through rapidjson's SAX callbacks into the table M. Key keeps the
 * current member name, and Depth (starting at -1, raised by each object) picks which record a
 * scalar feeds: the table's fields at 0, the period record at 1, the event record at 2. Closing an
 * event object appends it to the period, and closing a period object hands the period to
 * AddPeriod.
 */
#pragma once

// The event handler that reads a timetable file into a simulation event
// table: the top-level members, then each period object (depth 1) with its
// event objects (depth 2); each finished period goes to the table's
// AddPeriod. Arrays do not count as depth.

#include <cstdint>
#include <string>

#include <rapidjson/encodings.h>
#include <rapidjson/reader.h>

#include "core/ModelObjectReaderHandler.h"
#include "core/StringUtils.h"
#include "region/SimulationEvent.h"

template <class M>
class SimulationEventManagerReaderHandler
    : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>,
                                          SimulationEventManagerReaderHandler<M>> {
 public:
  using SizeType = rapidjson::SizeType;

  explicit SimulationEventManagerReaderHandler(M* target = nullptr) : Target(target) {}
  SimulationEventManagerReaderHandler(const SimulationEventManagerReaderHandler&) = delete;
  SimulationEventManagerReaderHandler& operator=(const SimulationEventManagerReaderHandler&) =
      delete;
  virtual ~SimulationEventManagerReaderHandler() = default;

  virtual bool Bool(bool value) {
    if (Target == nullptr) return false;
    if (Depth == 0 && MemberIs("Use_Files")) Target->Use_Files = value;
    return true;
  }

  virtual bool Uint(unsigned value) {
    if (Target == nullptr) return false;
    if (Depth == 0) {
      if (MemberIs("Object_Count")) {
        Target->DeclaredPeriodCount = value;
      } else if (MemberIs("Create_Mask")) {
        Target->Create_Mask = value;
      }
    } else if (Depth == 1) {
      if (MemberIs("Object_Count")) {
        // The period's own Object_Count is kept and later passed to AddPeriod as its expected
        // count.
        DeclaredEventCount = value;
      } else if (MemberIs("ID")) {
        Period.ID = value;
      }
    } else if (Depth == 2) {
      if (MemberIs("TypeID")) {
        Event.TypeID = value;
      } else {
        // rapidjson reports values that fit 32 bits through Uint and larger ones through Uint64,
        // so both callbacks route ID1 and ID2 to SetEventIdentifier.
        SetEventIdentifier(value);
      }
    }
    return true;
  }

  virtual bool Uint64(std::uint64_t value) {
    if (Target == nullptr) return false;
    if (Depth == 2) SetEventIdentifier(value);
    return true;
  }

  virtual bool String(const char* text, SizeType length, bool /*copy*/) {
    if (Target == nullptr) return false;
    // The string right after a Type key is consumed here as the type name, so it never reaches the
    // Start, End or Key handling.
    if (TypeNamePending) {
      TypeName = json_detail::TextUpToNul(text, length);
      TypeNamePending = false;
      return true;
    }
    if (Depth == 1) {
      const std::string value = json_detail::TextUpToNul(text, length);
      if (MemberIs("Start")) {
        Period.Period.Window.SetStartString(value);
      } else if (MemberIs("End")) {
        Period.Period.Window.SetEndString(value);
      }
    } else if (Depth == 2 && MemberIs("Key")) {
      Event.Key = json_detail::TextUpToNul(text, length);
    }
    return true;
  }

  virtual bool StartObject() {
    if (Target == nullptr) return false;
    // The top-level object moves Depth from -1 to 0; period objects reach 1 and event objects 2.
    ++Depth;
    if (Depth == 1) {
      Period.Events.clear();
    } else if (Depth == 2) {
      // Each event starts with zero type and identifiers, but Key keeps the previous event's text
      // when a record has none.
      Event.TypeID = 0;
      Event.ID1 = 0;
      Event.ID2 = 0;
    }
    return true;
  }

  virtual bool Key(const char* text, SizeType length, bool /*copy*/) {
    if (Target == nullptr) return false;
    MemberName.assign(text, length);
    // Only a Type inside a period or event is flagged; a top-level Type string falls through to
    // the depth checks and is ignored.
    if (Depth >= 1 && MemberIs("Type")) TypeNamePending = true;
    return true;
  }

  virtual bool EndObject(SizeType /*memberCount*/) {
    if (Target == nullptr) return false;
    if (Depth == 2) {
      // The event is copied into the list, so resetting it at the next StartObject leaves stored
      // entries alone.
      Period.Events.push_back(Event);
    } else if (Depth == 1) {
      // AddPeriod's answer is dropped; ReadFromFile judges the read from the declared and held
      // period counts.
      Target->AddPeriod(Period, DeclaredEventCount);
    }
    --Depth;
    return true;
  }

  virtual void SetTarget(M* target) { Target = target; }

 private:
  [[nodiscard]] bool MemberIs(const char* name) const {
    return StringNaturalCompare(MemberName.c_str(), name) == 0;
  }

  void SetEventIdentifier(std::uint64_t value) {
    if (MemberIs("ID1")) {
      Event.ID1 = value;
    } else if (MemberIs("ID2")) {
      Event.ID2 = value;
    }
  }

  std::string MemberName;
  bool TypeNamePending = false;
  std::int32_t Depth = -1;
  std::uint32_t DeclaredEventCount = 0;
  M* Target = nullptr;
  std::string TypeName;
  TimetableEventEntry Event;
  // The window starts as the default TimePeriod and, like ID, carries over
  // from one period to the next.
  TimetablePeriodEntry Period;
};
