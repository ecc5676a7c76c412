#pragma once

// Speed-flow curves: a link's speed (km/h) and travel cost (seconds) from its
// PCU flow. COBA simple-speed curves (piecewise, with the built-in road
// types), BPR curves, and the centroid curve of zone connectors (always 0).

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "core/ModelObject.h"
#include "core/ModelObjectReaderHandler.h"
#include "core/NumberText.h"

class SpeedFlowCurve : public ModelObject {
 public:
  explicit SpeedFlowCurve(std::uint64_t id1 = 0, std::uint64_t id2 = 0,
                          std::string key = UndefinedString);
  ~SpeedFlowCurve() override = default;

  // CopyFrom, unless the source is null or this curve. The classes below
  // copy only from a curve of their own class.
  virtual void Copy(const SpeedFlowCurve* source);
  // Speed in km/h at the PCU flow.
  [[nodiscard]] virtual double GetSpeed(double pcuFlow) const = 0;
  // Travel time in seconds over a link of the given length in metres.
  [[nodiscard]] virtual double GetCost(double pcuFlow, double lengthMetres) const = 0;
  // Sets the curve from the 14 comma-separated fields of a table line (the
  // line without its keyword): ID1, ID2, Key, Name, then the class's numbers.
  // False, with the curve unchanged, for another field count, an ID that is
  // not an unsigned 64-bit number or a negative lane count. Does not validate.
  virtual bool InitialiseFromCSV(const std::string& text) = 0;
};

class COBASimpleSpeed : public SpeedFlowCurve {
 public:
  COBASimpleSpeed();
  ~COBASimpleSpeed() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "COBASimpleSpeed"; }
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  [[nodiscard]] bool IsValid() const override;
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;
  void Copy(const SpeedFlowCurve* source) override;
  [[nodiscard]] double GetSpeed(double pcuFlow) const override;
  [[nodiscard]] double GetCost(double pcuFlow, double lengthMetres) const override;
  bool InitialiseFromCSV(const std::string& text) override;

  std::string Name = UndefinedString;
  double Speed_0 = 116.0;
  double Speed_1 = 109.5;
  double Speed_2 = 45.0;
  double Free_Flow = 1200.0;
  double Capacity = 2520.0;
  double Length = 10.0;
  double Power = 3.81;
  double Lane_Width = 3.75;
  std::uint32_t Lane_Count = 6;
  bool Dual = true;
};

class BPRFunction : public SpeedFlowCurve {
 public:
  BPRFunction();
  ~BPRFunction() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "BPRFunction"; }
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  [[nodiscard]] bool IsValid() const override;
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;
  void Copy(const SpeedFlowCurve* source) override;
  [[nodiscard]] double GetSpeed(double pcuFlow) const override;
  [[nodiscard]] double GetCost(double pcuFlow, double lengthMetres) const override;
  bool InitialiseFromCSV(const std::string& text) override;

  std::string Name = UndefinedString;
  double Ta = 31.0;    // free-flow travel time, seconds per kilometre
  double Ca = 2520.0;  // capacity, PCU flow
};

class CentroidFunction : public SpeedFlowCurve {
 public:
  CentroidFunction();
  ~CentroidFunction() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "CentroidFunction"; }
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;
  void Copy(const SpeedFlowCurve* source) override;
  [[nodiscard]] double GetSpeed(double pcuFlow) const override;
  [[nodiscard]] double GetCost(double pcuFlow, double lengthMetres) const override;
  bool InitialiseFromCSV(const std::string& text) override;
};

// The full copy of a curve that a manager's CopyObjects makes.
template <>
struct ModelObjectFullCopy<SpeedFlowCurve> {
  static void Apply(SpeedFlowCurve& target, const SpeedFlowCurve& source) { target.Copy(&source); }
};

// ---- JSON handlers ----------------------------------------------------------------

// "Name" of COBA and BPR curves: the text, or "UNDEFINED!" when empty.
template <class T>
class CurveNameJSONHandler : public ModelObjectReaderHandler<T> {
 public:
  using Base = ModelObjectReaderHandler<T>;
  using typename Base::SizeType;
  explicit CurveNameJSONHandler(T* target = nullptr) : Base(target) {}

  bool String(const char* text, SizeType length, bool copy) override {
    T* target = this->GetTarget();
    if (target == nullptr) return false;
    if (this->MemberIs("Name")) {
      target->Name = length == 0 ? std::string(UndefinedString) : TextUpToNul(text, length);
      return true;
    }
    return Base::String(text, length, copy);
  }
};

template <class T>
class COBASimpleSpeedJSONHandler : public CurveNameJSONHandler<T> {
 public:
  using Base = CurveNameJSONHandler<T>;
  explicit COBASimpleSpeedJSONHandler(T* target = nullptr) : Base(target) {}

  bool Uint(unsigned value) override {
    T* target = this->GetTarget();
    if (target == nullptr) return false;
    if (this->MemberIs("Lane_Count")) {
      target->Lane_Count = Clamp<std::uint32_t>(value, 1, 10);
      return true;
    }
    return Base::Uint(value);
  }
  bool Uint64(std::uint64_t value) override {
    T* target = this->GetTarget();
    if (target == nullptr) return false;
    if (this->MemberIs("Lane_Count")) {
      target->Lane_Count = 10;  // beyond 32 bits, so above the upper bound
      return true;
    }
    return Base::Uint64(value);
  }
  bool Bool(bool value) override {
    T* target = this->GetTarget();
    if (target == nullptr) return false;
    if (this->MemberIs("Dual")) target->Dual = value;
    return true;
  }
  bool Double(double value) override {
    T* target = this->GetTarget();
    if (target == nullptr) return false;
    if (this->MemberIs("Free_Flow")) {
      target->Free_Flow = Clamp(value, 0.1, 10000.0);
    } else if (this->MemberIs("Capacity")) {
      target->Capacity = Clamp(value, 0.1, 10000.0);
    } else if (this->MemberIs("Speed_0")) {
      target->Speed_0 = Clamp(value, 0.1, 1000.0);
    } else if (this->MemberIs("Speed_1")) {
      target->Speed_1 = Clamp(value, 0.1, 1000.0);
    } else if (this->MemberIs("Speed_2")) {
      target->Speed_2 = Clamp(value, 0.1, 1000.0);
    } else if (this->MemberIs("Length")) {
      target->Length = Clamp(value, 0.1, 100.0);
    } else if (this->MemberIs("Power")) {
      if (value > 0.0) target->Power = value;
    } else if (this->MemberIs("Lane_Width")) {
      target->Lane_Width = Clamp(value, 1.0, 20.0);
    }
    return true;
  }

 private:
  template <class V>
  static V Clamp(V value, V low, V high) {
    return value > high ? high : (value < low ? low : value);
  }
};

template <class T>
class BPRFunctionJSONHandler : public CurveNameJSONHandler<T> {
 public:
  using Base = CurveNameJSONHandler<T>;
  explicit BPRFunctionJSONHandler(T* target = nullptr) : Base(target) {}

  bool Double(double value) override {
    T* target = this->GetTarget();
    if (target == nullptr) return false;
    if (this->MemberIs("Ta")) {
      target->Ta = value > 2000.0 ? 2000.0 : (value < 0.1 ? 0.1 : value);
    } else if (this->MemberIs("Ca")) {
      target->Ca = value > 5000.0 ? 5000.0 : (value < 0.1 ? 0.1 : value);
    }
    return true;
  }
};

template <class T>
class CentroidFunctionJSONHandler : public ModelObjectReaderHandler<T> {
 public:
  explicit CentroidFunctionJSONHandler(T* target = nullptr) : ModelObjectReaderHandler<T>(target) {}
};
