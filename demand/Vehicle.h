#pragma once

// One vehicle type of the model: the key by which fleets name it, its class,
// fuel and EURO emission class (bit sets), its passenger-car units and its
// speed limits.

#include <cstdint>
#include <ostream>
#include <string>

#include "core/ErrorManager.h"
#include "core/ModelObject.h"
#include "core/ModelObjectReaderHandler.h"
#include "core/StringConstants.h"

// Bit values of Vehicle::GetClass (5 bits).
enum class VehicleClass : std::uint32_t {
  Car = 1,
  LGV = 2,
  HGV = 4,
  PSV = 8,
  PTW = 16,
  All = 31,
};

// Bit values of Vehicle::GetFuel (10 bits).
enum class VehicleFuel : std::uint32_t {
  Petrol = 1,
  Diesel = 2,
  LPG = 4,
  CNG = 8,
  E85 = 16,
  BioDiesel = 32,
  HybridPetrol = 64,
  HybridDiesel = 128,
  Electric = 256,
  Hydrogen = 512,
  All = 1023,
};

// Bit values of Vehicle::GetEURO (12 bits).
enum class EUROClass : std::uint32_t {
  PreEuro = 1,
  Euro1 = 2,
  Euro2 = 4,
  Euro3 = 8,
  Euro4 = 16,
  Euro5 = 32,
  Euro5b = 64,
  Euro6 = 128,
  Euro6b = 256,
  Euro6c = 512,
  Euro6d = 1024,
  Unknown = 2048,
  All = 4095,
};

class Vehicle : public ModelObject, public ErrorManager {
 public:
  static constexpr std::uint32_t ClassMask = 0x1f;
  static constexpr std::uint32_t FuelMask = 0x3ff;
  static constexpr std::uint32_t EUROMask = 0xfff;
  static constexpr std::uint32_t SpeedLimit = 140;
  static constexpr double MaxPCUValue = 10.0;
  // Fields of one line of the vehicle table.
  static constexpr std::uint32_t CSVFieldCount = 9;

  Vehicle();
  Vehicle(const Vehicle&) = default;
  Vehicle& operator=(const Vehicle&) = default;
  ~Vehicle() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "Vehicle"; }
  // Resets the vehicle, then reads it; the result is IsValid.
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  // Class, fuel and EURO class each hold a bit. The key is not tested.
  [[nodiscard]] bool IsValid() const override;
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;

  // Name and Key "UNDEFINED!", identifiers 0, no bits, PCU 0.0, speeds 0.
  void Reset();
  void SetName(const std::string& name);
  // Set the bit set from a keyword (any case, white space ignored); false,
  // with a message, for an empty text or an unknown keyword.
  bool SetClass(const std::string& text);
  bool SetFuel(const std::string& text);
  bool SetEURO(const std::string& text);
  // Resets the vehicle and sets it from one line of the vehicle table; the
  // result is IsValid (and false for a negative speed).
  bool InitialiseFromCSV(const std::string& line);
  // The full copy: identity, name, bit sets, PCU value and speeds.
  void Copy(const Vehicle* other);

  [[nodiscard]] const std::string& GetName() const { return m_name; }
  [[nodiscard]] std::uint32_t GetClass() const { return m_class; }
  [[nodiscard]] std::uint32_t GetFuel() const { return m_fuel; }
  [[nodiscard]] std::uint32_t GetEURO() const { return m_euro; }
  [[nodiscard]] double GetPCUValue() const { return m_pcuValue; }
  [[nodiscard]] std::uint32_t GetMinSpeed() const { return m_minSpeed; }
  [[nodiscard]] std::uint32_t GetMaxSpeed() const { return m_maxSpeed; }

  // Keep the low bits of a number.
  void SetClassBits(std::uint64_t bits) { m_class = static_cast<std::uint32_t>(bits) & ClassMask; }
  void SetFuelBits(std::uint64_t bits) { m_fuel = static_cast<std::uint32_t>(bits) & FuelMask; }
  void SetEUROBits(std::uint64_t bits) { m_euro = static_cast<std::uint32_t>(bits) & EUROMask; }
  // Limited to 0.0 ... 10.0; not a number gives 0.0.
  void SetPCUValue(double value);
  // Limited to at most 140.
  void SetMinSpeed(std::uint64_t speed);
  void SetMaxSpeed(std::uint64_t speed);

 private:
  void Report(MessageLevel level, const char* method, const std::string& message);

  std::string m_name = UndefinedString;
  std::uint32_t m_class = 0;
  std::uint32_t m_fuel = 0;
  std::uint32_t m_euro = 0;
  double m_pcuValue = 1.0;
  std::uint32_t m_minSpeed = 0;
  std::uint32_t m_maxSpeed = SpeedLimit;
};

template <>
struct ModelObjectFullCopy<Vehicle> {
  static void Apply(Vehicle& target, const Vehicle& source) { target.Copy(&source); }
};

// Reads one vehicle. Whole numbers are accepted for "PCU_Value" (the base
// handler passes them on to Double).
template <class T>
class VehicleJSONHandler : public ModelObjectReaderHandler<T> {
  using Base = ModelObjectReaderHandler<T>;

 public:
  using typename Base::SizeType;

  explicit VehicleJSONHandler(T* target = nullptr) : Base(target) {}

  bool Uint(unsigned value) override {
    T* vehicle = this->GetTarget();
    if (vehicle == nullptr) return false;
    if (ReadBits(*vehicle, value)) return true;
    if (this->MemberIs("Min_Speed")) {
      vehicle->SetMinSpeed(value);
    } else if (this->MemberIs("Max_Speed")) {
      vehicle->SetMaxSpeed(value);
    } else {
      return Base::Uint(value);
    }
    return true;
  }

  bool Uint64(std::uint64_t value) override {
    T* vehicle = this->GetTarget();
    if (vehicle == nullptr) return false;
    if (ReadBits(*vehicle, value)) return true;
    return Base::Uint64(value);
  }

  bool String(const char* text, SizeType length, bool copy) override {
    T* vehicle = this->GetTarget();
    if (vehicle == nullptr) return false;
    if (this->MemberIs("Name")) {
      vehicle->SetName(TextUpToNul(text, length));
      return true;
    }
    return Base::String(text, length, copy);
  }

  bool Double(double value) override {
    T* vehicle = this->GetTarget();
    if (vehicle == nullptr) return false;
    if (this->MemberIs("PCU_Value")) vehicle->SetPCUValue(value);
    return true;
  }

 private:
  // "Class", "Fuel" or "EURO" from either unsigned event; false for any
  // other member.
  bool ReadBits(T& vehicle, std::uint64_t value) {
    if (this->MemberIs("Class")) {
      vehicle.SetClassBits(value);
    } else if (this->MemberIs("Fuel")) {
      vehicle.SetFuelBits(value);
    } else if (this->MemberIs("EURO")) {
      vehicle.SetEUROBits(value);
    } else {
      return false;
    }
    return true;
  }
};
