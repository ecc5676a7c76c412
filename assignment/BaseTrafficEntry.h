#pragma once

// One action of one period of the weekly base traffic table: how the traffic
// state of one fleet (Key) for one period (ID1 day code, ID2 time code) is
// produced. Seven kinds derive from it; this file holds what they share: the
// code tables, the data-file names, the header of a one-fleet output state,
// the writing of an action's output, the frame of an "Entry" line and the
// base of the kinds' JSON readers.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "core/ErrorManager.h"
#include "core/FileParser.h"
#include "core/ModelObject.h"
#include "core/ModelObjectReaderHandler.h"
#include "core/Pointers.h"

class Network;
class NetworkBGL;
class TrafficState;

// ActionType: the kind of an action, and the order in which a period runs
// its actions (ascending).
enum TrafficActionType : std::uint32_t {
  ActionPreload = 1,      // "PRE"
  ActionFixedRoute = 2,   // "FIX"
  ActionFrankWolfe = 3,   // "FWO"
  ActionIncremental = 4,  // "INC"
  ActionBasic = 5,        // "BAS"
  ActionZero = 6,         // "ZER"
  ActionScaled = 7        // "SCA"
};

// DataType: the form of an action's input (In_Data_Type) and output
// (Out_Data_Type).
enum TrafficDataType : std::uint32_t {
  DataTypeUnknown = 0,  // empty or any other text
  DataTypeNA = 1,       // "NA": no input
  DataTypeMEM = 2,      // "MEM"
  DataTypeJSON = 3,     // "JSON", ".json"
  DataTypeBIN = 4,      // "BIN", ".bin"
  DataTypeCSV = 5       // "CSV", ".csv"
};

// MathOp: how link values are applied to a state (Math_Op of the PRE and FIX
// entries, Default_Op of traffic states and partial traffic states).
enum TrafficMathOp : std::uint32_t {
  MathOpUnknown = 0,  // empty or any other text
  MathOpADD = 1,
  MathOpSUB = 2,
  MathOpMUL = 3,
  MathOpDIV = 4,
  MathOpPOW = 5,
  MathOpLAD = 6,  // decibel sum
  MathOpLSC = 7
};

// The DataType code of a text ("JSON" 3, any case); 0 for an empty or unknown text.
[[nodiscard]] std::uint32_t ParseDataType(const std::string& text);
// The MathOp code of a text ("LSC" 7, any case); 0 for an empty or unknown text.
[[nodiscard]] std::uint32_t ParseMathOp(const std::string& text);
// The text of a DataType code ("BIN"); "UNDEFINED!" for 0 and unknown codes.
[[nodiscard]] const char* DataTypeText(std::uint32_t dataType);

// A text that may name a file inside a folder of the project: it holds no
// "/", no "\" and no "..", so that joined to a folder it stays in it.
[[nodiscard]] bool IsLocalFileName(std::string_view text);

// The name of an action's data file: the base name with the extension of the
// data type (".json" 3, ".bin" 4, ".csv" 5). "UNDEFINED!" for any other data
// type, and for a name that is empty, "UNDEFINED!" (any case) or not a local
// file name (IsLocalFileName).
[[nodiscard]] std::string MakeDataFileName(const std::string& name, std::uint32_t dataType);

// The network's base flow state (3000000, 3000000), which the assignments
// change in place; the network's state manager keeps it alive. Null, after a
// FATAL on `log` under `className` and `method`, when the network has none
// (`missingText`) or it locks to nothing ("NULL pointer to flow state!" or
// the caller's spelling in `nullText`).
TrafficState* LockNetworkFlows(const Network* network, ErrorManager& log, const char* className,
                               const char* method, const char* missingText, const char* nullText);

class BaseTrafficEntry : public ModelObject, public ErrorManager {
 public:
  // Fields that an "Entry" line may carry: the widest kind reads 13.
  static constexpr std::int32_t MaxCSVFields = 16;

  BaseTrafficEntry(const BaseTrafficEntry&) = default;
  BaseTrafficEntry& operator=(const BaseTrafficEntry&) = default;
  ~BaseTrafficEntry() override = default;

  // Copies the whole entry (identity, data types and the kind's members)
  // from another entry of the same kind; nothing for a null entry, this
  // entry or another kind. Every kind has it from TrafficEntryKind.
  virtual void Copy(const BaseTrafficEntry* other) = 0;

  // Produces the period's traffic state of the fleet and writes it into
  // `outDirectory`. `inDirectory` is the table's input folder; `graph` is the
  // routing graph that the flags ask for (empty when NeedsForwardGraph is false).
  virtual bool DoAction(Network* network, const std::string& inDirectory,
                        const std::string& outDirectory, WeakPtr<NetworkBGL> graph) = 0;

  // The action's input: a file name for the model actions, the key
  // "<day>|<time>|<fleet>" of the source action for a scaled action,
  // "UNDEFINED!" for the zero action.
  [[nodiscard]] virtual std::string GetInputFileName() const = 0;

  // Reads an "Entry" line of the weekly traffic table: false for an empty
  // line or fewer fields than the kind requires (the entry unchanged);
  // otherwise the identity (fields 1 to 3) and the kind's fields are stored
  // and the result is IsValid. A real field that reads as infinite or too
  // large to represent makes the line false.
  virtual bool InitialiseFromCSV(const std::string& line);

  [[nodiscard]] virtual bool IsModelAction() const = 0;
  [[nodiscard]] virtual bool NeedsForwardGraph() const = 0;
  [[nodiscard]] virtual bool IsScaleAction() const = 0;
  [[nodiscard]] virtual bool NeedsReversedGraph() const = 0;

  // Makes `state` an empty one-fleet state of this entry's fleet over every
  // network link: the entry's identity, units "veh", the network's base year
  // as its whole-year period, and the fleet's PCU value from the network's
  // flow state (clamped into 0 to 10). False, with an ERROR, for a fleet the
  // network does not know or a network without its flow state.
  bool SetSingleHeaderData(Network* network, TrafficState* state);

  // Writes `state` as "<day>_<time>_<fleet>" with the extension of
  // Out_Data_Type into `outDirectory` (JSON or binary; any other type is a
  // failed write). Reports the written or the failed path.
  bool WriteOutputData(TrafficState* state, const std::string& outDirectory);

  // Fixed by the kind; never read, written or copied.
  std::uint32_t ActionType;
  std::uint32_t In_Data_Type;
  std::uint32_t Out_Data_Type = DataTypeUnknown;

 protected:
  BaseTrafficEntry(std::uint32_t actionType, std::uint32_t inDataType);

  // Fields an "Entry" line of the kind must have.
  [[nodiscard]] virtual std::uint32_t GetCSVFieldCount() const = 0;
  // Stores the kind's fields of a parsed "Entry" line (fields 4 on); false
  // when a field cannot be taken (a real that is not finite, a whole number
  // that is negative or does not fit).
  virtual bool ReadCSVFields(const FileParser& parser) = 0;

  // The identity and both data types of `other`. Each level of the kinds
  // adds its members under the same name; Copy calls the kind's.
  void CopyMembers(const BaseTrafficEntry& other);

  // In_Data_Type and Out_Data_Type both lie in 1 to 5.
  [[nodiscard]] bool HasValidDataTypes() const;
  // The fleet can name an output file (IsLocalFileName).
  [[nodiscard]] bool HasLocalKey() const;

  // "Type", "ID1", "ID2", "Key" into the writer.
  void WriteEntryIdentity(JSONMemberWriter& writer) const;

  // A real field of an "Entry" line: 0.0 for a missing field or one holding
  // "NA"; false for a field that reads as infinite or too large.
  static bool ReadRealField(const FileParser& parser, std::uint32_t index, double& value);
  // An unsigned field, `name` its member: the parser's signed 32-bit reading, as unsigned. A
  // negative number, one whose digits do not fit 32 bits, or two signs ("+-1") are refused
  // rather than wrapped round or read as 0: false, with ERROR "Invalid <name> '<field>'!"
  // (method "InitialiseFromCSV"), and `value` 0.
  [[nodiscard]] bool ReadUnsignedField(const FileParser& parser, std::uint32_t index,
                                       const char* name, std::uint32_t& value);

  // "Processing action: Day code: ... Fleet: ..." (INFO, method "DoAction").
  void ReportProcessing();
  // A message of DoAction under the entry's type name.
  void ReportAction(MessageLevel level, const std::string& message);
};

// What every kind of entry does alike, for the kind `Kind` built on `Base`
// and read by `Handler<Kind>`: ReadFromJSON parses the text with the kind's
// handler and ends with IsValid; Copy takes another entry of the same kind
// through the kind's CopyMembers (a kind that adds no members to its base
// has its base's).
template <class Kind, class Base, template <class> class Handler>
class TrafficEntryKind : public Base {
 public:
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override {
    Handler<Kind> handler(static_cast<Kind*>(this));
    return ParseJSONText(text, handler) && this->IsValid();
  }
  void Copy(const BaseTrafficEntry* other) override {
    const auto* source = dynamic_cast<const Kind*>(other);
    if (source == nullptr || source == this) return;
    static_cast<Kind*>(this)->CopyMembers(*source);
  }

 protected:
  using Base::Base;
};

// A manager's CopyObjects copies each entry whole.
template <>
struct ModelObjectFullCopy<BaseTrafficEntry> {
  static void Apply(BaseTrafficEntry& target, const BaseTrafficEntry& source) {
    target.Copy(&source);
  }
};

// The base of the kinds' JSON readers. "ID1" and "ID2" take unsigned numbers
// of up to 64 bits and "Key" a string (the model-object reader); every other
// member goes to the kind's hooks by value kind: ReadUnsigned for unsigned
// integers that fit 32 bits, ReadReal for numbers written with a fraction or
// an exponent, ReadText for strings. A member the kind does not know, and a
// value of another kind than the member expects, is skipped: "Scale_Factor":
// 2 is not read, "Scale_Factor": 2.0 is.
template <class T>
class TrafficEntryJSONHandler : public ModelObjectReaderHandler<T> {
  using Base = ModelObjectReaderHandler<T>;

 public:
  using typename Base::SizeType;

  explicit TrafficEntryJSONHandler(T* target = nullptr) : Base(target) {}

  bool Int(int /*value*/) override { return this->GetTarget() != nullptr; }
  bool Int64(std::int64_t /*value*/) override { return this->GetTarget() != nullptr; }
  bool Uint(unsigned value) override {
    T* entry = this->GetTarget();
    if (entry == nullptr) return false;
    if (IsIdentityNumber()) return Base::Uint(value);
    ReadUnsigned(*entry, value);
    return true;
  }
  bool Uint64(std::uint64_t value) override {
    T* entry = this->GetTarget();
    if (entry == nullptr) return false;
    if (IsIdentityNumber()) return Base::Uint64(value);
    return true;  // beyond 32 bits: no member of an entry takes it
  }
  bool Double(double value) override {
    T* entry = this->GetTarget();
    if (entry == nullptr) return false;
    ReadReal(*entry, value);
    return true;
  }
  bool String(const char* text, SizeType length, bool copy) override {
    T* entry = this->GetTarget();
    if (entry == nullptr) return false;
    if (ReadText(*entry, json_detail::TextUpToNul(text, length))) return true;
    return Base::String(text, length, copy);  // "Key"; "Type" and others skipped
  }

 protected:
  virtual void ReadUnsigned(T& /*entry*/, std::uint32_t /*value*/) {}
  virtual void ReadReal(T& /*entry*/, double /*value*/) {}
  // True when the member was the kind's.
  virtual bool ReadText(T& /*entry*/, const std::string& /*text*/) { return false; }

  // The two data-type members that most kinds read.
  bool ReadDataType(T& entry, std::uint32_t value) {
    if (this->MemberIs("In_Data_Type")) {
      entry.In_Data_Type = value;
    } else if (this->MemberIs("Out_Data_Type")) {
      entry.Out_Data_Type = value;
    } else {
      return false;
    }
    return true;
  }

 private:
  [[nodiscard]] bool IsIdentityNumber() const {
    return this->MemberIs("ID1") || this->MemberIs("ID2");
  }
};
