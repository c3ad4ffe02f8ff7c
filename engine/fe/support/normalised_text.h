// What has a fixed meaning in the text of a sentence and in the tags of its regions.
#pragma once

#include "common/base/strings.h"

namespace kx {

// Stands for a word whose pronunciation travels in a MARKER_SET_PHON.
inline constexpr std::string_view kPhoneticPlaceholder = "§";
// Closes a transcription whose text is not to be normalised.
inline constexpr char kPassThroughMark = '\x14';
// Stands on both sides of the name of a spelled character.
inline constexpr std::string_view kSpellingBracket = "◄";
// These enclose a case, gender and number annotation.
inline constexpr std::string_view kAnnotationOpen = "▲";
inline constexpr std::string_view kAnnotationClose = "▼";

inline constexpr std::string_view kWordSeparators = " _";
constexpr bool IsWordSeparator(char ch) { return ch == ' ' || ch == '_'; }

// Where the phrasing and prominence stages count syllables in LD_W_PHON. The back ends read "-"
// instead, so a transcription made for them alone counts as one syllable here.
constexpr bool IsSyllableBoundary(char ch) { return ch == '.'; }

// Text-normalisation types and languages, as in the LD_T_TNTAG of a TOKEN_USER_TN.
inline constexpr std::string_view kNormalName = "normal";
inline constexpr std::string_view kLatinName = "latin";
inline constexpr std::string_view kSpellName = "spell";
inline constexpr std::string_view kPhoneticName = "phon";
inline constexpr std::string_view kPromptName = "prompt";
inline constexpr std::string_view kSystemNormName = "internal-ostrel-system-norm";

// Whether a region with this tag holds text that is final: no rule may rewrite its words.
constexpr bool IsFinalTextTag(std::string_view tag) {
  return tag == kPhoneticName || tag == kPromptName || tag == kSystemNormName;
}

// The types that spell only letters and digits.
constexpr bool IsAlphanumericSpelling(std::string_view type) {
  return type == "spell:alphanumeric" || type == "alphanumeric" || type == "digits" ||
         type == "characters";
}
constexpr bool IsSpelling(std::string_view type) {
  return type == kSpellName || type.starts_with("spell:") || IsAlphanumericSpelling(type);
}

}  // namespace kx
