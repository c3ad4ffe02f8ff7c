// Result codes in assertions: `ASSERT_OK(list.Add(1))`, `EXPECT_EQ(code, 0x89202008)`.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "common/base/mrblstring.h"
#include "common/base/result.h"

namespace kx {

inline std::ostream& operator<<(std::ostream& out, ErrorCode code) {
  // The stream is set back to decimal, or later numbers in the same message would print in
  // hexadecimal.
  return out << "0x" << std::hex << code.value() << std::dec;
}

inline void PrintTo(const mrblstring& text, std::ostream* out) {
  *out << testing::PrintToString(text.view());
}

}  // namespace kx

// Variadic, so that commas between template arguments do not split the expression.
#define ASSERT_OK(...) ASSERT_EQ((__VA_ARGS__), ::kx::kOk)
#define EXPECT_OK(...) EXPECT_EQ((__VA_ARGS__), ::kx::kOk)
