/*
 * Tests ModelObject's JSON reading and writing, its copying and its validity check, through two
 * small derived classes. Point only names its type, so it exercises the base members Key, ID1 and
 * ID2. Beam adds a double and a bool: it writes them after the base members through a
 * JSONMemberWriter. It reads them with a handler template that claims its own member names and
 * passes every other value to ModelObjectReaderHandler. The tables show that member names match in
 * any case and that values of the wrong kind leave the member unchanged. They also show that
 * malformed text or a key left undefined makes the read fail.
 */
#include "core/ModelObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "core/ModelObjectReaderHandler.h"

namespace {

// The inherited constructors take (ID1, ID2, Key), as Point(11, 12, "Old") below shows by the
// values it reads back.
class Point : public ModelObject {
 public:
  using ModelObject::ModelObject;
  // The returned name is written as the "Type" member; reading a different "Type" value still
  // succeeds.
  std::string GetTypeName() const override { return "PointObject"; }
};

// A class with real-valued and bool members of its own, read by a handler
// derived as every model class derives its handler.
class Beam : public ModelObject {
 public:
  std::string GetTypeName() const override { return "Beam"; }
  bool ReadFromJSON(const std::string& text) override;
  // Base members go first, so Length and Fixed follow ID2 in the text; WriteObject returns false
  // for a failed stream and after a non-finite double, and in that case no "Length" reaches the
  // stream.
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override {
    JSONMemberWriter writer(level);
    WriteBaseMembers(writer);
    writer.Double("Length", Length);
    writer.Bool("Fixed", Fixed);
    return writer.WriteObject(stream);
  }
  // These defaults are what a fresh Beam writes: 1.0 only after Length is set, false for Fixed.
  double Length = 0.0;
  bool Fixed = false;
};

// Each override refuses values while no target is bound, takes the value only when the current
// member name matches its own, and otherwise defers to the base, which still handles Key, ID1 and
// ID2; MemberIs matches "fixed" as well as "Fixed".
template <class T>
class BeamJSONHandler : public ModelObjectReaderHandler<T> {
 public:
  using ModelObjectReaderHandler<T>::ModelObjectReaderHandler;
  // Returning true consumes the value; a false return ends the parse, so an unbound handler fails
  // on the first value.
  bool Bool(bool value) override {
    if (this->GetTarget() == nullptr) return false;
    if (this->MemberIs("Fixed")) {
      this->GetTarget()->Fixed = value;
      return true;
    }
    return ModelObjectReaderHandler<T>::Bool(value);
  }
  // Whole-number literals also arrive here for Length, including -5000000000 and
  // 18446744073709551615, as the table further down checks.
  bool Double(double value) override {
    if (this->GetTarget() == nullptr) return false;
    if (this->MemberIs("Length")) {
      this->GetTarget()->Length = value;
      return true;
    }
    return ModelObjectReaderHandler<T>::Double(value);
  }
};

// The parse must succeed and the key must then be valid, so text that parses cleanly but leaves
// Key undefined still returns false.
bool Beam::ReadFromJSON(const std::string& text) {
  BeamJSONHandler<Beam> handler(this);
  return ParseJSONText(text, handler) && IsValid();
}

// EXPECT_TRUE records a failed write but still returns whatever reached the stream.
std::string Written(const ModelObject& object, std::uint32_t level) {
  std::ostringstream stream;
  EXPECT_TRUE(object.WriteToJSON(stream, level));
  return stream.str();
}

}  // namespace

TEST(ModelObjectTest, ReadsIdentityFromJSONText) {
  struct Case {
    const char* text;
    bool result;
    const char* key;
    std::uint64_t id1;
    std::uint64_t id2;
  };
  const Case cases[] = {
      {R"({"Type": "Other", "Key": "A", "ID1": 7, "ID2": 8})", true, "A", 7, 8},
      {R"({"type": "Other", "key": "A", "id1": 7, "id2": 8})", true, "A", 7, 8},
      {R"({"ID1": 7})", false, "UNDEFINED!", 7, 0},
      {R"({"Key": "UNDEFINED!"})", false, "UNDEFINED!", 0, 0},
      {R"({"Key": "undefined!"})", false, "undefined!", 0, 0},
      {R"({"Key": ""})", false, "", 0, 0},
      {R"({"Key": "K", "ID1": -3})", true, "K", 0, 0},
      {R"({"Key": "K", "ID1": 3.5})", true, "K", 0, 0},
      {R"({"Key": "K", "ID1": 5.0})", true, "K", 0, 0},
      {R"({"Key": "K", "ID1": 4294967296})", true, "K", 4294967296ULL, 0},
      {R"({"Key": "K", "ID1": 18446744073709551615})", true, "K",
       std::numeric_limits<std::uint64_t>::max(), 0},
      {R"({"Key": "K", "Sub": {"ID2": 9}})", true, "K", 0, 9},
      {R"({"Key": "K", "ID2": [4, 5]})", true, "K", 0, 5},
      {R"({"Key": 12})", false, "UNDEFINED!", 0, 0},
      {R"({"Key": "A\u0000B"})", true, "A", 0, 0},
      {R"(  {"Key": "A"}  )", true, "A", 0, 0},
      // Malformed texts: syntax errors, truncation, more than one value.
      {R"({"Key": "A",})", false, "A", 0, 0},
      {R"({"Key": "A", "ID1": 7)", false, "A", 7, 0},
      {R"({"Key": "A"} {"Key": "B"})", false, "A", 0, 0},
      {"", false, "UNDEFINED!", 0, 0},
      {"   ", false, "UNDEFINED!", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new Point per case, so no case sees values left by another.
    Point point;
    EXPECT_EQ(point.ReadFromJSON(c.text), c.result);
    EXPECT_EQ(point.Key, c.key);
    EXPECT_EQ(point.ID1, c.id1);
    EXPECT_EQ(point.ID2, c.id2);
  }
}

// Only members named in the text change; the read succeeds because the old key is still valid.
TEST(ModelObjectTest, ReadingDoesNotResetUnmentionedMembers) {
  Point point(11, 12, "Old");
  EXPECT_TRUE(point.ReadFromJSON(R"({"ID2": 3})"));
  EXPECT_EQ(point.Key, "Old");
  EXPECT_EQ(point.ID1, 11u);
  EXPECT_EQ(point.ID2, 3u);
}

// Every text here parses and the read returns true; the wrong-kind value is skipped and the
// constructed identity (11, 12, "Old") survives. The last case shows that a string is matched by
// the member holding it, not by its own value: "Key" under "Type" leaves Key alone while ID1
// becomes 0.
TEST(ModelObjectTest, ValuesOfTheWrongKindKeepThePreviousIdentity) {
  struct Case {
    const char* text;
    const char* key;
    std::uint64_t id1;
    std::uint64_t id2;
  };
  const Case cases[] = {
      {R"({"ID1": -3})", "Old", 11, 12},
      {R"({"ID1": -5000000000})", "Old", 11, 12},
      {R"({"ID1": 3.5})", "Old", 11, 12},
      {R"({"ID1": 5.0})", "Old", 11, 12},
      {R"({"ID2": 1e2})", "Old", 11, 12},
      {R"({"ID1": 18446744073709551616})", "Old", 11, 12},
      {R"({"ID1": "7", "ID2": true})", "Old", 11, 12},
      {R"({"ID2": null})", "Old", 11, 12},
      {R"({"Key": 12})", "Old", 11, 12},
      {R"({"Key": null})", "Old", 11, 12},
      {R"({"Key": false})", "Old", 11, 12},
      // An array value is matched against the name of the member holding it.
      {R"({"Key": ["X", "Y"]})", "Y", 11, 12},
      {R"({"Type": "Key", "ID1": 0})", "Old", 0, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Point point(11, 12, "Old");
    EXPECT_TRUE(point.ReadFromJSON(c.text));
    EXPECT_EQ(point.Key, c.key);
    EXPECT_EQ(point.ID1, c.id1);
    EXPECT_EQ(point.ID2, c.id2);
  }
}

// Bound to nullptr, the handler fails on any value it would store, yet an empty nested object
// passes because no value reaches it; with the error pointer, a truncated text also fills a
// message.
TEST(ModelObjectTest, UnboundHandlerRefusesValues) {
  ModelObjectReaderHandler<ModelObject> handler(nullptr);
  EXPECT_FALSE(ParseJSONText(R"({"Key": "A"})", handler));
  EXPECT_FALSE(ParseJSONText(R"({"ID1": 1})", handler));
  EXPECT_TRUE(ParseJSONText(R"({"Other": {}})", handler));
  std::string error;
  EXPECT_FALSE(ParseJSONText(R"({"Key": )", handler, &error));
  EXPECT_FALSE(error.empty());
}

// Level n indents the braces by 2(n-1) spaces and the members by 2n: level 1 gives 0 and 2, level
// 2 gives 2 and 4; 2^64-1 is written in full decimal digits.
TEST(ModelObjectTest, WritesJSONObjectFormAtEachLevel) {
  EXPECT_EQ(Written(Point(), 1),
            "{\n"
            "  \"Type\": \"PointObject\",\n"
            "  \"Key\": \"UNDEFINED!\",\n"
            "  \"ID1\": 0,\n"
            "  \"ID2\": 0\n"
            "}");
  EXPECT_EQ(Written(Point(18446744073709551615ULL, 42, "N1"), 2),
            "  {\n"
            "    \"Type\": \"PointObject\",\n"
            "    \"Key\": \"N1\",\n"
            "    \"ID1\": 18446744073709551615,\n"
            "    \"ID2\": 42\n"
            "  }");
}

TEST(ModelObjectTest, EscapesKeysAsJSONStrings) {
  struct Case {
    std::string key;
    std::string written;
  };
  const Case cases[] = {
      {"A\"B", "A\\\"B"},
      {"line\nfeed", "line\\nfeed"},
      {"back\\slash", "back\\\\slash"},
      {std::string("\b\t\f\r\x01\x1f", 6), "\\b\\t\\f\\r\\u0001\\u001F"},
      {"caf\xc3\xa9 \xff/", "caf\xc3\xa9 \xff/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const std::string text = Written(Point(0, 0, c.key), 1);
    EXPECT_NE(text.find("  \"Key\": \"" + c.written + "\",\n"), std::string::npos) << text;
    Point back;
    EXPECT_TRUE(back.ReadFromJSON(text));
    EXPECT_EQ(back.Key, c.key);
  }
}

TEST(ModelObjectTest, CopyFromCopiesIdentityAndIgnoresItself) {
  Point source(1, 2, "Src");
  Point target(3, 4, "Dst");
  // Copying an object onto itself leaves it as it was.
  target.CopyFrom(target);
  EXPECT_EQ(target.Key, "Dst");
  EXPECT_EQ(target.ID1, 3u);
  target.CopyFrom(source);
  EXPECT_EQ(target.Key, "Src");
  EXPECT_EQ(target.ID1, 1u);
  EXPECT_EQ(target.ID2, 2u);
}

// Default, empty and "Undefined!" keys are all rejected, which matches "UNDEFINED!" in any case.
TEST(ModelObjectTest, IsValidRejectsUndefinedInAnyCase) {
  EXPECT_FALSE(Point().IsValid());
  EXPECT_FALSE(Point(0, 0, "").IsValid());
  EXPECT_FALSE(Point(0, 0, "Undefined!").IsValid());
  EXPECT_TRUE(Point(0, 0, "Car").IsValid());
}

// The lower-case "fixed" member still sets Fixed, and ID1 is read by the base handler in the same
// pass.
TEST(ModelObjectTest, DerivedHandlerTakesWholeNumbersForRealMembers) {
  struct Case {
    const char* length;
    double expected;
  };
  const Case cases[] = {
      {"100", 100.0},      {"-3", -3.0},
      {"5000000000", 5e9}, {"-5000000000", -5e9},
      {"2.5", 2.5},        {"1e2", 100.0},
      {"0", 0.0},          {"18446744073709551615", 18446744073709551615.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Beam beam;
    EXPECT_TRUE(beam.ReadFromJSON(std::string(R"({"Key": "B", "ID1": 4, "Length": )") + c.length +
                                  R"(, "fixed": true})"));
    EXPECT_DOUBLE_EQ(beam.Length, c.expected);
    EXPECT_TRUE(beam.Fixed);
    EXPECT_EQ(beam.ID1, 4u);
  }
}

// The shortest text is used, but a whole value keeps its fraction: 1.0 is written as "1.0", not
// "1".
TEST(ModelObjectTest, DerivedWriterUsesShortestDoublesAndRoundTrips) {
  Beam beam;
  beam.Key = "B";
  beam.Length = 1.0;
  EXPECT_EQ(Written(beam, 1),
            "{\n"
            "  \"Type\": \"Beam\",\n"
            "  \"Key\": \"B\",\n"
            "  \"ID1\": 0,\n"
            "  \"ID2\": 0,\n"
            "  \"Length\": 1.0,\n"
            "  \"Fixed\": false\n"
            "}");
  beam.Length = 0.1 + 0.2;
  const std::string text = Written(beam, 3);
  // The reader runs in RapidJSON's default (not full-precision) mode: the
  // value comes back within an ulp or so.
  Beam back;
  EXPECT_TRUE(back.ReadFromJSON(text));
  EXPECT_DOUBLE_EQ(back.Length, beam.Length);
}

// A NaN length makes the write return false with nothing of the member written.
TEST(ModelObjectTest, NonFiniteDoubleFailsTheWrite) {
  Beam beam;
  beam.Key = "B";
  beam.Length = std::nan("");
  std::ostringstream stream;
  EXPECT_FALSE(beam.WriteToJSON(stream, 1));
  EXPECT_EQ(stream.str().find("Length"), std::string::npos);
}

// With badbit already set, the write reports failure.
TEST(ModelObjectTest, WriteFailsOnFailedStream) {
  std::ostringstream stream;
  stream.setstate(std::ios::badbit);
  EXPECT_FALSE(Point(0, 0, "A").WriteToJSON(stream, 1));
}
