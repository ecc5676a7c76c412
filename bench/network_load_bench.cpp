// Reading the network's large tables: a generated link table of 50,000 links
// and origin-destination matrices of 500 zones (CSV, JSON and binary), written
// into the run's own scratch folder (bench/BenchmarkMain.h).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchmarkMain.h"
#include "network/NetworkLinkManager.h"
#include "network/ODMatrix.h"

namespace {

// The reading benchmarks check these counts against what they read back, so changing them changes
// the generated files and the checks together.
constexpr std::uint64_t LinkCount = 50000;
constexpr std::uint64_t ZoneCount = 500;

std::string ScratchPath(const std::string& name) { return (ScratchFolder() / name).string(); }

const std::string& LinkTablePath() {
  // The file is written once, on the first call, and later calls reuse it. Each origin node
  // carries four links (a = 1 + i / 4) and each destination is distinct, so no two rows share a
  // key: row 5 gives 2,100005 with the second curve and length 255.5, while every seventh row,
  // such as row 7, gets length 0.5.
  static const std::string path = [] {
    const std::string file = ScratchPath("Links.csv");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "A_Node,B_Node,Type,Cost_Curve,Pol_Type,Length,Gradient\n";
    const char* curves[] = {"R4DM", "R2SA", "US2A", "VS2C"};
    for (std::uint64_t i = 0; i < LinkCount; ++i) {
      const std::uint64_t a = 1 + i / 4;
      const std::uint64_t b = 100000 + i;
      out << a << ',' << b << ",Link," << curves[i % 4] << ",All,"
          << (i % 7 == 0 ? 0 : 250 + i % 900) << ".5,Level\n";
    }
    return file;
  }();
  return path;
}

// A deterministic value so that every form of the matrix holds the same numbers, between 0 and
// 124.875 in steps of 0.125; for example, o = 1 and d = 1 give 48 / 8 = 6.0.
double CellValue(std::uint64_t o, std::uint64_t d) {
  return static_cast<double>((o * 31 + d * 17) % 1000) / 8.0;
}

const std::string& MatrixCSVPath() {
  static const std::string path = [] {
    const std::string file = ScratchPath("OD.csv");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // A header and three rows giving the key, start and end, padded with x, come before the
    // 250,000 cell rows.
    out << "Origin,Destination,Value\nKey,Cars,x\nStart,2018-01-01 07:00:00,x\nEnd,2018-01-01 07:59:59,x\n";
    // The longest row, "500,500,124.875" plus a newline, is 16 characters, well inside the buffer.
    char line[64];
    for (std::uint64_t o = 1; o <= ZoneCount; ++o) {
      for (std::uint64_t d = 1; d <= ZoneCount; ++d) {
        const int length = std::snprintf(line, sizeof(line), "%llu,%llu,%.3f\n",
                                         static_cast<unsigned long long>(o),
                                         static_cast<unsigned long long>(d), CellValue(o, d));
        // The length from snprintf excludes the terminating null, so only the row itself is
        // written.
        out.write(line, length);
      }
    }
    return file;
  }();
  return path;
}

// The JSON and binary forms, written from the matrix read from the CSV form.
void WriteOtherMatrixForms() {
  // A function-local static runs once per process, so several benchmarks can call this and the
  // files are made only once; any failure aborts the run.
  static const bool written = [] {
    ODMatrix matrix;
    if (!matrix.ReadFromCSV(MatrixCSVPath())) return false;
    std::ofstream json(ScratchPath("OD.json"), std::ios::binary | std::ios::trunc);
    matrix.WriteToJSON(json, 1);
    return matrix.WriteToBinaryFile(ScratchPath("OD.bin"));
  }();
  if (!written) std::abort();
}

void BM_ReadLinkTable(benchmark::State& state) {
  const std::string& path = LinkTablePath();
  for (auto _ : state) {
    // A fresh manager each iteration, so the timed work includes building the table from empty.
    NetworkLinkManager links;
    if (!links.ReadFromCSV(path) || links.Objects.size() != LinkCount) {
      state.SkipWithError("link table not read");
      return;
    }
    benchmark::DoNotOptimize(links.Objects.size());
  }
  // An iteration-invariant rate multiplies the row count by the iterations and divides by the
  // time, which gives rows read per second.
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(LinkCount),
                                                benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadLinkTable)->Unit(benchmark::kMillisecond);

void BM_ReadMatrixCSV(benchmark::State& state) {
  const std::string& path = MatrixCSVPath();
  for (auto _ : state) {
    ODMatrix matrix;
    if (!matrix.ReadFromCSV(path) || matrix.GetZoneCount() != ZoneCount) {
      state.SkipWithError("matrix not read");
      return;
    }
    benchmark::DoNotOptimize(matrix.Cells.data());
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(ZoneCount * ZoneCount),
                                                benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadMatrixCSV)->Unit(benchmark::kMillisecond);

void BM_ReadMatrixJSON(benchmark::State& state) {
  WriteOtherMatrixForms();
  const std::string path = ScratchPath("OD.json");
  for (auto _ : state) {
    ODMatrix matrix;
    if (!matrix.ReadFromFile(path)) {
      state.SkipWithError("matrix not read");
      return;
    }
    benchmark::DoNotOptimize(matrix.Cells.data());
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(ZoneCount * ZoneCount),
                                                benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadMatrixJSON)->Unit(benchmark::kMillisecond);

void BM_ReadMatrixBinary(benchmark::State& state) {
  WriteOtherMatrixForms();
  const std::string path = ScratchPath("OD.bin");
  // The matrix is sized to zones 1 to 500 once, outside the loop, and reused, so the timed reads
  // fill an existing matrix.
  ODMatrix matrix;
  std::vector<std::uint64_t> zones;
  for (std::uint64_t z = 1; z <= ZoneCount; ++z) zones.push_back(z);
  if (!matrix.SetZones(zones)) std::abort();
  for (auto _ : state) {
    if (!matrix.ReadFromBinaryFile(path)) {
      state.SkipWithError("matrix not read");
      return;
    }
    benchmark::DoNotOptimize(matrix.Cells.data());
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(ZoneCount * ZoneCount),
                                                benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadMatrixBinary)->Unit(benchmark::kMillisecond);

void BM_SortedCells(benchmark::State& state) {
  WriteOtherMatrixForms();
  ODMatrix matrix;
  // Setup failure aborts instead of skipping, because the timed loop has nothing to measure
  // without the matrix.
  if (!matrix.ReadFromFile(ScratchPath("OD.json"))) std::abort();
  std::vector<MatrixCell> cells;
  // The same cell vector is passed to each call, so its capacity carries over between iterations.
  for (auto _ : state) benchmark::DoNotOptimize(matrix.GetSortedCells(cells));
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(ZoneCount * ZoneCount),
                                                benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SortedCells)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The prefix names the scratch folder that the generated files go into.
  return RunBenchmarksInScratchFolder(argc, argv, "rtc_network_load_bench");
}
