#pragma once

// The travel demand of one period between the zones of the network: the
// zone list, one value per ordered pair of zones (row-major, origin index x
// zone count + destination index), and the header of every traffic record.
// Read from CSV, JSON or binary files; the assignments take the demand in
// three sorted views.

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/ErrorManager.h"
#include "core/ModelObject.h"
#include "core/ModelObjectReaderHandler.h"
#include "core/PeriodMask.h"
#include "core/RecordHeader.h"
#include "core/StringConstants.h"

class FileParser;

struct ZoneTotal {
  double Total = 0.0;
  std::uint64_t Zone = 0;
};

struct MatrixCell {
  double Value = 0.0;
  std::uint64_t Origin = 0;
  std::uint64_t Destination = 0;
};

class ODMatrix : public ModelObject, public ErrorManager {
 public:
  // The largest number of cells: the binary form and "Data_Count" hold the
  // count in 32 bits.
  static constexpr std::uint64_t MaxCellCount = 0xffffffffu;

  // The window takes the start and end texts (a text that does not parse
  // keeps the default bound), the mask follows from it, Base_Year 2000.
  explicit ODMatrix(const std::string& key = UndefinedString,
                    const std::string& start = UndefinedString,
                    const std::string& end = UndefinedString, double pcuValue = 1.0);
  ~ODMatrix() override = default;
  ODMatrix(const ODMatrix&) = default;
  ODMatrix& operator=(const ODMatrix&) = default;

  [[nodiscard]] std::string GetTypeName() const override { return "ODMatrix"; }
  // Reads the JSON form from a text, then IsValid.
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  // Cells not empty, at least one zone and zone count squared cells.
  [[nodiscard]] bool IsValid() const override;
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;
  // Key, IDs, UseSci, Base_Year, Precision, Units, PCU_Value, zones and
  // cells (not the period or Default_Op); nothing for null or this matrix.
  virtual void Copy(const ODMatrix* source);
  // Empties the zones and the cells.
  virtual void Clear();

  // Makes the IDs the zones, in list order (a repeat right after itself is
  // dropped), and the cells zone count squared zeros. False, with zones and
  // cells emptied, for an empty list, a zone 0, an ID listed twice apart, or
  // more cells than MaxCellCount (or than memory allows).
  bool SetZones(const std::vector<std::uint64_t>& zones);
  // The same without the cells: they are left empty, for a reader that fills them from its data
  // (so that a long zone list with no data behind it allocates nothing).
  bool SetZoneList(const std::vector<std::uint64_t>& zones);
  // The same from texts: empty texts and a text repeating the one before it
  // are dropped; a text that is not a whole unsigned number counts as 0.
  bool SetZones(const std::vector<std::string>& zones);
  // Stores one cell; false when either zone is unknown.
  bool SetValue(std::uint64_t origin, std::uint64_t destination, double value);
  // The value from origin to destination; 0 when either zone is unknown.
  [[nodiscard]] double GetValue(std::uint64_t origin, std::uint64_t destination) const;

  // Row (column) sums per zone, largest total first, and of equal totals the
  // larger zone ID first. NaN totals come last. Answers the zone count.
  std::uint32_t GetOriginTotals(std::vector<ZoneTotal>& totals) const;
  std::uint32_t GetDestinationTotals(std::vector<ZoneTotal>& totals) const;
  // Every cell, largest value first, ties by the larger origin, then the
  // larger destination. NaN values come last. Answers the cell count.
  std::uint32_t GetSortedCells(std::vector<MatrixCell>& cells) const;

  // Reads the CSV form (keyword lines and "origin,destination,value" lines);
  // reports through this object's log. The matrix is emptied first and
  // after a failure.
  [[nodiscard]] bool ReadFromCSV(const std::string& path);
  // Reads the JSON form from a file, then IsValid. Reports nothing.
  [[nodiscard]] bool ReadFromFile(const std::string& path);
  // Reads a binary file (a little-endian 32-bit count, then that many
  // little-endian doubles) into the cells set up by SetZones. False when the
  // count differs from the cell count or the file is shorter than it says.
  [[nodiscard]] bool ReadFromBinaryFile(const std::string& path);
  // Writes the cells in the binary form, replacing the file. False when the
  // file could not be written completely.
  [[nodiscard]] bool WriteToBinaryFile(const std::string& path) const;

  // Base_Year = the year kept within the calendar years of Start and End
  // (an unset bound counts as year 4294967295).
  void SetBaseYear(std::uint32_t year);
  void SetPrecision(std::uint32_t precision) { Precision = precision > 16 ? 16 : precision; }
  void SetUnits(const std::string& units) { Units = units; }

  // Helpers of the readers and the writer.
  bool SetDataFromString(const std::string& text, std::uint32_t expectedCount);
  // The zones from a comma-separated text (see SetZones from texts); the cells are emptied, to
  // be filled by SetDataFromString.
  bool SetZonesFromString(const std::string& text, std::uint32_t expectedCount);
  // The JSON strings of nine items each: the cells in position order, and
  // the zone IDs in index order (the order of the cells' rows and columns).
  std::uint32_t FormatDataLines(std::vector<std::string>& lines) const;
  std::uint32_t FormatHeaderLines(std::vector<std::string>& lines) const;

  [[nodiscard]] std::uint32_t GetZoneCount() const {
    return static_cast<std::uint32_t>(Zones.size());
  }

  bool UseSci = false;
  std::uint32_t Base_Year = 2000;
  std::uint32_t Precision = 4;
  double PCU_Value = 1.0;
  std::string Units = VehicleUnits;
  TimePeriod Period;
  std::uint32_t Default_Op = 1;
  // Zone ID -> zone index (the order in which the zones were set).
  std::map<std::uint64_t, std::uint32_t> Zones;
  std::vector<double> Cells;

 private:
  bool ReadCSVZones(FileParser& parser);
  bool ReadCSVValues(FileParser& parser);
};

// The JSON reader of a matrix. "Headers" must come before "Data_Values"
// (setting the zones empties the cells); the cells are only those the data
// brings, so a matrix whose data does not fill its zones is left invalid.
template <class T>
class ODMatrixJSONHandler : public ModelObjectReaderHandler<T> {
 public:
  using Base = ModelObjectReaderHandler<T>;
  using typename Base::SizeType;

  explicit ODMatrixJSONHandler(T* target = nullptr) : Base(target) {}

  bool Uint(unsigned value) override {
    T* target = this->GetTarget();
    if (target == nullptr) return false;
    if (this->MemberIs("Data_Count")) {
      DataCount = value;
    } else if (this->MemberIs("Header_Count")) {
      HeaderCount = value;
    } else if (this->MemberIs("Base_Year")) {
      target->SetBaseYear(value);
    } else if (this->MemberIs("Precision")) {
      target->SetPrecision(value);
    } else if (this->MemberIs("Default_Op")) {
      if (value < 8) target->Default_Op = value;
    } else {
      return Base::Uint(value);
    }
    return true;
  }

  bool String(const char* text, SizeType length, bool copy) override {
    T* target = this->GetTarget();
    if (target == nullptr) return false;
    if (InArray) {
      ArrayText.append(text, length);
      return true;
    }
    if (ReadPeriodMember(*this, target->Period, TextUpToNul(text, length))) {
      return true;
    }
    if (this->MemberIs("Units")) {
      target->Units = TextUpToNul(text, length);
    } else {
      return Base::String(text, length, copy);
    }
    return true;
  }

  bool StartArray() override {
    if (this->GetTarget() == nullptr || InArray) return false;
    ArrayText.clear();
    InArray = true;
    return true;
  }

  bool EndArray(SizeType /*elementCount*/) override {
    if (!InArray) return false;
    T* target = this->GetTarget();
    if (target == nullptr) return false;
    if (this->MemberIs("Data_Values")) {
      target->SetDataFromString(ArrayText, DataCount);
    } else if (this->MemberIs("Headers")) {
      target->SetZonesFromString(ArrayText, HeaderCount);
    }
    InArray = false;
    ArrayText.clear();
    return true;
  }

  bool Bool(bool value) override {
    T* target = this->GetTarget();
    if (target == nullptr) return false;
    if (this->MemberIs("UseSci")) target->UseSci = value;
    return true;
  }

 protected:
  bool InArray = false;
  std::string ArrayText;
  std::uint32_t DataCount = 0;
  std::uint32_t HeaderCount = 0;
};
