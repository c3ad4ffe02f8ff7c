// What a statistical punctuation model knows about one occurrence of its marks.
#pragma once

#include <array>
#include <string_view>

#include "common/base/types.h"

namespace kx::punctuation {

// A model's marks and parameters.
struct MarkSettings {
  std::string_view start_mark;
  std::string_view end_mark;
  std::string_view left_collocations = {};  // items, each followed by "|"
  std::string_view right_collocations = {};
  u16 dist2endmaxshort = 3;
  u16 dist2endminlong = 6;
  std::string_view punctuation = ":;.!?()[]{}#\"',-<>";
};

struct Occurrence {
  size_t position = std::string_view::npos;
  std::string_view mark = {};

  explicit operator bool() const { return position != std::string_view::npos; }
  size_t end() const { return position + mark.size(); }
};

// The first occurrence of either mark from `from` on.
Occurrence tts_kx_statpunc_Strpunc(std::string_view text, size_t from,
                                   const MarkSettings& settings);

struct MarkFeature {
  std::string_view name;
  std::string_view value;  // empty: none applies
};
using MarkFeatures = std::array<MarkFeature, 9>;

inline constexpr std::string_view kStartValue = "start";

// `start_class` is what was predicted for the last mark at the start of a word.
MarkFeatures tts_kx_statpunc_extractFeatures(const MarkSettings& settings, std::string_view text,
                                             Occurrence occurrence, std::string_view start_class);

}  // namespace kx::punctuation
