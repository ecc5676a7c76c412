#pragma once

// The JSON reader of one traffic state. The four lists arrive as arrays of
// strings whose texts, joined, are one comma-separated list. The fleets, PCU
// factors and links are gathered and set when their array closes; the cells,
// by far the longest list, are converted as their strings arrive (a number
// cut between two strings is carried over), so that no copy of the whole
// list is made.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/ModelObjectReaderHandler.h"
#include "network/RecordHeaderRead.h"
#include "network/TrafficRecordText.h"

// The reader's way to the link setter without its reset of the cells.
class TrafficStateTextAccess {
 public:
  // The rows from the pieces of `text` split at ","; true when the whole
  // worked list was entered (when SetLinksFromText resets the cells).
  template <class T>
  static bool EnterLinkKeyList(T& state, std::string_view text) {
    return state.EnterLinkKeyList(text);
  }
};

template <class T>
class TrafficStateJSONHandler : public ModelObjectReaderHandler<T> {
 public:
  using Base = ModelObjectReaderHandler<T>;
  using typename Base::SizeType;
  using Base::GetTarget;
  using Base::MemberIs;

  explicit TrafficStateJSONHandler(T* target = nullptr) : Base(target) {}

  bool Uint(unsigned value) override {
    T* target = GetTarget();
    if (target == nullptr) return false;
    if (MemberIs("Link_Count")) {
      Link_Count = value;
    } else if (MemberIs("Fleet_Count")) {
      Fleet_Count = value;
    } else if (MemberIs("Data_Count")) {
      Data_Count = value;
    } else if (MemberIs("PCU_Count")) {
      PCU_Count = value;
    } else if (MemberIs("Base_Year")) {
      target->SetBaseYear(value);
    } else if (MemberIs("Precision")) {
      target->SetPrecision(value);
    } else if (MemberIs("Default_Op")) {
      if (value <= 7) target->Default_Op = value;
    } else {
      return Base::Uint(value);
    }
    return true;
  }

  bool String(const char* text, SizeType length, bool copy) override {
    T* target = GetTarget();
    if (target == nullptr) return false;
    if (InArray) {
      if (m_cellArray) {
        AddCells(*target, std::string_view(text, length));
      } else {
        ArrayText.append(text, length);
      }
      return true;
    }
    if (record_header::ReadPeriodMember(*this, target->Period, std::string_view(text, length))) {
      return true;
    }
    if (MemberIs("Units")) {
      target->SetUnits(json_detail::TextUpToNul(text, length));
    } else {
      return Base::String(text, length, copy);  // "Key"; "Type" and others ignored
    }
    return true;
  }

  bool Bool(bool value) override {
    T* target = GetTarget();
    if (target != nullptr && MemberIs("UseSci")) target->UseSci = value;
    return true;
  }

  bool StartArray() override {
    T* target = GetTarget();
    if (target != nullptr && !InArray) {
      ArrayText.clear();
      InArray = true;
      m_cellArray = MemberIs("Data");
      if (m_cellArray) {
        m_cellsDue = false;  // the cells are rebuilt from the array
        target->Data.clear();
        // Reserve only what the lists already read can account for.
        const std::size_t cells = target->LinkMap.size() * target->FleetMap.size();
        if (Data_Count == cells) target->Data.reserve(cells);
      }
    }
    return true;
  }

  // The setters' results are not looked at: the validity test at the end decides.
  bool EndArray(SizeType /*elementCount*/) override {
    T* target = GetTarget();
    if (target == nullptr || !InArray) return true;
    if (MemberIs("Fleets")) {
      SettleCells();
      target->SetFleets(ArrayText, Fleet_Count);
    } else if (MemberIs("PCU_Values")) {
      target->SetPCUValuesFromText(ArrayText, PCU_Count);
    } else if (MemberIs("Links")) {
      // SetLinksFromText, its reset of the cells held back: the "Data" array
      // that follows rebuilds them anyway.
      if (!ArrayText.empty() && TrafficStateTextAccess::EnterLinkKeyList(*target, ArrayText) &&
          !target->FleetMap.empty()) {
        m_cellsDue = true;
        m_zeroCellsDue = target->LinkMap.size() * target->FleetMap.size();
      }
    } else if (m_cellArray) {
      traffic_text::AppendCommaSeparatedDoubles(ArrayText, target->Data);  // the last piece
    }
    InArray = false;
    m_cellArray = false;
    return true;
  }

  // The strings come from a text with traffic_text::ReadAheadBytes readable
  // bytes behind its end (a text parsed in place): cells are then converted
  // where they stand.
  void SetStringsHaveReadAhead(bool readAhead) { m_readAhead = readAhead; }

  // Completes what the events held back: the cells that setting the links
  // resets to 0.0 when no "Data" array rebuilt them since. Called once the
  // parse has ended, completed or not, before the state is looked at.
  void SettleCells() {
    T* target = GetTarget();
    if (target != nullptr && m_cellsDue) target->Data.assign(m_zeroCellsDue, 0.0);
    m_cellsDue = false;
  }

 protected:
  // Converts the complete pieces of the carried text and `chunk`; the piece
  // after the last comma is carried to the next string.
  void AddCells(T& target, std::string_view chunk) {
    if (!ArrayText.empty()) {  // a piece cut between two strings
      const std::size_t comma = chunk.find(',');
      if (comma == std::string_view::npos) {
        ArrayText.append(chunk);
        return;
      }
      ArrayText.append(chunk.substr(0, comma));
      traffic_text::AppendCommaSeparatedDoubles(ArrayText, target.Data);
      ArrayText.clear();
      chunk.remove_prefix(comma + 1);
    }
    if (chunk.empty()) return;
    std::size_t lastComma = chunk.size() - 1;  // the writer ends every string but the last with ","
    if (chunk[lastComma] != ',') {
      lastComma = chunk.rfind(',');
      if (lastComma == std::string_view::npos) {
        ArrayText.assign(chunk);
        return;
      }
      ArrayText.assign(chunk.substr(lastComma + 1));
    }
    if (m_readAhead) {
      traffic_text::AppendCommaSeparatedDoublesPadded(chunk.substr(0, lastComma), target.Data);
    } else {
      traffic_text::AppendCommaSeparatedDoubles(chunk.substr(0, lastComma), target.Data);
    }
  }

  // Whether setting the links left m_zeroCellsDue cells of 0.0 due (none
  // when the links are set from texts that are all empty).
  bool m_cellsDue = false;
  std::size_t m_zeroCellsDue = 0;
  bool m_readAhead = false;
  bool m_cellArray = false;
  bool InArray = false;
  std::string ArrayText;
  std::uint32_t Data_Count = 0;
  std::uint32_t Link_Count = 0;
  std::uint32_t Fleet_Count = 0;
  std::uint32_t PCU_Count = 0;
};
