#pragma once

// A reader that holds a file open and mapped while others write: what it reads through its
// descriptor and its mapping must stay the bytes it first saw, whatever is later written at the
// file's path. And an extended attribute set on one file, which must never show on another.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace rtc_test {

class HeldFile {
 public:
  // Opens and maps the file at `path` and keeps a copy of its bytes.
  explicit HeldFile(const std::string& path) : m_path(path) {
    m_descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_descriptor < 0) return;
    struct stat status {};
    if (::fstat(m_descriptor, &status) != 0) return;
    m_size = static_cast<std::size_t>(status.st_size);
    m_first = ReadThroughDescriptor();
    if (m_size > 0) {
      void* map = ::mmap(nullptr, m_size, PROT_READ, MAP_SHARED, m_descriptor, 0);
      if (map != MAP_FAILED) m_map = static_cast<const char*>(map);
    }
  }
  ~HeldFile() {
    if (m_map != nullptr) ::munmap(const_cast<char*>(m_map), m_size);
    if (m_descriptor >= 0) ::close(m_descriptor);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // Open, and mapped unless empty.
  [[nodiscard]] bool IsHeld() const { return m_descriptor >= 0 && (m_size == 0 || m_map); }
  [[nodiscard]] const std::string& Path() const { return m_path; }
  [[nodiscard]] const std::string& FirstBytes() const { return m_first; }

  // The file's bytes now, read through the descriptor (from its start to its present end).
  [[nodiscard]] std::string ReadThroughDescriptor() const {
    std::string text;
    char piece[65536];
    for (off_t at = 0;;) {
      const ssize_t count = ::pread(m_descriptor, piece, sizeof piece, at);
      if (count <= 0) break;
      text.append(piece, static_cast<std::size_t>(count));
      at += count;
    }
    return text;
  }
  // The bytes of the mapping, as long as the file first was (a file cut shorter under a
  // mapping would kill the reader here with SIGBUS).
  [[nodiscard]] std::string ReadThroughMapping() const {
    return m_map == nullptr ? std::string() : std::string(m_map, m_size);
  }

 private:
  std::string m_path;
  int m_descriptor = -1;
  std::size_t m_size = 0;
  const char* m_map = nullptr;
  std::string m_first;
};

// Sets the user attribute `name` on the file at `path`; false where the file system keeps none.
inline bool SetUserAttribute(const std::string& path, const std::string& name,
                             const std::string& value) {
  return ::setxattr(path.c_str(), ("user." + name).c_str(), value.data(), value.size(), 0) == 0;
}

// True when the file at `path` carries the user attribute `name`.
inline bool HasUserAttribute(const std::string& path, const std::string& name) {
  return ::getxattr(path.c_str(), ("user." + name).c_str(), nullptr, 0) >= 0;
}

}  // namespace rtc_test
