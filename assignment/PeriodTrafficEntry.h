#pragma once

// One period of the base traffic table: a day code (ID1) and a time code
// (ID2) with the actions that produce the period's traffic, one per fleet,
// filed under the fleet name (natural order, any case). The table owns its
// periods; the period owns its actions.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "assignment/BaseTrafficEntry.h"
#include "assignment/BaseTrafficEntryManagerAllocationFunction.h"
#include "core/ErrorManager.h"
#include "core/ModelObject.h"
#include "core/ModelObjectManager.h"
#include "core/StringUtils.h"

using PeriodTrafficEntryBase =
    ModelObjectManager<std::string, BaseTrafficEntry, BaseTrafficEntryManagerAllocationFunction,
                       StringNaturalSortCriterion>;

// One record of the order in which FlowBuild runs a period's actions.
struct ProcessingOrderRecord {
  std::int32_t ActionType = 0;  // the action's ActionType
  double PCUValue = 0.0;        // the PCU value of the action's fleet
  std::string Key;              // the action's key (its fleet)
};

class PeriodTrafficEntry : public PeriodTrafficEntryBase, public ModelObject, public ErrorManager {
 public:
  PeriodTrafficEntry(std::uint64_t dayCode, std::uint64_t timeCode);
  ~PeriodTrafficEntry() override = default;

  // "PeriodTrafficEntry" (both bases ask for it).
  [[nodiscard]] std::string GetTypeName() const override { return "PeriodTrafficEntry"; }

  // ---- Model-object side ----
  // Reads the period's JSON object (codes, key and actions). True when it
  // parsed and its codes are usable: a period read without actions is kept,
  // so that a table read back equals the table written.
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  // Codes not all ones, and at least one valid action.
  [[nodiscard]] bool IsValid() const override;
  // "Type", "Key", "ID1", "ID2" only; the whole period is the three-argument form.
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;
  // Print of every action; no output.
  void Print(std::uint32_t flags) const override;

  // ---- Manager side ----
  // Clears, resets Object_Count and the log, and reads a file holding one
  // period; true when it parsed, "Object_Count" is not 0 and every action
  // was added. No message.
  [[nodiscard]] bool ReadFromFile(const std::string& fileName) override;
  // An action of the named class read from its JSON text and filed under its key.
  bool AddObjectFromJSON(const std::string& typeName, const std::string& text) override;
  // The period object at `level`: "Type", "ID1", "ID2", "Key", then
  // "Object_Count" and "Objects" with each action at level + 1. The braces
  // are always written.
  bool WriteToJSON(std::ostream& stream, std::uint32_t level, bool braces) const override;

  // The whole period: identity, copies of the actions and the processing order.
  void Copy(const PeriodTrafficEntry& source);

  // The run order of the actions, filled by FlowBuild.
  std::vector<ProcessingOrderRecord> ProcessingOrder;
};

// A manager's CopyObjects copies each period whole.
template <>
struct ModelObjectFullCopy<PeriodTrafficEntry> {
  static void Apply(PeriodTrafficEntry& target, const PeriodTrafficEntry& source) {
    target.Copy(source);
  }
};

// The reader of one period: "ID1", "ID2", "Key" and "Object_Count" of the
// period; every element of "Objects" becomes an action through the period's
// AddObjectFromJSON, by its "Type".
template <class M>
class PeriodTrafficEntryJSONHandler : public ManagerBaseReaderHandler<M> {
  using Base = ManagerBaseReaderHandler<M>;

 public:
  using typename Base::SizeType;

  explicit PeriodTrafficEntryJSONHandler(M* period = nullptr) : Base(period) {}

  bool Uint(unsigned value) override {
    if (this->Depth == 0) {
      if (this->Manager == nullptr) return false;
      if (ReadCode(value)) return true;
    }
    return Base::Uint(value);
  }
  bool Uint64(std::uint64_t value) override {
    if (this->Depth == 0) {
      if (this->Manager == nullptr) return false;
      if (ReadCode(value)) return true;
    }
    return Base::Uint64(value);
  }
  bool String(const char* text, SizeType length, bool copy) override {
    if (this->Depth == 0) {
      if (this->Manager == nullptr) return false;
      if (this->MemberIs("Key")) {
        this->Manager->Key = json_detail::TextUpToNul(text, length);
        return true;
      }
    }
    return Base::String(text, length, copy);
  }

 private:
  // "ID1" or "ID2" of the period; false for any other member.
  bool ReadCode(std::uint64_t value) {
    if (this->MemberIs("ID1")) {
      this->Manager->ID1 = value;
    } else if (this->MemberIs("ID2")) {
      this->Manager->ID2 = value;
    } else {
      return false;
    }
    return true;
  }
};
