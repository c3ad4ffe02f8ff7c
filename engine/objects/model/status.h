// The object library's results: small codes of its own, never engine result codes. KX_TRY passes
// them on.
#pragma once

#include "common/base/result.h"

namespace kx::ooc {

enum class Code : u8 {
  kOk = 0,
  kResource = 1,  // out of memory
  kState = 2,
  kArgument = 3,
  kData = 4,
  kVersion = 5,
  kCallback = 6,
  kLimit = 7,
  kNotSupported = 8,
  kInternal = 9,
  kInconsistent = 10,
};

class [[nodiscard]] Status {
 public:
  constexpr Status() = default;
  // `text` is a constant that says more, for a person.
  constexpr Status(Code code, std::string_view text = "") : code_(code), text_(text) {}
  // The engine's containers, on which the library is built, fail only for lack of memory.
  constexpr Status(ErrorCode code) : code_(code.failed() ? Code::kResource : Code::kOk) {}

  constexpr bool ok() const { return code_ == Code::kOk; }
  constexpr bool failed() const { return !ok(); }
  constexpr Code code() const { return code_; }
  constexpr std::string_view text() const { return text_; }
  constexpr void Ignore() const {}

  constexpr bool operator==(const Status&) const = default;

 private:
  Code code_ = Code::kOk;
  std::string_view text_;
};

constexpr Status DataError(std::string_view text) { return {Code::kData, text}; }

}  // namespace kx::ooc
