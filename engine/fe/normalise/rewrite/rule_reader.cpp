// What both forms of a rule set share, and the binary form.
#include "fe/normalise/rewrite/rule_reader.h"

#include "common/text/utf8.h"

namespace kx::rewrite {
namespace {

constexpr std::string_view RULESET_COMMENT = R"(^[ \t]*#)";
constexpr std::string_view RULESET_BLANK = R"(^[ \t]*$)";
// "*", or a list of codes such as "enu" and families such as "en*".
constexpr std::string_view RULESET_LANG =
    R"((?i)^(?:\*|[a-z]{2}[a-z*](?:[ \t,]++[a-z]{2}[a-z*])*+)$)";

constexpr u32 kForm = FourCC("USRT");
constexpr u32 kNewestVersion = RiffVersion(5, 2, 4);
constexpr u32 kLanguageChunk = FourCC("LANG");
constexpr u32 kTypeChunk = FourCC("TYPE");
constexpr u32 kRuleChunk = FourCC("RULE");

constexpr size_t kMaxValueSize = 1024;
constexpr size_t kRecordAlignment = 4;

}  // namespace

ErrorCode RuleReader::ObjOpen() {
  KX_TRY(regex_.ObjOpen());
  KX_TRY(regex_.Init(kRegexBlocks, kRegexFramesPerBlock));
  KX_TRY(regex_.Compile(RULESET_COMMENT, 0, comment_));
  KX_TRY(regex_.Compile(RULESET_BLANK, 0, blank_));
  return regex_.Compile(RULESET_LANG, 0, language_);
}

ErrorCode RuleReader::Matches(const RegexPattern& pattern, std::string_view text, bool& matches) {
  const RegexResult result = regex_.Exec(pattern, RegexSubject(text));
  matches = result.matched();
  return ReportRegexFailure(log_, result);
}

ErrorCode RuleReader::SetLanguage(std::string_view value, bool& accepted) {
  KX_TRY(Matches(language_, value, accepted));
  if (!accepted) return kOk;
  if (rules_.language) return log_.Fail(Event::kSecondLanguage, Reason::kBadArgument);
  log_.OutTraceTuningData(TracePoint::kLoad, {"LANG", value});
  KX_TRY(rules_.language.emplace(rsrc_.heap).Assign(value));
  MakeLower(rules_.language->span());
  return kOk;
}

ErrorCode RuleReader::SetType(std::string_view value) {
  if (rules_.type) return kBadArgument;
  log_.OutTraceTuningData(TracePoint::kLoad, {"TNTYPE", value});
  return rules_.type.emplace(rsrc_.heap).Assign(value);
}

ErrorCode RuleReader::AddRule(RegexPattern pattern, std::string_view replacement) {
  log_.OutTraceTuningData(TracePoint::kLoad,
                          {"RULEIDX", rules_.list.size(), "REPLACE", replacement});
  // Text that a rule writes goes on as UTF-8: a replacement that is not would fail each request
  // where the rule matches.
  if (!IsValidUtf8(replacement)) {
    return log_.Fail(Event::kRuleNotAdded, Reason::kBadArgument, {"REPLACE", replacement});
  }
  Rule rule{std::move(pattern), mrblstring(rsrc_.heap)};
  KX_TRY(log_.Report(rule.replacement.Assign(replacement), Event::kRuleNotAdded));
  return log_.Report(rules_.list.Add(std::move(rule)), Event::kRuleNotAdded);
}

ErrorCode RuleReader::ReadBinary(std::string_view name, ByteSpan data) {
  mrblriff_reader riff(rsrc_);
  KX_TRY(riff.ObjOpenEx(name, data, kForm, kNewestVersion));
  return riff.ForEachChunk([&](const RiffChunk& chunk) { return ReadChunk(riff, chunk); });
}

ErrorCode RuleReader::ReadChunk(mrblriff_reader& riff, const RiffChunk& chunk) {
  if (chunk.id != kLanguageChunk && chunk.id != kTypeChunk && chunk.id != kRuleChunk) {
    KX_LOG(log_, kLogCalls, "ruleset_ReadBinaryRules unknown chunk type: '%s'",
           FourCCText(chunk.id).CStr());
    return kOk;
  }
  if (chunk.size == 0) return kOk;
  ByteReader in;
  KX_TRY(riff.GetChunkData(in));
  if (chunk.id == kRuleChunk) {
    while (!in.at_end()) KX_TRY(ReadRuleRecord(riff, in));
    return kOk;
  }

  std::array<char, kMaxValueSize> value;
  if (riff.ReadStringZ(in, value).failed()) return kBadArgument;
  if (chunk.id == kTypeChunk) return SetType(value.data());
  bool accepted = false;
  KX_TRY(SetLanguage(value.data(), accepted));
  return accepted ? kOk : log_.Fail(Event::kNoLanguage, Reason::kBadArgument);
}

ErrorCode RuleReader::ReadRuleRecord(const mrblriff_reader& riff, ByteReader& in) {
  const u16 size = in.U16();
  in.Skip(sizeof(u16));
  ByteReader stored = in.Sub(size);
  RegexPattern pattern;
  mrblstring replacement(rsrc_.heap);
  ErrorCode read = regex_.Load(stored, pattern);
  if (read.ok()) read = riff.ReadStringZ(in, replacement);
  if (read.failed()) return read.Is(Reason::kOutOfMemory) ? read : kBadArgument;
  // The last record may lack its padding: the reader is then at its end all the same.
  in.Align(kRecordAlignment);
  return AddRule(std::move(pattern), replacement);
}

}  // namespace kx::rewrite
