/*
 * Loads a table of rules from text and looks up the label that a rule forces at a position. Load
 * keeps its own copy of the text and cuts it into rules; AddRule splits a rule into conditions and
 * a label, and ParseCondition reads one condition. Conditions of all rules lie in one vector, and
 * a rule names its run there by start and count. LabelAt tries the rules in the order of the text.
 */
#include "fe/core/crf/forcing_rules.h"

namespace kx::crf {
namespace {

constexpr std::string_view kHeader = "Rule_Number: ";
constexpr std::string_view kAnd = ")^";
constexpr std::string_view kThen = ")-->";
constexpr char kValueSeparator = '|';
constexpr size_t kNowhere = std::string_view::npos;

// Only a whole entry between bars counts. For "at" in "cat|at" the hit at 1 fails, as 'c' stands
// before it, and the hit at 4 succeeds.
bool IsListed(std::string_view value, std::string_view list) {
  for (size_t at = list.find(value); at != kNowhere; at = list.find(value, at + 1)) {
    const size_t end = at + value.size();
    const bool starts = at == 0 || list[at - 1] == kValueSeparator;
    if (starts && (end == list.size() || list[end] == kValueSeparator)) return true;
  }
  return false;
}

}  // namespace

ErrorCode ForcingRules::Load(std::string_view chunk, const Log& log) {
  KX_LOG(log, kLogDetail, "Load wapiti forcing rules...");
  *this = ForcingRules(text_.heap());
  // Rules and conditions hold views, so they must be cut from this copy and not from the caller's
  // chunk.
  KX_TRY(text_.Assign(chunk));
  std::string_view rest = text_;
  std::string_view header = TakeField(rest, '\0');
  i32 slots = TakePrefix(header, kHeader) ? tts_kx_cstdlib_atoi(header) : 0;
  while (slots > 0 && !rest.empty()) {
    const std::string_view rule = TrimLeft(TakeField(rest, '\0'), " ");
    // Blank strings and comments use up no slot of the declared number; a malformed rule does.
    if (rule.empty() || rule.starts_with('#')) continue;
    KX_TRY(AddRule(rule, log));
    --slots;
  }
  is_loaded_ = true;
  return kOk;
}

ErrorCode ForcingRules::AddRule(std::string_view text, const Log& log) {
  const size_t then = text.find(kThen);
  if (then == kNowhere || then + kThen.size() == text.size()) {
    KX_LOG(log, kLogDetail, "invalid rule label: %.*s", KX_SV(text));
    return kOk;
  }
  // An index stays valid when the vector grows. Conditions left behind by a rejected rule belong
  // to no rule.
  const size_t first = conditions_.size();
  for (size_t start = 0; start <= then;) {
    // Both separators begin with the closing bracket, so a condition comes without it:
    // "-1_0(the|a" and then "!0_1(NN". After the last one, start passes `then` and the loop ends.
    const size_t end = std::min(text.find(kAnd, start), then);
    const std::optional<Condition> condition = ParseCondition(text.substr(start, end - start), log);
    if (!condition) return kOk;
    KX_TRY(conditions_.Add(*condition));
    start = end + kAnd.size();
  }
  return rules_.Add({first, conditions_.size() - first, text.substr(then + kThen.size())});
}

std::optional<ForcingRules::Condition> ForcingRules::ParseCondition(std::string_view text,
                                                                    const Log& log) {
  std::string_view values = text;
  const bool negated = TakePrefix(values, "!");
  std::string_view place = TakeField(values, '(');
  i32 offset = 0;
  if (Contains(place, '_')) {
    offset = tts_kx_cstdlib_atoi(TakeField(place, '_'));
  } else {
    // This is only logged: the offset stays 0 and the whole place is read as the column.
    KX_LOG(log, kLogDetail, "invalid offset: %.*s", KX_SV(text));
  }
  if (!Contains(text, '(')) {
    KX_LOG(log, kLogDetail, "invalid feature id: %.*s", KX_SV(text));
    return std::nullopt;
  }
  return Condition{negated, offset, u32(tts_kx_cstdlib_atoi(place)), values};
}

bool ForcingRules::Condition::Holds(const TokenTable& tokens, size_t position) const {
  // A negative sum wraps to a huge index, which the size test rejects. Outside the sequence
  // nothing is present, so a negated condition holds there.
  const size_t at = position + size_t(i64{offset});
  const bool present =
      at < tokens.size() && column < tokens[at].size() && IsListed(tokens[at][column], values);
  return present != negated;
}

std::string_view ForcingRules::LabelAt(const TokenTable& tokens, size_t position) const {
  const auto holds = [&](const Condition& condition) { return condition.Holds(tokens, position); };
  for (const Rule& rule : rules_) {
    const auto conditions = conditions_.span().subspan(rule.first_condition, rule.condition_count);
    if (std::ranges::all_of(conditions, holds)) return rule.label;
  }
  return {};
}

}  // namespace kx::crf
