// The rules that say with which neighbours a character forms a prosodic word. "v-了-n" joins "了"
// to a verb on its left and a noun on its right. docs/formats/prosody.md describes the file.
#pragma once

#include <optional>

#include "common/datafiles/riff_reader.h"

namespace kx::prosody {

inline constexpr ModuleInfo tts_kx_modInfoFePw{"FE_PW", "5.0", 417};

struct PwRule {
  mrblstring text;
  u32 weight = 0;
  u32 left_count = 0;  // of the words around the character
  u32 right_count = 0;
};

// Orders texts by their first characters: a shorter encoding first, then by bytes.
std::strong_ordering tts_kx_BSCompareUtf8ChineseChar(std::string_view a, std::string_view b);

class PwRules {
 public:
  static constexpr u32 kForm = FourCC("PWDT");
  static constexpr u32 kVersion = RiffVersion(5);

  PwRules(Heap heap, const Log& log)
      : log_(log), rules_(heap), entries_(heap), auxiliaries_(heap) {}

  // After a failure nothing is loaded.
  ErrorCode Load(mrblriff_reader& riff);
  void Clear();
  bool is_loaded() const { return loaded_; }

  // The rules of the text's first character.
  std::span<const PwRule> Find(std::string_view text) const;
  // Whether the text is one of the characters that always lean on the word before them.
  bool IsAuxiliary(std::string_view text) const;

  u32 total_weight() const { return total_weight_; }
  u32 smallest_weight() const { return smallest_weight_.value_or(kWeightWithoutRules); }

 private:
  static constexpr u32 kWeightWithoutRules = 10000;

  struct PwCharRules {
    std::string_view character;  // in the text of its first rule
    u32 first_rule;
    u32 rule_count;
  };
  class Records;

  ErrorCode GetRulesFromRiffData(Records& records);
  ErrorCode LoadEntry(Records& records);
  ErrorCode AddRule(std::string_view record, std::string_view& character);

  Log log_;
  bool loaded_ = false;
  Vector<PwRule> rules_;
  Vector<PwCharRules> entries_;
  mrblstring auxiliaries_;
  u32 total_weight_ = 0;
  std::optional<u32> smallest_weight_;
};

}  // namespace kx::prosody
