// What the parts of the CRF labeller share.
#pragma once

#include <optional>

#include "common/base/numbers.h"
#include "common/base/strings.h"
#include "common/runtime/log.h"

namespace kx::crf {

inline constexpr ModuleInfo kModule{"CRF", "5.0", 0x1a2};

// What a map answers for a key that it lacks, and the label of a position that is not forced.
inline constexpr u32 kNoId = 0xFFFFFFFF;

// The first character of a pattern or an observation says which weights it has.
constexpr bool IsUnigram(std::string_view key) {
  return key.starts_with('u') || key.starts_with('*');
}
constexpr bool IsBigram(std::string_view key) {
  return key.starts_with('b') || key.starts_with('*');
}

inline bool TakePrefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// A number is the whole run of digits and minus signs; its value ends at a second sign.
inline std::optional<i32> TakeNumber(std::string_view& text) {
  const std::string_view run = text.substr(0, text.find_first_not_of("-0123456789"));
  if (run.empty()) return std::nullopt;
  text.remove_prefix(run.size());
  return tts_kx_cstdlib_atoi(run);
}

// A number behind one separating character, whatever that is.
inline std::optional<i32> TakeNextNumber(std::string_view& text) {
  text = Slice(text, 1);
  return TakeNumber(text);
}

// The columns of each position of a sequence, as views of the caller's lines.
class TokenTable {
 public:
  explicit TokenTable(Heap heap) : columns_(heap), row_ends_(heap) {}

  ErrorCode AddLine(std::string_view line) {
    for (const std::string_view column : Tokens(line, kWhiteSpace)) KX_TRY(columns_.Add(column));
    return row_ends_.Add(columns_.size());
  }

  size_t size() const { return row_ends_.size(); }
  std::span<const std::string_view> operator[](size_t position) const {
    const size_t start = position > 0 ? row_ends_[position - 1] : 0;
    return columns_.span().subspan(start, row_ends_[position] - start);
  }

 private:
  Vector<std::string_view> columns_;
  Vector<size_t> row_ends_;
};

}  // namespace kx::crf
