/*
 * Tests the keyed object manager through small element classes: Widget and Gadget, which the
 * allocation function makes by type name; Orphan, which it cannot make; Basket, which is both an
 * element and a manager of widgets; the abstract Shape; and Period, which is built from its two
 * identifiers. Each test builds managers, writes them to JSON text or files and compares the exact
 * bytes, reads them back, and checks keys, ownership and copies. Widget destructors count into the
 * shared g_widgetsDestroyed, so tests that measure destruction zero it first. The ManagerFiles
 * fixture gives each test a fresh temporary folder named after that test.
 */
#include "core/ModelObjectManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/StringUtils.h"

namespace {

// ---- A small model: widgets, a derived gadget, and a basket that is itself
// a manager of widgets (as a fleet is of its tables). -------------------------

int g_widgetsDestroyed = 0;

// Each destruction adds one to g_widgetsDestroyed, so a test can see the exact moment the manager,
// or the last strong pointer, lets an element go.
class Widget : public ModelObject {
 public:
  explicit Widget(std::uint64_t id1 = 0, std::uint64_t id2 = 0, std::string key = UndefinedString)
      : ModelObject(id1, id2, std::move(key)) {}
  ~Widget() override { ++g_widgetsDestroyed; }
  std::string GetTypeName() const override { return "Widget"; }
  bool ReadFromJSON(const std::string& text) override;
  // The member order is Type, Key, ID1, ID2, then Length and Active, as the expected outputs below
  // show. The byte-for-byte tests depend on this order, and a NaN Length makes the writer fail,
  // which FailedWritesAreReported relies on.
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override {
    JSONMemberWriter writer(level);
    WriteBaseMembers(writer);
    writer.Double("Length", Length);
    writer.Bool("Active", Active);
    return writer.WriteObject(stream);
  }
  // The full copy (CopyFrom copies the identity only).
  void Copy(const Widget& other) {
    // Copying onto itself returns at once and leaves every member as it was.
    if (&other == this) return;
    CopyFrom(other);
    // These members are copied here because CopyFrom leaves them alone; without them, copies made
    // by CopyObjects would lose Length and Active.
    Length = other.Length;
    Active = other.Active;
  }
  double Length = 0.0;
  bool Active = false;
};

// Gadget differs from Widget only in its type name, which lets the tests check that the written
// "Type" picks the class on reading.
class Gadget : public Widget {
 public:
  using Widget::Widget;
  std::string GetTypeName() const override { return "Gadget"; }
};

// A class the allocation function does not know.
class Orphan : public Widget {
 public:
  using Widget::Widget;
  std::string GetTypeName() const override { return "Orphan"; }
};

}  // namespace

// The specialization sits outside the anonymous namespace, in the primary template's namespace.
// The manager's CopyObjects uses it to copy a Widget whole, not just its identity.
template <>
struct ModelObjectFullCopy<Widget> {
  static void Apply(Widget& target, const Widget& source) { target.Copy(source); }
};

namespace {

// The handler sets Active and Length on the target and passes every other event to the base
// reader. A null target returns false, which stops the parse.
template <class T>
class WidgetJSONHandler : public ModelObjectReaderHandler<T> {
 public:
  using ModelObjectReaderHandler<T>::ModelObjectReaderHandler;
  bool Bool(bool value) override {
    if (this->GetTarget() == nullptr) return false;
    if (this->MemberIs("Active")) {
      this->GetTarget()->Active = value;
      return true;
    }
    return ModelObjectReaderHandler<T>::Bool(value);
  }
  // rapidjson reports a number with no fraction or exponent through its integer events. Only
  // numbers written with one reach this branch, so a whole-number Length goes to the base handler.
  bool Double(double value) override {
    if (this->GetTarget() == nullptr) return false;
    if (this->MemberIs("Length")) {
      this->GetTarget()->Length = value;
      return true;
    }
    return ModelObjectReaderHandler<T>::Double(value);
  }
};

// Success needs both a complete parse and IsValid on the result; members missing from the text are
// not touched by the handler.
bool Widget::ReadFromJSON(const std::string& text) {
  WidgetJSONHandler<Widget> handler(this);
  return ParseJSONText(text, handler) && IsValid();
}

// AddObjectFromJSON("gadget", ...) below makes a Gadget, so this comparison treats letter case as
// equal. Any other name, Orphan included, yields nullptr, and the callers then refuse or leave out
// that element.
struct WidgetAllocationFunction {
  std::unique_ptr<Widget> operator()(const std::string& typeName) const {
    if (StringNaturalCompare(typeName.c_str(), "Widget") == 0) return std::make_unique<Widget>();
    if (StringNaturalCompare(typeName.c_str(), "Gadget") == 0) return std::make_unique<Gadget>();
    return nullptr;
  }
};

using WidgetManager =
    ModelObjectManager<std::string, Widget, WidgetAllocationFunction, StringNaturalSortCriterion>;
using NumberedWidgets =
    ModelObjectManager<std::uint64_t, Widget, WidgetAllocationFunction, std::less<std::uint64_t>>;
using PairedWidgets = ModelObjectManager<std::pair<std::uint64_t, std::uint64_t>, Widget,
                                         ModelObjectManagerBaseAllocationFunction<Widget>,
                                         std::less<std::pair<std::uint64_t, std::uint64_t>>>;

// As an element, a basket is written with its own members and then its nested widget list, keyed
// by ID1. The using-declaration brings ModelObject's WriteToJSON overloads back into view beside
// the three-argument override.
class Basket : public NumberedWidgets, public ModelObject {
 public:
  using ModelObject::WriteToJSON;
  std::string GetTypeName() const override { return "Basket"; }
  bool ReadFromJSON(const std::string& text) override;
  // One writer holds the base members and Label. The manager's unbraced output starts with a
  // newline and "Object_Count", so the comma written here joins "Label": "Tools" to it, as the
  // expected basket text shows. All three steps run even if one fails, and the result is true only
  // if each succeeds.
  bool WriteToJSON(std::ostream& stream, std::uint32_t level, bool braces) const override {
    JSONMemberWriter writer(level);
    WriteBaseMembers(writer);
    writer.String("Label", Label);
    if (!braces) return false;  // a basket is always written whole
    const bool opened = writer.WriteOpening(stream);
    stream << ',';
    const bool members = NumberedWidgets::WriteToJSON(stream, level, false);
    const bool closed = writer.WriteClosing(stream, false);
    return opened && members && closed;
  }
  std::string Label;
};

// At Depth 0, the basket's own object, a string goes to Label or Key and an unsigned value to ID1;
// any other string there is accepted and dropped. Deeper events go to the manager's reader, which
// builds the widgets.
template <class M>
class BasketJSONHandler : public ManagerBaseReaderHandler<M> {
 public:
  using ManagerBaseReaderHandler<M>::ManagerBaseReaderHandler;
  bool String(const char* text, rapidjson::SizeType length, bool copy) override {
    if (this->GetManager() == nullptr) return false;
    if (this->Depth == 0) {
      if (this->MemberIs("Label")) this->GetManager()->Label.assign(text, length);
      if (this->MemberIs("Key")) this->GetManager()->Key.assign(text, length);
      return true;
    }
    return ManagerBaseReaderHandler<M>::String(text, length, copy);
  }
  // rapidjson sends non-negative integers that fit in 32 bits to Uint, so a larger ID1 at depth 0
  // reaches the base handler through another event.
  bool Uint(unsigned value) override {
    if (this->GetManager() == nullptr) return false;
    if (this->Depth == 0 && this->MemberIs("ID1")) {
      this->GetManager()->ID1 = value;
      return true;
    }
    return ManagerBaseReaderHandler<M>::Uint(value);
  }
};

// Widgets and the count from earlier content are dropped before the parse, so they cannot satisfy
// HasDeclaredCount. Success needs the parse, HasDeclaredCount and IsValid together.
bool Basket::ReadFromJSON(const std::string& text) {
  Clear();
  ObjectCount = 0;
  BasketJSONHandler<Basket> handler(this);
  return ParseJSONText(text, handler) && HasDeclaredCount() && IsValid();
}

}  // namespace

template <>
struct ModelObjectFullCopy<Basket> {
  // Identity comes first, then the widget list, then Label. The result of CopyObjects is cast
  // away, so a widget the allocation function cannot make leaves the copied basket shorter without
  // failing Apply.
  static void Apply(Basket& target, const Basket& source) {
    target.CopyFrom(source);
    static_cast<void>(target.CopyObjects(source));
    target.Label = source.Label;
  }
};

namespace {

using BasketManager =
    ModelObjectManager<std::string, Basket, ModelObjectManagerBaseAllocationFunction<Basket>,
                       StringNaturalSortCriterion>;

// An abstract element class made by name only, as curves and traffic-table
// entries are: every member of the template must compile for it.
class Shape : public ModelObject {
 public:
  // Because Area is pure virtual, the manager can never construct a Shape itself; elements come
  // only from ShapeAllocationFunction, by name.
  virtual double Area() const = 0;
};
class Square : public Shape {
 public:
  std::string GetTypeName() const override { return "Square"; }
  double Area() const override { return 1.0; }
};
struct ShapeAllocationFunction {
  Shape* operator()(const std::string& typeName) const {  // a plain pointer is accepted too
    // Ownership of the new Square passes to the manager that called this function.
    return StringNaturalCompare(typeName.c_str(), "Square") == 0 ? new Square : nullptr;
  }
};

}  // namespace

// These explicit instantiations compile every member of the template for an abstract element and
// for the base allocation function with numeric and pair keys. A member that needs a concrete or
// default-constructible element therefore fails the build here, not only when some test calls it.
template class ModelObjectManager<std::string, Shape, ShapeAllocationFunction,
                                  StringNaturalSortCriterion>;
template class ModelObjectManager<std::uint64_t, Widget,
                                  ModelObjectManagerBaseAllocationFunction<Widget>,
                                  std::less<std::uint64_t>>;
template class ModelObjectManager<std::pair<std::uint64_t, std::uint64_t>, Widget,
                                  ModelObjectManagerBaseAllocationFunction<Widget>,
                                  std::less<std::pair<std::uint64_t, std::uint64_t>>>;

namespace {

// Made only from its identifiers, as a period of the base traffic table is.
class Period : public ModelObject {
 public:
  // Period has no default constructor, and every one it makes gets the key "Period".
  // BaseAllocationMakesClassesBuiltFromTheirIdentifiers expects the base allocation function to
  // make it from JSON anyway.
  Period(std::uint64_t id1, std::uint64_t id2) : ModelObject(id1, id2, "Period") {}
  std::string GetTypeName() const override { return "Period"; }
};
using PeriodManager = ModelObjectManager<std::pair<std::uint64_t, std::uint64_t>, Period,
                                         ModelObjectManagerBaseAllocationFunction<Period>,
                                         std::less<std::pair<std::uint64_t, std::uint64_t>>>;

// ---- Helpers -------------------------------------------------------------------

std::string Fixture(const std::string& name) {
  return std::string(RTC_TEST_DATA) + "/core/" + name;
}

std::string ReadAll(const std::string& path) {
  // Binary mode keeps "\r\n" and every other byte as written, which the exact comparisons need. A
  // file that does not open yields an empty string.
  std::ifstream stream(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

class ManagerFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name comes from the running test, so no two tests share files. It is removed
    // before being created, so files left by an earlier run cannot leak into this one.
    m_folder = std::filesystem::temp_directory_path() /
               ("rtc_manager_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }
  std::string Path(const std::string& name) const { return (m_folder / name).string(); }

  std::filesystem::path m_folder;
};

// The caller gets an owning raw pointer and hands it to AddObject, which takes ownership even when
// it refuses the widget.
Widget* NewWidget(const std::string& key, std::uint64_t id1 = 0, std::uint64_t id2 = 0,
                  double length = 0.0) {
  auto* widget = new Widget(id1, id2, key);
  widget->Length = length;
  return widget;
}

std::vector<std::string> Keys(const WidgetManager& manager) {
  std::vector<std::string> keys;
  // GetKeys replaces what the vector held, in the manager's order; KeysFollowEachKeyKind starts it
  // with "stale" to check this.
  manager.GetKeys(keys);
  return keys;
}

}  // namespace

// ---- JSON files ----------------------------------------------------------------

TEST_F(ManagerFiles, WritesManagerLayoutByteForByteAndReadsItBack) {
  WidgetManager manager;
  // An ID1 of 2^32 does not fit in 32 bits, and the key holds a quote and a backslash, so the
  // fixture covers 64-bit numbers and escapes.
  auto* gadget = new Gadget(4294967296ULL, 0, "car \"x\"\\");
  gadget->Length = 100.0;
  ASSERT_TRUE(manager.AddObject(gadget));
  Widget* bolt = NewWidget("Bolt", 1, 2, 2.5);
  bolt->Active = true;
  ASSERT_TRUE(manager.AddObject(bolt));

  const std::string expected = ReadAll(Fixture("manager_widgets.json"));
  ASSERT_FALSE(expected.empty());
  ASSERT_TRUE(manager.WriteToFile(Path("out.json")));
  EXPECT_EQ(ReadAll(Path("out.json")), expected);

  WidgetManager back;
  ASSERT_TRUE(back.ReadFromFile(Fixture("manager_widgets.json")));
  EXPECT_EQ(back.ObjectCount, 2u);
  ASSERT_EQ(back.Objects.size(), 2u);
  // Looking up "CAR \"X\"\\" finds the key written as "car \"x\"\\" because
  // StringNaturalSortCriterion ignores case.
  StrongPtr<Widget> car = back.GetObject("CAR \"X\"\\").Lock();
  ASSERT_TRUE(car);
  EXPECT_EQ(car->GetTypeName(), "Gadget");
  EXPECT_EQ(car->ID1, 4294967296ULL);
  EXPECT_EQ(car->Length, 100.0);
  // Writing what was read gives the fixture again, so a read followed by a write changes no byte.
  ASSERT_TRUE(back.WriteToFile(Path("again.json")));
  EXPECT_EQ(ReadAll(Path("again.json")), expected);
}

TEST_F(ManagerFiles, EmptyManagerWritesCountOnlyAndDoesNotReadBack) {
  WidgetManager manager;
  ASSERT_TRUE(manager.WriteToFile(Path("empty.json")));
  // With no elements, the "Objects" member is left out and only the count is written.
  EXPECT_EQ(ReadAll(Path("empty.json")), "{\n  \"Object_Count\": 0\n}");
  manager.AddObject(NewWidget("Stale"));
  // The read fails on this file and still drops Stale, so the manager is emptied before the
  // content is judged.
  EXPECT_FALSE(manager.ReadFromFile(Path("empty.json")));
  EXPECT_TRUE(manager.Objects.empty());
}

TEST_F(ManagerFiles, ReadFailuresKeepWhatWasRead) {
  struct Case {
    const char* file;
    bool result;
    std::vector<std::string> keys;
    std::uint32_t count;
  };
  const Case cases[] = {
      {"manager_count_too_high.json", false, {"Bolt", "Nut"}, 3},
      {"manager_count_zero.json", false, {}, 0},
      {"manager_duplicate_keys.json", false, {"Bolt"}, 2},
      {"manager_truncated.json", false, {"Bolt"}, 2},
      {"no_such_manager_file.json", false, {}, 0},
      {"manager_missing_type.json", true, {"Bolt", "Nut"}, 2},
      {"manager_whole_numbers.json", true, {"Bolt", "Nut"}, 2},
  };
  // Every case starts with a Stale widget and no case keeps it, even the missing file. ObjectCount
  // keeps the declared count even when fewer elements arrive: count_too_high declares 3 and yields
  // two keys.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WidgetManager manager;
    manager.AddObject(NewWidget("Stale"));
    EXPECT_EQ(manager.ReadFromFile(Fixture(c.file)), c.result);
    EXPECT_EQ(Keys(manager), c.keys);
    EXPECT_EQ(manager.ObjectCount, c.count);
  }
}

TEST_F(ManagerFiles, ElementDetailsSurviveTheReader) {
  WidgetManager duplicates;
  EXPECT_FALSE(duplicates.ReadFromFile(Fixture("manager_duplicate_keys.json")));
  // With duplicate keys, the first element read stays, with ID1 1, and the later ones are refused.
  EXPECT_EQ(duplicates.GetObject("bolt")->ID1, 1u);

  // An element without "Type" takes the type of the element before it.
  WidgetManager inherited;
  ASSERT_TRUE(inherited.ReadFromFile(Fixture("manager_missing_type.json")));
  EXPECT_EQ(inherited.GetObject("Nut")->GetTypeName(), "Gadget");
  EXPECT_EQ(inherited.GetObject("Nut")->Length, 7.0);

  // Whole numbers for real members, nested identity members, and members of
  // the file's object other than Object_Count (any case) are ignored.
  WidgetManager numbers;
  ASSERT_TRUE(numbers.ReadFromFile(Fixture("manager_whole_numbers.json")));
  const StrongPtr<Widget> bolt = numbers.GetObject("Bolt").Lock();
  EXPECT_EQ(bolt->Length, 12.0);
  EXPECT_EQ(bolt->ID2, 9u);
  const StrongPtr<Widget> nut = numbers.GetObject("Nut").Lock();
  EXPECT_EQ(nut->Length, -4000000000.0);
  EXPECT_EQ(nut->ID1, std::numeric_limits<std::uint64_t>::max());
}

TEST_F(ManagerFiles, ObjectCountIgnoresOtherNumberForms) {
  const char* texts[] = {
      R"({"Object_Count": -1, "Objects": [{"Type": "Widget", "Key": "A"}]})",
      R"({"Object_Count": 1.0, "Objects": [{"Type": "Widget", "Key": "A"}]})",
      R"({"Object_Count": 4294967297, "Objects": [{"Type": "Widget", "Key": "A"}]})",
  };
  // -1 is negative, 1.0 has a fraction, and 4294967297 is 2^32 + 1, too large for 32 bits. Each
  // leaves ObjectCount at 0, so the read fails even though the one element is still added.
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::ofstream(Path("count.json")) << text;
    WidgetManager manager;
    EXPECT_FALSE(manager.ReadFromFile(Path("count.json")));
    EXPECT_EQ(manager.ObjectCount, 0u);
    EXPECT_EQ(manager.Objects.size(), 1u);
  }
}

TEST_F(ManagerFiles, TypeAndCountAreTakenOnlyAtTheirOwnDepth) {
  struct Case {
    std::string text;
    bool result;
    std::vector<std::string> objects;  // "Key:Type" in key order
    std::uint32_t count;
  };
  const Case cases[] = {
      // The first element has no type to inherit: it is refused.
      {R"({"Object_Count": 2, "Objects": [{"Key": "A"}, {"Type": "Gadget", "Key": "B"}]})",
       false,
       {"B:Gadget"},
       2},
      // A "Type" of the file's own object is not an element's type.
      {R"({"Type": "Widget", "Object_Count": 1, "Objects": [{"Key": "A"}]})", false, {}, 1},
      // A "Type" nested inside an element neither sets nor replaces its type.
      {R"({"Object_Count": 1, "Objects": [{"Type": "Gadget", "Key": "A", "Sub": {"Type": "Widget"}}]})",
       true,
       {"A:Gadget"},
       1},
      {R"({"Object_Count": 1, "Objects": [{"Key": "A", "Sub": {"Type": "Widget"}}]})",
       false,
       {},
       1},
      // "Object_Count" inside an element is the element's member.
      {R"({"Object_Count": 1, "Objects": [{"Type": "Widget", "Key": "A", "Object_Count": 5}]})",
       true,
       {"A:Widget"},
       1},
      {R"({"Objects": [{"Type": "Widget", "Key": "A"}], "Object_Count": 1})",
       true,
       {"A:Widget"},
       1},
      // A refused element does not stop the parse.
      {R"({"Object_Count": 2, "Objects": [{"Type": "Widget", "ID1": 1}, {"Type": "Widget", "Key": "B"}]})",
       false,
       {"B:Widget"},
       2},
      {"{\r\n  \"Object_Count\": 1,\r\n  \"Objects\": [\r\n  {\r\n    \"Type\": \"Widget\",\r\n"
       "    \"Key\": \"A\"\r\n  }\r\n  ]\r\n}\r\n",
       true,
       {"A:Widget"},
       1},
      // Anything after the file's object is a syntax error.
      {R"({"Object_Count": 1, "Objects": [{"Type": "Widget", "Key": "A"}]} x)",
       false,
       {"A:Widget"},
       1},
      {"", false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Binary mode writes the CRLF case unchanged, and trunc makes each case replace the one
    // before.
    std::ofstream(Path("types.json"), std::ios::binary | std::ios::trunc) << c.text;
    WidgetManager manager;
    EXPECT_EQ(manager.ReadFromFile(Path("types.json")), c.result);
    std::vector<std::string> objects;
    // Iterating the map lists elements in key order, each with the class that was actually made.
    for (const auto& entry : manager.Objects)
      objects.push_back(entry.first + ":" + entry.second->GetTypeName());
    EXPECT_EQ(objects, c.objects);
    EXPECT_EQ(manager.ObjectCount, c.count);
  }
}

TEST_F(ManagerFiles, WriteObjectToFileWritesOneObjectAtLevelOne) {
  WidgetManager manager;
  manager.AddObject(NewWidget("Bolt", 1, 2, 2.5));
  // An absent key fails before any file is made; the exists check that follows shows this.
  EXPECT_FALSE(manager.WriteObjectToFile("Nut", Path("nut.json")));
  EXPECT_FALSE(manager.WriteObjectToFile("Bolt", ""));
  EXPECT_FALSE(std::filesystem::exists(Path("nut.json")));
  // The lookup ignores case, and the element is written alone at level one, with no count or list
  // around it, so Widget::ReadFromJSON can read it back.
  ASSERT_TRUE(manager.WriteObjectToFile("BOLT", Path("bolt.json")));
  EXPECT_EQ(ReadAll(Path("bolt.json")),
            "{\n"
            "  \"Type\": \"Widget\",\n"
            "  \"Key\": \"Bolt\",\n"
            "  \"ID1\": 1,\n"
            "  \"ID2\": 2,\n"
            "  \"Length\": 2.5,\n"
            "  \"Active\": false\n"
            "}");
  Widget back;
  EXPECT_TRUE(back.ReadFromJSON(ReadAll(Path("bolt.json"))));
  EXPECT_EQ(back.Length, 2.5);
}

TEST_F(ManagerFiles, FailedWritesAreReported) {
  WidgetManager manager;
  manager.AddObject(NewWidget("Bolt"));
  EXPECT_FALSE(manager.WriteToFile(""));
  EXPECT_FALSE(manager.WriteToFile(Path("missing_folder/out.json")));
  EXPECT_FALSE(manager.WriteObjectToFile("Bolt", Path("missing_folder/out.json")));
  if (std::filesystem::exists("/dev/full")) {
    // The device accepts the open and refuses the data: only the flush tells.
    EXPECT_FALSE(manager.WriteToFile("/dev/full"));
    EXPECT_FALSE(manager.WriteObjectToFile("Bolt", "/dev/full"));
  }

  std::ostringstream failed;
  failed.setstate(std::ios::failbit);
  // With failbit already set, the manager reports failure and the stream gets no characters.
  EXPECT_FALSE(manager.WriteToJSON(failed, 1, true));
  EXPECT_TRUE(failed.str().empty());

  // An element that cannot be written stops the list and fails the write.
  manager.AddObject(NewWidget("Nan", 0, 0, std::numeric_limits<double>::quiet_NaN()));
  manager.AddObject(NewWidget("Zed"));
  std::ostringstream stream;
  // Elements are written in key order (Bolt, Nan, Zed), so the NaN length fails the write before
  // Zed is reached.
  EXPECT_FALSE(manager.WriteToJSON(stream, 1, true));
  EXPECT_EQ(stream.str().find("Zed"), std::string::npos);
}

TEST(ModelObjectManagerTest, WritesManagerFormAtEachLevelWithAndWithoutBraces) {
  WidgetManager one;
  one.AddObject(NewWidget("Bolt", 1, 2, 2.5));
  const WidgetManager none;
  struct Case {
    const WidgetManager* manager;
    std::uint32_t level;
    bool braces;
    std::string text;
  };
  const std::string bolt3 =
      "    {\n"
      "      \"Type\": \"Widget\",\n"
      "      \"Key\": \"Bolt\",\n"
      "      \"ID1\": 1,\n"
      "      \"ID2\": 2,\n"
      "      \"Length\": 2.5,\n"
      "      \"Active\": false\n"
      "    }";
  const Case cases[] = {
      {&none, 1, true, "{\n  \"Object_Count\": 0\n}"},
      {&none, 2, false, "\n    \"Object_Count\": 0\n"},
      // Nested in another object, a manager opens on its member's line and
      // closes at the start of a line: its braces carry no indentation.
      {&none, 2, true, "{\n    \"Object_Count\": 0\n}"},
      {&one, 2, true, "{\n    \"Object_Count\": 1,\n    \"Objects\": [\n" + bolt3 + "\n    ]\n}"},
      {&one, 2, false, "\n    \"Object_Count\": 1,\n    \"Objects\": [\n" + bolt3 + "\n    ]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " braces " << c.braces);
    std::ostringstream stream;
    // Level n indents members by 2n spaces. With braces, the braces themselves carry no
    // indentation, and without braces the text starts and ends with a newline.
    EXPECT_TRUE(c.manager->WriteToJSON(stream, c.level, c.braces));
    EXPECT_EQ(stream.str(), c.text);
  }

  // As a section of a larger object: "Widgets": {...} then the outer brace.
  std::ostringstream section;
  section << "{\n  \"Widgets\": ";
  // The manager's closing brace is written at the start of a line with no newline after it, so the
  // outer "}" follows it directly.
  ASSERT_TRUE(one.WriteToJSON(section, 2, true));
  section << "}\n";
  EXPECT_EQ(section.str(), "{\n  \"Widgets\": {\n    \"Object_Count\": 1,\n    \"Objects\": [\n" +
                               bolt3 + "\n    ]\n}}\n");
}

TEST_F(ManagerFiles, ManagerFormElementsNestAndRoundTrip) {
  BasketManager baskets;
  auto* basket = new Basket;
  basket->Key = "B1";
  basket->ID1 = 5;
  basket->Label = "Tools";
  Widget* bolt = NewWidget("Bolt", 1, 2, 2.5);
  bolt->Active = true;
  basket->AddObject(bolt);
  ASSERT_TRUE(baskets.AddObject(basket));
  // A default Basket's key is UndefinedString, which is still a valid key and can be removed by
  // that same string. That leaves only B1.
  ASSERT_TRUE(baskets.AddObject(new Basket));  // key "UNDEFINED!" is still a key
  ASSERT_TRUE(baskets.RemoveObject(UndefinedString));

  const std::string expected =
      "{\n"
      "  \"Object_Count\": 1,\n"
      "  \"Objects\": [\n"
      "  {\n"
      "    \"Type\": \"Basket\",\n"
      "    \"Key\": \"B1\",\n"
      "    \"ID1\": 5,\n"
      "    \"ID2\": 0,\n"
      "    \"Label\": \"Tools\",\n"
      "    \"Object_Count\": 1,\n"
      "    \"Objects\": [\n"
      "    {\n"
      "      \"Type\": \"Widget\",\n"
      "      \"Key\": \"Bolt\",\n"
      "      \"ID1\": 1,\n"
      "      \"ID2\": 2,\n"
      "      \"Length\": 2.5,\n"
      "      \"Active\": true\n"
      "    }\n"
      "    ]\n"
      "  }\n"
      "  ]\n"
      "}";
  ASSERT_TRUE(baskets.WriteToFile(Path("baskets.json")));
  EXPECT_EQ(ReadAll(Path("baskets.json")), expected);

  BasketManager back;
  ASSERT_TRUE(back.ReadFromFile(Path("baskets.json")));
  const StrongPtr<Basket> read = back.GetObject("b1").Lock();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Label, "Tools");
  EXPECT_EQ(read->ID1, 5u);
  // Inside the basket, widgets are keyed by ID1, so Bolt, with ID1 1, is found under 1.
  ASSERT_TRUE(read->GetObject(1));
  EXPECT_TRUE(read->GetObject(1)->Active);

  BasketManager copies;
  // The copies write the same bytes as the original, so ModelObjectFullCopy<Basket> carries over
  // Label and the nested widgets as well as the identity.
  ASSERT_TRUE(copies.CopyObjects(back));
  ASSERT_TRUE(copies.WriteToFile(Path("copies.json")));
  EXPECT_EQ(ReadAll(Path("copies.json")), expected);
  ASSERT_TRUE(copies.WriteObjectToFile("B1", Path("one.json")));
  EXPECT_EQ(ReadAll(Path("one.json")).substr(0, 9), "{\n  \"Type");
}

// ---- Adding, finding, removing ----------------------------------------------------

TEST(ModelObjectManagerTest, AddObjectAlwaysTakesOwnership) {
  WidgetManager manager;
  g_widgetsDestroyed = 0;
  // "CAR" clashes with "Car" regardless of case; the refused widget is destroyed at once and the
  // first one stays.
  EXPECT_TRUE(manager.AddObject(NewWidget("Car", 1)));
  EXPECT_FALSE(manager.AddObject(NewWidget("CAR", 2)));
  EXPECT_EQ(g_widgetsDestroyed, 1);
  EXPECT_EQ(manager.GetObject("car")->ID1, 1u);
  EXPECT_FALSE(manager.AddObject(nullptr));
  EXPECT_EQ(manager.Objects.size(), 1u);
  // AddObjectFromJSON refuses an empty type, an unknown type, text with no Key, and a key already
  // present. Each refusal leaves the manager as it was.
  EXPECT_FALSE(manager.AddObjectFromJSON("", R"({"Key": "X"})"));
  EXPECT_FALSE(manager.AddObjectFromJSON("Unknown", R"({"Key": "X"})"));
  EXPECT_FALSE(manager.AddObjectFromJSON("Widget", R"({"ID1": 3})"));
  EXPECT_FALSE(manager.AddObjectFromJSON("Widget", R"({"Key": "car"})"));
  EXPECT_TRUE(manager.AddObjectFromJSON("gadget", R"({"Key": "Van", "Length": 3})"));
  EXPECT_EQ(manager.FindObject("VAN")->GetTypeName(), "Gadget");
  EXPECT_EQ(manager.Objects.size(), 2u);
}

TEST(ModelObjectManagerTest, LookupsOfAbsentKeysAreEmpty) {
  WidgetManager manager;
  manager.AddObject(NewWidget("Car"));
  EXPECT_TRUE(manager.GetObject("Van").IsEmpty());
  EXPECT_TRUE(manager.FindObject("Van").IsEmpty());
  EXPECT_FALSE(manager.RemoveObject("Van"));

  WeakPtr<Widget> car = manager.GetObject("Car");
  g_widgetsDestroyed = 0;
  // "c a r" removes "Car", so key comparison ignores spaces as well as case. With no other strong
  // owner, removal destroys the widget and the weak pointer locks to empty.
  EXPECT_TRUE(manager.RemoveObject("c a r"));
  EXPECT_EQ(g_widgetsDestroyed, 1);
  EXPECT_TRUE(car.Lock().IsEmpty());
  EXPECT_TRUE(manager.Objects.empty());
}

TEST(ModelObjectManagerTest, KeysFollowEachKeyKind) {
  WidgetManager byText;
  // Natural order compares runs of digits by value, so link_9 sorts before Link_10. "item7" equals
  // "item 7" because spaces are ignored.
  for (const char* key : {"Link_10", "link_9", "Bus", "item 7"}) byText.AddObject(NewWidget(key));
  EXPECT_FALSE(byText.AddObject(NewWidget("item7")));
  std::vector<std::string> keys{"stale"};
  EXPECT_EQ(byText.GetKeys(keys), 4u);
  EXPECT_EQ(keys, (std::vector<std::string>{"Bus", "item 7", "link_9", "Link_10"}));

  NumberedWidgets byNumber;
  // This manager is keyed by ID1 alone: C clashes with A on 20 whatever its ID2, and begin() holds
  // the smallest key, 3.
  EXPECT_TRUE(byNumber.AddObject(NewWidget("A", 20, 1)));
  EXPECT_TRUE(byNumber.AddObject(NewWidget("B", 3, 1)));
  EXPECT_FALSE(byNumber.AddObject(NewWidget("C", 20, 2)));
  EXPECT_EQ(byNumber.Objects.begin()->second->Key, "B");
  EXPECT_EQ(byNumber.GetObject(20)->Key, "A");

  PairedWidgets byPair;
  // Pairs compare ID1 first and then ID2: (1,9) < (2,0) < (2,1) gives the order B, C, A, and D
  // clashes with A on (2,1).
  EXPECT_TRUE(byPair.AddObject(NewWidget("A", 2, 1)));
  EXPECT_TRUE(byPair.AddObject(NewWidget("B", 1, 9)));
  EXPECT_TRUE(byPair.AddObject(NewWidget("C", 2, 0)));
  EXPECT_FALSE(byPair.AddObject(NewWidget("D", 2, 1)));
  std::string order;
  for (const auto& entry : byPair.Objects) order += entry.second->Key;
  EXPECT_EQ(order, "BCA");
  EXPECT_EQ(byPair.FindObject({2, 0})->Key, "C");
}

TEST(ModelObjectManagerTest, AddObjectsSharesAndSkipsPresentKeys) {
  WidgetManager a;
  WidgetManager b;
  a.AddObject(NewWidget("Car", 1));
  b.AddObject(NewWidget("car", 2));
  b.AddObject(NewWidget("Van", 3));
  b.AddObject(NewWidget("Bus", 4));
  // AddObjects shares the source's objects instead of copying them and skips "car", which clashes
  // with Car. The skip makes the call return false while Van and Bus are still added.
  EXPECT_FALSE(a.AddObjects(b));
  EXPECT_EQ(a.GetObject("Car")->ID1, 1u);
  EXPECT_EQ(a.GetObject("Van").Get(), b.GetObject("Van").Get());
  EXPECT_EQ(a.Objects.size(), 3u);

  g_widgetsDestroyed = 0;
  WeakPtr<Widget> van = b.GetObject("Van");
  // a still holds Van, so removing it from b destroys nothing. Only the removal from a, the last
  // owner, destroys it.
  EXPECT_TRUE(b.RemoveObject("Van"));
  EXPECT_EQ(g_widgetsDestroyed, 0);
  EXPECT_FALSE(van.Lock().IsEmpty());
  EXPECT_TRUE(a.RemoveObject("Van"));
  EXPECT_EQ(g_widgetsDestroyed, 1);

  WidgetManager c;
  EXPECT_TRUE(c.AddObjects(b));
  EXPECT_TRUE(c.AddObjects(WidgetManager()));
}

TEST(ModelObjectManagerTest, AddObjectsFilesObjectsUnderTheirPresentIdentity) {
  WidgetManager source;
  source.AddObject(NewWidget("Car", 1));
  source.AddObject(NewWidget("Van", 2));
  // The identity of a managed object changes after it was filed.
  source.GetObject("Van")->Key = "Lorry";
  WidgetManager target;
  // AddObjects files each object under its present Key, not the key it had in the source map.
  // Lorry is found and Van is not.
  EXPECT_TRUE(target.AddObjects(source));
  EXPECT_EQ(Keys(target), (std::vector<std::string>{"Car", "Lorry"}));
  EXPECT_EQ(target.GetObject("Lorry").Get(), source.GetObject("Van").Get());
  EXPECT_TRUE(target.GetObject("Van").IsEmpty());

  WidgetManager merged;
  merged.AddObject(NewWidget("Old"));
  // MergeObjects also uses the present keys, and it replaces the content, so Old is gone.
  EXPECT_TRUE(merged.MergeObjects(source));
  EXPECT_EQ(Keys(merged), (std::vector<std::string>{"Car", "Lorry"}));
}

TEST(ModelObjectManagerTest, MergeObjectsReplacesTheContent) {
  WidgetManager a;
  WidgetManager b;
  a.AddObject(NewWidget("Car"));
  b.AddObject(NewWidget("Van"));
  EXPECT_TRUE(a.MergeObjects(b));
  EXPECT_EQ(Keys(a), std::vector<std::string>{"Van"});
  // Merging a manager with itself leaves its content as it was.
  EXPECT_TRUE(a.MergeObjects(a));
  EXPECT_EQ(Keys(a), std::vector<std::string>{"Van"});
  a.ObjectCount = 7;
  // Merging an empty manager empties Objects and leaves ObjectCount at 7.
  EXPECT_TRUE(a.MergeObjects(WidgetManager()));
  EXPECT_TRUE(a.Objects.empty());
  EXPECT_EQ(a.ObjectCount, 7u);
}

TEST(ModelObjectManagerTest, CopyObjectsMakesIndependentCopiesOfEachClass) {
  WidgetManager source;
  source.AddObject(NewWidget("Car", 1, 2, 4.5));
  auto* gadget = new Gadget(3, 4, "Van");
  gadget->Active = true;
  source.AddObject(gadget);
  WidgetManager target;
  target.AddObject(NewWidget("Old"));

  // The target's old content is replaced by new objects of each source class. They are made by
  // type name and filled through ModelObjectFullCopy, so changing one does not change the other.
  ASSERT_TRUE(target.CopyObjects(source));
  EXPECT_EQ(Keys(target), (std::vector<std::string>{"Car", "Van"}));
  const StrongPtr<Widget> van = target.GetObject("Van").Lock();
  EXPECT_EQ(van->GetTypeName(), "Gadget");
  EXPECT_TRUE(van->Active);
  EXPECT_EQ(van->ID2, 4u);
  EXPECT_NE(van.Get(), source.GetObject("Van").Get());
  target.GetObject("Car")->Length = 9.0;
  EXPECT_EQ(source.GetObject("Car")->Length, 4.5);
  EXPECT_EQ(target.GetObject("Car")->ID2, 2u);

  EXPECT_TRUE(target.CopyObjects(target));
  EXPECT_EQ(target.Objects.size(), 2u);

  // A class the allocation function cannot make is left out.
  source.AddObject(new Orphan(0, 0, "Lost"));
  // The allocation function returns nullptr for "Orphan", so Lost is left out and the call returns
  // false while Car and Van are still there.
  EXPECT_FALSE(target.CopyObjects(source));
  EXPECT_EQ(Keys(target), (std::vector<std::string>{"Car", "Van"}));
}

TEST(ModelObjectManagerTest, DestructionAndClearReleaseObjects) {
  g_widgetsDestroyed = 0;
  WeakPtr<Widget> kept;
  StrongPtr<Widget> shared;
  {
    WidgetManager manager;
    manager.AddObject(NewWidget("A"));
    manager.AddObject(NewWidget("B"));
    manager.AddObject(NewWidget("C"));
    // kept is a weak pointer only, while shared holds B; that difference is what the counts below
    // measure.
    kept = manager.GetObject("A");
    shared = manager.GetObject("B").Lock();
    manager.RemoveObject("C");
    EXPECT_EQ(g_widgetsDestroyed, 1);
  }
  // Leaving the scope destroys A but not B, which shared still holds: 1 + 1 = 2.
  EXPECT_EQ(g_widgetsDestroyed, 2);
  EXPECT_TRUE(kept.Lock().IsEmpty());
  EXPECT_EQ(shared->Key, "B");
  // Releasing the last strong pointer destroys B, for a total of 3.
  shared.Release();
  EXPECT_EQ(g_widgetsDestroyed, 3);
}

TEST(ModelObjectManagerTest, AbstractElementsAreMadeByName) {
  using ShapeManager =
      ModelObjectManager<std::string, Shape, ShapeAllocationFunction, StringNaturalSortCriterion>;
  ShapeManager shapes;
  // "square" in lower case still makes a Square, and "Circle" has no class, so it is refused.
  EXPECT_TRUE(shapes.AddObjectFromJSON("square", R"({"Key": "S1", "ID1": 2})"));
  EXPECT_FALSE(shapes.AddObjectFromJSON("Circle", R"({"Key": "C1"})"));
  ShapeManager copies;
  // The copy is made through ShapeAllocationFunction, so it keeps the Square class and its Area
  // override as well as ID1.
  EXPECT_TRUE(copies.CopyObjects(shapes));
  EXPECT_EQ(copies.GetObject("S1")->GetTypeName(), "Square");
  EXPECT_EQ(copies.GetObject("S1")->ID1, 2u);
  EXPECT_EQ(copies.GetObject("S1")->Area(), 1.0);
}

TEST(ModelObjectManagerTest, BaseAllocationMakesClassesBuiltFromTheirIdentifiers) {
  PeriodManager periods;
  // The element is keyed by (ID1, ID2) = (1, 8). Its Key "Mon" comes from the text, not from the
  // constructor's "Period".
  EXPECT_TRUE(periods.AddObjectFromJSON("Period", R"({"Key": "Mon", "ID1": 1, "ID2": 8})"));
  ASSERT_TRUE(periods.AddObject(new Period(2, 17)));
  PeriodManager copies;
  ASSERT_TRUE(copies.CopyObjects(periods));
  ASSERT_EQ(copies.Objects.size(), 2u);
  // The copies are filed under the same pairs as the originals and keep their keys.
  EXPECT_EQ(copies.FindObject({1, 8})->Key, "Mon");
  EXPECT_EQ(copies.FindObject({2, 17})->Key, "Period");
}
