/*
 * Copies a subject to a string while replacing the matches of an expression by an expanded
 * template. SubStringRe compiles its expression and then goes the way of SubCompiledRe, which
 * checks the arguments and leaves the search to Substitute. That loop alternates between copying
 * the text before a match and expanding the template for it, and both go through Output, which
 * holds the length limits. ObjOpen has to succeed first, since it sets up the regex instance that
 * compiles and matches.
 */
#include "fe/normalise/rewrite/substitution.h"

#include "common/base/numbers.h"
#include "common/text/utf8.h"

namespace kx::rewrite {
namespace {

// The result codes of a substitution name no module.
constexpr ModuleInfo kCodes{"RETTT", "5.0", 0};

// Applies to the subject and, separately, to what one substitution appends.
constexpr size_t kMaxLength = std::numeric_limits<i32>::max();
// An output of this length may be at most twice its subject.
constexpr size_t kRunawayLength = 1'000'000;

using Groups = std::array<RegexGroup, 10>;

// Takes up to `limit` digits off the front of `rest`; without any the number is 0.
u64 TakeNumber(std::string_view& rest, int base, size_t limit = std::string_view::npos) {
  const std::string_view digits = base == 8    ? "01234567"
                                  : base == 10 ? "0123456789"
                                               : "0123456789abcdefABCDEF";
  // If rest holds nothing but digits, the search gives npos and substr stops at the end of rest.
  const std::string_view number = rest.substr(0, std::min(limit, rest.find_first_not_of(digits)));
  rest.remove_prefix(number.size());
  return tts_kx_cstdlib_strtoul(number, nullptr, base);
}

bool TakeChar(std::string_view& rest, char ch) {
  const bool present = rest.starts_with(ch);
  if (present) rest.remove_prefix(1);
  return present;
}

// `rest` is what follows a "$".
std::string_view TakeReference(std::string_view& rest, const Groups& groups,
                               std::string_view subject) {
  // A "$" before anything but a digit or "{" stands for itself, and what follows it is left in
  // rest.
  const bool braced = TakeChar(rest, '{');
  if (!braced && !tts_kx_cstdlib_isdigit(CharAt(rest, 0))) return "$";
  // All digits belong to the number: "$12" means group 12, not group 1 and a "2", which is written
  // "${1}2". "${}" gives 0, the whole match.
  const u64 group = TakeNumber(rest, 10);
  // An unclosed brace yields nothing, and what follows the number is left as plain text: "${1x}"
  // comes out as "x}".
  if (braced && !TakeChar(rest, '}')) return "";
  // Groups from 10 on do not exist in the array and expand to nothing.
  return group < groups.size() ? groups[group].In(subject) : "";
}

// `rest` is what follows a backslash.
char TakeEscape(std::string_view& rest) {
  constexpr std::string_view kLetters = "abefnrtv";
  // Each character stands at the index of its letter in kLetters, so both strings must be changed
  // together.
  constexpr std::string_view kControls = "\a\b\x1b\f\n\r\t\v";
  // A single backslash at the end of the template is kept as text.
  if (rest.empty()) return '\\';
  // A digit is a character code here and no group reference: "\101" is 65, an "A". The cast keeps
  // the low eight bits, so "\400" (256) becomes zero, which the caller drops.
  if (InRange(u8(rest.front()), '0', '7')) return char(TakeNumber(rest, 8, 3));
  if (TakeChar(rest, 'x')) return char(TakeNumber(rest, 16, 2));
  const char ch = rest.front();
  rest.remove_prefix(1);
  // Another character stands for itself, as in "\$". Of a multibyte character only the first byte
  // is taken here; the others follow as plain text, so it stays whole.
  return Contains(kLetters, ch) ? kControls[kLetters.find(ch)] : ch;
}

}  // namespace

// What one substitution appends to a string, within its limits.
class Substitution::Output {
 public:
  Output(const Log& log, std::string_view subject, mrblstring& out)
      : log_(log), subject_(subject), out_(out), start_(out.size()) {}

  size_t size() const { return out_.size() - start_; }
  std::string_view From(size_t offset) const { return Slice(out_, start_ + offset); }

  ErrorCode Append(std::string_view text) {
    const size_t length = size() + text.size();
    // The check comes before the text is added. With a subject of 100 bytes the output may reach
    // 999,999 bytes, with one of 600,000 bytes it may reach 1,200,000.
    if (length > kMaxLength || (length >= kRunawayLength && length > 2 * subject_.size())) {
      return kCodes.Relabel(
          log_.Fail(Event::kOutputTooLong, Reason::kNoRoom, {"bufferLimitBytes", length}));
    }
    return kCodes.Relabel(log_.Report(out_.Append(text), Event::kOutOfMemory));
  }

  ErrorCode AppendExpanded(std::string_view rest, const Groups& groups) {
    while (!rest.empty()) {
      if (TakeChar(rest, '$')) {
        KX_TRY(Append(TakeReference(rest, groups, subject_)));
      } else if (TakeChar(rest, '\\')) {
        // A zero byte would end the text for the stages that follow.
        if (const char ch = TakeEscape(rest); ch != '\0') KX_TRY(Append({&ch, 1}));
      } else {
        // The first character is neither "$" nor a backslash here, so the literal is not empty and
        // the loop moves on.
        const std::string_view literal = rest.substr(0, rest.find_first_of("$\\"));
        KX_TRY(Append(literal));
        rest.remove_prefix(literal.size());
      }
    }
    return kOk;
  }

 private:
  const Log& log_;
  std::string_view subject_;
  mrblstring& out_;
  // The length of out_ before this substitution. Sizes and offsets count from here, so text that
  // was already there does not use up the limits.
  size_t start_;
};

ErrorCode Substitution::ObjOpen() {
  KX_TRY(regex_.ObjOpen());
  return regex_.Init(kRegexBlocks, kRegexFramesPerBlock);
}

// Compiles the expression on each call and without options, so a caller that uses one repeatedly
// does better with a compiled pattern and SubCompiledRe.
ErrorCode Substitution::SubStringRe(std::string_view expression, std::string_view replacement,
                                    std::string_view subject, Occurrences which, mrblstring& out) {
  RegexPattern pattern;
  RegexCompileError error;
  const ErrorCode compiled = regex_.Compile(expression, 0, pattern, &error);
  KX_TRY(kCodes.Relabel(log_.Report(compiled, Event::kBadExpression,
                                    {"regularExpression", expression, "message", error.message(),
                                     "characterPosition", error.offset})));
  return SubCompiledRe(pattern, replacement, subject, which, out);
}

ErrorCode Substitution::SubCompiledRe(const RegexPattern& pattern, std::string_view replacement,
                                      std::string_view subject, Occurrences which,
                                      mrblstring& out) {
  if (!pattern) return kCodes.Error(Reason::kBadArgument);
  if (subject.size() > kMaxLength) {
    return kCodes.Relabel(
        log_.Fail(Event::kSubjectTooLong, Reason::kNoRoom, {"bufferBytes", subject.size()}));
  }
  Output output(log_, subject, out);
  const ErrorCode result = Substitute(pattern, replacement, subject, which, output);
  // Written after a failure too, and then shows the part that was appended.
  log_.OutTraceTuningData(TracePoint::kSubstitution,
                          {"RETC", result.value(), "OUT", output.From(0)});
  return result;
}

ErrorCode Substitution::Substitute(const RegexPattern& pattern, std::string_view replacement,
                                   std::string_view text, Occurrences which, Output& out) {
  const bool traced = log_.HasTraceTuningDataSubscriber();
  const RegexSubject subject(text);
  RegexGroup previous;
  size_t start = 0;
  // An empty subject is not searched, nor is the end of the text after a match that reaches it, so
  // an empty match cannot add anything there.
  while (start < text.size()) {
    Groups groups;
    const RegexGroup& match = groups[0];
    RegexResult result = regex_.Exec(pattern, subject, start, 0, groups);
    // After an empty match the search starts at the same place and would find it for ever. The
    // second search starts one whole UTF-8 character later, so it does not begin inside a
    // character.
    if (result.matched() && match.start == previous.start && match.end == previous.end) {
      const size_t next = start + AnnouncedUtf8Length(u8(text[start]));
      result = regex_.Exec(pattern, subject, next, 0, groups);
    }
    if (!result.matched()) {
      log_.OutTraceTuningData(TracePoint::kSubstitution,
                              {"RES", result.code, result.failed() ? "UNEXP" : "NOMATCH", ""});
      KX_TRY(ReportRegexFailure(log_, result));
      break;
    }

    // Copies what lies between start and the match. start was not moved for a second search, so
    // the character that was stepped over is copied as well: after an empty match at 0 in "abc",
    // one at 1 first adds "a".
    KX_TRY(out.Append(Slice(Slice(text, 0, size_t(match.start)), start)));
    const size_t expansion = out.size();
    KX_TRY(out.AppendExpanded(replacement, groups));
    if (traced) {
      log_.OutTraceTuningData(TracePoint::kSubstitution,
                              {"RES", result.code, "MATCH", match.In(text), "IDXBEG", match.start,
                               "IDXEND", match.end, "APPEND", out.From(expansion)});
    }
    start = size_t(match.end);
    previous = match;
    if (which == Occurrences::kFirst) break;
  }
  // The text after the last replaced match, or the whole subject if nothing matched.
  return out.Append(Slice(text, start));
}

}  // namespace kx::rewrite
