#pragma once

// Runs a piece of a test as a program typed at an interactive shell runs: in a session of its
// own, with a fresh pseudo-terminal as its controlling terminal on standard input and output,
// in the terminal's foreground ("Program"), in a background process group ("Program &"), or in a
// session that has no controlling terminal at all ("setsid Program", the terminal handed to it
// only as descriptors). The body runs in a child process; what it answers comes back as text,
// and everything written to the terminal is read on the typing side.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>

namespace rtc_test {

enum class TerminalGroup { Foreground, Background, NoControllingTerminal };

struct TerminalSessionRun {
  // "" when the body ran to its end; else what went wrong ("stopped by the terminal", ...).
  std::string Failure;
  // What the body answered.
  std::string Answer;
  // Everything written to the terminal (raw: no echo, no line-end translation).
  std::string Shown;
};

namespace terminal_session_detail {

inline void WriteWhole(int descriptor, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(descriptor, text.data() + done, text.size() - done);
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

// Reads what is there without waiting longer than `milliseconds` for the first byte.
inline void ReadAvailable(int descriptor, std::string& into, int milliseconds) {
  pollfd ready{descriptor, POLLIN, 0};
  while (::poll(&ready, 1, milliseconds) == 1 && (ready.revents & POLLIN) != 0) {
    char buffer[4096];
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got <= 0) return;
    into.append(buffer, static_cast<std::size_t>(got));
    milliseconds = 0;
  }
}

// The run inside the session: standard input and output on the terminal, the body called, its
// answer written to `answer`. Never returns.
[[noreturn]] inline void RunBody(int slave, int answer, const std::function<std::string()>& body) {
  ::dup2(slave, STDIN_FILENO);
  ::dup2(slave, STDOUT_FILENO);
  std::string text = body();
  std::cout.flush();
  WriteWhole(answer, text);
  ::_exit(0);
}

}  // namespace terminal_session_detail

// `typed` is typed on the terminal before the body starts; the body is given 10 s.
inline TerminalSessionRun RunInTerminalSession(TerminalGroup group, std::string_view typed,
                                               const std::function<std::string()>& body) {
  using namespace terminal_session_detail;
  TerminalSessionRun run;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    run.Failure = "no pseudo-terminal";
    if (master >= 0) ::close(master);
    return run;
  }
  const std::string terminal = ::ptsname(master);
  {
    // Raw, so that what the body writes arrives as written and a typed key is not echoed.
    const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    if (slave < 0 || ::tcgetattr(slave, &raw) != 0) {
      run.Failure = "no pseudo-terminal";
      ::close(master);
      if (slave >= 0) ::close(slave);
      return run;
    }
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    WriteWhole(master, std::string(typed));
    // The typed text reaches the terminal's input a moment later.
    pollfd ready{slave, POLLIN, 0};
    if (!typed.empty()) ::poll(&ready, 1, 5000);
    ::close(slave);
  }
  int answer[2];
  if (::pipe(answer) != 0) {
    run.Failure = "no pipe";
    ::close(master);
    return run;
  }
  std::cout.flush();
  const pid_t shell = ::fork();
  if (shell == 0) {
    ::close(answer[0]);
    ::close(master);
    // The shell: a session of its own; without O_NOCTTY its first terminal opened becomes its
    // controlling one.
    if (::setsid() < 0) ::_exit(10);
    const int slave = ::open(
        terminal.c_str(), O_RDWR | (group == TerminalGroup::NoControllingTerminal ? O_NOCTTY : 0));
    if (slave < 0) ::_exit(11);
    const pid_t job = ::fork();
    if (job == 0) {
      // The run, in a process group of its own, given the foreground unless it is a background
      // job (as a shell does, which is not stopped for it).
      ::setpgid(0, 0);
      if (group == TerminalGroup::Foreground) {
        ::signal(SIGTTOU, SIG_IGN);
        if (::tcsetpgrp(slave, ::getpgrp()) != 0) ::_exit(12);
        ::signal(SIGTTOU, SIG_DFL);
      }
      RunBody(slave, answer[1], body);
    }
    // Waits for the run at most 10 s; a run the terminal stopped is reported and killed.
    for (int tick = 0; tick < 1000; ++tick) {
      int status = 0;
      const pid_t ended = ::waitpid(job, &status, WNOHANG | WUNTRACED);
      if (ended == job && WIFSTOPPED(status)) {
        ::kill(job, SIGKILL);
        ::_exit(20);
      }
      if (ended == job) ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 21);
      ::usleep(10000);
    }
    ::kill(job, SIGKILL);
    ::_exit(22);
  }
  ::close(answer[1]);
  if (shell < 0) {
    run.Failure = "no fork";
    ::close(answer[0]);
    ::close(master);
    return run;
  }
  // Reads the terminal while the run goes on, so that it never waits for room to write.
  int status = 0;
  while (::waitpid(shell, &status, WNOHANG) == 0) {
    ReadAvailable(master, run.Shown, 10);
    ::usleep(1000);  // a terminal no one has opened yet answers the poll at once
  }
  ReadAvailable(master, run.Shown, 0);
  ReadAvailable(answer[0], run.Answer, 0);
  ::close(answer[0]);
  ::close(master);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code == 20) {
    run.Failure = "stopped by the terminal";
  } else if (code == 22) {
    run.Failure = "still running after 10 s";
  } else if (code != 0) {
    run.Failure = "ended with status " + std::to_string(code);
  }
  return run;
}

}  // namespace rtc_test
