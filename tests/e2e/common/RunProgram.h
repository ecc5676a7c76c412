#pragma once

// Runs a built program the way a user or a script does: standard input from
// /dev/null (so no key wait can block), standard output and error captured
// together, and a time limit after which the program is killed.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tests/common/TemporaryFolder.h"

namespace rtc_test {

struct ProgramRun {
  int ExitStatus = -1;  // the exit status; 128 + signal when killed; -2 when it timed out
  std::string Output;   // standard output and standard error, interleaved

  // The output split at line feeds; a last piece without a line feed is a line too.
  [[nodiscard]] std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < Output.size()) {
      const std::size_t end = Output.find('\n', start);
      if (end == std::string::npos) {
        lines.push_back(Output.substr(start));
        break;
      }
      lines.push_back(Output.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }

  [[nodiscard]] bool HasLine(const std::string& line) const {
    for (const std::string& candidate : Lines()) {
      if (candidate == line) return true;
    }
    return false;
  }

  // The lines that contain a text, in order.
  [[nodiscard]] std::vector<std::string> LinesWith(const std::string& text) const {
    std::vector<std::string> found;
    for (const std::string& line : Lines()) {
      if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
  }
};

// `environment` holds "NAME=value" entries set for the program in place of the
// test's own entries of those names.
inline ProgramRun RunProgram(const std::string& executable,
                             const std::vector<std::string>& arguments,
                             std::chrono::seconds limit = std::chrono::seconds(60),
                             const std::vector<std::string>& environment = {}) {
  std::vector<std::string> words;
  words.push_back(executable);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Built before the fork: the child only calls what is safe there.
  std::vector<std::string> entries = environment;
  std::vector<char*> envp;
  const auto replaced = [&entries](const char* entry) {
    const std::string_view name(entry, std::strcspn(entry, "="));
    for (const std::string& own : entries) {
      if (own.compare(0, own.find('='), name) == 0) return true;
    }
    return false;
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!replaced(*entry)) envp.push_back(*entry);
  }
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  const pid_t child = ::fork();
  if (child < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (child == 0) {
    const int input = ::open("/dev/null", O_RDONLY);
    if (input >= 0) ::dup2(input, STDIN_FILENO);
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::dup2(pipeEnds[1], STDERR_FILENO);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);

  ProgramRun run;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool timedOut = false;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd wait{pipeEnds[0], POLLIN, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timedOut = ready == 0;
      break;
    }
    const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    run.Output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeEnds[0]);
  if (timedOut) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut) {
    run.ExitStatus = -2;
  } else if (WIFEXITED(status)) {
    run.ExitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run.ExitStatus = 128 + WTERMSIG(status);
  }
  return run;
}

}  // namespace rtc_test
