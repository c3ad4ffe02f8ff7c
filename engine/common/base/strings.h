// Comparing, cutting and splitting byte strings. Case means ASCII case.
#pragma once

#include <algorithm>

#include "common/base/ascii.h"

namespace kx {

// A C string that may be null, as a view.
constexpr std::string_view ViewOf(const char* text) { return text != nullptr ? text : ""; }

// The text before the first NUL.
constexpr std::string_view UpToNul(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

// Like substr, but a position beyond the end gives an empty view where substr would abort.
constexpr std::string_view Slice(std::string_view text, size_t position,
                                 size_t count = std::string_view::npos) {
  return text.substr(std::min(position, text.size()), count);
}

// The byte at `position`, or NUL outside the text.
constexpr char CharAt(std::string_view text, size_t position) {
  return position < text.size() ? text[position] : '\0';
}

constexpr bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}
constexpr bool Contains(std::string_view text, char ch) {
  return text.find(ch) != std::string_view::npos;
}

inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

constexpr std::string_view TrimLeft(std::string_view text, std::string_view set = kWhiteSpace) {
  return Slice(text, text.find_first_not_of(set));
}
constexpr std::string_view TrimRight(std::string_view text, std::string_view set = kWhiteSpace) {
  return text.substr(0, text.find_last_not_of(set) + 1);
}
constexpr std::string_view Trim(std::string_view text, std::string_view set = kWhiteSpace) {
  return TrimRight(TrimLeft(text, set), set);
}

// Orders without regard to case. Bytes count as signed, so those from 0x80 sort before ASCII, and
// before the end of the other text.
constexpr int tts_kx_QZ_stricmp(std::string_view a, std::string_view b) {
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const int difference =
        i8(tts_kx_cstdlib_tolower(CharAt(a, i))) - i8(tts_kx_cstdlib_tolower(CharAt(b, i)));
    if (difference != 0) return difference;
  }
  return 0;
}
constexpr int tts_kx_QZ_strnicmp(std::string_view a, std::string_view b, size_t count) {
  return tts_kx_QZ_stricmp(a.substr(0, count), b.substr(0, count));
}

constexpr bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && tts_kx_QZ_stricmp(a, b) == 0;
}
constexpr bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The key order of a map that ignores case.
struct LessNoCase {
  constexpr bool operator()(std::string_view a, std::string_view b) const {
    return tts_kx_QZ_stricmp(a, b) < 0;
  }
};

constexpr void MakeLower(std::span<char> text) {
  for (char& ch : text) ch = tts_kx_cstdlib_tolower(ch);
}
constexpr void MakeUpper(std::span<char> text) {
  for (char& ch : text) ch = tts_kx_cstdlib_toupper(ch);
}

// Copies as much of `text` as fits into a fixed field with a terminator, and returns the copy.
constexpr std::string_view CopyCut(std::string_view text, std::span<char> field) {
  if (field.empty()) return {};
  const size_t length = text.copy(field.data(), field.size() - 1);
  field[length] = '\0';
  return {field.data(), length};
}

// Takes `count` bytes, as far as there are any, off the front of `rest`.
constexpr std::string_view TakeBytes(std::string_view& rest, size_t count) {
  const std::string_view taken = rest.substr(0, count);
  rest.remove_prefix(taken.size());
  return taken;
}

// Takes the text before the next `separator`, and the separator, off the front of `rest`.
constexpr std::string_view TakeField(std::string_view& rest, char separator) {
  const std::string_view field = rest.substr(0, rest.find(separator));
  rest = Slice(rest, field.size() + 1);
  return field;
}

// Takes the next token off the front of `rest`, passing over empty ones; empty when none is left.
constexpr std::string_view tts_kx_extstdlib_strtok_r(std::string_view& rest,
                                                     std::string_view delimiters) {
  rest = TrimLeft(rest, delimiters);
  const std::string_view token = rest.substr(0, rest.find_first_of(delimiters));
  rest = Slice(rest, token.size() + 1);
  return token;
}

// The non-empty tokens of a text: `for (std::string_view name : Tokens(list, ",;"))`.
class Tokens {
 public:
  struct End {};

  constexpr Tokens(std::string_view text, std::string_view delimiters)
      : rest_(text), delimiters_(delimiters) {
    ++*this;
  }

  constexpr Tokens begin() const { return *this; }
  constexpr End end() const { return {}; }
  constexpr std::string_view operator*() const { return token_; }
  constexpr void operator++() { token_ = tts_kx_extstdlib_strtok_r(rest_, delimiters_); }
  constexpr bool operator==(End) const { return token_.empty(); }

 private:
  std::string_view rest_;
  std::string_view delimiters_;
  std::string_view token_;
};

}  // namespace kx
