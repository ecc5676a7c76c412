/*
 * Implements three speed-flow curves that turn a flow in passenger car units into a speed and a
 * travel cost: the COBA piecewise curve, the BPR function and a centroid curve that answers zero.
 * Each curve loads from a CSV line of exactly 14 fields or from JSON. CSV loading checks the field
 * count and both IDs, and for COBA the lane count, before it stores anything, while ReadFromJSON
 * lets a handler fill the members and then answers IsValid. Helpers in the anonymous namespace
 * split the line, store and write the identity, and start each Copy, which copies only from a
 * curve of the same class.
 */
#include "network/SpeedFlowCurve.h"

#include <algorithm>
#include <utility>

#include "core/FileParser.h"
#include "core/NumberText.h"

namespace {

constexpr std::uint32_t CurveFieldCount = 14;

// The identity fields shared by every curve line, read before anything is
// stored so that a bad line leaves the curve as it was.
struct CurveIdentity {
  std::uint64_t ID1 = 0;
  std::uint64_t ID2 = 0;
};

bool SplitCurveText(FileParser& parser, const std::string& text, CurveIdentity& identity) {
  // The parser is configured before the line is set, so every curve class splits its line by the
  // same rules.
  parser.UseStandardConfiguration();
  parser.SetLine(text);
  parser.ParseLine();
  if (parser.GetFieldCount() != CurveFieldCount) return false;
  // Both IDs must read as unsigned 64-bit numbers; callers store only after this returns true, so
  // a line failing here or on the field count leaves the curve untouched.
  return ParseUInt64(parser.GetField(0), identity.ID1) &&
         ParseUInt64(parser.GetField(1), identity.ID2);
}

// Stores the identity read by SplitCurveText and the key (field 2).
void StoreCurveIdentity(ModelObject& curve, const CurveIdentity& identity,
                        const FileParser& parser) {
  curve.ID1 = identity.ID1;
  curve.ID2 = identity.ID2;
  curve.Key = parser.GetField(2);
}

// The BPR travel-time factor 1 + 0.15 (flow / capacity)^4.
double BPRFactor(double pcuFlow, double capacity) {
  // Worked: at flow equal to capacity the ratio is 1 and the factor 1.15; at half capacity it is 1
  // + 0.15 × 0.0625 ≈ 1.0094.
  const double ratio = pcuFlow / capacity;
  return 1.0 + 0.15 * ratio * ratio * ratio * ratio;
}

// The start of every curve's Copy: the source as the curve's own class, its
// identity copied; null, copying nothing, for a null source, this curve or a
// curve of another class.
template <class Curve>
const Curve* CopyIdentityFrom(Curve& target, const SpeedFlowCurve* source) {
  // Casting to the target's own class makes, for example, a COBA source given to a BPR curve yield
  // null, so mismatched classes copy nothing, not even the identity.
  const auto* other = dynamic_cast<const Curve*>(source);
  if (other == nullptr || other == &target) return nullptr;
  target.CopyFrom(*other);
  return other;
}

void WriteCurveIdentity(JSONMemberWriter& writer, const ModelObject& curve) {
  // Type is written first, from the virtual GetTypeName, so each written object names its class.
  writer.String("Type", curve.GetTypeName());
  writer.Uint64("ID1", curve.ID1);
  writer.Uint64("ID2", curve.ID2);
  writer.String("Key", curve.Key);
}

}  // namespace

// ---- SpeedFlowCurve -----------------------------------------------------------------

SpeedFlowCurve::SpeedFlowCurve(std::uint64_t id1, std::uint64_t id2, std::string key)
    : ModelObject(id1, id2, std::move(key)) {}

void SpeedFlowCurve::Copy(const SpeedFlowCurve* source) {
  if (source == nullptr || source == this) return;
  CopyFrom(*source);
}

// ---- COBASimpleSpeed ------------------------------------------------------------------

COBASimpleSpeed::COBASimpleSpeed() = default;

bool COBASimpleSpeed::ReadFromJSON(const std::string& text) {
  COBASimpleSpeedJSONHandler<COBASimpleSpeed> handler(this);
  // A parse failure answers false; a parsed text is still refused unless IsValid holds.
  if (!ParseJSONText(text, handler)) return false;
  return IsValid();
}

bool COBASimpleSpeed::IsValid() const {
  // Every quantity must be strictly positive before the ordering tests below.
  if (!(Free_Flow > 0.0 && Capacity > 0.0 && Speed_0 > 0.0 && Speed_1 > 0.0 && Speed_2 > 0.0 &&
        Length > 0.0)) {
    return false;
  }
  // The speeds must not rise as flow grows, the capacity flow must not be below the free-flow
  // limit, and Length is at most 100.
  if (!(Capacity >= Free_Flow && Speed_0 >= Speed_1 && Speed_1 >= Speed_2 && Length <= 100.0))
    return false;
  // Lane_Count must be non-zero, Power strictly between 0 and 5 and Lane_Width strictly between 0
  // and 10, before the base identity is checked.
  if (Lane_Count == 0 || !(Power > 0.0 && Power < 5.0) || !(Lane_Width > 0.0 && Lane_Width < 10.0))
    return false;
  return ModelObject::IsValid();
}

bool COBASimpleSpeed::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  JSONMemberWriter writer(level);
  WriteCurveIdentity(writer, *this);
  writer.String("Name", Name);
  writer.Double("Free_Flow", Free_Flow);
  writer.Double("Capacity", Capacity);
  writer.Double("Speed_0", Speed_0);
  writer.Double("Speed_1", Speed_1);
  writer.Double("Speed_2", Speed_2);
  writer.Double("Length", Length);
  writer.Double("Power", Power);
  writer.Double("Lane_Width", Lane_Width);
  writer.Uint64("Lane_Count", Lane_Count);
  writer.Bool("Dual", Dual);
  return writer.WriteObject(stream);
}

void COBASimpleSpeed::Copy(const SpeedFlowCurve* source) {
  const COBASimpleSpeed* other = CopyIdentityFrom(*this, source);
  if (other == nullptr) return;
  Name = other->Name;
  Speed_0 = other->Speed_0;
  Speed_1 = other->Speed_1;
  Speed_2 = other->Speed_2;
  Free_Flow = other->Free_Flow;
  Capacity = other->Capacity;
  Length = other->Length;
  Power = other->Power;
  Lane_Width = other->Lane_Width;
  Lane_Count = other->Lane_Count;
  Dual = other->Dual;
}

double COBASimpleSpeed::GetSpeed(double pcuFlow) const {
  // Dual scales both flow limits by half the lane count: 4 lanes give m = 2 and double the
  // thresholds, otherwise they are used as stored.
  const double m = Dual ? static_cast<double>(Lane_Count) * 0.5 : 1.0;
  const double f1 = Free_Flow * m;
  const double f2 = Capacity * m;
  double speed = 0.0;
  // Worked with Free_Flow 1000, Capacity 2000, speeds 100, 80, 60, Length 5 and not dual: flow 500
  // gives 100 − 20 × 0.5 = 90 and flow 1500 gives 80 − 20 × 0.5 = 70.
  if (pcuFlow <= f1) {
    speed = Speed_0 + (Speed_1 - Speed_0) * pcuFlow / f1;
  } else if (pcuFlow <= f2) {
    speed = Speed_1 + (pcuFlow - f1) / (f2 - f1) * (Speed_2 - Speed_1);
  } else {
    // Past capacity the speed decays from Speed_2: in the same case flow 3000 gives 60 / (1000 ×
    // 60 / 80000 + 1) = 60 / 1.75 ≈ 34.3.
    speed = Speed_2 / ((pcuFlow - f2) * Speed_2 / (8.0 * Length * f2) + 1.0);
  }
  // The speed is floored at 1, so GetCost always divides by a positive speed.
  return std::max(1.0, speed);
}

double COBASimpleSpeed::GetCost(double pcuFlow, double lengthMetres) const {
  // Speed is taken as km/h and divided by 3.6 into metres per second, so the cost comes out in
  // seconds: 1000 m at 36 gives 100.
  const double metresPerSecond = GetSpeed(pcuFlow) / 3.6;
  return metresPerSecond > 0.0 ? lengthMetres / metresPerSecond : 99999999.99;
}

bool COBASimpleSpeed::InitialiseFromCSV(const std::string& text) {
  FileParser parser;
  CurveIdentity identity;
  if (!SplitCurveText(parser, text, identity)) return false;
  // The lane count is a whole number as the parser reads one ("4.0" is 4,
  // "NA" 0, which the validity test refuses); a negative count is refused
  // here rather than wrapped onto billions of lanes, and one whose digits do
  // not fit 32 bits rather than read as 0.
  std::uint32_t laneCount = 0;
  // The lane count is read before any member is set, so a refused count leaves the curve
  // unchanged.
  if (!parser.GetFieldAsUnsigned(12, laneCount)) return false;
  // From here nothing can fail: the numeric fields take whatever GetFieldAsDouble gives, with no
  // range test on this path.
  StoreCurveIdentity(*this, identity, parser);
  Name = parser.GetField(3);
  Speed_0 = parser.GetFieldAsDouble(4);
  Speed_1 = parser.GetFieldAsDouble(5);
  Speed_2 = parser.GetFieldAsDouble(6);
  Free_Flow = parser.GetFieldAsDouble(7);
  Capacity = parser.GetFieldAsDouble(8);
  Power = parser.GetFieldAsDouble(9);
  Length = parser.GetFieldAsDouble(10);
  Lane_Width = parser.GetFieldAsDouble(11);
  Lane_Count = laneCount;
  Dual = parser.GetFieldAsBool(13);
  return true;
}

// ---- BPRFunction ---------------------------------------------------------------------

BPRFunction::BPRFunction() = default;

bool BPRFunction::ReadFromJSON(const std::string& text) {
  BPRFunctionJSONHandler<BPRFunction> handler(this);
  if (!ParseJSONText(text, handler)) return false;
  return IsValid();
}

bool BPRFunction::IsValid() const { return Ta > 0.0 && Ca > 0.0 && ModelObject::IsValid(); }

bool BPRFunction::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  JSONMemberWriter writer(level);
  WriteCurveIdentity(writer, *this);
  writer.String("Name", Name);
  writer.Double("Ta", Ta);
  writer.Double("Ca", Ca);
  return writer.WriteObject(stream);
}

void BPRFunction::Copy(const SpeedFlowCurve* source) {
  const BPRFunction* other = CopyIdentityFrom(*this, source);
  if (other == nullptr) return;
  Name = other->Name;
  Ta = other->Ta;
  Ca = other->Ca;
}

double BPRFunction::GetSpeed(double pcuFlow) const {
  // Worked with Ta 60 and Ca 1000 at flow 1000: 3600 / (60 × 1.15) ≈ 52.2.
  return 3600.0 / (Ta * BPRFactor(pcuFlow, Ca));
}

double BPRFunction::GetCost(double pcuFlow, double lengthMetres) const {
  // The same case over 2000 m costs 60 × 1.15 × 2 = 138, Ta being scaled per kilometre of length.
  return Ta * BPRFactor(pcuFlow, Ca) * lengthMetres * 0.001;
}

bool BPRFunction::InitialiseFromCSV(const std::string& text) {
  FileParser parser;
  CurveIdentity identity;
  // Only fields 3 to 5 are read, but the line must still hold all 14 fields.
  if (!SplitCurveText(parser, text, identity)) return false;
  StoreCurveIdentity(*this, identity, parser);
  Name = parser.GetField(3);
  Ta = parser.GetFieldAsDouble(4);
  Ca = parser.GetFieldAsDouble(5);
  // The CSV path answers true without calling IsValid, unlike ReadFromJSON.
  return true;
}

// ---- CentroidFunction ------------------------------------------------------------------

CentroidFunction::CentroidFunction() = default;

bool CentroidFunction::ReadFromJSON(const std::string& text) {
  CentroidFunctionJSONHandler<CentroidFunction> handler(this);
  if (!ParseJSONText(text, handler)) return false;
  return IsValid();
}

bool CentroidFunction::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  JSONMemberWriter writer(level);
  WriteCurveIdentity(writer, *this);
  return writer.WriteObject(stream);
}

void CentroidFunction::Copy(const SpeedFlowCurve* source) {
  // The cast result is dropped because this class has no members beyond the identity.
  static_cast<void>(CopyIdentityFrom(*this, source));
}

// A centroid curve answers zero speed and zero cost for any flow and length.
double CentroidFunction::GetSpeed(double /*pcuFlow*/) const { return 0.0; }

double CentroidFunction::GetCost(double /*pcuFlow*/, double /*lengthMetres*/) const { return 0.0; }

bool CentroidFunction::InitialiseFromCSV(const std::string& text) {
  FileParser parser;
  CurveIdentity identity;
  if (!SplitCurveText(parser, text, identity)) return false;
  StoreCurveIdentity(*this, identity, parser);
  return true;
}
