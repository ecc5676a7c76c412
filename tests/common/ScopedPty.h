#pragma once

// Puts a pseudo-terminal on a standard descriptor for the life of the object,
// so that the terminal-only paths (colours, the final key wait) can be tested
// under ctest, where no descriptor is a terminal.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

namespace rtc_test {

class ScopedPty {
 public:
  explicit ScopedPty(int targetFd) : m_target(targetFd) {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) return;
    const char* name = ::ptsname(m_master);
    if (name == nullptr) return;
    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slave < 0) return;
    std::cout.flush();
    m_saved = ::dup(m_target);
    if (m_saved < 0 || ::dup2(m_slave, m_target) < 0) return;
    m_ok = true;
  }
  ~ScopedPty() {
    if (m_saved >= 0) {
      std::cout.flush();
      ::dup2(m_saved, m_target);
      ::close(m_saved);
    }
    if (m_slave >= 0) ::close(m_slave);
    if (m_master >= 0) ::close(m_master);
  }
  ScopedPty(const ScopedPty&) = delete;
  ScopedPty& operator=(const ScopedPty&) = delete;

  [[nodiscard]] bool Ok() const { return m_ok; }
  // The side a user types on and reads from.
  [[nodiscard]] int Master() const { return m_master; }
  // The terminal side, now also at the target descriptor.
  [[nodiscard]] int Slave() const { return m_slave; }

 private:
  int m_target;
  int m_master = -1;
  int m_slave = -1;
  int m_saved = -1;
  bool m_ok = false;
};

}  // namespace rtc_test
