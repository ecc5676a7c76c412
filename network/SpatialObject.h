#pragma once

// The geometric layer of the model: the 3-D point record and its text forms,
// the ordered point list with its duplicate tolerance, length and bounding
// box, and the spatial objects that nodes, links and sites build on.

#include <cstdint>
#include <string>
#include <vector>

#include "core/ModelObject.h"
#include "core/Pointers.h"
#include "core/StringConstants.h"

// The marker of a coordinate (or bound) that is not set.
inline constexpr double UnsetCoordinate = 99999999.99;

// Spatial types of SpatialObject::SpatialType.
inline constexpr std::uint32_t PointSpatialType = 1;
inline constexpr std::uint32_t LineSpatialType = 2;

struct SPoint2DStruct {
  double X = UnsetCoordinate;
  double Y = UnsetCoordinate;
};

struct SPoint3DStruct {
  double X = UnsetCoordinate;
  double Y = UnsetCoordinate;
  double Z = UnsetCoordinate;

  SPoint3DStruct() = default;
  SPoint3DStruct(double x, double y, double z) : X(x), Y(y), Z(z) {}
  // A point from "X<sep>Y<sep>Z" or "X<sep>Y" (Z = 0); a piece that is not a
  // number reads as 0 (empty pieces count as pieces). An empty text or any
  // other number of pieces leaves the point unset.
  SPoint3DStruct(const std::string& text, const std::string& separator);

  // "%.4f<sep>%.4f<sep>%.4f" of X, Y, Z (unset values written as they are).
  [[nodiscard]] std::string ToString(const std::string& separator) const;
  // True when none of the three coordinates is the unset value.
  [[nodiscard]] bool IsSet() const;
};

// The bounding box; all four fields unset when empty.
struct SBoundsStruct {
  double Top = UnsetCoordinate;     // largest Y
  double Left = UnsetCoordinate;    // smallest X
  double Bottom = UnsetCoordinate;  // smallest Y
  double Right = UnsetCoordinate;   // largest X

  // None of the four is the unset value (or its negative), Right >= Left and Top >= Bottom.
  [[nodiscard]] bool IsValid() const;
};

// 3-D distance between two points.
[[nodiscard]] double GetDistance3D(const SPoint3DStruct& a, const SPoint3DStruct& b);
// The unit vector to the left of the direction a -> b; (-dy, dx) itself for
// coinciding points (so (-0, 0)).
[[nodiscard]] SPoint2DStruct GetUnitNormal2D(const SPoint3DStruct& a, const SPoint3DStruct& b);
// floor(x + 0.5) for x > 0, else ceil(x - 0.5). Values beyond the 32-bit range
// saturate at its ends, NaN gives 0.
[[nodiscard]] std::int32_t RoundHalfAwayFromZero(const double& x);

// The ordered points of a polyline. Every point object is owned by this list
// alone; a positive Tolerance refuses points that match one already held.
class PointList {
 public:
  PointList() = default;
  PointList(const PointList& other);
  PointList& operator=(const PointList& other);
  PointList(PointList&&) noexcept = default;
  PointList& operator=(PointList&&) noexcept = default;
  virtual ~PointList() = default;

  // Index of the first point that matches, -1 for none (and for an empty
  // list). With Tolerance > 0 a point matches when Tolerance^2 is greater
  // than the sum of the absolute coordinate differences; otherwise all three
  // coordinates must be equal.
  [[nodiscard]] std::int32_t FindPoint(const SPoint3DStruct& point) const;
  // Appends a copy of the point; the new point count, or -1 when the
  // tolerance refuses it.
  std::int32_t AddPoint(const SPoint3DStruct& point);
  std::int32_t AddPoint(double x, double y, double z);
  // A copy of point `index`; all unset when the index is not below the count.
  [[nodiscard]] SPoint3DStruct GetPoint(std::uint32_t index) const;
  // Overwrites point `index` in place (no tolerance test); false past the end.
  bool SetPoint(std::uint32_t index, const SPoint3DStruct& point);
  // Replaces the points by n unset points (through AddPoint); false for n = 0
  // and when the list does not then hold exactly n points.
  bool SetPointCount(std::uint32_t count);
  // Releases every point.
  void Clear() { Points.clear(); }
  void Reverse();
  [[nodiscard]] std::uint32_t GetPointCount() const {
    return static_cast<std::uint32_t>(Points.size());
  }
  // Sum of the 3-D distances of consecutive points; 0 for fewer than two.
  [[nodiscard]] double GetLength() const;
  // The box of the points whose three coordinates are all set.
  [[nodiscard]] SBoundsStruct GetBounds() const;
  // Each point as ToString(",") joined by `separator`; empty for an empty list.
  [[nodiscard]] std::string ToText(const std::string& separator) const;

  std::vector<StrongPtr<SPoint3DStruct>> Points;
  double Tolerance = 0.0;
};

// Everything with a position on the map. Abstract.
class SpatialObject : public ModelObject {
 public:
  explicit SpatialObject(std::uint64_t id1 = 0, std::uint64_t id2 = 0,
                         std::string key = UndefinedString, std::uint32_t spatialType = 0);
  ~SpatialObject() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "SpatialObject"; }

  // The base members and SpatialType; nothing for a null source or this object.
  virtual void Copy(const SpatialObject* source);
  [[nodiscard]] virtual SBoundsStruct GetBounds() const = 0;
  [[nodiscard]] virtual SPoint3DStruct GetPoint(std::uint32_t index) const = 0;
  virtual bool SetPoint(const SPoint3DStruct& point, std::uint32_t index) = 0;
  virtual bool SetPoint2D(const SPoint2DStruct& point, std::uint32_t index) = 0;

  std::uint32_t SpatialType = 0;
};

// A point on the map (nodes, sites).
class PointObject : public SpatialObject {
 public:
  explicit PointObject(std::string key = UndefinedString,
                       std::uint32_t spatialType = PointSpatialType, double x = UnsetCoordinate,
                       double y = UnsetCoordinate, double z = UnsetCoordinate);
  PointObject(std::uint64_t id1, std::uint64_t id2, std::string key, std::uint32_t spatialType,
              double x, double y, double z);
  ~PointObject() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "PointObject"; }

  // Base members and SpatialType, then X, Y, Z when the source is a point.
  void Copy(const SpatialObject* source) override;
  // The box of the one point, whatever its values.
  [[nodiscard]] SBoundsStruct GetBounds() const override;
  // (X, Y, Z); the index is not used.
  [[nodiscard]] SPoint3DStruct GetPoint(std::uint32_t index = 0) const override;
  bool SetPoint(const SPoint3DStruct& point, std::uint32_t index = 0) override;
  // X, Y from the point, Z = 0.
  bool SetPoint2D(const SPoint2DStruct& point, std::uint32_t index = 0) override;

  double X = UnsetCoordinate;
  double Y = UnsetCoordinate;
  double Z = UnsetCoordinate;
};

// A polyline on the map (links).
class LineObject : public SpatialObject {
 public:
  explicit LineObject(std::uint32_t spatialType = LineSpatialType);
  ~LineObject() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "LineObject"; }

  // Base members and SpatialType, then, from a line: its Tolerance and its
  // points, each added in order with AddPoint (so the tolerance applies).
  void Copy(const SpatialObject* source) override;
  [[nodiscard]] SBoundsStruct GetBounds() const override;
  [[nodiscard]] SPoint3DStruct GetPoint(std::uint32_t index) const override;
  // False when the index is not below the point count.
  bool SetPoint(const SPoint3DStruct& point, std::uint32_t index) override;
  bool SetPoint2D(const SPoint2DStruct& point, std::uint32_t index) override;

  [[nodiscard]] const PointList& GetPointList() const { return m_pointList; }
  [[nodiscard]] PointList& GetPointList() { return m_pointList; }

 private:
  PointList m_pointList;
};
