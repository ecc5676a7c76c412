// OutShape's hourly tables on a generated project of 5,000 links x 4 fleets
// over the year 2021 in twelve monthly periods: the flow and the speed tables
// of every fleet and of "All" (10 tables) and the ADMS emission tables of one
// pollutant (5 tables), 8,760 lines each, beside the floor of the same work:
// parsing each distinct hourly state once with the project's own reader and
// writing the same bytes from lines made beforehand. The ratio of the two is
// the price of turning the states into table text. OutShape writes each table
// once under a temporary name and renames it over the old one at the end, as
// the program does; the floor writes over the old files in place.
//
// The twelve periods share their 504 state files (168 hours of the week for
// flow, speed and the pollutant) through hard links, so both benchmarks read
// them from the same page cache; each still reads every period's files. The
// tables take about 5 GB in the run's own scratch folder under the temporary
// folder (TMPDIR, bench/BenchmarkMain.h), twice that while OutShape's new
// tables wait beside the old ones. Before timing,
// the floor's files are checked against OutShape's, byte for byte.
//
// Run by hand, alternating the two, for example:
//   outshape_bench --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/outshape/ADMSProcessor.h"
#include "apps/outshape/LinkValueLookups.h"
#include "apps/outshape/SpeedFlowPostProcessor.h"
#include "bench/BenchmarkMain.h"
#include "core/AtomicFileWriter.h"
#include "core/StringUtils.h"
#include "network/Network.h"
#include "network/TrafficState.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t LinkCount = 5000;
constexpr std::uint32_t FleetCount = 4;
constexpr std::size_t WeekHours = 168;
constexpr int DaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// 1 January 2021 was a Friday (0 = Sunday).
constexpr int FirstWeekday = 5;
constexpr int ADMSPrecision = 6;
constexpr double ADMSFactor = 1.0;
constexpr std::int32_t StartHour = 1;

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One table as the floor writes it: its file, header, the text of each hour of the
// week (the same in every period, as the periods share their states) and its end.
struct FloorTable {
  fs::path Path;
  std::string Header;
  std::array<std::string, WeekHours> HourTexts;
  std::int32_t HourOffset = 0;
  std::string End;
};

enum class Kind { Flow, Speed, Pollutant };

struct Project {
  fs::path folder;
  Network network;
  ADMSSettings settings;
  std::vector<std::string> fleets;
  std::vector<std::string> tableFleets;
  std::vector<std::string> keys;
  std::vector<double> lengths;
  std::vector<std::string> statePaths;
  std::vector<FloorTable> floorTables;
  std::uint64_t tableBytes = 0;

  Project() : folder(ScratchFolder()) {
    std::string links = "A_Node,B_Node,Type,Cost_Curve,Pol_Type,Length,Gradient\n";
    for (std::uint32_t i = 0; i < LinkCount; ++i) {
      keys.push_back(std::to_string(1000 + i / 3) + "_" + std::to_string(2000 + i));
      lengths.push_back(100.0 + i % 900);
      links +=
          FormatString("%u,%u,Link,CENT,Urban,%u,Flat\n", 1000 + i / 3, 2000 + i, 100 + i % 900);
    }
    WriteText(folder / "BaseInputs/Links.csv", links);
    if (!network.Links.ReadFromCSV((folder / "BaseInputs/Links.csv").string()))
      throw std::runtime_error("links not read");
    for (std::uint32_t k = 0; k < FleetCount; ++k) fleets.push_back(FormatString("Fleet%u", k + 1));
    tableFleets = fleets;
    tableFleets.push_back(AllString);
    settings.PollutantToADMS = {{"NOx", "NOx"}};
    settings.Start_Hour = StartHour;
    static_cast<void>(settings.Period.Window.SetStartString("2021-01-01 00:00:00"));
    static_cast<void>(settings.Period.Window.SetEndString("2021-12-31 23:59:00"));
    for (const std::string& fleet : tableFleets)
      fs::create_directories(folder / "BaselineADMS/NOx" / fleet / "2021");
    WriteStates();
    BuildFloorTables();
  }

  // 168 states of each kind, linked into every monthly period's folder.
  void WriteStates() {
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> flow(0.0, 2500.0);
    std::uniform_real_distribution<double> speed(5.0, 120.0);
    std::uniform_real_distribution<double> emission(0.0, 50.0);
    const fs::path shared = folder / "States";
    fs::create_directories(shared);
    for (std::size_t weekHour = 0; weekHour < WeekHours; ++weekHour) {
      for (const char kind : {'F', 'S', 'P'}) {
        TrafficState state("Hour", kind == 'S' ? "km/h" : "veh", "2021-01-01 00:00:00",
                           "2021-12-31 23:59:59");
        state.SetFleetList(fleets);
        state.SetLinkKeys(keys);
        state.PCU_Values.assign(FleetCount, 1.0);
        for (double& cell : state.Data)
          cell = kind == 'F' ? flow(random) : kind == 'S' ? speed(random) : emission(random);
        state.WriteToFile((shared / FormatString("%c_%zu.json", kind, weekHour)).string());
      }
    }
    for (int month = 1; month <= 12; ++month) {
      const std::string period = FormatString("Period_%d_2021%02d01000000_2021%02d%02d235900",
                                              month, month, month, DaysInMonth[month - 1]);
      const fs::path traffic = folder / "BaselineTraffic" / period;
      const fs::path pollution = folder / "BaselinePollution/NOx" / period;
      fs::create_directories(traffic);
      fs::create_directories(pollution);
      for (std::size_t weekHour = 0; weekHour < WeekHours; ++weekHour) {
        const std::size_t day = weekHour / 24;
        const std::size_t hour = weekHour % 24;
        const fs::path targets[] = {traffic / FormatString("%zu_%zu_F.json", day, hour),
                                    traffic / FormatString("%zu_%zu_S.json", day, hour),
                                    pollution / FormatString("NOx_%zu_%zu.json", day, hour)};
        const char kinds[] = {'F', 'S', 'P'};
        for (int k = 0; k < 3; ++k) {
          fs::create_hard_link(shared / FormatString("%c_%zu.json", kinds[k], weekHour),
                               targets[k]);
          statePaths.push_back(targets[k].string());
        }
      }
    }
  }

  // The floor's lines, made with the general look-ups and number writer.
  void BuildFloorTables() {
    std::string header = "Year, day, hour, ";
    for (std::size_t i = 0; i < keys.size(); ++i) header += (i > 0 ? ", " : "") + keys[i];
    header += '\n';
    std::string end = "\n";
    for (const std::string& key : keys) end += key + ",-999," + key + "\n";
    const Kind kinds[] = {Kind::Flow, Kind::Speed, Kind::Pollutant};
    for (const Kind kind : kinds) {
      for (const std::string& fleet : tableFleets) {
        FloorTable table;
        table.Header = header;
        if (kind == Kind::Pollutant) {
          table.Path = folder / "BaselineADMS/NOx" / fleet / "2021" / (fleet + "_NOx_2021.hfc");
          table.HourOffset = StartHour;
          table.End = end;
        } else {
          table.Path = folder / "BaselineTraffic" /
                       (fleet + (kind == Kind::Flow ? "_Flow_2021.csv" : "_Speed_2021.csv"));
        }
        floorTables.push_back(std::move(table));
      }
    }
    TrafficState state;
    const char kindLetters[] = {'F', 'S', 'P'};
    for (std::size_t weekHour = 0; weekHour < WeekHours; ++weekHour) {
      for (std::size_t k = 0; k < 3; ++k) {
        const fs::path path =
            folder / "States" / FormatString("%c_%zu.json", kindLetters[k], weekHour);
        if (!state.ReadFromFile(path.string())) throw std::runtime_error("state not read");
        for (std::size_t f = 0; f < tableFleets.size(); ++f) {
          std::string& text = floorTables[k * tableFleets.size() + f].HourTexts[weekHour];
          AppendFloorValues(text, state, kinds[k], tableFleets[f]);
        }
      }
    }
  }

  void AppendFloorValues(std::string& text, const TrafficState& state, Kind kind,
                         const std::string& fleet) const {
    const bool all = fleet == AllString;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (i > 0) text += ',';
      double value =
          all ? (kind == Kind::Speed ? GetLinkMean(state, keys[i]) : GetLinkTotal(state, keys[i]))
              : GetLinkValue(state, keys[i], fleet);
      if (kind == Kind::Pollutant) value = value * ADMSFactor * (1.0 / lengths[i]);
      AppendDoubleText(text, value, kind == Kind::Pollutant ? ADMSPrecision : 2, false);
    }
    text += '\n';
  }
};

// The tables as OutShape writes them: under temporary names, put in place together at the end.
bool RunOutShape(Project& project) {
  AtomicFileSet tables;
  SpeedFlowPostProcessor traffic(project.network, tables);
  traffic.Scenario = "Baseline";
  const std::string trafficFolder = (project.folder / "BaselineTraffic").string();
  if (!traffic.SetInputDirectory(trafficFolder) || !traffic.SetOutputDirectory(trafficFolder))
    return false;
  for (const char* mode : {FlowMode, SpeedMode}) {
    traffic.Mode = mode;
    if (!traffic.DoProcessing(project.tableFleets)) return false;
  }
  ADMSProcessor adms(
      project.network, project.settings,
      [](const std::string&, ADMSValueFormat& format) {
        format = ADMSValueFormat{ADMSPrecision, false, ADMSFactor};
        return true;
      },
      tables);
  adms.Scenario = "Baseline";
  adms.Pollutant = "NOx";
  return adms.SetInputDirectory((project.folder / "BaselinePollution").string()) &&
         adms.SetOutputDirectory((project.folder / "BaselineADMS").string()) &&
         adms.DoProcessing(project.tableFleets) && tables.Commit();
}

// Every distinct state parsed once, then every table written from the lines made beforehand.
bool RunFloor(Project& project) {
  TrafficState state;
  for (const std::string& path : project.statePaths) {
    if (!state.ReadFromFile(path)) return false;
    benchmark::DoNotOptimize(state.Data.data());
  }
  std::string pending;
  for (const FloorTable& table : project.floorTables) {
    std::ofstream out(table.Path, std::ios::binary | std::ios::trunc);
    pending = table.Header;
    int weekday = FirstWeekday;
    int dayOfYear = 1;
    for (const int days : DaysInMonth) {
      for (int day = 0; day < days; ++day, ++dayOfYear, weekday = (weekday + 1) % 7) {
        for (int hour = 0; hour < 24; ++hour) {
          char prefix[32];
          char* end = std::to_chars(prefix, prefix + 8, 2021).ptr;
          *end++ = ',';
          end = std::to_chars(end, end + 8, dayOfYear).ptr;
          *end++ = ',';
          end = std::to_chars(end, end + 8, hour + table.HourOffset).ptr;
          *end++ = ',';
          pending.append(prefix, static_cast<std::size_t>(end - prefix));
          pending += table.HourTexts[static_cast<std::size_t>(weekday * 24 + hour)];
          if (pending.size() >= (std::size_t{1} << 20)) {
            out.write(pending.data(), static_cast<std::streamsize>(pending.size()));
            pending.clear();
          }
        }
      }
    }
    pending += table.End;
    out.write(pending.data(), static_cast<std::streamsize>(pending.size()));
    out.flush();
    if (!out.good()) return false;
  }
  return true;
}

// OutShape once, then the floor, whose files must be OutShape's byte for byte.
void CheckFloor(Project& project) {
  if (!RunOutShape(project)) throw std::runtime_error("OutShape failed");
  std::vector<std::size_t> hashes;
  for (const FloorTable& table : project.floorTables) {
    const std::string text = ReadText(table.Path);
    hashes.push_back(std::hash<std::string>{}(text));
    project.tableBytes += text.size();
  }
  if (!RunFloor(project)) throw std::runtime_error("floor failed");
  for (std::size_t i = 0; i < project.floorTables.size(); ++i) {
    if (std::hash<std::string>{}(ReadText(project.floorTables[i].Path)) != hashes[i])
      throw std::runtime_error("floor differs: " + project.floorTables[i].Path.string());
  }
}

Project& Fixture() {
  static Project project;
  static const bool checked = (CheckFloor(project), true);
  static_cast<void>(checked);
  return project;
}

void Count(benchmark::State& run, const Project& project) {
  run.counters["states"] = static_cast<double>(project.statePaths.size());
  run.counters["table_MB"] = static_cast<double>(project.tableBytes) / 1e6;
}

void BM_OutShapeTables(benchmark::State& run) {
  Project& project = Fixture();
  for (auto _ : run) {
    if (!RunOutShape(project)) run.SkipWithError("OutShape failed");
  }
  Count(run, project);
}

void BM_FloorParseOnceAndWrite(benchmark::State& run) {
  Project& project = Fixture();
  for (auto _ : run) {
    if (!RunFloor(project)) run.SkipWithError("floor failed");
  }
  Count(run, project);
}

}  // namespace

BENCHMARK(BM_OutShapeTables)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FloorParseOnceAndWrite)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
  return RunBenchmarksInScratchFolder(argc, argv, "rtc_outshape_bench");
}
