/*
 * Tests the point, point-list and spatial-object types against literal expected values. Covers
 * reading and writing points as text, the distance, normal and rounding helpers, how a PointList
 * matches, stores, measures, bounds and copies its points, and how point and line objects copy
 * each other. Anything a reader or accessor leaves unset is expected as U in every coordinate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "network/SpatialObject.h"

namespace {

// Short name for the unset coordinate. It is the expected value wherever reading or indexing
// yields no point.
constexpr double U = UnsetCoordinate;

TEST(SpatialPointTest, ReadsPointsFromText) {
  // One text, the separator it is split on, and the three coordinates expected from it.
  struct Case {
    const char* text;
    const char* separator;
    double x, y, z;
  };
  // Two or three pieces give a point, with Z at 0 when only two are given. Any other piece count
  // gives all three unset. Blanks around a piece are accepted, as the last case shows with ";" as
  // separator.
  const Case cases[] = {
      {"3,4", ",", 3, 4, 0},
      {"1,2.5,7", ",", 1, 2.5, 7},
      {"1,,3", ",", 1, 0, 3},  // empty pieces count as pieces
      {"a,4", ",", 0, 4, 0},   // a piece that is not a number reads as 0
      {"3,4,5,6", ",", U, U, U},
      {"", ",", U, U, U},
      {"3;4", ",", U, U, U},  // one piece
      {"  12.5 ; -3 ", ";", 12.5, -3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A failed parse raises no error; it shows only as U in every coordinate.
    const SPoint3DStruct point(c.text, c.separator);
    EXPECT_EQ(point.X, c.x);
    EXPECT_EQ(point.Y, c.y);
    EXPECT_EQ(point.Z, c.z);
  }
}

TEST(SpatialPointTest, WritesFourDecimals) {
  // The separator is inserted exactly as given, blanks included, and each coordinate keeps four
  // decimals.
  EXPECT_EQ(SPoint3DStruct(1, 2, 3).ToString(","), "1.0000,2.0000,3.0000");
  EXPECT_EQ(SPoint3DStruct(1, 2.5, 0).ToString(" ; "), "1.0000 ; 2.5000 ; 0.0000");
  // The unset coordinate written at four decimals is 99999999.9900, so a default point prints that
  // three times.
  EXPECT_EQ(SPoint3DStruct().ToString(","), "99999999.9900,99999999.9900,99999999.9900");
}

TEST(SpatialPointTest, HelpersFollowTheirFormulas) {
  // sqrt(3*3 + 4*4 + 12*12) = sqrt(169) = 13.
  EXPECT_DOUBLE_EQ(GetDistance3D({0, 0, 0}, {3, 4, 12}), 13.0);

  // The results fit the perpendicular (-dy, dx) divided by the planar length. East (10, 0) gives
  // (-0, 10) / 10 = (0, 1), and north (0, 10) gives (-10, 0) / 10 = (-1, 0).
  const SPoint2DStruct east = GetUnitNormal2D({0, 0, 0}, {10, 0, 0});
  EXPECT_DOUBLE_EQ(east.X, 0.0);
  EXPECT_DOUBLE_EQ(east.Y, 1.0);
  const SPoint2DStruct north = GetUnitNormal2D({0, 0, 0}, {0, 10, 0});
  EXPECT_DOUBLE_EQ(north.X, -1.0);
  EXPECT_DOUBLE_EQ(north.Y, 0.0);
  // Only Z differs, so the planar length is zero and both components come out zero. X carries the
  // sign of -dy, a negative zero, which signbit checks.
  const SPoint2DStruct none = GetUnitNormal2D({2, 2, 0}, {2, 2, 5});
  EXPECT_EQ(none.X, 0.0);
  EXPECT_TRUE(std::signbit(none.X));
  EXPECT_EQ(none.Y, 0.0);

  // Ties go away from zero (2.5 to 3, -2.5 to -3). Values beyond the int32 range clamp to its
  // ends, and NaN gives 0.
  struct Round {
    double x;
    std::int32_t expected;
  };
  const Round rounds[] = {{2.5, 3},
                          {-2.5, -3},
                          {0.49, 0},
                          {0.5, 1},
                          {-0.5, -1},
                          {0.0, 0},
                          {1e12, std::numeric_limits<std::int32_t>::max()},
                          {-1e12, std::numeric_limits<std::int32_t>::min()},
                          {std::nan(""), 0}};
  for (const Round& r : rounds) {
    SCOPED_TRACE(r.x);
    EXPECT_EQ(RoundHalfAwayFromZero(r.x), r.expected);
  }
}

// FindPoint matches when the squared tolerance is strictly greater than the sum of coordinate
// differences. AddPoint returns the new count, or -1 without adding when a stored point matches.
TEST(PointListTest, ToleranceSquaredAgainstSumOfDifferences) {
  PointList list;
  list.Tolerance = 0.5;
  ASSERT_EQ(list.AddPoint(0, 0, 0), 1);
  // 0.5 squared is 0.25, greater than the distance 0.2: the point matches.
  EXPECT_EQ(list.FindPoint({0.2, 0, 0}), 0);
  EXPECT_EQ(list.AddPoint(0.2, 0, 0), -1);
  // 0.1 + 0.1 + 0.1 = 0.3 is not below 0.25.
  EXPECT_EQ(list.FindPoint({0.1, 0.1, 0.1}), -1);

  // 2 squared is 4, so a difference of 3 matches while a difference of exactly 4 does not.
  list.Tolerance = 2.0;
  EXPECT_EQ(list.FindPoint({3, 0, 0}), 0);   // 4 > 3
  EXPECT_EQ(list.FindPoint({4, 0, 0}), -1);  // 4 is not greater than 4

  // With the default tolerance FindPoint still finds an exactly equal point. AddPoint never
  // refuses one, so duplicates pile up.
  PointList exact;
  EXPECT_EQ(exact.FindPoint({0, 0, 0}), -1);
  EXPECT_EQ(exact.AddPoint(1, 1, 1), 1);
  EXPECT_EQ(exact.AddPoint(1, 1, 1), 2);  // tolerance off: equal points are all added
  EXPECT_EQ(exact.FindPoint({1, 1, 1}), 0);

  // Tolerance 1: the repeated point is refused and the count stays at one.
  PointList once;
  once.Tolerance = 1.0;
  EXPECT_EQ(once.AddPoint(5, 5, 5), 1);
  EXPECT_EQ(once.AddPoint(5, 5, 5), -1);
  EXPECT_EQ(once.GetPointCount(), 1u);
  // With a tolerance every unset point matches the first.
  EXPECT_FALSE(once.SetPointCount(3));
  // The refused resize leaves the list as it was, not partly grown.
  EXPECT_EQ(once.GetPointCount(), 1u);
}

TEST(PointListTest, IndexesLengthBoundsAndText) {
  // An empty list refuses a count of zero and any SetPoint, has length 0, all-unset bounds and
  // empty text.
  PointList list;
  EXPECT_FALSE(list.SetPointCount(0));
  EXPECT_FALSE(list.SetPoint(0, {1, 1, 1}));
  EXPECT_EQ(list.GetLength(), 0.0);
  const SBoundsStruct empty = list.GetBounds();
  EXPECT_EQ(empty.Top, U);
  EXPECT_EQ(empty.Left, U);
  EXPECT_EQ(empty.Bottom, U);
  EXPECT_EQ(empty.Right, U);
  EXPECT_EQ(list.ToText(";"), "");

  list.AddPoint(0, 0, 0);
  EXPECT_EQ(list.GetLength(), 0.0);
  // The length sums the 3D segments: (0,0,0) to (3,4,0) is 5, then straight up 12 more, giving 17.
  list.AddPoint(3, 4, 0);
  list.AddPoint(3, 4, 12);
  EXPECT_DOUBLE_EQ(list.GetLength(), 17.0);
  // The separator goes between points, and commas go between the coordinates of one point.
  EXPECT_EQ(list.ToText(";"), "0.0000,0.0000,0.0000;3.0000,4.0000,0.0000;3.0000,4.0000,12.0000");

  // Indexing past the end returns an unset point rather than failing.
  const SPoint3DStruct past = list.GetPoint(5);
  EXPECT_EQ(past.X, U);
  EXPECT_EQ(past.Y, U);
  EXPECT_EQ(past.Z, U);
  // SetPoint only replaces: index 3 equals the count of three points and is refused.
  EXPECT_FALSE(list.SetPoint(3, {1, 1, 1}));
  EXPECT_TRUE(list.SetPoint(2, {1, 1, 1}));
  EXPECT_EQ(list.GetPoint(2).Z, 1.0);

  const SPoint3DStruct* first = list.Points.front().Get();
  list.Reverse();
  EXPECT_EQ(list.Points.back().Get(), first);  // the point objects move, not their values

  // Top is the largest Y, Bottom the smallest, Left the smallest X and Right the largest. A point
  // whose Z is unset is left out completely, so (50, 50) does not widen the box.
  PointList box;
  box.AddPoint(0, 0, 0);
  box.AddPoint(10, -5, 0);
  box.AddPoint(50, 50, U);  // Z unset: ignored
  const SBoundsStruct bounds = box.GetBounds();
  EXPECT_EQ(bounds.Top, 0.0);
  EXPECT_EQ(bounds.Left, 0.0);
  EXPECT_EQ(bounds.Bottom, -5.0);
  EXPECT_EQ(bounds.Right, 10.0);
}

// The copy owns separate point objects, so changing it leaves the source untouched.
TEST(PointListTest, CopiesOwnTheirPoints) {
  PointList list;
  list.AddPoint(1, 2, 3);
  PointList copy(list);
  copy.SetPoint(0, {9, 9, 9});
  EXPECT_EQ(list.GetPoint(0).X, 1.0);
  EXPECT_NE(copy.Points[0].Get(), list.Points[0].Get());
}

TEST(SpatialObjectTest, PointAndLineOperations) {
  // A point object ignores the index it is given, so 99 and 7 both address its single point.
  // SetPoint2D leaves Z at 0, and its bounds are the one-point box.
  PointObject point("P", PointSpatialType, 1, 2, 3);
  EXPECT_EQ(point.GetTypeName(), "PointObject");
  EXPECT_TRUE(point.SetPoint2D({5, 6}, 99));
  EXPECT_EQ(point.GetPoint(7).X, 5.0);
  EXPECT_EQ(point.Z, 0.0);
  const SBoundsStruct pointBox = point.GetBounds();
  EXPECT_EQ(pointBox.Top, 6.0);
  EXPECT_EQ(pointBox.Left, 5.0);
  EXPECT_EQ(pointBox.Bottom, 6.0);
  EXPECT_EQ(pointBox.Right, 5.0);

  LineObject source;
  source.Key = "L";
  source.ID1 = 4;
  source.GetPointList().AddPoint(0, 0, 0);
  source.GetPointList().AddPoint(0.5, 0, 0);
  source.GetPointList().AddPoint(5, 0, 0);
  // The tolerance is raised only after the three points are stored, so the source keeps all three.
  source.GetPointList().Tolerance = 1.0;

  LineObject copy;
  // Copy takes Key, ID1 and the tolerance, and rebuilds the list with that tolerance in force. The
  // copy therefore ends with two points where the source has three.
  copy.Copy(&source);
  EXPECT_EQ(copy.Key, "L");
  EXPECT_EQ(copy.ID1, 4u);
  ASSERT_EQ(copy.GetPointList().GetPointCount(), 2u);  // 0.5 matches the first point (1 > 0.5)
  EXPECT_EQ(copy.GetPoint(1).X, 5.0);
  EXPECT_EQ(copy.GetPointList().Tolerance, 1.0);

  // Index 2 lies past the copy's two points and is refused; index 1 replaces the last point.
  EXPECT_FALSE(copy.SetPoint({1, 1, 1}, 2));
  EXPECT_TRUE(copy.SetPoint2D({1, 1}, 1));
  EXPECT_EQ(copy.GetPoint(1).Z, 0.0);

  // Copying a point into a line copies only the base members.
  LineObject fromPoint;
  // Copying from a PointObject takes only the base members, so the line's list stays empty.
  // Copying from null or from itself then leaves the object as it was.
  fromPoint.Copy(&point);
  EXPECT_EQ(fromPoint.Key, "P");
  EXPECT_EQ(fromPoint.SpatialType, PointSpatialType);
  EXPECT_EQ(fromPoint.GetPointList().GetPointCount(), 0u);
  fromPoint.Copy(nullptr);
  fromPoint.Copy(&fromPoint);
  EXPECT_EQ(fromPoint.Key, "P");
}

}  // namespace
