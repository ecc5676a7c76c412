// EmitCalc's processing on a generated project of 50,000 links x 8 fleets
// over one day (24 hourly flow and speed states per scenario, 96 files),
// beside reading the same 96 states alone. The ratio of the two is the
// price of the emission calculation on top of the input it must read.
//
// With hourly outputs the processing also writes 48 hourly pollutant states;
// its floor is reading the 96 states and writing the bytes of those 48 files
// plainly, in place over the files, without formatting a number. Both run
// over the outputs of an earlier run, as a program run again on its project.
//
// The hours of a scenario share one flow and one speed file through hard
// links, so the project costs the disk two files per scenario; both
// benchmarks read them from the same page cache. The project is the run's own
// scratch folder (bench/BenchmarkMain.h).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchmarkMain.h"
#include "core/ErrorManager.h"
#include "core/StringUtils.h"
#include "core/TimeWindow.h"
#include "emissions/PeriodFolderName.h"
#include "emissions/PollutantProcessor.h"
#include "emissions/PollutantUnitManager.h"
#include "network/Network.h"
#include "region/Region.h"
#include "region/Simulation.h"
#include "region/SimulationEventManager.h"

namespace {

constexpr std::uint32_t LinkCount = 50000;
constexpr std::uint32_t FleetCount = 8;
constexpr std::uint32_t Hours = 24;
const char* const RoadTypes[] = {"Urban", "Rural", "Motorway"};

class BaseTrafficTableStandIn {};

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// One processed table per fleet: speeds 5..140 by 5 (28 bins), three road
// types, loading All, gradient Flat, the year 2020.
std::string TableFile(const std::vector<std::string>& fleets) {
  std::string text = "{\"Object_Count\": " + std::to_string(fleets.size()) + ", \"Objects\": [";
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> factor(0.01, 2.0);
  for (std::size_t f = 0; f < fleets.size(); ++f) {
    std::string data;
    for (int i = 0; i < 3 * 28; ++i) {
      if (i > 0) data += ',';
      data += FormatString("%.4f", factor(random));
    }
    if (f > 0) text += ",\n";
    text += FormatString(
        R"({"Type": "PollutantTable", "Key": "%s", "Add_Mode": 2, "Units": "g", "Start_Year": 2020,
 "End_Year": 2020, "Min_Speed": 5, "Max_Speed": 140, "Speed_Step": 5, "Vehicle_Count": 1, "Vehicles": ["%s"],
 "Road_Type_Count": 3, "Road_Types": ["Urban,Rural,Motorway"], "Loading_Count": 1, "Loadings": ["All"],
 "Gradient_Count": 1, "Gradients": ["Flat"], "Data_Count": 84, "Data": ["%s"]})",
        fleets[f].c_str(), fleets[f].c_str(), data.c_str());
  }
  return text + "]}\n";
}

struct Project {
  std::filesystem::path folder;
  Network network;
  Simulation settings;
  Region region;
  SimulationEventManager timetable;
  PollutantUnitManager hourly;
  PollutantUnitManager summary;
  BaseTrafficTableStandIn tableStandIn;
  PollutantProcessor processor;
  std::vector<std::string> flowPaths;
  std::vector<std::string> speedPaths;
  // The hourly pollutant files of a run with hourly outputs: path and text.
  std::vector<std::pair<std::string, std::string>> outputs;

  Project() : folder(ScratchFolder()) {
    std::vector<std::string> fleets;
    std::string vehicles = "ID,Vehicle,Name,Class,Fuel,EURO,Min_Speed,Max_Speed,PCU_Value\n";
    std::string fleetTable = "Fleet_ID,Fleet,Name,Vehicle,Start_Year,End_Year,2020\n";
    for (std::uint32_t k = 0; k < FleetCount; ++k) {
      fleets.push_back(FormatString("Fleet%u", k + 1));
      vehicles +=
          FormatString("%u,V%u,Vehicle %u,Car,Petrol,Euro6,5,130,1.0\n", k + 1, k + 1, k + 1);
      fleetTable +=
          FormatString("%u,Fleet%u,Fleet %u,V%u,2020,2020,1.0\n", k + 1, k + 1, k + 1, k + 1);
    }
    std::string links = "A_Node,B_Node,Type,Cost_Curve,Pol_Type,Length,Gradient\n";
    std::vector<std::string> keys;
    for (std::uint32_t i = 0; i < LinkCount; ++i) {
      const std::string key = std::to_string(1000 + i / 3) + "_" + std::to_string(2000 + i);
      keys.push_back(key);
      links += FormatString("%u,%u,%s,CENT,%s,%u,Flat\n", 1000 + i / 3, 2000 + i,
                            i % 50 == 0 ? "Connector" : "Link", RoadTypes[i % 3], 100 + i % 900);
    }
    WriteText(folder / "BaseInputs/Vehicles_sim_table.csv", vehicles);
    WriteText(folder / "BaseInputs/Fleets_sim_table.csv", fleetTable);
    WriteText(folder / "BaseInputs/Links.csv", links);
    WriteText(folder / "FleetPolTables/NOx_processed_fleets.json", TableFile(fleets));
    WriteText(folder / "BaseInputs/Units.csv",
              "Pollutant,Units,Scale_Factor,Precision,Use_Sci\nNOx,g,1.0,4,false\n");
    if (!network.Vehicles.ReadFromCSV((folder / "BaseInputs/Vehicles_sim_table.csv").string()) ||
        !network.Fleets.ReadFromCSV((folder / "BaseInputs/Fleets_sim_table.csv").string()) ||
        !network.Links.ReadFromCSV((folder / "BaseInputs/Links.csv").string()) ||
        !hourly.ReadFromCSV((folder / "BaseInputs/Units.csv").string()) ||
        !summary.ReadFromCSV((folder / "BaseInputs/Units.csv").string())) {
      throw std::runtime_error("project tables not read");
    }
    static_cast<void>(settings.Period.Window.SetStartString("2020-01-01 00:00:00"));
    static_cast<void>(settings.Period.Window.SetEndString("2020-12-31 23:59:59"));

    SimulationPeriod period;
    period.ID = 1;
    static_cast<void>(period.Period.Window.SetStartString("2020-01-05 00:00:00"));  // a Sunday
    static_cast<void>(period.Period.Window.SetEndString("2020-01-05 23:59:59"));
    const std::int32_t yearStart = DateTimeToSeconds(0, 0, 0, 1, 1, 2020, 2000);
    period.Events.emplace_back(period.Period.Window.Start, EventYearMarker, WeakPtr<ModelObject>(),
                               std::uint64_t{0},
                               std::uint64_t{static_cast<std::uint32_t>(yearStart)} << 32);
    const std::string periodFolder = MakePeriodFolderName(period);
    timetable.Periods.emplace(SimulationEventManager::MakePeriodKey(period.Period.Window), period);

    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> flow(0.0, 2500.0);
    std::uniform_real_distribution<double> speed(5.0, 120.0);
    for (const char* scenario : {"BaselineTraffic", "SiteActiveTraffic"}) {
      const std::filesystem::path hours = folder / scenario / periodFolder;
      std::filesystem::create_directories(hours);
      for (const char kind : {'F', 'S'}) {
        TrafficState state("Hour", kind == 'F' ? "veh" : "km/h", "2020-01-05 00:00:00",
                           "2020-01-05 23:59:59");
        state.SetFleetList(fleets);
        state.SetLinkKeys(keys);
        state.PCU_Values.assign(FleetCount, 1.0);
        for (double& cell : state.Data) cell = kind == 'F' ? flow(random) : speed(random);
        const std::filesystem::path first = hours / FormatString("0_0_%c.json", kind);
        state.WriteToFile(first.string());
        for (std::uint32_t hour = 0; hour < Hours; ++hour) {
          const std::filesystem::path path = hours / FormatString("0_%u_%c.json", hour, kind);
          if (hour > 0) std::filesystem::create_hard_link(first, path);
          (kind == 'F' ? flowPaths : speedPaths).push_back(path.string());
        }
      }
    }
    ProjectPath = folder.string();
    processor.Wire({&settings, &network, &region,
                    reinterpret_cast<BaseTrafficTable*>(&tableStandIn), &timetable, &hourly,
                    &summary});
    processor.SetPollutantList({"NOx"});
    if (!processor.InitialisePaths()) throw std::runtime_error("folders not set up");
  }
};

Project& Fixture() {
  static Project project;
  return project;
}

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Runs the processing once with hourly outputs (untimed) and keeps what it wrote.
bool CaptureOutputs(Project& project) {
  if (!project.outputs.empty()) return true;
  project.settings.Hourly_Outputs = true;
  project.processor.ClearFailure();
  project.processor.ClearMessages(AllLevels);
  if (!project.processor.DoProcessing()) return false;
  for (const char* scenario : {"BaselinePollution", "SiteActivePollution"}) {
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(project.folder / scenario)) {
      if (entry.is_regular_file()) {
        project.outputs.emplace_back(entry.path().string(), ReadWhole(entry.path()));
      }
    }
  }
  return project.outputs.size() == 2 * Hours;
}

// The 96 states read as the processor reads them, into two reused states; with `writeOutputs`,
// the floor of the processing with hourly outputs: also the bytes of its 48 hourly files written
// plainly over them.
void ReadStates(benchmark::State& run, bool writeOutputs) {
  Project& project = Fixture();
  if (writeOutputs && !CaptureOutputs(project)) run.SkipWithError("no hourly outputs");
  TrafficState flows;
  TrafficState speeds;
  for (auto _ : run) {
    for (std::size_t i = 0; i < project.flowPaths.size(); ++i) {
      if (!flows.ReadFromFile(project.flowPaths[i]) ||
          !speeds.ReadFromFile(project.speedPaths[i])) {
        run.SkipWithError("read failed");
      }
      benchmark::DoNotOptimize(flows.Data.data());
      benchmark::DoNotOptimize(speeds.Data.data());
      if (!writeOutputs) continue;
      const auto& [path, text] = project.outputs[i % project.outputs.size()];
      const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (descriptor < 0 ||
          ::write(descriptor, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        run.SkipWithError("plain write failed");
      }
      if (descriptor >= 0) ::close(descriptor);
    }
  }
  run.counters["states"] = static_cast<double>(2 * project.flowPaths.size());
  if (writeOutputs) run.counters["files_written"] = static_cast<double>(project.outputs.size());
}

void BM_ReadHourlyStatesOnly(benchmark::State& run) { ReadStates(run, false); }
void BM_ReadStatesAndWriteOutputsPlainly(benchmark::State& run) { ReadStates(run, true); }

// The whole processing of the day: network states, table, 48 hours of two
// scenarios (read, compute, summary) and summary.csv.
void ProcessDay(benchmark::State& run, bool hourlyOutputs) {
  Project& project = Fixture();
  if (hourlyOutputs && !CaptureOutputs(project)) run.SkipWithError("no hourly outputs");
  project.settings.Hourly_Outputs = hourlyOutputs;
  for (auto _ : run) {
    project.processor.ClearFailure();
    project.processor.ClearMessages(AllLevels);
    if (!project.processor.DoProcessing()) run.SkipWithError("processing failed");
  }
  run.counters["cells_per_hour"] = static_cast<double>(LinkCount) * FleetCount;
}

void BM_ProcessDay(benchmark::State& run) { ProcessDay(run, false); }
void BM_ProcessDayWithHourlyOutputs(benchmark::State& run) { ProcessDay(run, true); }

}  // namespace

BENCHMARK(BM_ReadHourlyStatesOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ProcessDay)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ProcessDayWithHourlyOutputs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadStatesAndWriteOutputsPlainly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
  return RunBenchmarksInScratchFolder(argc, argv, "rtc_emitcalc_bench");
}
