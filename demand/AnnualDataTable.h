#pragma once

// One named row of doubles over a contiguous range of indexes: calendar years
// (fleets, annual scaling), months 1 to 12 (monthly scaling) or week-hours
// 0 to 167 (weekly scaling).

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/ListText.h"
#include "core/ModelObject.h"
#include "core/ModelObjectReaderHandler.h"
#include "core/StringConstants.h"

// The marker of a value that is not set: the answer of every look-up outside
// a table's range.
inline constexpr double AnnualDataNotSet = 99999999.99;

class AnnualDataTable : public ModelObject {
 public:
  static constexpr std::uint32_t DefaultStart = 2008;
  static constexpr std::uint32_t DefaultEnd = 2050;
  static constexpr std::uint32_t DefaultPrecision = 9;
  // Largest precision that a JSON text can set.
  static constexpr std::uint32_t MaxPrecision = 16;
  // Largest index that a JSON text may name: the last year of the model's
  // range, above every month and week-hour. Keeps a file from making the table
  // allocate billions of values.
  static constexpr std::uint32_t MaxIndex = 2050;

  // End < Start gives an empty table (Start = End = 0, precision 2).
  explicit AnnualDataTable(std::uint64_t id1 = 0, std::string key = UndefinedString,
                           std::uint32_t start = DefaultStart, std::uint32_t end = DefaultEnd,
                           std::uint32_t precision = DefaultPrecision);
  AnnualDataTable(const AnnualDataTable&) = default;
  AnnualDataTable& operator=(const AnnualDataTable&) = default;
  ~AnnualDataTable() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "AnnualDataTable"; }
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  // Start <= End, values present, End - Start + 1 of them, and a valid Key.
  [[nodiscard]] bool IsValid() const override;
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;

  // The value at `index`, or AnnualDataNotSet outside Start..End.
  [[nodiscard]] double ValueAt(std::uint32_t index) const;
  // Stores the value at `index`; false (nothing changes) outside Start..End.
  bool SetValueAt(std::uint32_t index, double value);
  // True when `index` lies within Start..End of a table that holds values.
  [[nodiscard]] bool Covers(std::uint32_t index) const;

  // Divides every value by the sum; false (nothing changes) for an empty
  // table or a sum that is not above 0.
  bool Normalise();
  // Sets every value; false for an empty table.
  bool Fill(double value);
  // Multiplies every value by the factor.
  void Multiply(double factor);
  // Moves the first (last) index; new places take the first (last) value.
  void SetStart(std::uint32_t start);
  void SetEnd(std::uint32_t end);
  // "UNDEFINED!" for an empty text.
  void SetName(const std::string& name);
  // Copies Start, End, Precision, UseSci, Name and the values.
  void CopyTable(const AnnualDataTable& other);

  // The values as text lines of nine, comma-joined, every line but the last
  // ending with a comma; answers the number of lines.
  std::uint32_t GetDataLines(std::vector<std::string>& lines) const;
  // Replaces the values by the numbers of a comma-separated text (empty
  // parts skipped, "NA" reads as 0.0); true when exactly `expected` values
  // were read. The values stay in any case.
  bool ParseDataString(const std::string& text, std::uint32_t expected);
  // The "DataString" form: one value per part when the part count equals
  // the table's range, else no values.
  void SetDataFromString(const std::string& text);

  [[nodiscard]] std::uint32_t GetStart() const { return m_start; }
  [[nodiscard]] std::uint32_t GetEnd() const { return m_end; }
  [[nodiscard]] std::uint32_t GetPrecision() const { return m_precision; }
  void SetPrecision(std::uint32_t precision) { m_precision = precision; }
  [[nodiscard]] bool GetUseSci() const { return m_useSci; }
  void SetUseSci(bool useSci) { m_useSci = useSci; }
  [[nodiscard]] const std::string& GetName() const { return m_name; }
  [[nodiscard]] const std::vector<double>& GetData() const { return m_data; }
  [[nodiscard]] std::size_t GetValueCount() const { return m_data.size(); }

 private:
  bool m_useSci = false;
  std::uint32_t m_precision = DefaultPrecision;
  std::uint32_t m_start = DefaultStart;
  std::uint32_t m_end = DefaultEnd;
  std::string m_name = UndefinedString;
  std::vector<double> m_data;
};

template <>
struct ModelObjectFullCopy<AnnualDataTable> {
  static void Apply(AnnualDataTable& target, const AnnualDataTable& source) {
    target.CopyFrom(source);
    target.CopyTable(source);
  }
};

// Reads one table. "Start" and "End" act on the values present at that moment
// and "Data" replaces the values wholesale; an array member other than "Data"
// fails the read. The data array flag is never cleared, so after "Data" only
// "ID1" and "ID2" still apply.
template <class T>
class AnnualDataTableJSONHandler : public ModelObjectReaderHandler<T> {
  using Base = ModelObjectReaderHandler<T>;

 public:
  using typename Base::SizeType;

  explicit AnnualDataTableJSONHandler(T* target = nullptr) : Base(target) {}

  bool Uint(unsigned value) override {
    T* table = this->GetTarget();
    if (table == nullptr) return false;
    if (!InDataArray) {
      if (this->MemberIs("Precision")) {
        table->SetPrecision(value < AnnualDataTable::MaxPrecision ? value
                                                                  : AnnualDataTable::MaxPrecision);
        return true;
      }
      if (this->MemberIs("Start")) {
        if (value > AnnualDataTable::MaxIndex) return false;
        table->SetStart(value);
        return true;
      }
      if (this->MemberIs("End")) {
        if (value > AnnualDataTable::MaxIndex) return false;
        table->SetEnd(value);
        return true;
      }
      if (this->MemberIs("Data_Count")) {
        DataCount = value;
        return true;
      }
    }
    return Base::Uint(value);
  }

  bool Uint64(std::uint64_t value) override {
    if (this->GetTarget() == nullptr) return false;
    // An index beyond 32 bits is out of every table's range.
    if (!InDataArray && (this->MemberIs("Start") || this->MemberIs("End"))) return false;
    return Base::Uint64(value);
  }

  bool String(const char* text, SizeType length, bool copy) override {
    T* table = this->GetTarget();
    if (table == nullptr) return false;
    if (InDataArray) {
      DataText.append(text, length);
      return true;
    }
    if (this->MemberIs("Name")) {
      table->SetName(TextUpToNul(text, length));
      return true;
    }
    if (this->MemberIs("DataString")) {
      table->SetDataFromString(std::string(text, length));
      return true;
    }
    return Base::String(text, length, copy);
  }

  bool StartArray() override {
    if (!InDataArray) {
      DataText.clear();
      InDataArray = true;
    }
    return true;
  }

  bool EndArray(SizeType /*elementCount*/) override {
    if (!InDataArray) return true;
    if (this->MemberIs("Data")) {
      T* table = this->GetTarget();
      if (table == nullptr) return false;
      static_cast<void>(table->ParseDataString(DataText, DataCount));
      return true;
    }
    return false;
  }

  bool Bool(bool value) override {
    T* table = this->GetTarget();
    if (table == nullptr) return false;
    if (!InDataArray && this->MemberIs("UseSci")) table->SetUseSci(value);
    return true;
  }

 protected:
  bool InDataArray = false;
  std::string DataText;
  std::uint32_t DataCount = 0;
};
