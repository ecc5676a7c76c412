#pragma once

// Names for the cases of a parameterised test, taken from a label in the case's
// table row, so that a test listing says which case ran instead of the row's bytes.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace rtc_test {

// A label as a test name, which may hold letters, digits and '_' only: those
// stay, every run of other characters becomes one '_' (none at either end),
// and a minus sign before a digit is written "Minus", so that "-1" and "1"
// give different names. "no day type" -> "no_day_type", "Noise_Ground,-10"
// -> "Noise_Ground_Minus10".
inline std::string TestNameOf(std::string_view label) {
  const auto isWordByte = [](char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
           ch == '_';
  };
  const auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
  std::string name;
  bool gap = false;
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char ch = label[i];
    const bool minus = ch == '-' && i + 1 < label.size() && isDigit(label[i + 1]);
    if (!minus && !isWordByte(ch)) {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) name += '_';
    gap = false;
    name += minus ? std::string_view("Minus") : std::string_view(&ch, 1);
  }
  return name;
}

// A name generator for INSTANTIATE_TEST_SUITE_P that names each case by one
// member of its row: rtc_test::NameByMember<&FailureCase::name>().
template <auto Member>
struct NameByMember {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return TestNameOf(info.param.*Member);
  }
};

}  // namespace rtc_test
