#pragma once

// Tables of annual data kept by key in natural text order: the manager base
// of fleets (one table per vehicle type) and of the three flow scalings (one
// table per fleet or user class).

#include <string>

#include "core/ModelObjectManager.h"
#include "core/StringUtils.h"
#include "demand/AnnualDataTable.h"

using AnnualDataTableManagerBase =
    ModelObjectManager<std::string, AnnualDataTable,
                       ModelObjectManagerBaseAllocationFunction<AnnualDataTable>,
                       StringNaturalSortCriterion>;

// The reader of a manager file of tables and the base of the readers of the
// classes built on this manager.
template <class M>
class AnnualDataTableManagerJSONHandler : public ManagerBaseReaderHandler<M> {
 public:
  using ManagerBaseReaderHandler<M>::ManagerBaseReaderHandler;
};

class AnnualDataTableManager : public AnnualDataTableManagerBase {
 public:
  AnnualDataTableManager() = default;
  AnnualDataTableManager(const AnnualDataTableManager&) = default;
  AnnualDataTableManager& operator=(const AnnualDataTableManager&) = default;
  ~AnnualDataTableManager() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "AnnualDataTableManager"; }

  // Replaces the tables by those of a manager file. True when "Object_Count"
  // is not 0 and equals the number of tables held; a file that breaks off
  // after its last complete element still reads. Tables already added stay
  // after a failure.
  [[nodiscard]] bool ReadFromFile(const std::string& fileName) override;

  // Normalise on every table in key order; false when there is no table or
  // any table could not be normalised.
  bool NormaliseAll();

 protected:
  // The form of an owner whose members continue with the tables: the
  // writer's members, a comma, the manager's members with the tables, and
  // the closing brace. False when the stream or the manager's writer failed.
  bool WriteWithTables(std::ostream& stream, const JSONMemberWriter& writer) const;
  // AddObjectFromJSON for owners whose tables cover a known range of indexes
  // (years, months, week-hours): a table that reads but lies outside
  // first..last is refused, and `refusal` then says why.
  bool AddTableWithin(const std::string& typeName, const std::string& text, std::uint32_t first,
                      std::uint32_t last, std::string& refusal);
};

// The reader of an owner of tables that is itself a named model object (a
// fleet, a flow scaling): its "Key", "Name", "ID1", "ID2" and "Object_Count"
// at Depth 0; everything else goes to the base reader (the elements of
// "Objects" become tables).
template <class M>
class NamedTableOwnerJSONHandler : public AnnualDataTableManagerJSONHandler<M> {
  using Base = AnnualDataTableManagerJSONHandler<M>;

 public:
  using typename Base::SizeType;

  explicit NamedTableOwnerJSONHandler(M* owner = nullptr) : Base(owner) {}

  bool String(const char* text, SizeType length, bool copy) override {
    if (this->Manager == nullptr) return false;
    if (this->Depth == 0) {
      if (this->MemberIs("Key")) {
        this->Manager->Key = TextUpToNul(text, length);
        return true;
      }
      if (this->MemberIs("Name")) {
        this->Manager->SetName(TextUpToNul(text, length));
        return true;
      }
    }
    return Base::String(text, length, copy);
  }

  bool Uint(unsigned value) override {
    if (this->Manager == nullptr) return false;
    if (ReadIdentityNumber(value)) return true;
    if (this->Depth == 0 && this->MemberIs("Object_Count")) {
      this->Manager->ObjectCount = value;
      return true;
    }
    return Base::Uint(value);
  }

 protected:
  // "ID1" or "ID2" at Depth 0 into the owner (which must be set); false for
  // any other member.
  bool ReadIdentityNumber(std::uint64_t value) {
    if (this->Depth != 0) return false;
    if (this->MemberIs("ID1")) {
      this->Manager->ID1 = value;
      return true;
    }
    if (this->MemberIs("ID2")) {
      this->Manager->ID2 = value;
      return true;
    }
    return false;
  }
};
