#pragma once

// The processed pollutant table of one pollutant and one fleet: one factor
// (or, for noise, one sound power level) for every combination of year,
// vehicle, road type, loading, gradient and speed bin, with the look-up that
// EmitCalc makes for every link and fleet with flow.
//
// Layout of the values: the speed bin varies fastest and the year slowest.
// With nB speed bins and nG, nL, nR, nV keys in the gradient, loading, road
// type and vehicle dimensions, the steps are 1 (speed bin), nB (gradient),
// nG nB (loading), nL nG nB (road type), nR nL nG nB (vehicle) and
// nV nR nL nG nB (year); the table holds nY year steps' worth of values.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/ErrorManager.h"
#include "core/ModelObject.h"
#include "core/ModelObjectReaderHandler.h"
#include "core/StringConstants.h"
#include "core/StringUtils.h"

class PollutantTable : public ModelObject, public ErrorManager {
 public:
  // The dimensions with keys, by their numbers; any other number names none.
  enum Dimension : std::uint32_t {
    VehicleDimension = 1,
    RoadTypeDimension = 2,
    LoadingDimension = 3,
    GradientDimension = 4,
  };

  // A dimension's keys (natural order, so without regard to case) and the
  // position that each was given.
  using KeyMap = std::map<std::string, std::uint32_t, StringNaturalSortCriterion>;

  static constexpr std::uint32_t FirstYear = 2000;
  static constexpr std::uint32_t LastYear = 2050;
  static constexpr std::uint32_t DefaultMinSpeed = 5;
  static constexpr std::uint32_t DefaultMaxSpeed = 140;
  static constexpr std::uint32_t DefaultSpeedStep = 5;
  static constexpr std::uint32_t DefaultPrecision = 4;
  static constexpr std::uint32_t DefaultAddMode = 2;
  // More speed bins than this are refused: no table needs them, and the
  // bin list is built before any value is read.
  static constexpr std::uint32_t MaxSpeedBinCount = 4096;
  // Decimals that the JSON writer writes at most.
  static constexpr std::uint32_t MaxWrittenPrecision = 16;

  // Members of one table's JSON object whose effect depends on one another.
  // The reader collects them and applies them together once the object is
  // parsed (ApplyLayout), so that their order in the file does not matter.
  struct Layout {
    std::optional<std::uint32_t> StartYear;
    std::optional<std::uint32_t> EndYear;
    std::optional<std::uint32_t> MinSpeed;
    std::optional<std::uint32_t> MaxSpeed;
    std::optional<std::uint32_t> SpeedStep;
    // Indexed by dimension number - 1: the joined text of the array and its count member.
    std::array<std::optional<std::string>, 4> DimensionKeys;
    std::array<std::uint32_t, 4> DimensionCounts{};
    std::optional<std::string> Data;
    std::uint32_t DataCount = 0;
  };

  // The defaults: speed bins 5, 10, ..., 140, years 2000..2050, the one key
  // "1" in each dimension, 1,428 values of 0.0.
  PollutantTable();
  PollutantTable(const PollutantTable&) = default;
  PollutantTable& operator=(const PollutantTable&) = default;
  ~PollutantTable() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "PollutantTable"; }
  // Reads one table's JSON object into this table (the members that the
  // object names; the others keep their values). The result is IsValid.
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  // The values fill exactly the number that the dimensions call for (and
  // there is at least one). The key is not tested.
  [[nodiscard]] bool IsValid() const override;
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;
  // The full copy of another table; nothing happens for a null pointer or
  // the table itself.
  void Copy(const PollutantTable* other);

  // Speed bins from the smaller to the larger of min and max, `step` wide
  // (the stored step is at most max - min). A step of 0 is refused with a
  // message; every refusal empties the values.
  bool SetSpeedBins(std::uint32_t min, std::uint32_t max, std::uint32_t step);
  // The year kept within 2000..2050.
  bool SetStartYear(std::uint32_t year);
  bool SetEndYear(std::uint32_t year);
  // Dimension d with the one key "1".
  bool SetDefaultDimension(std::uint32_t d);
  // Dimension d from a comma-separated text (empty pieces dropped), keys
  // taking their positions in order. False, with the values emptied, when
  // the number of keys differs from `expected`; a key given twice (in the
  // natural comparison) is refused with a message.
  bool SetDimensionKeys(std::uint32_t d, const std::string& text, std::uint32_t expected);
  // The values from a comma-separated text (empty pieces dropped, each read
  // as its leading number). True when exactly `expected` values were read
  // and the dimensions call for that many.
  bool SetData(const std::string& text, std::uint32_t expected);
  // Recomputes the index steps from the dimensions and answers the number
  // of values they call for: 0 when the end year lies before the start year
  // or the number does not fit 32 bits.
  std::uint32_t UpdateIndexSteps();
  // The values resized to the number the dimensions call for (new ones 0.0,
  // nothing resized while the table is being built or read). False, with
  // the values emptied, when that number is 0.
  bool ResizeData();
  // Applies the collected members in a fixed order: years, speed bins,
  // dimensions, values. After a refused member the values stay empty.
  bool ApplyLayout(const Layout& layout);

  // The position of the value for these arguments, or the number of values
  // (a miss) when a key is empty, "UNDEFINED!" or absent, the year lies
  // outside the table, or the speed falls beyond the last bin. Speeds are
  // kept within the table's speed range first.
  [[nodiscard]] std::uint32_t GetDataIndex(std::uint32_t year, const std::string& vehicle,
                                           const std::string& roadType, const std::string& loading,
                                           const std::string& gradient, std::uint32_t speed) const;
  // The speed bin of a speed kept within the table's speed range, or the
  // number of bins (a miss) when there is none.
  [[nodiscard]] std::uint32_t GetSpeedBin(std::uint32_t speed) const;
  // The value at a position from GetDataIndex; 0.0 for a miss.
  [[nodiscard]] double GetValue(std::uint32_t index) const {
    return index < m_data.size() ? m_data[index] : 0.0;
  }

  // The writer's lines: the keys of dimension d in position order, or the
  // values, up to 9 items to a line, each line but the last ending in ",".
  // Answer the number of lines; none for an unknown d or an empty list.
  std::uint32_t GetDimensionKeyLines(std::uint32_t d, std::vector<std::string>& lines) const;
  std::uint32_t GetDataLines(std::vector<std::string>& lines) const;

  [[nodiscard]] bool GetUseSci() const { return m_useSci; }
  [[nodiscard]] std::uint32_t GetMinSpeed() const { return m_minSpeed; }
  [[nodiscard]] std::uint32_t GetMaxSpeed() const { return m_maxSpeed; }
  [[nodiscard]] std::uint32_t GetSpeedStep() const { return m_speedStep; }
  [[nodiscard]] std::uint32_t GetStartYear() const { return m_startYear; }
  [[nodiscard]] std::uint32_t GetEndYear() const { return m_endYear; }
  [[nodiscard]] std::uint32_t GetPrecision() const { return m_precision; }
  [[nodiscard]] std::uint32_t GetAddMode() const { return m_addMode; }
  [[nodiscard]] const std::string& GetUnits() const { return m_units; }
  [[nodiscard]] const std::string& GetPollutant() const { return m_pollutant; }
  // Null for a d that names no dimension.
  [[nodiscard]] const KeyMap* GetDimensionKeys(std::uint32_t d) const;
  [[nodiscard]] const std::vector<std::uint32_t>& GetSpeedBins() const { return m_speedBins; }
  [[nodiscard]] const std::vector<double>& GetData() const { return m_data; }
  // [0] the number of values the dimensions call for, [1]..[5] the steps of
  // year, vehicle, road type, loading and gradient.
  [[nodiscard]] const std::array<std::uint32_t, 6>& GetIndexSteps() const { return m_indexSteps; }

  void SetUseSci(bool useSci) { m_useSci = useSci; }
  void SetPrecision(std::uint32_t precision) { m_precision = precision; }
  void SetAddMode(std::uint32_t addMode) { m_addMode = addMode; }
  void SetUnits(const std::string& units) { m_units = units; }

 private:
  // The map of dimension d of a table, const or not; null for any other d.
  template <class Self>
  static auto* MapOf(Self& self, std::uint32_t d);
  KeyMap* DimensionMap(std::uint32_t d);
  void Report(const char* method, const std::string& message);

  // Set while the table is being built or read: dimension changes then do not resize the values.
  bool m_loading = true;
  bool m_useSci = false;
  std::uint32_t m_minSpeed = DefaultMinSpeed;
  std::uint32_t m_maxSpeed = DefaultMaxSpeed;
  std::uint32_t m_speedStep = DefaultSpeedStep;
  std::uint32_t m_startYear = FirstYear;
  std::uint32_t m_endYear = LastYear;
  std::uint32_t m_precision = DefaultPrecision;
  std::uint32_t m_addMode = DefaultAddMode;
  std::string m_units = UndefinedString;
  std::string m_pollutant = UndefinedString;
  KeyMap m_vehicles;
  KeyMap m_roadTypes;
  KeyMap m_gradients;
  KeyMap m_loadings;
  std::vector<std::uint32_t> m_speedBins;
  std::vector<double> m_data;
  std::array<std::uint32_t, 6> m_indexSteps{};
};

template <>
struct ModelObjectFullCopy<PollutantTable> {
  static void Apply(PollutantTable& target, const PollutantTable& source) { target.Copy(&source); }
};

// Reads one table. Members are matched without regard to case; numbers are
// read only from JSON unsigned integers. The members that depend on one
// another (years, speeds, the four dimension arrays with their counts and
// the values) are collected and applied together when the table's object
// closes, so they may come in any order. Array items are strings, joined as
// they stand; other items are ignored.
template <class T>
class PollutantTableJSONHandler : public ModelObjectReaderHandler<T> {
  using Base = ModelObjectReaderHandler<T>;

 public:
  using typename Base::SizeType;

  explicit PollutantTableJSONHandler(T* target = nullptr) : Base(target) {}

  bool Uint(unsigned value) override {
    T* table = this->GetTarget();
    if (table == nullptr) return false;
    if (InArray) return true;
    if (ReadCount(value)) return true;
    if (this->MemberIs("Add_Mode")) {
      table->SetAddMode(value);
    } else if (this->MemberIs("Precision")) {
      table->SetPrecision(value);
    } else if (this->MemberIs("Start_Year")) {
      Members.StartYear = value;
    } else if (this->MemberIs("End_Year")) {
      Members.EndYear = value;
    } else if (this->MemberIs("Min_Speed")) {
      Members.MinSpeed = value;
    } else if (this->MemberIs("Max_Speed")) {
      Members.MaxSpeed = value;
    } else if (this->MemberIs("Speed_Step")) {
      Members.SpeedStep = value;
    } else {
      return Base::Uint(value);
    }
    return true;
  }

  bool Uint64(std::uint64_t value) override {
    if (this->GetTarget() == nullptr) return false;
    if (InArray) return true;
    return Base::Uint64(value);
  }

  bool String(const char* text, SizeType length, bool copy) override {
    T* table = this->GetTarget();
    if (table == nullptr) return false;
    if (InArray) {
      ArrayText.append(text, length);
      return true;
    }
    if (this->MemberIs("Units")) {
      table->SetUnits(json_detail::TextUpToNul(text, length));
      return true;
    }
    return Base::String(text, length, copy);
  }

  bool Bool(bool value) override {
    T* table = this->GetTarget();
    if (table == nullptr) return false;
    if (!InArray && this->MemberIs("UseSci")) table->SetUseSci(value);
    return true;
  }

  bool StartObject() override {
    ++Depth;
    return true;
  }

  bool EndObject(SizeType /*memberCount*/) override {
    T* table = this->GetTarget();
    if (table == nullptr) return false;
    // The table's own object closes: its members are all known now.
    if (--Depth == 0) static_cast<void>(table->ApplyLayout(Members));
    return true;
  }

  bool StartArray() override {
    if (!InArray) {
      ArrayText.clear();
      InArray = true;
    }
    return true;
  }

  bool EndArray(SizeType /*elementCount*/) override {
    if (this->GetTarget() == nullptr) return false;
    InArray = false;
    if (this->MemberIs("Data")) {
      Members.Data = ArrayText;
      return true;
    }
    for (std::uint32_t d = 0; d < ArrayNames.size(); ++d) {
      if (this->MemberIs(ArrayNames[d])) Members.DimensionKeys[d] = ArrayText;
    }
    return true;
  }

 private:
  static constexpr std::array<const char*, 4> ArrayNames = {"Vehicles", "Road_Types", "Loadings",
                                                            "Gradients"};
  static constexpr std::array<const char*, 4> CountNames = {"Vehicle_Count", "Road_Type_Count",
                                                            "Loading_Count", "Gradient_Count"};

  // The count members; "Speed_Bins" is kept but not used.
  bool ReadCount(unsigned value) {
    for (std::uint32_t d = 0; d < CountNames.size(); ++d) {
      if (this->MemberIs(CountNames[d])) {
        Members.DimensionCounts[d] = value;
        return true;
      }
    }
    if (this->MemberIs("Data_Count")) {
      Members.DataCount = value;
      return true;
    }
    if (this->MemberIs("Speed_Bins")) {
      SpeedBinCount = value;
      return true;
    }
    return false;
  }

  PollutantTable::Layout Members;
  std::string ArrayText;
  bool InArray = false;
  std::uint32_t SpeedBinCount = 0;
  std::int32_t Depth = 0;
};
