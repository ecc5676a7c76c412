#pragma once

// Sets (or, for a null value, removes) an environment variable for the life
// of the object and puts the old state back afterwards. The time zone is read
// again after each change, so that a TZ set here takes effect at once.

#include <cstdlib>
#include <ctime>
#include <string>

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) {
      m_old = old;
      m_had = true;
    }
    if (value != nullptr) ::setenv(name, value, 1);
    else ::unsetenv(name);
    ::tzset();
  }
  ~ScopedEnv() {
    if (m_had) ::setenv(m_name.c_str(), m_old.c_str(), 1);
    else ::unsetenv(m_name.c_str());
    ::tzset();
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  std::string m_old;
  bool m_had = false;
};
