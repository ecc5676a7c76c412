/*
 * Gives a pollutant unit its validity rule, its JSON reading and writing, and a full copy.
 * ReadFromJSON fills the fields through PollutantUnitJSONHandler and then returns IsValid, so a
 * unit that parses but is out of range still fails. WriteToJSON writes "Type" and then the members
 * that the handler reads back.
 */
#include "emissions/PollutantUnit.h"

PollutantUnit::PollutantUnit(double scaleFactor)
    : ModelObject(0, 0, UndefinedString), ScaleFactor(scaleFactor) {}

bool PollutantUnit::IsValid() const {
  // Written so that a NaN scale factor is refused as well.
  return !Key.empty() && ScaleFactor > 0.0 && Precision <= MaxPrecision;
}

bool PollutantUnit::ReadFromJSON(const std::string& text) {
  PollutantUnitJSONHandler<PollutantUnit> handler(this);
  if (!ParseJSONText(text, handler)) return false;
  return IsValid();
}

bool PollutantUnit::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  JSONMemberWriter writer(level);
  writer.String("Type", GetTypeName());
  writer.Uint64("ID1", ID1);
  writer.Uint64("ID2", ID2);
  writer.String("Key", Key);
  writer.String("Units", Units);
  writer.Uint64("Precision", Precision);
  writer.Bool("UseSci", UseSci);
  writer.Double("ScaleFactor", ScaleFactor);
  return writer.WriteObject(stream);
}

void PollutantUnit::Copy(const PollutantUnit* other) {
  if (other == nullptr || other == this) return;
  CopyFrom(*other);
  UseSci = other->UseSci;
  Precision = other->Precision;
  ScaleFactor = other->ScaleFactor;
  Units = other->Units;
}
