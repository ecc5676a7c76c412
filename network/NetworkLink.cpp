/*
 * Reads and writes one directed link in four forms: JSON, a seven-field table line, an arc shape
 * and a polygon shape. Each shape gets a DBF record whose seven attributes follow the manager's
 * LinkFieldNames order. A table line sets Key to "A_B" from its IDs, while a shapefile sets Key
 * from the DBF name column. GetLength prefers a stated length over the polyline's.
 * BuildPolygonRing turns the polyline into the ring that the polygon writer stores.
 */
#include "network/NetworkLink.h"

#include <charconv>

#include "core/NumberText.h"
#include "core/StringUtils.h"

namespace {

constexpr std::uint32_t LinkFieldCount = 7;

using shape_files::LowSigned32;

}  // namespace

// A uint64 has at most 20 decimal digits, so the first conversion fits its 20 bytes, and the '_'
// plus up to 20 more digits fit the rest; (12, 7) appends "12_7".
void AppendLinkKey(std::string& out, std::uint64_t aNode, std::uint64_t bNode) {
  char buffer[48];
  char* end = std::to_chars(buffer, buffer + 20, aNode).ptr;
  *end++ = '_';
  end = std::to_chars(end, buffer + sizeof(buffer), bNode).ptr;
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}

std::string FormatLinkKey(std::uint64_t aNode, std::uint64_t bNode) {
  std::string key;
  AppendLinkKey(key, aNode, bNode);
  return key;
}

NetworkLink::NetworkLink() : LineObject(LineSpatialType) {}

void NetworkLink::Print(std::uint32_t /*flags*/) const {}

// The handler writes into this link as it reads, so a parse failure can leave it partly filled.
bool NetworkLink::ReadFromJSON(const std::string& text) {
  NetworkLinkJSONHandler<NetworkLink> handler(this);
  if (!ParseJSONText(text, handler)) return false;
  return IsValid();
}

// Coords uses ";", the separator SetCoordsFromText splits on, and Length is GetLength, so a link
// without a stated length writes its polyline length.
bool NetworkLink::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  JSONMemberWriter writer(level);
  writer.String("Type", GetTypeName());
  writer.Uint64("ID1", ID1);
  writer.Uint64("ID2", ID2);
  writer.String("Key", Key);
  writer.String("Name", Name);
  writer.Uint64("Link_Type", Link_Type);
  writer.String("Cost_Curve", Cost_Curve);
  writer.String("Pol_Type", Pol_Type);
  writer.String("Coords", GetPointList().ToText(";"));
  writer.Double("Length", GetLength());
  writer.String("Gradient", Gradient);
  return writer.WriteObject(stream);
}

// Each attribute call stands left of &&, so every field is still attempted after a failure, and
// the result is false if any write failed. Positions 0 to 6 follow LinkFieldNames, so Key lands in
// the "Name" column, which InitialiseFromShapeFile reads back as Key.
bool NetworkLink::WriteRecord(DBFHandle dbf, int record, bool integerIDs) const {
  bool written = true;
  // Polygon output asks for integer IDs, line output for doubles; both pass LowSigned32 of each
  // ID.
  if (integerIDs) {
    written = DBFWriteIntegerAttribute(dbf, record, 0, LowSigned32(ID1)) != 0 && written;
    written = DBFWriteIntegerAttribute(dbf, record, 1, LowSigned32(ID2)) != 0 && written;
  } else {
    written = DBFWriteDoubleAttribute(dbf, record, 0, LowSigned32(ID1)) != 0 && written;
    written = DBFWriteDoubleAttribute(dbf, record, 1, LowSigned32(ID2)) != 0 && written;
  }
  written = DBFWriteStringAttribute(dbf, record, 2, Key.c_str()) != 0 && written;
  written = DBFWriteStringAttribute(dbf, record, 3, LinkTypeToText(Link_Type)) != 0 && written;
  written = DBFWriteStringAttribute(dbf, record, 4, Cost_Curve.c_str()) != 0 && written;
  written = DBFWriteStringAttribute(dbf, record, 5, Pol_Type.c_str()) != 0 && written;
  written = DBFWriteStringAttribute(dbf, record, 6, Gradient.c_str()) != 0 && written;
  return written;
}

bool NetworkLink::WriteToShapeFile(SHPHandle shapeFile, DBFHandle dbf) const {
  const PointList& points = GetPointList();
  // These checks come before anything is appended, so a refused link leaves both files as they
  // were.
  if (points.GetPointCount() == 0 || shapeFile == nullptr || dbf == nullptr) return false;
  std::vector<double> xs;
  std::vector<double> ys;
  xs.reserve(points.Points.size());
  ys.reserve(points.Points.size());
  for (const auto& point : points.Points) {
    xs.push_back(point->X);
    ys.push_back(point->Y);
  }
  // The DBF record uses the index the shape received, which keeps each shape paired with its
  // attributes.
  const int record = shape_files::AppendSimpleShape(
      shapeFile, SHPT_ARC, static_cast<int>(xs.size()), xs.data(), ys.data());
  if (record < 0) return false;
  return WriteRecord(dbf, record, false);
}

std::vector<SPoint2DStruct> NetworkLink::BuildPolygonRing(double widthFactor) const {
  std::vector<SPoint2DStruct> ring;
  const PointList& points = GetPointList();
  const std::size_t n = points.Points.size();
  if (n == 0) return ring;

  double halfWidth = DefaultPolygonHalfWidth;
  if (n > 1) {
    // A single point keeps 7.5, and so does a curve that is not a COBASimpleSpeed; widthFactor
    // never scales the default. Example: 2 lanes of 3.5 with widthFactor 1 give 3.5.
    const StrongPtr<SpeedFlowCurve> curve(CostCurvePtr);
    if (const auto* coba = dynamic_cast<const COBASimpleSpeed*>(curve.Get())) {
      halfWidth = static_cast<double>(coba->Lane_Count) * coba->Lane_Width * 0.5 * widthFactor;
    }
  }

  // One start point, two offset ends per segment and n points back give 3n - 1. With n = 2 the
  // ring is p0, p0', p1', p1, p0, closed because it starts and ends at p0; one point gives {p0,
  // p0}.
  ring.reserve(3 * n - 1);
  ring.push_back({points.Points[0]->X, points.Points[0]->Y});
  // The offset ends of each segment, in the order of the segments (each
  // segment's band is shifted to its own left, without joining at bends).
  for (std::size_t i = 1; i < n; ++i) {
    const SPoint3DStruct& from = *points.Points[i - 1];
    const SPoint3DStruct& to = *points.Points[i];
    const SPoint2DStruct normal = GetUnitNormal2D(from, to);
    ring.push_back({from.X + normal.X * halfWidth, from.Y + normal.Y * halfWidth});
    ring.push_back({to.X + normal.X * halfWidth, to.Y + normal.Y * halfWidth});
  }
  // i-- > 0 runs i from n - 1 down to 0 without wrapping the unsigned counter.
  for (std::size_t i = n; i-- > 0;) ring.push_back({points.Points[i]->X, points.Points[i]->Y});
  return ring;
}

bool NetworkLink::WritePolygonToShapeFile(SHPHandle shapeFile, DBFHandle dbf,
                                          double widthFactor) const {
  if (GetPointList().GetPointCount() == 0 || shapeFile == nullptr || dbf == nullptr) return false;
  const std::vector<SPoint2DStruct> ring = BuildPolygonRing(widthFactor);
  std::vector<double> xs;
  std::vector<double> ys;
  xs.reserve(ring.size());
  ys.reserve(ring.size());
  for (const SPoint2DStruct& point : ring) {
    xs.push_back(point.X);
    ys.push_back(point.Y);
  }
  const int record = shape_files::AppendSimpleShape(
      shapeFile, SHPT_POLYGON, static_cast<int>(xs.size()), xs.data(), ys.data());
  if (record < 0) return false;
  return WriteRecord(dbf, record, true);
}

bool NetworkLink::InitialiseFromCSV(const std::string& line) {
  FileParser parser;
  parser.UseStandardConfiguration();
  parser.SetLine(line);
  parser.ParseLine();
  return InitialiseFromCSV(parser);
}

bool NetworkLink::InitialiseFromCSV(const FileParser& parser) {
  // Both the count and the two IDs are checked before any member changes.
  if (parser.GetFieldCount() != LinkFieldCount) return false;
  std::uint64_t aNode = 0;
  std::uint64_t bNode = 0;
  if (!ParseUInt64(parser.GetField(0), aNode) || !ParseUInt64(parser.GetField(1), bNode)) {
    return false;
  }
  ID1 = aNode;
  ID2 = bNode;
  Key.clear();
  // AppendLinkKey appends, so Key is cleared first; a line starting "12,7" gives Key and Name
  // "12_7".
  AppendLinkKey(Key, aNode, bNode);
  Name = Key;
  Link_Type = LinkTypeFromText(parser.GetField(2));
  SetCostCurve(parser.GetField(3));
  Pol_Type = parser.GetField(4);
  // When field 5 yields the default 0.0, SetStatedLength stores 0 and GetLength falls back to the
  // polyline.
  SetStatedLength(parser.GetFieldAsDouble(5, 0.0));
  Gradient = parser.GetField(6);
  SpatialType = LineSpatialType;
  return true;
}

// Mirrors the header's member initialisers, plus zero IDs, an undefined Key and no points; the
// three pointers are left alone.
void NetworkLink::ResetToDefaults() {
  GetPointList().Clear();
  ID1 = 0;
  ID2 = 0;
  Key = UndefinedString;
  Name = UndefinedString;
  Cost_Curve = UndefinedString;
  Link_Type = LinkTypeUndefined;
  Length = 0.0;
  Pol_Type = AllString;
  Gradient = AllString;
}

bool NetworkLink::InitialiseFromShapeFile(const SHPObject* shape, DBFHandle dbf,
                                          std::int32_t record, const DBFFieldMap& fields) {
  if (shape == nullptr || shape->nParts != 1 || dbf == nullptr || record < 0) return false;

  PointList& points = GetPointList();
  points.Clear();
  // A negative vertex count reserves nothing, and the loop below does not run.
  points.Points.reserve(static_cast<std::size_t>(shape->nVertices > 0 ? shape->nVertices : 0));
  for (int i = 0; i < shape->nVertices; ++i) {
    // Arc and arc M vertices get Z = 0 and their M values are not kept. Any other type adds no
    // point, so a shape with vertices fails the count test below.
    switch (shape->nSHPType) {
      case SHPT_ARC:
      case SHPT_ARCM: points.AddPoint(shape->padfX[i], shape->padfY[i], 0.0); break;
      case SHPT_ARCZ: points.AddPoint(shape->padfX[i], shape->padfY[i], shape->padfZ[i]); break;
      default: break;
    }
  }

  const auto field = [&fields](const char* name) {
    const auto found = fields.find(name);
    return found == fields.end() ? -1 : found->second;
  };
  const int aField = field("A_Node");
  const int bField = field("B_Node");
  const int nameField = field("Name");
  const int typeField = field("Type");
  const int curveField = field("Cost_Cur");
  const int polField = field("Pol_Type");
  const int gradientField = field("Gradient");
  std::uint64_t aNode = 0;
  std::uint64_t bNode = 0;
  // && stops at the first failure, so the IDs are read from the DBF only once all seven fields are
  // found. Any failure resets the link, including the points just loaded.
  const bool complete = points.GetPointCount() == static_cast<std::uint32_t>(shape->nVertices) &&
                        aField >= 0 && bField >= 0 && nameField >= 0 && typeField >= 0 &&
                        curveField >= 0 && polField >= 0 && gradientField >= 0 &&
                        DoubleToUInt64(DBFReadDoubleAttribute(dbf, record, aField), aNode) &&
                        DoubleToUInt64(DBFReadDoubleAttribute(dbf, record, bField), bNode);
  if (!complete) {
    ResetToDefaults();
    return false;
  }

  const auto text = [dbf, record](int index) {
    return shape_files::ReadDBFText(dbf, record, index);
  };
  ID1 = aNode;
  ID2 = bNode;
  const std::string name = text(nameField);
  SetName(name);
  // Key takes the raw DBF text while Name goes through SetName.
  Key = name;
  Link_Type = LinkTypeFromText(text(typeField));
  SetCostCurve(text(curveField));
  Pol_Type = text(polField);
  Gradient = text(gradientField);
  return true;
}

void NetworkLink::CopyLinkData(const NetworkLink& other) {
  // ID1, ID2, Key and the points are not changed here.
  Link_Type = other.Link_Type;
  Name = other.Name;
  Cost_Curve = other.Cost_Curve;
  Pol_Type = other.Pol_Type;
  Gradient = other.Gradient;
  Length = other.Length;
  if (&other == this) return;
  // Copies of weak pointers take a share only while the object lives.
  CostCurvePtr = other.CostCurvePtr;
  ANodePtr = other.ANodePtr;
  BNodePtr = other.BNodePtr;
}

double NetworkLink::GetLength() const { return Length > 0.0 ? Length : GetPointList().GetLength(); }

void NetworkLink::SetName(const std::string& name) { AssignOrUndefined(Name, name); }

void NetworkLink::SetCostCurve(const std::string& curve) { AssignOrUndefined(Cost_Curve, curve); }

void NetworkLink::SetCoordsFromText(const std::string& text) {
  PointList& points = GetPointList();
  points.Clear();
  if (text.empty()) return;
  std::vector<std::string> pieces;
  // Example: "0,0,0;10,0,0" gives two pieces, each parsed as X,Y,Z with CommaSeparator.
  const std::uint32_t count = SplitString(pieces, text, ";");
  // A positive tolerance keeps fewer points than pieces: fill those it kept.
  static_cast<void>(points.SetPointCount(count));
  for (std::uint32_t i = 0; i < count && i < points.GetPointCount(); ++i) {
    points.SetPoint(i, SPoint3DStruct(pieces[i], CommaSeparator));
  }
}

void NetworkLink::SetStatedLength(double length) {
  // Example: 1e9 is cut to MaxLinkLength; -5 gives 0.
  if (length > MaxLinkLength) {
    Length = MaxLinkLength;
  } else if (length > 0.0) {
    Length = length;
  } else {
    Length = 0.0;  // 0, negative values and NaN: the polyline length counts
  }
}

// These names match the texts LinkTypeToText returns, so the three known types survive a round
// trip.
std::uint32_t NetworkLink::LinkTypeFromText(const std::string& text) {
  if (StringNaturalCompare(text.c_str(), "Connector") == 0) return LinkTypeConnector;
  if (StringNaturalCompare(text.c_str(), "Link") == 0) return LinkTypeLink;
  if (StringNaturalCompare(text.c_str(), "Turning") == 0) return LinkTypeTurning;
  return LinkTypeUndefined;
}

const char* NetworkLink::LinkTypeToText(std::uint32_t type) {
  switch (type) {
    case LinkTypeConnector: return "Connector";
    case LinkTypeLink: return "Link";
    case LinkTypeTurning: return "Turning";
    default: return UndefinedString;
  }
}
