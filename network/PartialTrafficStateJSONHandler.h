#pragma once

// The JSON reader of one partial traffic state, and the reader of a manager
// file of partial traffic states.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ListText.h"
#include "core/ModelObjectManager.h"
#include "core/ModelObjectReaderHandler.h"
#include "core/NumberText.h"
#include "core/RecordHeader.h"

template <class T>
class PartialTrafficStateJSONHandler : public ModelObjectReaderHandler<T> {
 public:
  using Base = ModelObjectReaderHandler<T>;
  using Base::GetTarget;
  using Base::MemberIs;
  using typename Base::SizeType;

  explicit PartialTrafficStateJSONHandler(T* target = nullptr) : Base(target) {}

  bool Uint(unsigned value) override {
    T* target = GetTarget();
    if (target == nullptr) return false;
    if (MemberIs("Data_Count")) {
      DataCount = value;
    } else if (MemberIs("Base_Year")) {
      target->SetBaseYear(value);
    } else if (MemberIs("Precision")) {
      target->Precision = value < 16 ? value : 16;
    } else if (MemberIs("Default_Op")) {
      if (value < 8) target->Default_Op = value;
    } else if (MemberIs("Flow_Mode")) {
      target->Flow_Mode = value;
    } else {
      return Base::Uint(value);
    }
    return true;
  }

  bool String(const char* text, SizeType length, bool copy) override {
    T* target = GetTarget();
    if (target == nullptr) return false;
    if (InArray) {
      // "A,B,value"; strings of another shape are passed over.
      std::string_view pieces[3];
      std::size_t count = 0;
      ForEachCommaPiece(std::string_view(text, length), [&pieces, &count](std::string_view piece) {
        if (count < 3) pieces[count] = piece;
        ++count;
      });
      if (count == 3) {
        // A node beyond 64 bits, or a negative one, names no node: the read fails rather than
        // take another node for it.
        std::uint64_t aNode = 0;
        std::uint64_t bNode = 0;
        if (!ReadLeadingUInt64(pieces[0], aNode) || !ReadLeadingUInt64(pieces[1], bNode)) {
          return false;
        }
        static_cast<void>(target->AddLinkValue(aNode, bNode, ReadLeadingDouble(pieces[2])));
      }
      return true;
    }
    if (ReadPeriodMember(*this, target->Period, std::string_view(text, length))) {
      return true;
    }
    if (MemberIs("Units")) {
      target->Units = TextUpToNul(text, length);
    } else {
      return Base::String(text, length, copy);  // "Key"; "Type" and others ignored
    }
    return true;
  }

  bool StartArray() override {
    InArray = true;
    return true;
  }
  bool EndArray(SizeType /*elementCount*/) override {
    InArray = false;
    return true;
  }

  bool Bool(bool value) override {
    T* target = GetTarget();
    if (target == nullptr) return false;
    if (MemberIs("UseSci")) target->UseSci = value;
    return true;
  }

  bool Double(double value) override {
    T* target = GetTarget();
    if (target == nullptr) return false;
    if (MemberIs("PCU_Value")) {
      target->PCU_Value = ClampPCUValue(value);
    }
    return true;
  }

 protected:
  bool InArray = false;
  std::uint32_t DataCount = 0;  // kept, not used
};

// The reader of a manager file of partial traffic states; adds nothing.
template <class M>
class PartialTrafficStateManagerJSONHandler : public ManagerBaseReaderHandler<M> {
 public:
  explicit PartialTrafficStateManagerJSONHandler(M* manager = nullptr)
      : ManagerBaseReaderHandler<M>(manager) {}
};
