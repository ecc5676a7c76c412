/*
 * Fills a SpeedFlowCurveManager with speed-flow curves from one of three sources: a JSON manager
 * file, the built-in COBA road types plus a centroid curve, or a CSV curve table. The built-in and
 * table paths create a curve of the class the source names, fill it with InitialiseFromCSV and add
 * it only when IsValid accepts it. The allocation function is the manager's factory from a type
 * name to a fresh curve. Table failures are reported as error messages that carry the table line
 * number, under ClassName.
 */
#include "network/SpeedFlowCurveManager.h"

#include <array>

#include "core/CSVTableFrame.h"
#include "core/FileParser.h"

namespace {

constexpr char ClassName[] = "SpeedFlowCurveManager";

// The built-in COBA road types, in the field order of a curve table line.
// ID2 is the area class: 1 rural, 2 suburban, 3 urban, 4 town and village.
constexpr std::array<const char*, 30> DefaultCOBACurves = {
    "1,1,R4DM,Rural_D4M,116.0,109.5,45.0,1200.0,2520.0,3.81,16.0,3.75,8,TRUE",
    "2,1,R3DM,Rural_D3M,116.0,109.5,45.0,1200.0,2520.0,3.81,16.0,3.65,6,TRUE",
    "3,1,R2DM,Rural_D2M,112.0,105.5,45.0,1200.0,2430.0,3.85,16.0,3.65,4,TRUE",
    "4,1,R3DT,Rural_D3/AP_(A_Trunk),108.5,102.5,45.0,1080.0,2260.0,3.66,8.0,3.65,6,TRUE",
    "5,1,R3DA,Rural_D3/AP,108.5,88.0,45.0,1080.0,2260.0,3.63,8.0,3.65,6,TRUE",
    "6,1,R2DT,Rural_D2/AP_(A_Trunk),104.5,98.5,45.0,1080.0,2180.0,3.66,8.0,3.65,4,TRUE",
    "7,1,R2DA,Rural_D2/AP,108.5,88.0,45.0,1080.0,2180.0,3.63,8.0,3.65,4,TRUE",
    "8,1,R3ST,Rural_S3_(GA)_10m,91.0,71.5,45.0,1100.0,1860.0,2.24,8.0,5.0,2,FALSE",
    "9,1,R3SA,Rural_S3_(AA)_10m,84.0,64.5,45.0,1100.0,1660.0,2.13,8.0,5.0,2,FALSE",
    "10,1,R2SA,Rural_S2_(GA)/S3(PA),87.0,71.5,45.0,880.0,1640.0,2.16,8.0,3.65,2,FALSE",
    "11,1,R2SB,Rural_S2_(AA/GB/GC)_-_50mph,78.0,63.5,45.0,850.0,1380.0,2.07,8.0,3.65,2,FALSE",
    "12,1,R2SC,Rural_S2_(PA/AB/GC)_-_40mph,67.0,53.5,45.0,770.0,1010.0,1.79,8.0,3.65,2,FALSE",
    "13,2,SD4T,Suburban_D2_(GA)(LD)_-_50mph,78.0,66.0,35.0,1050.0,1730.0,3.29,2.5,3.65,4,TRUE",
    "14,2,SD4A,Suburban_D2_(AA/GB/GC)(TD)_-_40mph,71.0,45.0,35.0,1050.0,1270.0,3.29,1.3,3.65,4,TRUE",
    "15,2,SD4B,Suburban_D2_(PA/AB/GC)(HD)_-_40mph,68.0,46.5,35.0,950.0,1030.0,1.94,0.8,3.65,4,TRUE",
    "16,2,SD4C,Suburban_D2_(PB/AC)(HD)_-_40mph,58.0,46.5,35.0,250.0,500.0,1.40,0.4,3.65,4,TRUE",
    "17,2,SS2T,Suburban_S2_(GA)(LD)_-_50mph,66.0,56.0,25.0,1050.0,1540.0,3.75,2.5,3.65,2,FALSE",
    "18,2,SS2A,Suburban_S2_(AA/GB/GC)(TD)_-_40mph,61.0,35.0,25.0,1000.0,1270.0,3.76,1.3,3.65,2,FALSE",
    "19,2,SS2B,Suburban_S2_(PA/AB/GC)(HD)_-_40mph,58.0,36.5,25.0,950.0,1030.0,2.32,0.8,3.65,2,FALSE",
    "20,2,SS2C,Suburban_S2_(PB/PC)(HD)_-_40mph,48.0,36.5,25.0,250.0,500.0,1.55,0.4,3.65,2,FALSE",
    "21,3,US2T,Urban_Non-Central_S2_(GA)(LD)_-_30mph,54.0,39.5,25.0,490.0,980.0,1.67,1.0,3.65,2,FALSE",
    "22,3,US2A,Urban_Non-Central_S2_(GA)(TD)_-_30mph,48.5,36.8,25.0,390.0,780.0,1.56,0.5,3.65,2,FALSE",
    "23,3,US2B,Urban_Non-Central_S2_(AA/GB)(HD)_-_30mph,44.5,34.8,25.0,325.0,650.0,1.48,0.3,3.65,2,FALSE",
    "24,3,US2C,Urban_Central_S2_(AA/GB)(LD)_-30mph,37.0,26.0,15.0,370.0,740.0,1.83,1.0,3.65,2,FALSE",
    "25,3,US2D,Urban_Central_S2_(PA/AB/GC)(TD)_-_30mph,34.0,24.5,15.0,315.0,630.0,1.56,0.5,3.65,2,FALSE",
    "26,3,US2E,Urban_Central_S2_(PA/PA/PC)(HD)_-_30mph,28.5,21.8,15.0,225.0,450.0,1.55,0.3,3.30,2,FALSE",
    "27,4,VS2A,Town/Village_S2_(LD)_-_40mph,65.5,57.0,30.0,700.0,1300.0,3.00,0.8,3.65,2,FALSE",
    "28,4,VS2B,Town/Village_S2_(MD)_-_40mph,56.5,48.0,30.0,700.0,1300.0,3.39,0.5,3.65,2,FALSE",
    "29,4,VS2C,Town/Village_S2_(HD)_-_30mph,46.5,38.0,30.0,700.0,880.0,2.45,0.3,3.65,2,FALSE",
    "30,4,VS2D,Town/Rat-Run_Road,34.0,26.0,10.0,200.0,350.0,2.36,0.1,3.30,2,FALSE",
};

}  // namespace

// Returns null for any other name, so callers of the factory must test the result before use.
std::unique_ptr<SpeedFlowCurve> SpeedFlowManagerAllocationFunction::operator()(
    const std::string& typeName) const {
  if (StringNaturalCompare(typeName.c_str(), "COBASimpleSpeed") == 0)
    return std::make_unique<COBASimpleSpeed>();
  if (StringNaturalCompare(typeName.c_str(), "BPRFunction") == 0)
    return std::make_unique<BPRFunction>();
  if (StringNaturalCompare(typeName.c_str(), "CentroidFunction") == 0)
    return std::make_unique<CentroidFunction>();
  return nullptr;
}

bool SpeedFlowCurveManager::ReadFromFile(const std::string& fileName) {
  // Emptying the manager and zeroing ObjectCount first means the count check below measures only
  // what this file added.
  Clear();
  ObjectCount = 0;
  SpeedFlowCurveManagerJSONHandler<SpeedFlowCurveManager> handler(this);
  if (ParseJSONFile(fileName, handler) != JSONParseStatus::Success) return false;
  // The read succeeds only when the whole parse succeeds and HasDeclaredCount then holds.
  return HasDeclaredCount();
}

bool SpeedFlowCurveManager::CreateDefaultCurves() {
  // A table line that fails to parse or validate is skipped silently; the size test at the end is
  // the only sign of it.
  for (const char* line : DefaultCOBACurves) {
    auto curve = std::make_unique<COBASimpleSpeed>();
    if (curve->InitialiseFromCSV(line) && curve->IsValid()) AddObject(curve.release());
  }
  auto centroid = std::make_unique<CentroidFunction>();
  // ID1 continues the numbering after the 30 table lines, and ID2 is one past the four area
  // classes they use.
  centroid->ID1 = 31;
  centroid->ID2 = 5;
  centroid->Key = "CENT";
  AddObject(centroid.release());
  // Objects.size() also counts curves held before this call, so the result is true only when the
  // manager ends with exactly 31 curves; for example, 29 valid COBA lines plus the centroid curve
  // give 30 and false.
  return Objects.size() == DefaultCurveCount;
}

bool SpeedFlowCurveManager::ReadFromCSV(const std::string& path) {
  constexpr const char* Method = CSVTableFrame::ReadMethod;
  // Declared outside the lambda so one buffer is reused for every line; it is cleared before each
  // use.
  std::string curveText;
  return ReadManagerTable(
      *this, ClassName, path,
      [this, &curveText](const FileParser& parser, std::uint32_t lineNumber) {
        const std::uint32_t fieldCount = parser.GetFieldCount();
        // Zero fields means the parser could not read the line; returning false stops the whole
        // table.
        if (fieldCount == 0) {
          AddMessage(FormatString("Failed to parse line %u!", lineNumber), LevelError, ClassName,
                     Method);
          return false;
        }
        // Lines of one or two fields are passed over without adding a curve.
        if (fieldCount <= 2) return true;

        curveText.clear();
        // Rejoins fields 1 onward with commas, dropping the keyword: "COBA,1,1,R4DM,..." becomes
        // "1,1,R4DM,...", the form InitialiseFromCSV expects.
        for (std::uint32_t i = 1; i < fieldCount; ++i) {
          if (i > 1) curveText += ',';
          curveText += parser.GetField(i);
        }
        const std::string& keyword = parser.GetField(0);
        std::unique_ptr<SpeedFlowCurve> curve;
        std::string failure;
        // The failure text is chosen together with the class, so one message covers a failed fill,
        // a failed validity test and a refused add.
        if (StringNaturalCompare(keyword.c_str(), "COBA") == 0) {
          curve = std::make_unique<COBASimpleSpeed>();
          failure = FormatString("Line %u, Failed to add COBA function!", lineNumber);
        } else if (StringNaturalCompare(keyword.c_str(), "BPR") == 0) {
          curve = std::make_unique<BPRFunction>();
          failure = FormatString("Line %u, Failed to add BPR function!", lineNumber);
        } else if (StringNaturalCompare(keyword.c_str(), "CENT") == 0) {
          curve = std::make_unique<CentroidFunction>();
          failure = FormatString("Line %u, Failed to add centroid function!", lineNumber);
        } else {
          AddMessage(
              FormatString("Line %u contained unknown keyword '%s'!", lineNumber, keyword.c_str()),
              LevelError, ClassName, Method);
          return false;
        }
        // A line that does not fill the curve leaves it undefined, so the
        // validity test refuses it as well.
        const bool initialised = curve->InitialiseFromCSV(curveText);
        // Ownership passes to the manager only after the fill and validity tests pass; a false
        // from AddObject also fails the table.
        if (!initialised || !curve->IsValid() || !AddObject(curve.release())) {
          AddMessage(failure, LevelError, ClassName, Method);
          return false;
        }
        return true;
      });
}
