// The C library's converter, as the independent reference for every encoding.
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace kx::test {

template <class To, class From>
std::basic_string<To> Iconv(const char* to, const char* from, std::basic_string<From> text) {
  std::basic_string<To> result(text.size() * 4, 0);
  char* in = reinterpret_cast<char*>(text.data());
  char* out = reinterpret_cast<char*>(result.data());
  size_t in_left = text.size() * sizeof(From);
  size_t out_left = result.size() * sizeof(To);
  iconv_t converter = iconv_open(to, from);
  EXPECT_EQ(iconv(converter, &in, &in_left, &out, &out_left), 0u);
  iconv_close(converter);
  result.resize(result.size() - out_left / sizeof(To));
  return result;
}

// The same for bytes, but empty where the converter refuses the text.
inline std::string TryIconv(const char* to, const char* from, std::string text) {
  std::string result(text.size() * 4 + 4, '\0');
  char* in = text.data();
  char* out = result.data();
  size_t in_left = text.size();
  size_t out_left = result.size();
  iconv_t converter = iconv_open(to, from);
  const size_t done = iconv(converter, &in, &in_left, &out, &out_left);
  iconv_close(converter);
  if (done == size_t(-1) || in_left != 0) return {};
  result.resize(result.size() - out_left);
  return result;
}

}  // namespace kx::test
