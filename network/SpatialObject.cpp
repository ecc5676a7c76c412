/*
 * Implements the geometric layer: parsing and printing 3-D points, the bounds test, and the
 * distance, normal and rounding helpers. It also holds the PointList, which owns its own copies of
 * its points and, with a positive Tolerance, refuses points close to one it already has, along
 * with the point and line spatial objects. The unset marker runs through all of it: default points
 * carry it, IsSet and IsValid test for it, and GetBounds skips points that hold it. PointObject
 * keeps one point in X, Y, Z, while LineObject passes every point call on to its private
 * PointList. Each Copy copies the base members first, then its own geometry only when the source
 * is of the same class.
 */
#include "network/SpatialObject.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "core/NumberText.h"
#include "core/StringUtils.h"

// ---- Points -------------------------------------------------------------------

SPoint3DStruct::SPoint3DStruct(const std::string& text, const std::string& separator) {
  // An empty text returns before splitting, so the point keeps its default unset coordinates.
  if (text.empty()) return;
  std::vector<std::string> pieces;
  const std::uint32_t count = SplitString(pieces, text, separator);
  // Only three or two pieces are read: "1.5,2" with "," gives (1.5, 2, 0), while "1,2,3,4" matches
  // neither branch and leaves the point unset.
  if (count == 3) {
    X = ReadLeadingDouble(pieces[0]);
    Y = ReadLeadingDouble(pieces[1]);
    Z = ReadLeadingDouble(pieces[2]);
  } else if (count == 2) {
    X = ReadLeadingDouble(pieces[0]);
    Y = ReadLeadingDouble(pieces[1]);
    Z = 0.0;
  }
}

std::string SPoint3DStruct::ToString(const std::string& separator) const {
  return FormatString("%.4f%s%.4f%s%.4f", X, separator.c_str(), Y, separator.c_str(), Z);
}

bool SPoint3DStruct::IsSet() const {
  return X != UnsetCoordinate && Y != UnsetCoordinate && Z != UnsetCoordinate;
}

bool SBoundsStruct::IsValid() const {
  for (const double value : {Top, Left, Bottom, Right}) {
    // A bound holding the unset marker or its negative means no point has been folded in, so the
    // box is invalid whatever its order.
    if (value == UnsetCoordinate || value == -UnsetCoordinate) return false;
  }
  return Right >= Left && Top >= Bottom;
}

double GetDistance3D(const SPoint3DStruct& a, const SPoint3DStruct& b) {
  const double dx = b.X - a.X;
  const double dy = b.Y - a.Y;
  const double dz = b.Z - a.Z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

SPoint2DStruct GetUnitNormal2D(const SPoint3DStruct& a, const SPoint3DStruct& b) {
  const double dx = b.X - a.X;
  const double dy = b.Y - a.Y;
  const double length = std::sqrt(dx * dx + dy * dy);
  // Example: a = (0, 0) and b = (3, 4) give length 5 and the normal (-0.8, 0.6), a quarter turn to
  // the left of a -> b.
  if (length > 0.0) return SPoint2DStruct{-dy / length, dx / length};
  // Coinciding points have no direction to normalise, so the zero vector is returned unscaled
  // rather than dividing by zero.
  return SPoint2DStruct{-dy, dx};
}

std::int32_t RoundHalfAwayFromZero(const double& x) {
  // Halves move away from zero: 2.5 gives floor(3.0) = 3 and -2.5 gives ceil(-3.0) = -3, while 0
  // takes the else branch, ceil(-0.5) = -0, which converts to 0.
  const double rounded = x > 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
  // NaN passes through floor and ceil and compares false with both limits, so it must be caught
  // before the range tests.
  if (std::isnan(rounded)) return 0;
  // Converting a double outside the target range is undefined: saturate.
  constexpr double low = static_cast<double>(std::numeric_limits<std::int32_t>::min());
  constexpr double high = static_cast<double>(std::numeric_limits<std::int32_t>::max());
  // Both limits are exact doubles, so a value equal to one of them also takes the saturating
  // branch and gets the same result.
  if (rounded <= low) return std::numeric_limits<std::int32_t>::min();
  if (rounded >= high) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(rounded);
}

// ---- Point list ---------------------------------------------------------------

PointList::PointList(const PointList& other) : Tolerance(other.Tolerance) {
  // Each list owns its point objects: copy the values, never share them.
  Points.reserve(other.Points.size());
  for (const auto& point : other.Points)
    Points.emplace_back(std::make_shared<SPoint3DStruct>(*point));
}

PointList& PointList::operator=(const PointList& other) {
  if (this != &other) {
    // Copying first and then moving the copy in leaves this list unchanged if the copy throws, and
    // the copy constructor gives the new list its own point objects.
    PointList copy(other);
    *this = std::move(copy);
  }
  return *this;
}

std::int32_t PointList::FindPoint(const SPoint3DStruct& point) const {
  const std::size_t count = Points.size();
  if (Tolerance > 0.0) {
    // Worked: Tolerance 0.5 gives 0.25, so a stored (1, 1, 0) matches (1.1, 1.1, 0), whose summed
    // differences are 0.2, but not (1.2, 1.1, 0) at 0.3.
    const double squared = Tolerance * Tolerance;
    for (std::size_t i = 0; i < count; ++i) {
      const SPoint3DStruct& p = *Points[i];
      const double distance =
          std::fabs(p.X - point.X) + std::fabs(p.Y - point.Y) + std::fabs(p.Z - point.Z);
      if (squared > distance) return static_cast<std::int32_t>(i);
    }
  } else {
    // With no tolerance only an exact match of all three coordinates counts, so two unset points
    // match each other.
    for (std::size_t i = 0; i < count; ++i) {
      const SPoint3DStruct& p = *Points[i];
      if (p.X == point.X && p.Y == point.Y && p.Z == point.Z) return static_cast<std::int32_t>(i);
    }
  }
  return -1;
}

std::int32_t PointList::AddPoint(const SPoint3DStruct& point) {
  // The duplicate test is made only with a positive tolerance; with zero tolerance repeated points
  // are all kept.
  if (Tolerance > 0.0 && FindPoint(point) >= 0) return -1;
  Points.emplace_back(std::make_shared<SPoint3DStruct>(point));
  // This is the count after appending, so the new point's index is this value minus one.
  return static_cast<std::int32_t>(Points.size());
}

std::int32_t PointList::AddPoint(double x, double y, double z) {
  return AddPoint(SPoint3DStruct(x, y, z));
}

SPoint3DStruct PointList::GetPoint(std::uint32_t index) const {
  if (index >= Points.size()) return SPoint3DStruct();
  return *Points[index];
}

bool PointList::SetPoint(std::uint32_t index, const SPoint3DStruct& point) {
  if (index >= Points.size()) return false;
  *Points[index] = point;
  return true;
}

bool PointList::SetPointCount(std::uint32_t count) {
  if (count == 0) return false;
  Points.clear();
  Points.reserve(count);
  // This goes through AddPoint, so with a positive tolerance the second unset point matches the
  // first and is refused: asking for 3 leaves one point and returns false.
  for (std::uint32_t i = 0; i < count; ++i) AddPoint(SPoint3DStruct());
  return Points.size() == count;
}

void PointList::Reverse() { std::reverse(Points.begin(), Points.end()); }

double PointList::GetLength() const {
  double length = 0.0;
  // Segment lengths are summed from index 1, so a list of zero or one point gives 0.
  for (std::size_t i = 1; i < Points.size(); ++i)
    length += GetDistance3D(*Points[i - 1], *Points[i]);
  return length;
}

SBoundsStruct PointList::GetBounds() const {
  SBoundsStruct bounds;
  for (const auto& pointPtr : Points) {
    const SPoint3DStruct& p = *pointPtr;
    // Points with any unset coordinate are skipped; a list with none set returns the all-unset
    // box.
    if (!p.IsSet()) continue;
    // The first set point seeds all four bounds, since the box is invalid until then; later points
    // only widen it.
    if (bounds.IsValid()) {
      bounds.Left = std::min(bounds.Left, p.X);
      bounds.Bottom = std::min(bounds.Bottom, p.Y);
      bounds.Right = std::max(bounds.Right, p.X);
      bounds.Top = std::max(bounds.Top, p.Y);
    } else {
      bounds.Left = bounds.Right = p.X;
      bounds.Bottom = bounds.Top = p.Y;
    }
  }
  return bounds;
}

std::string PointList::ToText(const std::string& separator) const {
  std::string text;
  for (std::size_t i = 0; i < Points.size(); ++i) {
    if (i > 0) text += separator;
    // Coordinates within a point are always joined by commas and `separator` goes only between
    // points, so ";" gives "1.0000,2.0000,0.0000;3.0000,4.0000,0.0000".
    text += Points[i]->ToString(CommaSeparator);
  }
  return text;
}

// ---- Spatial objects ----------------------------------------------------------

SpatialObject::SpatialObject(std::uint64_t id1, std::uint64_t id2, std::string key,
                             std::uint32_t spatialType)
    : ModelObject(id1, id2, std::move(key)), SpatialType(spatialType) {}

void SpatialObject::Copy(const SpatialObject* source) {
  if (source == nullptr || source == this) return;
  CopyFrom(*source);
  SpatialType = source->SpatialType;
}

PointObject::PointObject(std::string key, std::uint32_t spatialType, double x, double y, double z)
    : SpatialObject(0, 0, std::move(key), spatialType), X(x), Y(y), Z(z) {}

PointObject::PointObject(std::uint64_t id1, std::uint64_t id2, std::string key,
                         std::uint32_t spatialType, double x, double y, double z)
    : SpatialObject(id1, id2, std::move(key), spatialType), X(x), Y(y), Z(z) {}

void PointObject::Copy(const SpatialObject* source) {
  if (source == nullptr || source == this) return;
  SpatialObject::Copy(source);
  // A source that is not a point leaves X, Y, Z as they were, after the base members and
  // SpatialType have been copied.
  if (const auto* point = dynamic_cast<const PointObject*>(source)) {
    X = point->X;
    Y = point->Y;
    Z = point->Z;
  }
}

SBoundsStruct PointObject::GetBounds() const {
  SBoundsStruct bounds;
  bounds.Top = Y;
  bounds.Left = X;
  bounds.Bottom = Y;
  bounds.Right = X;
  return bounds;
}

SPoint3DStruct PointObject::GetPoint(std::uint32_t /*index*/) const { return {X, Y, Z}; }

bool PointObject::SetPoint(const SPoint3DStruct& point, std::uint32_t /*index*/) {
  X = point.X;
  Y = point.Y;
  Z = point.Z;
  return true;
}

bool PointObject::SetPoint2D(const SPoint2DStruct& point, std::uint32_t /*index*/) {
  X = point.X;
  Y = point.Y;
  Z = 0.0;
  return true;
}

LineObject::LineObject(std::uint32_t spatialType)
    : SpatialObject(0, 0, UndefinedString, spatialType) {}

void LineObject::Copy(const SpatialObject* source) {
  if (source == nullptr || source == this) return;
  SpatialObject::Copy(source);
  if (const auto* line = dynamic_cast<const LineObject*>(source)) {
    const PointList& from = line->GetPointList();
    m_pointList.Tolerance = from.Tolerance;
    // The old points are released and the source's are added one by one, so under the copied
    // positive Tolerance a point matching an earlier one is dropped and the copy may hold fewer
    // points.
    m_pointList.Clear();
    m_pointList.Points.reserve(from.Points.size());
    for (const auto& point : from.Points) m_pointList.AddPoint(*point);
  }
}

SBoundsStruct LineObject::GetBounds() const { return m_pointList.GetBounds(); }

SPoint3DStruct LineObject::GetPoint(std::uint32_t index) const {
  return m_pointList.GetPoint(index);
}

bool LineObject::SetPoint(const SPoint3DStruct& point, std::uint32_t index) {
  return m_pointList.SetPoint(index, point);
}

bool LineObject::SetPoint2D(const SPoint2DStruct& point, std::uint32_t index) {
  // The 2-D point is stored with Z = 0, overwriting in place without a tolerance test.
  return m_pointList.SetPoint(index, SPoint3DStruct(point.X, point.Y, 0.0));
}
