#pragma once

// How the results of one pollutant are scaled and written for one kind of
// output (hourly states, summary, ADMS tables): units text, decimals,
// notation and scale factor. Keyed by the pollutant name.

#include <cstdint>
#include <ostream>
#include <string>

#include "core/ModelObject.h"
#include "core/ModelObjectReaderHandler.h"
#include "core/StringConstants.h"

class PollutantUnit : public ModelObject {
 public:
  // Decimals above this are refused by IsValid.
  static constexpr std::uint32_t MaxPrecision = 8;

  explicit PollutantUnit(double scaleFactor = 1.0);
  PollutantUnit(const PollutantUnit&) = default;
  PollutantUnit& operator=(const PollutantUnit&) = default;
  ~PollutantUnit() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "PollutantUnit"; }
  // Fills the unit from one JSON object; the result is IsValid.
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  // Key not empty ("UNDEFINED!" is accepted), ScaleFactor above 0, Precision 0..8.
  [[nodiscard]] bool IsValid() const override;
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;

  // The full copy: identity, notation, decimals, scale factor and units.
  // Nothing happens for a null pointer or the unit itself.
  void Copy(const PollutantUnit* other);

  bool UseSci = false;
  std::uint32_t Precision = 4;
  double ScaleFactor = 1.0;
  std::string Units = UndefinedString;
};

template <>
struct ModelObjectFullCopy<PollutantUnit> {
  static void Apply(PollutantUnit& target, const PollutantUnit& source) { target.Copy(&source); }
};

// Reads one unit: "Precision" (unsigned), "Units", "UseSci" and
// "ScaleFactor" besides Key, ID1 and ID2. "ScaleFactor" is read from any
// JSON number, whole numbers included (the base handler passes them on to
// Double); a negative "Precision" is ignored.
template <class T>
class PollutantUnitJSONHandler : public ModelObjectReaderHandler<T> {
  using Base = ModelObjectReaderHandler<T>;

 public:
  using typename Base::SizeType;

  explicit PollutantUnitJSONHandler(T* target = nullptr) : Base(target) {}

  bool Uint(unsigned value) override {
    T* unit = this->GetTarget();
    if (unit == nullptr) return false;
    if (this->MemberIs("Precision")) {
      unit->Precision = value;
      return true;
    }
    return Base::Uint(value);
  }

  bool String(const char* text, SizeType length, bool copy) override {
    T* unit = this->GetTarget();
    if (unit == nullptr) return false;
    if (this->MemberIs("Units")) {
      unit->Units = json_detail::TextUpToNul(text, length);
      return true;
    }
    return Base::String(text, length, copy);
  }

  bool Bool(bool value) override {
    T* unit = this->GetTarget();
    if (unit == nullptr) return false;
    if (this->MemberIs("UseSci")) unit->UseSci = value;
    return true;
  }

  bool Double(double value) override {
    T* unit = this->GetTarget();
    if (unit == nullptr) return false;
    if (this->MemberIs("ScaleFactor")) unit->ScaleFactor = value;
    return true;
  }
};
