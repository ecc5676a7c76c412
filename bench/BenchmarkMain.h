#pragma once

// The main of the benchmark programs that write files: each run writes them into a scratch
// folder of its own, so that two runs at once never share a file, and the folder goes when
// the run ends, however it ends.

#include <filesystem>

// The run's scratch folder (empty outside RunBenchmarksInScratchFolder).
const std::filesystem::path& ScratchFolder();

// Makes a fresh folder "<prefix>-XXXXXX" under the temporary folder ($TMPDIR, else /tmp),
// runs the registered benchmarks in a child process as BENCHMARK_MAIN does, then removes the
// folder and ends as the child ended: its exit status, or the signal that stopped it (a signal
// sent to this process is passed on to the child first). Console colours follow the programs'
// rule (core/Platform.h) unless --benchmark_color is given.
int RunBenchmarksInScratchFolder(int argc, char** argv, const char* prefix);
