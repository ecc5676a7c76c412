#pragma once

// The JSON reader of one traffic state. The four lists arrive as arrays of
// strings whose texts, joined, are one comma-separated list. The fleets, PCU
// factors and links are gathered and set when their array closes; the cells,
// by far the longest list, are converted as their strings arrive (a number
// cut between two strings is carried over), so that no copy of the whole
// list is made.
//
// Cells exist only as the "Data" array brings them: a state whose lists
// declare more cells than its data fills (a missing "Data" among them) is
// left short, and so invalid, instead of being filled with zeros the file
// never held. Setting a list after "Data" drops the cells read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ModelObjectReaderHandler.h"
#include "core/NumberListText.h"
#include "core/RecordHeader.h"

// The reader's way to the list setters without their reset of the cells.
class TrafficStateTextAccess {
 public:
  // The rows from the pieces of `text` split at ",".
  template <class T>
  static void EnterLinkKeyList(T& state, std::string_view text) {
    static_cast<void>(state.EnterLinkKeyList(text));
  }
  // The columns from the pieces of `text` split at ",".
  template <class T>
  static void EnterFleetList(T& state, std::string_view text) {
    static_cast<void>(state.EnterFleetList(text));
  }
};

template <class T>
class TrafficStateJSONHandler : public ModelObjectReaderHandler<T> {
 public:
  using Base = ModelObjectReaderHandler<T>;
  using Base::GetTarget;
  using Base::MemberIs;
  using typename Base::SizeType;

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
    if (ReadPeriodMember(*this, target->Period, std::string_view(text, length))) {
      return true;
    }
    if (MemberIs("Units")) {
      target->SetUnits(TextUpToNul(text, length));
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
        target->Data.clear();
        // Reserve only what both the lists already read and the text can account for (a cell
        // takes at least a digit and its comma).
        const std::size_t cells = target->LinkMap.size() * target->FleetMap.size();
        if (Data_Count == cells) target->Data.reserve(std::min(cells, m_textSize / 2 + 1));
      }
    }
    return true;
  }

  // The setters' results are not looked at: the validity test at the end decides.
  bool EndArray(SizeType /*elementCount*/) override {
    T* target = GetTarget();
    if (target == nullptr || !InArray) return true;
    if (MemberIs("Fleets")) {
      target->Data.clear();
      TrafficStateTextAccess::EnterFleetList(*target, ArrayText);
    } else if (MemberIs("PCU_Values")) {
      target->SetPCUValuesFromText(ArrayText, PCU_Count);
    } else if (MemberIs("Links")) {
      target->Data.clear();
      if (!ArrayText.empty()) TrafficStateTextAccess::EnterLinkKeyList(*target, ArrayText);
    } else if (m_cellArray) {
      AppendNumberList(ArrayText, target->Data);  // the last piece
    }
    InArray = false;
    m_cellArray = false;
    return true;
  }

  // The strings come from a text with NumberListReadAhead readable bytes behind its end (a text
  // parsed in place): cells are then converted where they stand.
  void SetStringsHaveReadAhead(bool readAhead) { m_readAhead = readAhead; }
  // The size of the whole text, which bounds what the cells may reserve.
  void SetTextSize(std::size_t bytes) { m_textSize = bytes; }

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
      AppendNumberList(ArrayText, target.Data);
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
      AppendNumberListPadded(chunk.substr(0, lastComma), target.Data);
    } else {
      AppendNumberList(chunk.substr(0, lastComma), target.Data);
    }
  }

  std::size_t m_textSize = 0;
  bool m_readAhead = false;
  bool m_cellArray = false;
  bool InArray = false;
  std::string ArrayText;
  std::uint32_t Data_Count = 0;
  std::uint32_t Link_Count = 0;
  std::uint32_t Fleet_Count = 0;
  std::uint32_t PCU_Count = 0;
};
