#include "core/KeyPairText.h"

#include <limits>

std::pair<std::uint64_t, std::uint64_t> ParseKeyPair(std::string_view text) {
  const std::pair<std::uint64_t, std::uint64_t> noKey{NoKeyHalf, NoKeyHalf};
  const char* p = text.data();
  const char* const end = p + text.size();
  // A run of digits from `p`; one of more than 19 digits may exceed 64 bits
  // and is read again, keeping the largest value once it does.
  const auto readRun = [&p, end](std::uint64_t& value) {
    const char* const first = p;
    value = 0;
    while (p != end && static_cast<unsigned char>(*p - '0') < 10) {
      value = value * 10 + static_cast<unsigned char>(*p++ - '0');
    }
    if (p - first <= 19) return;
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    value = 0;
    for (const char* digit = first; digit != p; ++digit) {
      const auto next = static_cast<std::uint64_t>(*digit - '0');
      if (value > (largest - next) / 10) {
        value = largest;
        return;
      }
      value = value * 10 + next;
    }
  };
  std::pair<std::uint64_t, std::uint64_t> key{0, 0};
  readRun(key.first);
  if (p == end || *p != '_') return noKey;
  ++p;
  readRun(key.second);
  if (p != end) return noKey;
  return key;
}
