#pragma once

// A directed road section from an A node to a B node, keyed by the pair
// (A-node ID, B-node ID), with its type, cost curve, emission classes,
// optional stated length and polyline.

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <shapefil.h>

#include "core/FileParser.h"
#include "core/ModelObjectReaderHandler.h"
#include "core/NumberText.h"
#include "core/Pointers.h"
#include "network/NetworkNode.h"
#include "network/ShapeFileHandles.h"
#include "network/SpatialObject.h"
#include "network/SpeedFlowCurve.h"

// Link_Type values.
inline constexpr std::uint32_t LinkTypeConnector = 0;
inline constexpr std::uint32_t LinkTypeLink = 1;
inline constexpr std::uint32_t LinkTypeTurning = 2;
inline constexpr std::uint32_t LinkTypeUndefined = 3;

// The largest stated length; longer lengths are cut to it.
inline constexpr double MaxLinkLength = 99999998.99;
// The half width of a link polygon without a COBA curve, in metres.
inline constexpr double DefaultPolygonHalfWidth = 7.5;

using LinkKeyType = std::pair<std::uint64_t, std::uint64_t>;

// Link keys in ascending order of the A node, then the B node.
struct PairKeyAscendingSortCriterion {
  bool operator()(const LinkKeyType& a, const LinkKeyType& b) const {
    return a.first < b.first || (a.first == b.first && a.second < b.second);
  }
};

// The text form of a link key, "%llu_%llu" ("12_7").
[[nodiscard]] std::string FormatLinkKey(std::uint64_t aNode, std::uint64_t bNode);
// Appends the same text without building a temporary.
void AppendLinkKey(std::string& out, std::uint64_t aNode, std::uint64_t bNode);

class NetworkLink : public LineObject {
 public:
  NetworkLink();
  ~NetworkLink() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "NetworkLink"; }
  // With flags of 2 or more, locks and releases the three pointers; no output.
  void Print(std::uint32_t flags) const override;
  // Reads the link's JSON form, then IsValid (the Key test).
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  // "Type", "ID1", "ID2", "Key", "Name", "Link_Type", "Cost_Curve",
  // "Pol_Type", "Coords", "Length" (GetLength), "Gradient".
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;

  // Appends the link as an arc shape and its DBF record. False for a link
  // without points or when the shape or an attribute could not be written.
  virtual bool WriteToShapeFile(SHPHandle shapeFile, DBFHandle dbf) const;
  // Appends the band on the left of the link (BuildPolygonRing) as a
  // polygon shape and its DBF record.
  virtual bool WritePolygonToShapeFile(SHPHandle shapeFile, DBFHandle dbf,
                                       double widthFactor) const;

  // Fills the link from a table line of seven fields (A, B, type, cost
  // curve, pollution type, length, gradient). False, with the link as it
  // was, for another field count or an A or B that is not an unsigned
  // 64-bit number.
  bool InitialiseFromCSV(const std::string& line);
  // The same from a line already split by a parser.
  bool InitialiseFromCSV(const FileParser& parser);
  // Fills the link from one arc shape and its DBF record. False, with the
  // link reset to its defaults, when the vertices do not all become points,
  // a field is absent or a node ID is not a whole unsigned number; false,
  // changing nothing, for a null shape or DBF, a shape of more than one
  // part, or a negative record.
  bool InitialiseFromShapeFile(const SHPObject* shape, DBFHandle dbf, std::int32_t record,
                               const DBFFieldMap& fields);
  // Link_Type, Name, Cost_Curve, Pol_Type, Gradient and Length, and, unless
  // the other is this link, its three pointers.
  void CopyLinkData(const NetworkLink& other);
  // Length when greater than 0, else the length of the polyline.
  [[nodiscard]] double GetLength() const;
  void SetName(const std::string& name);
  void SetCostCurve(const std::string& curve);
  // Replaces the points by those of "X,Y,Z;X,Y,Z;..." (the JSON "Coords").
  void SetCoordsFromText(const std::string& text);
  // Length from a stated value: cut to 0 .. MaxLinkLength (0 or less gives 0).
  void SetStatedLength(double length);

  // The closed ring of the link's polygon: p[0], the offset ends of each
  // segment in order (shifted left by the half width), then the points from
  // the last back to the first. The half width is 7.5, or, for a link bound
  // to a COBA curve, Lane_Count x Lane_Width x 0.5 x widthFactor. Empty for a
  // link without points.
  [[nodiscard]] std::vector<SPoint2DStruct> BuildPolygonRing(double widthFactor) const;

  // "Connector" 0, "Link" 1, "Turning" 2 (natural comparison), 3 otherwise.
  [[nodiscard]] static std::uint32_t LinkTypeFromText(const std::string& text);
  // "Connector", "Link", "Turning", "UNDEFINED!" for any other value.
  [[nodiscard]] static const char* LinkTypeToText(std::uint32_t type);

  std::uint32_t Link_Type = LinkTypeUndefined;
  std::string Name = UndefinedString;
  std::string Cost_Curve = UndefinedString;
  std::string Pol_Type = AllString;
  std::string Gradient = AllString;
  double Length = 0.0;
  // Bound by the network after loading; weak, so they keep nothing alive.
  WeakPtr<SpeedFlowCurve> CostCurvePtr;
  WeakPtr<NetworkNode> ANodePtr;
  WeakPtr<NetworkNode> BNodePtr;

 private:
  bool WriteRecord(DBFHandle dbf, int record, bool integerIDs) const;
  void ResetToDefaults();
};

// The full copy of a link that a manager's CopyObjects makes.
template <>
struct ModelObjectFullCopy<NetworkLink> {
  static void Apply(NetworkLink& target, const NetworkLink& source) {
    target.Copy(&source);
    target.CopyLinkData(source);
  }
};

// JSON events of a link: "Link_Type" (Uint), "Name", "Cost_Curve", "Coords",
// "Pol_Type", "Gradient" (String) and "Length" (Double).
template <class T>
class NetworkLinkJSONHandler : public ModelObjectReaderHandler<T> {
 public:
  using Base = ModelObjectReaderHandler<T>;
  using typename Base::SizeType;

  explicit NetworkLinkJSONHandler(T* target = nullptr) : Base(target) {}

  bool Uint(unsigned value) override {
    T* target = this->GetTarget();
    if (target == nullptr) return false;
    if (this->MemberIs("Link_Type")) {
      target->Link_Type = value;
      return true;
    }
    return Base::Uint(value);
  }

  bool String(const char* text, SizeType length, bool copy) override {
    T* target = this->GetTarget();
    if (target == nullptr) return false;
    if (this->MemberIs("Name")) {
      target->SetName(TextUpToNul(text, length));
    } else if (this->MemberIs("Cost_Curve")) {
      target->SetCostCurve(TextUpToNul(text, length));
    } else if (this->MemberIs("Coords")) {
      target->SetCoordsFromText(TextUpToNul(text, length));
    } else if (this->MemberIs("Pol_Type")) {
      target->Pol_Type = TextUpToNul(text, length);
    } else if (this->MemberIs("Gradient")) {
      target->Gradient = TextUpToNul(text, length);
    } else {
      return Base::String(text, length, copy);
    }
    return true;
  }

  bool Double(double value) override {
    T* target = this->GetTarget();
    if (target == nullptr) return false;
    if (this->MemberIs("Length")) target->SetStatedLength(value);
    return true;
  }
};
