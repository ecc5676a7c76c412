#pragma once

// What a program run by an ordinary user does, shown from a test run as root: a forked child
// takes the user's ids, with the supplementary groups given and no others, and runs a step.

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace rtc_test {

// The user and group "nobody".
inline constexpr uid_t NobodyUser = 65534;
inline constexpr gid_t NobodyGroup = 65534;

// Runs `step` in a child as the user `user` of the group `group`, member of `groups` as well.
// True when the child took those ids and `step` answered true. Only root can run it.
template <class Step>
[[nodiscard]] bool RunAsUser(uid_t user, gid_t group, const std::vector<gid_t>& groups,
                             Step&& step) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    const bool dropped = ::setgroups(groups.size(), groups.data()) == 0 &&
                         ::setresgid(group, group, group) == 0 &&
                         ::setresuid(user, user, user) == 0;
    // _exit: the child leaves the test program's state (and its end) to the parent.
    ::_exit(dropped && step() ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// For the life of the object the process is looked at as an ordinary user when it opens or looks
// up a file: run as root, its effective user becomes `user`, and root again afterwards (the saved
// user stays root); run as an ordinary user already, nothing changes.
class ScopedOrdinaryUser {
 public:
  explicit ScopedOrdinaryUser(uid_t user = NobodyUser)
      : m_switched(::geteuid() == 0 && ::seteuid(user) == 0) {}
  ~ScopedOrdinaryUser() {
    if (m_switched) static_cast<void>(::seteuid(0));
  }
  ScopedOrdinaryUser(const ScopedOrdinaryUser&) = delete;
  ScopedOrdinaryUser& operator=(const ScopedOrdinaryUser&) = delete;

  // False when the process is root and could not become the user.
  [[nodiscard]] bool IsOrdinary() const { return ::geteuid() != 0; }

 private:
  bool m_switched;
};

}  // namespace rtc_test
