// What all phrasing methods share: the module, and the vocabulary of phrases and pauses.
//
// A pause belongs to the word before it. A phrase record stands in front of the first word of its
// phrase and carries the phrase's span and type, and the boundary and pause in front of it.
#pragma once

#include "common/runtime/param_container.h"

namespace kx::prosody {

inline constexpr ModuleInfo kPhrasingModule{"FE_PHRASING", "5.0", 160};

enum class PhrasingEvent { kOutOfMemory = 37000 };

// A word starts behind its end.
inline constexpr ErrorCode kInvertedSpan = kPhrasingModule.Error(Reason{0x1eb1});

// 1 while the prominence stage is to run its model.
inline constexpr std::string_view kProminenceActiveParameter = "prmigactive";

// Not 0 when annotations mark compounds as spans of words; the setting gives its default.
inline constexpr std::string_view kCompoundScopeParameter = "statcompwidescope";
inline constexpr std::string_view kUseCompoundSetting = "usecompound";

// Whether the rules and models that belong to the voice are to be passed over.
inline constexpr char kBasicProsodyParameter[] = "basicclcprosody";
inline bool UsesBasicProsody(const ParamContainer& params) {
  return params.TextOr(kBasicProsodyParameter) == "yes";
}

// LD_W_TNTAG of a phrase record.
inline constexpr std::string_view kInnerPhrase = "P";
inline constexpr std::string_view kStatementPhrase = "T";
inline constexpr std::string_view kQuestionPhrase = "Y";

// In front of a sentence's first phrase, in milliseconds.
inline constexpr u16 kSentencePause = 200;

// In LD_W_PHON, with a digit n and "}" behind it: the word is to be split behind n characters.
inline constexpr std::string_view kSplitMark = "{SEP";

// The boundary behind a word, while a method is deciding on it.
enum class BoundaryType : u8 { kUnset = 0, kUndecided = 1, kNone = 2, kWeak = 3, kStrong = 4 };

}  // namespace kx::prosody
