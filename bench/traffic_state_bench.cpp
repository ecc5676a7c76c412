// Traffic-state files of 50,000 links x 8 fleets: JSON and binary writes and
// reads, against RapidJSON parsing the same text with a handler that does
// nothing (as the reader parses: iterative and in place) and a plain read of
// the same binary bytes. The JSON write stands beside the read, and beside a
// straightforward writer of the same bytes (std::to_chars for every number,
// appended to one string, written plainly over the file): not a floor, as it
// is slower than the write it stands beside, but the measure of what the
// write's own number formatting and layout save. The files live in the run's
// own scratch folder (bench/BenchmarkMain.h).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <rapidjson/reader.h>

#include "bench/BenchmarkMain.h"
#include "core/AtomicFileWriter.h"
#include "network/TrafficState.h"

namespace {

constexpr std::uint32_t LinkCount = 50000;
constexpr std::uint32_t FleetCount = 8;

struct Files {
  std::string json;
  std::string binary;
  std::string jsonText;
  TrafficState state;

  Files() : state("Current_Flows", "veh", "2019-01-01 00:00:00", "2019-12-31 23:59:59") {
    const std::filesystem::path& folder = ScratchFolder();
    json = (folder / "state.json").string();
    binary = (folder / "state.bin").string();

    std::vector<std::string> fleets;
    for (std::uint32_t k = 0; k < FleetCount; ++k)
      fleets.push_back("Fleet" + std::to_string(k + 1));
    std::vector<std::string> links;
    links.reserve(LinkCount);
    // Links as a network numbers them: each node has a few outgoing links.
    for (std::uint32_t i = 0; i < LinkCount; ++i) {
      links.push_back(std::to_string(1000 + i / 3) + "_" + std::to_string(2000 + i));
    }
    state.SetFleetList(fleets);
    state.SetLinkKeys(links);
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> flow(0.0, 2500.0);
    for (double& cell : state.Data) cell = flow(random);
    for (std::uint32_t k = 0; k < FleetCount; ++k) state.SetPCUValue(k, 1.0 + 0.25 * k);
    state.WriteToFile(json);
    state.WriteToBinaryFile(binary);
    std::ifstream in(json, std::ios::binary);
    jsonText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

Files& Fixture() {
  static Files files;
  return files;
}

// Accepts every event and keeps nothing.
struct NullHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, NullHandler> {
  bool Default() { return true; }
};

void BM_JSONWrite(benchmark::State& run) {
  Files& files = Fixture();
  for (auto _ : run) benchmark::DoNotOptimize(files.state.WriteToFile(files.json));
}

// The text alone, without the file.
void BM_JSONWriteText(benchmark::State& run) {
  Files& files = Fixture();
  std::string text;
  for (auto _ : run) {
    text.clear();
    files.state.AppendJSON(text, 1);
    benchmark::DoNotOptimize(text.data());
  }
}

// The same bytes from a straightforward writer: the file's fixed text up to "PCU_Values"
// copied, every number and link key formatted with std::to_chars and appended to one string,
// nine to a line, written over the file in place with one system call, without a temporary
// file or a check. Slower than BM_JSONWrite: a comparison, not a floor.
void BM_ToCharsJSONWrite(benchmark::State& run) {
  Files& files = Fixture();
  const std::string& reference = files.jsonText;
  const std::string head = reference.substr(0, reference.find("  \"PCU_Values\""));
  const std::string path = files.json + ".to_chars";
  std::string text;
  const auto appendList = [&text](const char* name, std::size_t count, auto&& appendItem) {
    text += "  \"";
    text += name;
    text += "\": [";
    for (std::size_t i = 0; i < count; ++i) {
      if (i % 9 == 0) text += i == 0 ? "\n    \"" : "\",\n    \"";
      appendItem(i);
      if (i + 1 < count) text += ',';
    }
    text += "\"\n  ]";
  };
  for (auto _ : run) {
    const TrafficState& state = files.state;
    text.clear();
    text.reserve(reference.size());
    text += head;
    char number[64];
    const auto appendNumber = [&](double value) {
      const auto end = std::to_chars(number, number + sizeof number, value,
                                     std::chars_format::fixed, static_cast<int>(state.Precision));
      text.append(number, end.ptr);
    };
    appendList("PCU_Values", state.PCU_Values.size(),
               [&](std::size_t i) { appendNumber(state.PCU_Values[i]); });
    text += ",\n  \"Link_Count\": " + std::to_string(state.LinkMap.size()) + ",\n";
    std::vector<TrafficState::LinkKeyType> keys(state.LinkMap.size());
    for (const auto& [key, row] : state.LinkMap) keys[row] = key;
    appendList("Links", keys.size(), [&](std::size_t i) {
      text.append(number, std::to_chars(number, number + sizeof number, keys[i].first).ptr);
      text += '_';
      text.append(number, std::to_chars(number, number + sizeof number, keys[i].second).ptr);
    });
    text += ",\n  \"Data_Count\": " + std::to_string(state.Data.size()) + ",\n";
    appendList("Data", state.Data.size(), [&](std::size_t i) { appendNumber(state.Data[i]); });
    text += "\n}";
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0 ||
        ::write(descriptor, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      run.SkipWithError("write failed");
    }
    if (descriptor >= 0) ::close(descriptor);
  }
  if (text != reference) run.SkipWithError("the to_chars text differs from the file");
}

void BM_JSONRead(benchmark::State& run) {
  Files& files = Fixture();
  for (auto _ : run) {
    TrafficState state;
    if (!state.ReadFromFile(files.json)) run.SkipWithError("read failed");
    benchmark::DoNotOptimize(state.Data.data());
  }
}

// RapidJSON as the reader runs it: iterative, in place over the text (a
// fresh copy each time, made outside the timing), the reader's equal.
void BM_RapidJSONNullParse(benchmark::State& run) {
  Files& files = Fixture();
  std::string text;
  for (auto _ : run) {
    run.PauseTiming();
    text = files.jsonText;
    run.ResumeTiming();
    NullHandler handler;
    rapidjson::Reader reader;
    rapidjson::InsituStringStream stream(text.data());
    constexpr auto flags = rapidjson::kParseIterativeFlag | rapidjson::kParseInsituFlag;
    if (reader.Parse<flags>(stream, handler).IsError()) run.SkipWithError("parse failed");
  }
}

// RapidJSON in its default mode (recursive, every string copied): a second,
// slower reference.
void BM_RapidJSONNullParseCopying(benchmark::State& run) {
  Files& files = Fixture();
  for (auto _ : run) {
    NullHandler handler;
    rapidjson::Reader reader;
    rapidjson::StringStream stream(files.jsonText.c_str());
    if (reader.Parse(stream, handler).IsError()) run.SkipWithError("parse failed");
  }
}

void BM_BinaryWrite(benchmark::State& run) {
  Files& files = Fixture();
  for (auto _ : run) benchmark::DoNotOptimize(files.state.WriteToBinaryFile(files.binary));
}

void BM_BinaryRead(benchmark::State& run) {
  Files& files = Fixture();
  TrafficState state = files.state;
  for (auto _ : run) {
    if (!state.ReadFromBinaryFile(files.binary)) run.SkipWithError("read failed");
    benchmark::DoNotOptimize(state.Data.data());
  }
}

void BM_PlainBinaryRead(benchmark::State& run) {
  Files& files = Fixture();
  std::vector<double> cells(static_cast<std::size_t>(LinkCount) * FleetCount);
  for (auto _ : run) {
    std::ifstream in(files.binary, std::ios::binary);
    std::uint32_t count = 0;
    in.read(reinterpret_cast<char*>(&count), sizeof(count));
    in.read(reinterpret_cast<char*>(cells.data()),
            static_cast<std::streamsize>(sizeof(double) * cells.size()));
    benchmark::DoNotOptimize(cells.data());
  }
}

}  // namespace

BENCHMARK(BM_JSONWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JSONWriteText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToCharsJSONWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JSONRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJSONNullParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJSONNullParseCopying)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBinaryRead)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return RunBenchmarksInScratchFolder(argc, argv, "rtc_traffic_state_bench");
}
