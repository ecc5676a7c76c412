#include "bench/BenchmarkMain.h"

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/Platform.h"
#include "tests/common/TemporaryFolder.h"

namespace {

std::filesystem::path scratchFolder;

// The child running the benchmarks, for the signal handler.
static_assert(sizeof(pid_t) <= sizeof(sig_atomic_t));
volatile sig_atomic_t childProcess = 0;

// The signals that stop a run from outside; each is passed on to the child, which then ends
// and leaves the folder to be removed.
constexpr int PassedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void PassToChild(int signalNumber) {
  if (childProcess > 0) ::kill(static_cast<pid_t>(childProcess), signalNumber);
}

// BENCHMARK_MAIN's body. Without a terminal, or with NO_COLOR, the library's colours are off
// unless the command line asks for them (a later flag wins).
int RunRegistered(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  static char noColour[] = "--benchmark_color=false";
  if (!ConsoleColoursEnabled()) args.insert(args.begin() + (args.empty() ? 0 : 1), noColour);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Forks the child that runs the benchmarks and answers its wait status (-1 when no child ran).
// The passed signals are blocked across the fork, so that none stops this process before its
// handler is in place.
int RunInChild(int argc, char** argv) {
  sigset_t passed;
  sigset_t previous;
  sigemptyset(&passed);
  for (const int signalNumber : PassedSignals) sigaddset(&passed, signalNumber);
  sigprocmask(SIG_BLOCK, &passed, &previous);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    std::exit(RunRegistered(argc, argv));
  }
  if (child < 0) {
    std::fprintf(stderr, "Cannot start the benchmarks: %s\n", std::strerror(errno));
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return -1;
  }
  childProcess = child;
  struct sigaction pass {};
  pass.sa_handler = PassToChild;
  sigemptyset(&pass.sa_mask);
  for (const int signalNumber : PassedSignals) sigaction(signalNumber, &pass, nullptr);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "Cannot wait for the benchmarks: %s\n", std::strerror(errno));
      return -1;
    }
  }
  return status;
}

}  // namespace

const std::filesystem::path& ScratchFolder() { return scratchFolder; }

int RunBenchmarksInScratchFolder(int argc, char** argv, const char* prefix) {
  int status = -1;
  {
    std::optional<rtc_test::TemporaryFolder> folder;
    try {
      folder.emplace(prefix);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "Cannot make a scratch folder in the temporary folder: %s\n",
                   error.what());
      return 1;
    }
    scratchFolder = folder->Path();
    status = RunInChild(argc, argv);
  }  // The folder is removed here, after the child ended.
  if (status < 0) return 1;
  if (WIFSIGNALED(status)) {
    const int signalNumber = WTERMSIG(status);
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
    return 128 + signalNumber;
  }
  return WEXITSTATUS(status);
}
