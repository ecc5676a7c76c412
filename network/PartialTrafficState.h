#pragma once

// Traffic of one fleet on a few links: (A-node ID, B-node ID, value) entries
// in the order they were added, with the header of every traffic record and
// the direction of the flow. A site's process phases add traffic to the
// network through them, and the fixed-route assignment takes them as input.

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/ErrorManager.h"
#include "core/ModelObject.h"
#include "core/PeriodMask.h"
#include "core/StringConstants.h"

// The pair of unsigned 64-bit numbers of a key text "A_B" (a link key, a state
// key); both halves 18446744073709551615 (no key) for any other text.
std::pair<std::uint64_t, std::uint64_t> ParseLinkKey(const std::string& text);

// One value of one link.
struct LinkValue {
  std::uint64_t ANode = 0;
  std::uint64_t BNode = 0;
  double Value = 0.0;
};

class PartialTrafficState : public ModelObject, public ErrorManager {
 public:
  using LinkKeyType = std::pair<std::uint64_t, std::uint64_t>;

  // Flow_Mode values.
  static constexpr std::uint32_t FlowModeNotSet = 0;
  static constexpr std::uint32_t FlowModeInbound = 1;
  static constexpr std::uint32_t FlowModeOutbound = 2;

  // The window takes the start and end texts (a text that does not parse
  // keeps the default bound), the mask follows from it, Base_Year 2000.
  explicit PartialTrafficState(const std::string& key = UndefinedString,
                               const std::string& start = UndefinedString,
                               const std::string& end = UndefinedString, double pcuValue = 1.0);
  // The same with the identifiers, the base year and the output settings.
  PartialTrafficState(std::uint64_t id1, std::uint64_t id2, const std::string& key,
                      const std::string& start, const std::string& end, std::uint32_t baseYear,
                      double pcuValue, std::uint32_t defaultOp = 1, std::uint32_t flowMode = 0,
                      std::uint32_t precision = 4, bool useSci = false);
  ~PartialTrafficState() override;

  PartialTrafficState(const PartialTrafficState&) = default;
  PartialTrafficState& operator=(const PartialTrafficState&) = default;

  [[nodiscard]] std::string GetTypeName() const override { return "PartialTrafficState"; }
  bool ReadFromJSON(const std::string& text) override;
  [[nodiscard]] bool IsValid() const override;
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;
  // Everything but RouteCount; nothing for a null source or this object.
  virtual void Copy(const PartialTrafficState* source);
  // Kept for the operation order of the class; changes nothing.
  virtual void Clear();

  bool AddLinkValue(std::uint64_t aNode, std::uint64_t bNode, double value);
  // Moves the entry of the old link to the new key; false when the old link
  // is absent or the new key is another entry's.
  bool ChangeLinkKey(std::uint64_t oldA, std::uint64_t oldB, std::uint64_t newA,
                     std::uint64_t newB);
  // Moves Start and End by the same number of seconds; false, with nothing
  // changed, when either bound is unset or would leave the window's range.
  bool ShiftPeriod(std::int32_t seconds);
  void SetBaseYear(std::uint32_t year);
  void SetPrecision(std::uint32_t precision) { Precision = precision > 16 ? 16 : precision; }

  bool ReadFromCSV(const std::string& path);
  bool ReadFromFile(const std::string& path);

  // "A,B,value" of an entry; "UNDEFINED!" past the last entry.
  [[nodiscard]] std::string FormatLinkLine(std::size_t position) const;
  // The JSON form as text at nesting level `level` (what WriteToJSON writes).
  // False when a member has no JSON form (a PCU value that is not a number).
  bool AppendJSON(std::string& out, std::uint32_t level) const;

  // The entry of a link; nullptr when the state does not hold it.
  [[nodiscard]] const LinkValue* FindLinkValue(std::uint64_t aNode, std::uint64_t bNode) const;

  bool UseSci = false;
  std::uint32_t Precision = 4;
  std::uint32_t Base_Year = 2000;
  std::string Units = VehicleUnits;
  std::uint32_t Default_Op = 1;
  std::uint32_t Flow_Mode = FlowModeNotSet;
  std::uint32_t ProcessMode = 0;
  std::uint32_t RouteCount = 0;
  double PCU_Value = 1.0;
  TimePeriod Period;
  std::vector<LinkValue> LinkValues;
  std::map<LinkKeyType, std::uint32_t> LinkIndex;

 private:
  void ClearLinkValues();
};

// A manager's CopyObjects copies each state with Copy.
template <>
struct ModelObjectFullCopy<PartialTrafficState> {
  static void Apply(PartialTrafficState& target, const PartialTrafficState& source) {
    target.Copy(&source);
  }
};
