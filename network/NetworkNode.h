#pragma once

// A node of the road network: a centroid, junction or connection with a
// numeric ID (ID1), its index in its manager (ID2), a name and a position.

#include <cstdint>
#include <ostream>
#include <string>

#include <shapefil.h>

#include "core/FileParser.h"
#include "core/ModelObjectReaderHandler.h"
#include "core/NumberText.h"
#include "network/ShapeFileHandles.h"
#include "network/SpatialObject.h"

// Node_Type values.
inline constexpr std::uint32_t NodeTypeCentroid = 0;
inline constexpr std::uint32_t NodeTypeJunction = 1;
inline constexpr std::uint32_t NodeTypeConnection = 2;
inline constexpr std::uint32_t NodeTypeUndefined = 3;

class NetworkNode : public PointObject {
 public:
  NetworkNode();
  ~NetworkNode() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "NetworkNode"; }
  void Print(std::uint32_t flags) const override;
  // Reads the node's JSON form, then IsValid.
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  // Key set and not "UNDEFINED!", X, Y, Z all set, Node_Type below 3.
  [[nodiscard]] bool IsValid() const override;
  // "Type", "ID1", "ID2", "Key", "Name", "Node_Type", "Coords".
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;
  [[nodiscard]] SBoundsStruct GetBounds() const override;

  // Fills the node from one point shape and its DBF record. False, with ID1,
  // ID2, Name and Node_Type reset, when "A_Node", "Name" or "Type" is absent
  // from the field map or the "A_Node" value is not a whole unsigned number;
  // false, changing nothing, for a null shape or DBF, a shape without exactly
  // one vertex, or a negative record number.
  virtual bool InitialiseFromDBF(const SHPObject* shape, DBFHandle dbf, std::int32_t record,
                                 const DBFFieldMap& fields);
  // Appends the node as a point shape and its DBF record ("A_Node" from the
  // low 32 bits of ID1 read as signed, "Name" from Key, "Type" as text).
  // False when the shape or any attribute could not be written.
  virtual bool WriteToShapeFile(SHPHandle shapeFile, DBFHandle dbf) const;

  // Fills the node from a parsed node table line (ID, name, type, X, Y).
  // False, leaving the node invalid, when the line does not have five fields
  // or its ID is not an unsigned 64-bit number.
  bool InitialiseFromCSV(const FileParser& parser);

  // Name = "UNDEFINED!", then the text when it is not empty.
  void SetName(const std::string& name);
  // Nothing for an empty text; otherwise the point read from "X,Y[,Z]"
  // (a wrong number of pieces gives an unset point).
  void SetPointFromText(const std::string& text);

  // "Centroid" 0, "Junction"/"Intersection" 1, "Connection" 2 (natural
  // comparison), 3 for any other text.
  [[nodiscard]] static std::uint32_t NodeTypeFromText(const std::string& text);
  // "Centroid", "Junction", "Connection", or "UNDEFINED!" for other values.
  [[nodiscard]] static const char* NodeTypeToText(std::uint32_t type);

  std::uint32_t Node_Type = NodeTypeUndefined;
  std::string Name = UndefinedString;
};

// The full copy of a node that a manager's CopyObjects makes.
template <>
struct ModelObjectFullCopy<NetworkNode> {
  static void Apply(NetworkNode& target, const NetworkNode& source) {
    target.Copy(&source);
    target.Node_Type = source.Node_Type;
    target.Name = source.Name;
  }
};

// JSON events of a node: "Node_Type" (Uint), "Name" and "Coords" (String).
template <class T>
class NetworkNodeJSONHandler : public ModelObjectReaderHandler<T> {
 public:
  using Base = ModelObjectReaderHandler<T>;
  using typename Base::SizeType;

  explicit NetworkNodeJSONHandler(T* target = nullptr) : Base(target) {}

  bool Uint(unsigned value) override {
    T* target = this->GetTarget();
    if (target == nullptr) return false;
    if (this->MemberIs("Node_Type")) {
      target->Node_Type = value;
      return true;
    }
    return Base::Uint(value);
  }

  bool String(const char* text, SizeType length, bool copy) override {
    T* target = this->GetTarget();
    if (target == nullptr) return false;
    if (this->MemberIs("Name")) {
      target->SetName(TextUpToNul(text, length));
      return true;
    }
    if (this->MemberIs("Coords")) {
      target->SetPointFromText(TextUpToNul(text, length));
      return true;
    }
    return Base::String(text, length, copy);
  }
};
