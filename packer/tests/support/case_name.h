// The GoogleTest name of a case of a parameterized table: its title with every character other
// than a letter or a digit turned into '_'.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

template <typename Case>
std::string case_name(const testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char c : std::string_view(info.param.title))
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}
