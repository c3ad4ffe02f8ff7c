/*
 * Answers questions about loaded rules: names by index, settings by key, and which map entry fits
 * a text. LookUp asks MatchKey for one entry after another, and MatchKey hands patterns to Search.
 * Search and GetCompoundAccent both run their pattern through Exec, which reports failures to the
 * log of the rules.
 */
#include "fe/prosody/pandp/rules/rules.h"

namespace kx::prosody::pandp {
namespace {

// A match that uses more groups than these counts as none.
using Groups = std::array<RegexGroup, 10>;

ErrorCode Exec(PandPRules& rules, const RegexPattern& pattern, const RegexSubject& text,
               RegexGroup& match) {
  Groups groups;
  const RegexResult result = rules.regex.Exec(pattern, text, 0, 0, groups);
  // Group 0 is the whole match. With a code of 0 or less the match stays unset, and
  // ReportRegexFailure decides whether that is an error.
  match = result.code > 0 ? groups[0] : RegexGroup();
  return ReportRegexFailure(rules.log, result);
}

}  // namespace

FLOATSUR Operation::ApplyTo(FLOATSUR number) const {
  switch (kind) {
    case Operator::kIncrement:
      return number + FLOATSUR{1};
    case Operator::kAdd:
      return number + operand;
    case Operator::kDecrement:
      // Subtraction stops at 0, so taking 1 from 0.5 gives 0.
      return number - FLOATSUR{1};
    case Operator::kSubtract:
      return number - operand;
  }
  // Reached only by a value outside the four operators, which leaves the number as it is.
  return number;
}

std::string_view PandPRules::DomainName(size_t domain) const {
  return domain < domains.size() ? domains[domain].name : "";
}

std::string_view PandPRules::RegexSource(size_t index) const {
  return index < regex_sources.size() ? regex_sources[index] : "";
}

std::optional<std::string_view> PandPRules::GetStrSetting(std::string_view key) const {
  for (const auto& [name, value] : string_settings) {
    // The first entry with the key wins, whereas for the numeric thresholds the last one does.
    if (name == key) return value;
  }
  return std::nullopt;
}

std::optional<size_t> PandPRules::FindPauseDomain(std::string_view name) const {
  for (size_t i = 0; i < pause_domains.size(); ++i) {
    if (pause_domains[i].condition == name) return i;
  }
  return std::nullopt;
}

ErrorCode PandPRules::Search(size_t regex_index, const RegexSubject& text, bool& found) {
  found = false;
  // An empty text is an error and not a mere miss, so callers must test for it. `regex_index` must
  // lie within `patterns`.
  if (text.text().empty()) {
    KX_LOG(log, kLogDetail, "invalid arg for regex");
    return kPhrasingModule.Error(Reason::kBadArgument);
  }
  RegexGroup match;
  KX_TRY(Exec(*this, patterns[regex_index], text, match));
  found = match.is_set();
  return kOk;
}

ErrorCode PandPRules::MatchKey(const MapKey& key, std::string_view text, bool& matched) {
  // A pattern may match anywhere in the text unless it is anchored, while a string key must equal
  // all of it.
  if (key.pattern) return Search(key.pattern->regex, RegexSubject(text), matched);
  matched = key.literal == text;
  return kOk;
}

ErrorCode PandPRules::LookUp(std::span<const MapEntry> map, std::string_view text,
                             const MapEntry*& found) {
  found = nullptr;
  // The first entry that matches wins, so the order of a map matters. `found` points into `map`
  // and is valid only as long as that is.
  for (size_t i = 0; i < map.size() && found == nullptr; ++i) {
    bool matched = false;
    KX_TRY(MatchKey(map[i].condition, text, matched));
    if (matched) found = &map[i];
  }
  return kOk;
}

ErrorCode PandPRules::GetCompoundAccent(std::string_view pos,
                                        std::optional<std::string_view>& feature) {
  feature.reset();
  RegexGroup match;
  KX_TRY(Exec(*this, compound_feature, RegexSubject(pos), match));
  // Removes the comma at both ends of the match: ",ab," has 4 characters, and the 2 from offset 1
  // are "ab". The result is a view of `pos`.
  if (match.is_set()) feature = Slice(match.In(pos), 1, match.size() - 2);
  return kOk;
}

}  // namespace kx::prosody::pandp
