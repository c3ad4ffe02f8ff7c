// The text form of a rule set: a section "[header]" of keys and values, then "[data]" with a rule
// on each line.
#include "common/text/utf8.h"
#include "fe/normalise/rewrite/rule_reader.h"

namespace kx::rewrite {
namespace {

// Reading past the last line gives this code. It is no failure in itself: ReadRuleLines stops at
// it, and ReadText decides by the section it was looking for.
constexpr ErrorCode kEndOfData = kModule.Error(Reason::kEndOfIteration);
// A line that ends in a line feed thus holds at most 1022 other bytes, while a last line without
// one may hold 1023.
constexpr size_t kMaxLineSize = 1023;  // with the line feed
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kArrow = "-->";

// Blanks around the brackets and the name do not count, and text after the first "]" is ignored,
// so "  [ data ] x" names "data".
std::optional<std::string_view> SectionName(std::string_view line) {
  line = TrimLeft(line, kBlanks);
  if (!line.starts_with('[') || !Contains(line, ']')) return std::nullopt;
  return Trim(line.substr(1, line.find(']') - 1), kBlanks);
}

// `rest` starts with a delimiter. Takes the text up to the next one that no backslash precedes.
std::optional<std::string_view> TakeDelimited(std::string_view& rest) {
  // The delimiter is a whole UTF-8 character, so it may take several bytes.
  const std::string_view delimiter = rest.substr(0, tts_kx_utf8_GetNextUtf8Offset(rest, 0));
  // The search starts behind the opening delimiter. A backslash before an inner delimiter stays in
  // the result: "/a\/b/i" gives "a\/b" and leaves "i" in rest.
  size_t end = rest.find(delimiter, delimiter.size());
  while (end != rest.npos && rest[end - 1] == '\\') end = rest.find(delimiter, end + 1);
  if (end == rest.npos) return std::nullopt;
  const std::string_view text = rest.substr(delimiter.size(), end - delimiter.size());
  rest.remove_prefix(end + delimiter.size());
  return text;
}

// 0 for an unknown letter.
u32 OptionOf(char letter) {
  switch (letter) {
    case 'i':
      return kRegexCaseless;
    case 'm':
      return kRegexMultiline;
    case 's':
      return kRegexDotAll;
    case 'x':
      return kRegexExtended;
    default:
      return 0;
  }
}

}  // namespace

ErrorCode RuleReader::ReadText(std::string_view text) {
  unread_ = text;
  const ErrorCode found_header = SkipToSection("header");
  if (found_header == kEndOfData) return log_.Fail(Event::kNoHeader, Reason::kBadArgument);
  KX_TRY(found_header);
  KX_TRY(ReadHeader());
  // ReadHeader has left the section line that ended the header in line_. SkipToSection looks at
  // that line before it reads on, so a "[data]" right after the header is found.
  const ErrorCode found_data = SkipToSection("data");
  // A header that was ended by some other section, with no data section after it, makes a set
  // without rules.
  if (found_data == kEndOfData) return kOk;
  KX_TRY(found_data);
  return ReadRuleLines();
}

ErrorCode RuleReader::ReadLine() {
  if (unread_.empty()) return kEndOfData;
  const std::string_view longest = unread_.substr(0, kMaxLineSize);
  // Nothing has been taken from unread_ yet, so another call would fail on the same line again.
  if (unread_.size() > kMaxLineSize && !Contains(longest, '\n')) {
    return log_.Fail(Event::kLineTooLong, Reason::kFailure,
                     {"maximumCharacters", kMaxLineSize, "line", longest});
  }
  // A zero byte cuts the line short, but the text up to the line feed is still consumed.
  line_ = UpToNul(TakeField(unread_, '\n'));
  if (line_.ends_with('\r')) line_.remove_suffix(1);
  // Comments and blank lines count too, so the number in the trace is that of the line in the
  // text. Only the first line can carry the byte order mark.
  if (++line_number_ == 1 && line_.starts_with(kUtf8ByteOrderMark))
    line_.remove_prefix(kUtf8ByteOrderMark.size());
  return kOk;
}

// Leaves in line_ the next line that neither expression matches. blank_ is tried only if comment_
// did not match, since its result would overwrite skipped.
ErrorCode RuleReader::ReadDataLine() {
  for (bool skipped = true; skipped;) {
    KX_TRY(ReadLine());
    KX_TRY(Matches(comment_, line_, skipped));
    if (!skipped) KX_TRY(Matches(blank_, line_, skipped));
  }
  return kOk;
}

// The comparison is exact, so "[Data]" is passed over like other lines. The end of the data is
// handed to the caller as it is.
ErrorCode RuleReader::SkipToSection(std::string_view name) {
  while (SectionName(line_) != name) KX_TRY(ReadDataLine());
  return kOk;
}

// Reads up to the next section line, whatever its name, and leaves it in line_. The language has
// to be set by then, whereas a missing type is accepted.
ErrorCode RuleReader::ReadHeader() {
  KX_TRY(ReadDataLine());
  while (!SectionName(line_)) {
    KX_TRY(ScanHeaderLine());
    KX_TRY(ReadDataLine());
  }
  return rules_.language ? kOk : log_.Fail(Event::kNoLanguage, Reason::kBadArgument);
}

// A line that is no key with a value is only reported.
ErrorCode RuleReader::ScanHeaderLine() {
  std::string_view rest = TrimLeft(line_, kBlanks);
  const std::string_view key = rest.substr(0, rest.find_first_of(" ="));
  rest = TrimLeft(rest.substr(key.size()), kBlanks);
  // rest may still be empty here, where substr(1) would be out of range.
  const std::string_view value = Trim(Slice(rest, 1), kBlanks);

  if (rest.empty()) {
    RefuseLine("ruleset_ScanHeaderLine: Missing separator").Ignore();
  } else if (!rest.starts_with('=')) {
    log_.OutPublic(Event::kBadSeparator, {"separator", rest});
  } else if (value.empty()) {
    RefuseLine("ruleset_ScanHeaderLine: Missing value").Ignore();
  } else if (EqualsNoCase(key, "language")) {
    bool accepted = false;
    return SetLanguage(value, accepted);
  } else if (EqualsNoCase(key, "type")) {
    return SetType(value);
  }
  // Other keys with a value are passed over without a report.
  return kOk;
}

// One bad rule does not stop the reading: later lines are still read and reported, and the first
// failure is returned at the end.
ErrorCode RuleReader::ReadRuleLines() {
  ErrorCode result;
  for (ErrorCode read = ReadDataLine(); read != kEndOfData; read = ReadDataLine()) {
    const ErrorCode added = read.ok() ? ReadRuleLine() : read;
    result.KeepFirstFailure(added);
    // A failed read has to end the loop, because a line that is too long stays in unread_ and
    // would fail for ever.
    if (read.failed() || added.Is(Reason::kOutOfMemory)) break;
  }
  return result;
}

ErrorCode RuleReader::ReadRuleLine() {
  log_.OutTraceTuningData(TracePoint::kLoad, {"RULE", line_, "RULELINENR", line_number_});
  RuleLine rule;
  if (const ErrorCode scanned = ScanRuleLine(rule); scanned.failed()) {
    log_.OutTraceTuningData(TracePoint::kLoad, {"ERROR", "", "SCAN", ""});
    return scanned;
  }
  log_.OutTraceTuningData(TracePoint::kLoad,
                          {"REGEXP", rule.expression, "MATCHOPT", rule.option_letters});

  RegexPattern pattern;
  RegexCompileError error;
  const ErrorCode compiled = regex_.Compile(rule.expression, rule.options, pattern, &error);
  if (compiled.ok()) return AddRule(std::move(pattern), rule.replacement);
  // Lack of memory says nothing about the expression, so it is not reported as a bad one.
  if (compiled.Is(Reason::kOutOfMemory)) return compiled;
  log_.OutTraceTuningData(TracePoint::kLoad, {"ERROR", "", "COMPILE", "", "ERRORPOS", error.offset,
                                              "ERRORINFO", error.message()});
  return log_.Fail(Event::kBadRuleExpression, Reason::kFailure,
                   {"regularExpression", rule.expression, "message", error.message(),
                    "characterPosition", error.offset});
}

// Each step takes its part off the front of rest. In the line /a(b)/i --> "x$1" # note the
// expression is a(b), the option i and the replacement x$1.
ErrorCode RuleReader::ScanRuleLine(RuleLine& rule) const {
  std::string_view rest = TrimLeft(line_, kBlanks);
  // A backslash as delimiter would clash with its use as the escape in TakeDelimited.
  if (rest.starts_with('\\') || tts_kx_cstdlib_isdigit(CharAt(rest, 0)))
    return log_.Fail(Event::kBadDelimiter, Reason::kBadArgument);
  const std::optional<std::string_view> expression = TakeDelimited(rest);
  if (!expression) return RefuseLine("ruleset_ScanRuleLine: Missing end tag");
  rule.expression = *expression;

  ScanOptions(rest, rule);
  if (rest.empty()) return RefuseLine("ruleset_ScanRuleLine: Missing separator");
  if (!rest.starts_with(kArrow))
    return log_.Fail(Event::kBadSeparator, Reason::kBadArgument, {"separator", rest});
  return ScanReplacement(TrimLeft(rest.substr(kArrow.size()), kBlanks), rule);
}

// Stops at the first character that is neither a letter nor a blank, normally the arrow. An
// unknown letter is reported but does not spoil the rule, and case counts: "I" is unknown.
void RuleReader::ScanOptions(std::string_view& rest, RuleLine& rule) const {
  size_t length = 0;
  for (; length < rest.size(); ++length) {
    const char letter = rest[length];
    if (Contains(kBlanks, letter)) continue;
    if (!tts_kx_cstdlib_isalpha(letter)) break;
    rule.options |= OptionOf(letter);
    if (OptionOf(letter) == 0)
      log_.OutPublic(Event::kBadOption, {"option", rest.substr(length, 1)});
  }
  rule.option_letters = Trim(rest.substr(0, length), kBlanks);
  rest.remove_prefix(length);
}

// A quoted replacement may hold spaces and may be empty, while a bare one ends at the first space.
// A backslash before an inner quote is kept here, as backslashes are resolved when the template is
// expanded.
ErrorCode RuleReader::ScanReplacement(std::string_view rest, RuleLine& rule) const {
  if (rest.empty()) return RefuseLine("ruleset_ScanRuleLine: Missing translation");
  const std::optional<std::string_view> replacement =
      rest.starts_with('"') ? TakeDelimited(rest) : TakeField(rest, ' ');
  if (!replacement) return RefuseLine("ruleset_ScanRuleLine: Missing end tag");
  rule.replacement = *replacement;

  rest = TrimLeft(rest, kBlanks);
  // A comment may follow the replacement. Other text is reported, but the rule still counts.
  if (!rest.empty() && !rest.starts_with('#'))
    log_.OutPublic(Event::kTrailingText, {"trailingString", rest});
  return kOk;
}

ErrorCode RuleReader::RefuseLine(const char* message) const {
  return log_.Fail(Event::kBadLine, Reason::kBadArgument, {"message", message});
}

}  // namespace kx::rewrite
