#include "fe/normalise/rewrite/rule_set.h"

#include "common/runtime/param_container.h"

namespace kx::rewrite {
namespace {

// The name of both the parameter and the rule set that the engine makes of it.
constexpr std::string_view kAlternativeEscape = "__OSTR_alternative_esc_seq__";
constexpr std::string_view kRegionEscape = "\x1b\\tn";

bool IsBinary(std::string_view content_type) {
  if (content_type.ends_with(kBrokerLoader)) content_type.remove_suffix(kBrokerLoader.size());
  return content_type == kBinaryContentType;
}

// Where the text of a region of this type begins, behind its escape; nothing for any other region.
std::optional<size_t> TextOffsetIn(std::string_view region, std::string_view type) {
  if (!region.starts_with(kRegionEscape)) return type == "normal" ? std::optional(0) : std::nullopt;
  size_t offset = kRegionEscape.size();
  for (const std::string_view piece : {std::string_view("="), type, std::string_view("\\")}) {
    if (!region.substr(offset).starts_with(piece)) return std::nullopt;
    offset += piece.size();
  }
  return offset;
}

}  // namespace

ErrorCode RuleSet::LoadRules(std::string_view name, std::string_view absolute_name,
                             std::string_view content_type, ByteSpan data) {
  if (data.empty()) return kBadArgument;
  if (is_loaded()) return kModule.Error(Reason::kWrongState);
  const Log log(rsrc_, kModule);
  log.OutTraceTuningData(TracePoint::kLoad, {"NAME", name, "CONTENTTYPE", content_type});

  is_alternative_escape_ = name == kAlternativeEscape && rsrc_.paramc->Has(name);
  ErrorCode result = name_.Assign(name.empty() ? "in-memory RETT" : name);
  if (result.ok()) result = absolute_name_.Assign(absolute_name);
  if (result.ok()) result = Read(content_type, data);
  if (result.failed()) UnloadRules();
  log.OutTraceTuningData(TracePoint::kLoad, {"RETC", result.value()});
  return result;
}

ErrorCode RuleSet::Read(std::string_view content_type, ByteSpan data) {
  RuleReader reader(rsrc_, rules_);
  KX_TRY(reader.ObjOpen());
  return IsBinary(content_type) ? reader.ReadBinary(name_, data) : reader.ReadText(AsText(data));
}

void RuleSet::UnloadRules() {
  rules_ = Rules(rsrc_.heap);
  absolute_name_.Clear();
  name_.Clear();
}

bool RuleSet::IsLoadedAs(std::string_view name) const {
  if (absolute_name_.empty()) return is_alternative_escape_ && name_ == name;
  return name_ == name || absolute_name_ == name;
}

Pass RuleSet::pass() const {
  if (rules_.type) return Pass::kTyped;
  return is_alternative_escape_ ? Pass::kAlternativeEscape : Pass::kUntyped;
}

bool RuleSet::GetEnabledForLng(std::string_view code) const {
  constexpr size_t kFamilyLength = 2;
  if (!enabled_ || !rules_.language || code.empty()) return false;
  const std::string_view language = *rules_.language;
  if (language == "*") return true;
  for (size_t at = 0; at < language.size(); ++at) {
    if (StartsWithNoCase(language.substr(at), code)) return true;
  }
  return CharAt(language, kFamilyLength) == '*' &&
         StartsWithNoCase(code, language.substr(0, kFamilyLength));
}

ErrorCode RuleSet::Rewrite(mrblstring& text, mrblstring& scratch) const {
  if (!is_loaded()) return kModule.Error(Reason::kWrongState);
  for (const Rule& rule : rules_.list) {
    scratch.Clear();
    KX_TRY(rules_.type ? RewriteTnRegions(rule, text, scratch) : Apply(rule, text, scratch));
    text.Swap(scratch);
  }
  return kOk;
}

// A rule may write escapes itself, so each one finds the regions anew.
ErrorCode RuleSet::RewriteTnRegions(const Rule& rule, std::string_view text,
                                    mrblstring& out) const {
  while (!text.empty()) {
    const std::string_view region = text.substr(0, text.find(kRegionEscape, 1));
    const size_t kept = TextOffsetIn(region, *rules_.type).value_or(region.size());
    KX_TRY(out.Append(region.substr(0, kept)));
    if (kept < region.size()) KX_TRY(Apply(rule, region.substr(kept), out));
    text.remove_prefix(region.size());
  }
  return kOk;
}

ErrorCode RuleSet::Apply(const Rule& rule, std::string_view text, mrblstring& out) const {
  return substitution_.SubCompiledRe(rule.pattern, rule.replacement, text, Occurrences::kAll, out);
}

}  // namespace kx::rewrite
