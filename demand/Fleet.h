#pragma once

// A vehicle mix that changes from year to year: one table of yearly shares
// per vehicle type, keyed by the vehicle type's key.

#include <cstdint>
#include <ostream>
#include <string>

#include "core/ErrorManager.h"
#include "core/ModelObject.h"
#include "demand/AnnualDataTableManager.h"

class VehicleManager;

class Fleet : public AnnualDataTableManager, public ModelObject, public ErrorManager {
 public:
  // Years that an element line may name: the model's 51-year range.
  static constexpr std::int32_t FirstYear = 2000;
  static constexpr std::int32_t LastYear = 2050;

  Fleet();
  ~Fleet() override = default;

  // The ModelObject part's writer (base members only) stays reachable.
  using ModelObject::WriteToJSON;

  [[nodiscard]] std::string GetTypeName() const override { return "Fleet"; }

  // Manager part. Replaces the elements by those of a fleet JSON file; true
  // when the parse completed and IsValid holds. Reports nothing.
  [[nodiscard]] bool ReadFromFile(const std::string& fileName) override;
  // The fleet's JSON form: "Type", "ID1", "ID2", "Key", "Name", then the
  // manager's members with the element tables. `braces` is not looked at.
  bool WriteToJSON(std::ostream& stream, std::uint32_t level, bool braces) const override;
  // An element table whose years lie outside the model's range is refused
  // with a message.
  bool AddObjectFromJSON(const std::string& typeName, const std::string& text) override;

  // ModelObject part.
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  // "Object_Count" not 0 and equal to the number of elements.
  [[nodiscard]] bool IsValid() const override;
  void Print(std::uint32_t flags) const override;
  // Diagnostic hook; no output.
  void Dump(std::uint32_t flags) const;

  // The full copy: identity, elements and name. Nothing for null or this fleet.
  void Copy(const Fleet* other);

  void SetName(const std::string& name);
  [[nodiscard]] const std::string& GetName() const { return m_name; }

  // Adds one element from "vehicle key, first year, last year, shares...".
  bool InitialiseElementFromCSV(const std::string& text);

  // Sum of the elements' shares in a year; elements that do not cover the
  // year add nothing, so a year outside the fleet's period gives 0.0.
  [[nodiscard]] double GetYearTotal(std::uint32_t year) const;
  // Scales the year's shares to a sum of 1; false (with a warning) when the
  // total is not above 0.
  bool Normalise(std::uint32_t year);
  // Share-weighted PCU value of one vehicle of the fleet in a year;
  // normalises the year first when its total is off 1 by more than 0.01. 0.0
  // without elements or vehicle types, for a year outside the fleet's period
  // and when an element's vehicle type is missing.
  [[nodiscard]] double GetPCUValue(std::uint32_t year, const VehicleManager& vehicles);
  // Every element names a vehicle type of the manager; a fleet without
  // elements fails.
  bool CheckFleet(const VehicleManager& vehicles);

  // The first element in key order, or null without elements.
  [[nodiscard]] const AnnualDataTable* GetFirstElement() const;

 private:
  void Report(MessageLevel level, const char* method, const std::string& message);

  std::string m_name = UndefinedString;
};

template <>
struct ModelObjectFullCopy<Fleet> {
  static void Apply(Fleet& target, const Fleet& source) { target.Copy(&source); }
};

// Reads a fleet's own members; the elements of "Objects" go to the fleet's
// AddObjectFromJSON through the base handler.
template <class F>
class FleetJSONHandler : public NamedTableOwnerJSONHandler<F>, public ErrorManager {
  using Base = NamedTableOwnerJSONHandler<F>;

 public:
  using typename Base::SizeType;

  explicit FleetJSONHandler(F* fleet = nullptr) : Base(fleet) {}

  bool Uint64(std::uint64_t value) override {
    if (this->Manager == nullptr) return false;
    if (this->ReadIdentityNumber(value)) return true;
    return Base::Uint64(value);
  }
};
