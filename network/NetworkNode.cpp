/*
 * Reads and writes one network node in JSON, DBF/shapefile and CSV table forms, and decides
 * whether it is complete. Each reader fills ID1, Key, Name, Node_Type and the point. ReadFromJSON
 * runs IsValid itself. InitialiseFromDBF and InitialiseFromCSV leave that check to their callers.
 * Node types travel as text in tables and shapefiles and as numbers in JSON, converted by
 * NodeTypeFromText and NodeTypeToText.
 */
#include "network/NetworkNode.h"

#include <cstring>

#include "core/NumberText.h"
#include "core/StringUtils.h"

NetworkNode::NetworkNode() : PointObject(UndefinedString, PointSpatialType) {}

void NetworkNode::Print(std::uint32_t /*flags*/) const {}

bool NetworkNode::ReadFromJSON(const std::string& text) {
  NetworkNodeJSONHandler<NetworkNode> handler(this);
  // A parse failure returns false before the check. A successful parse must still leave a node
  // that passes IsValid.
  if (!ParseJSONText(text, handler)) return false;
  return IsValid();
}

bool NetworkNode::IsValid() const {
  // A Key equal to UndefinedString under natural comparison counts as missing, as does an empty
  // one.
  if (Key.empty() || StringNaturalCompare(Key.c_str(), UndefinedString) == 0) return false;
  // InitialiseFromDBF skips SetPoint when a coordinate is unset, so a node that never got a point
  // is refused here.
  if (X == UnsetCoordinate || Y == UnsetCoordinate || Z == UnsetCoordinate) return false;
  // Only 0, 1 and 2 (centroid, junction, connection) pass; NodeTypeUndefined and any larger number
  // read from JSON fail.
  return Node_Type < NodeTypeUndefined;
}

bool NetworkNode::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  JSONMemberWriter writer(level);
  writer.String("Type", GetTypeName());
  writer.Uint64("ID1", ID1);
  writer.Uint64("ID2", ID2);
  writer.String("Key", Key);
  writer.String("Name", Name);
  writer.Uint64("Node_Type", Node_Type);
  // Coords is the point's comma-separated text, the same form that SetPointFromText reads back
  // when the JSON handler meets "Coords".
  writer.String("Coords", GetPoint().ToString(CommaSeparator));
  return writer.WriteObject(stream);
}

// A point's bounds collapse to the point itself: Top and Bottom both take Y, Left and Right both
// take X, and Z is ignored.
SBoundsStruct NetworkNode::GetBounds() const {
  const SPoint3DStruct point = GetPoint();
  SBoundsStruct bounds;
  bounds.Top = point.Y;
  bounds.Left = point.X;
  bounds.Bottom = point.Y;
  bounds.Right = point.X;
  return bounds;
}

bool NetworkNode::InitialiseFromDBF(const SHPObject* shape, DBFHandle dbf, std::int32_t record,
                                    const DBFFieldMap& fields) {
  // These checks come before any member changes, so a refused shape leaves the node exactly as it
  // was.
  if (shape == nullptr || shape->nVertices != 1 || dbf == nullptr || record < 0) return false;

  const double x = shape->padfX[0];
  const double y = shape->padfY[0];
  // POINT and POINTM shapes get Z 0, and the M value is not kept; POINTZ uses its own Z. An
  // UnsetCoordinate value, or any other shape type, leaves the point unchanged.
  switch (shape->nSHPType) {
    case SHPT_POINT:
    case SHPT_POINTM:
      if (x != UnsetCoordinate && y != UnsetCoordinate) SetPoint(SPoint3DStruct(x, y, 0.0));
      break;
    case SHPT_POINTZ: {
      const double z = shape->padfZ[0];
      if (x != UnsetCoordinate && y != UnsetCoordinate && z != UnsetCoordinate)
        SetPoint(SPoint3DStruct(x, y, z));
      break;
    }
    default: break;
  }

  const auto idField = fields.find("A_Node");
  const auto nameField = fields.find("Name");
  const auto typeField = fields.find("Type");
  std::uint64_t id = 0;
  // All three fields must be mapped, and the A_Node double must convert to a whole unsigned value;
  // -1.0 or NaN make DoubleToUInt64 fail. Because of the && order, the DBF is read only when all
  // three fields exist.
  const bool complete = idField != fields.end() && nameField != fields.end() &&
                        typeField != fields.end() &&
                        DoubleToUInt64(DBFReadDoubleAttribute(dbf, record, idField->second), id);
  // The identity and type are reset so that a reused node cannot keep an earlier record's values;
  // Key and the point are left untouched.
  if (!complete) {
    ID1 = 0;
    ID2 = 0;
    Name = UndefinedString;
    Node_Type = NodeTypeUndefined;
    return false;
  }
  ID1 = id;
  SetName(shape_files::ReadDBFText(dbf, record, nameField->second));
  // Key copies Name after SetName, so an empty DBF name gives Key UndefinedString, and IsValid
  // then refuses the node.
  Key = Name;
  Node_Type = NodeTypeFromText(shape_files::ReadDBFText(dbf, record, typeField->second));
  return true;
}

bool NetworkNode::WriteToShapeFile(SHPHandle shapeFile, DBFHandle dbf) const {
  if (shapeFile == nullptr || dbf == nullptr) return false;
  double x = X;
  double y = Y;
  // The shape is written as a single SHPT_POINT vertex, so Z is dropped even for a node read from
  // a POINTZ shape. The returned index is the DBF record to fill.
  const int record = shape_files::AppendSimpleShape(shapeFile, SHPT_POINT, 1, &x, &y);
  if (record < 0) return false;
  // The DBF field holds 32 bits: the low half of the ID, read as signed.
  const std::int32_t id = shape_files::LowSigned32(ID1);
  // Under the low-half rule, an ID1 of 4294967297 is stored as 1 and 2147483648 as -2147483648.
  bool written = DBFWriteDoubleAttribute(dbf, record, 0, static_cast<double>(id)) != 0;
  // Every attribute write is attempted even after an earlier one fails, and written stays false
  // once any fails. Columns 0, 1 and 2 follow the NodeFieldNames order: A_Node, Name, Type.
  written = DBFWriteStringAttribute(dbf, record, 1, Key.c_str()) != 0 && written;
  written = DBFWriteStringAttribute(dbf, record, 2, NodeTypeToText(Node_Type)) != 0 && written;
  return written;
}

bool NetworkNode::InitialiseFromCSV(const FileParser& parser) {
  // The line must have exactly five fields: ID, name, type, X, Y.
  if (parser.GetFieldCount() != 5) return false;
  std::uint64_t id = 0;
  // A bad ID returns before any member changes.
  if (!ParseUInt64(parser.GetField(0), id)) return false;
  ID1 = id;
  ID2 = 0;
  Key = parser.GetField(1);
  // Key keeps the raw field, which may be empty, while Name becomes UndefinedString for an empty
  // field; IsValid then refuses the empty Key.
  SetName(Key);
  // An unknown type text gives NodeTypeUndefined, yet this method still answers true, so the
  // caller (as ReadFromCSV does) must check IsValid.
  Node_Type = NodeTypeFromText(parser.GetField(2));
  // The position is the text "X,Y,0": a field that holds a comma itself
  // gives the wrong number of pieces and so an unset point.
  const std::string& xText = parser.GetField(3);
  const std::string& yText = parser.GetField(4);
  if (xText.find(',') != std::string::npos || yText.find(',') != std::string::npos) {
    SetPoint(SPoint3DStruct());
  } else {
    // Nodes read from a table always have Z 0.
    SetPoint(SPoint3DStruct(ReadLeadingDouble(xText), ReadLeadingDouble(yText), 0.0));
  }
  return true;
}

void NetworkNode::SetName(const std::string& name) { AssignOrUndefined(Name, name); }

void NetworkNode::SetPointFromText(const std::string& text) {
  // An empty text keeps the current point instead of unsetting it.
  if (text.empty()) return;
  SetPoint(SPoint3DStruct(text, CommaSeparator));
}

std::uint32_t NetworkNode::NodeTypeFromText(const std::string& text) {
  // "Intersection" maps to the same value as "Junction", so NodeTypeToText writes it back as
  // "Junction".
  if (StringNaturalCompare(text.c_str(), "Centroid") == 0) return NodeTypeCentroid;
  if (StringNaturalCompare(text.c_str(), "Junction") == 0 ||
      StringNaturalCompare(text.c_str(), "Intersection") == 0) {
    return NodeTypeJunction;
  }
  if (StringNaturalCompare(text.c_str(), "Connection") == 0) return NodeTypeConnection;
  return NodeTypeUndefined;
}

const char* NetworkNode::NodeTypeToText(std::uint32_t type) {
  switch (type) {
    case NodeTypeCentroid: return "Centroid";
    case NodeTypeJunction: return "Junction";
    case NodeTypeConnection: return "Connection";
    // Any value from 3 up gives UndefinedString, which NodeTypeFromText maps back to
    // NodeTypeUndefined.
    default: return UndefinedString;
  }
}
