#pragma once

// The text of a two-part key, "A_B", as the traffic records name their links.

#include <cstdint>
#include <string_view>
#include <utility>

// The key pair that stands for "no key": both halves all ones.
inline constexpr std::uint64_t NoKeyHalf = ~std::uint64_t{0};

// The pair of unsigned 64-bit numbers of a key text "A_B": two runs of decimal digits (an empty
// run reads as 0) joined by one "_". Anything else, and the empty text, gives the no-key pair.
// A run too long for 64 bits reads as the largest value.
[[nodiscard]] std::pair<std::uint64_t, std::uint64_t> ParseKeyPair(std::string_view text);
