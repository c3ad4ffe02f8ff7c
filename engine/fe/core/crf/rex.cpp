/*
 * Matches small regular expressions by backtracking. rex_match tries one start after another with
 * a single Search, whose MatchAt consumes the expression item by item and calls itself where an
 * optional or repeated item leaves a choice. The step budget is shared by all starts of a call.
 */
#include "fe/core/crf/rex.h"

namespace kx::crf {
namespace {

constexpr size_t kMaxSteps = 1 << 20;
// Limits the recursion, and with it the use of the stack.
constexpr size_t kMaxDepth = 200;

// No value means that the letter names no class, so an escaped character stands for itself.
std::optional<bool> InClass(char name, char ch) {
  switch (name) {
    case 'a':
      return tts_kx_cstdlib_isalpha(ch);
    case 'd':
      return tts_kx_cstdlib_isdigit(ch);
    case 'l':
      return tts_kx_cstdlib_islower(ch);
    case 'p':
      return tts_kx_cstdlib_ispunct(ch);
    case 's':
      return tts_kx_cstdlib_isspace(ch);
    case 'u':
      return tts_kx_cstdlib_isupper(ch);
    case 'w':
      return tts_kx_cstdlib_isalnum(ch);
    default:
      return std::nullopt;
  }
}

bool ItemMatches(std::string_view item, char ch) {
  if (item.size() == 1) return item[0] == '.' || item[0] == ch;
  const std::optional<bool> member = InClass(tts_kx_cstdlib_tolower(item[1]), ch);
  // A lower-case name wants a member, a capital one a non-member. For \D and 'x', the digit test
  // is false and so is islower('D'), so they agree and the item matches.
  return member ? *member == tts_kx_cstdlib_islower(item[1]) : item[1] == ch;
}

class Search {
 public:
  Search(std::string_view text, const Log& log) : text_(text), log_(log) {}

  // The end of the match that starts at `at`.
  std::optional<size_t> MatchAt(std::string_view expression, size_t at, size_t depth = 0) {
    while (!expression.empty()) {
      if (++steps_ > kMaxSteps || depth > kMaxDepth) return std::nullopt;
      // Only a final $ is an anchor; elsewhere it is an ordinary character.
      if (expression == "$") return at == text_.size() ? std::optional(at) : std::nullopt;
      if (expression[0] == '*' || expression[0] == '?') {
        // After the message the sign is matched as an ordinary character.
        KX_LOG(log_, kLogError, "unescaped * or ? in regexp: %.*s", KX_SV(expression));
      }
      const std::string_view item = expression.substr(0, expression[0] == '\\' ? 2 : 1);
      expression.remove_prefix(item.size());
      if (TakePrefix(expression, "*")) return MatchRepeated(item, expression, at, depth + 1);
      if (TakePrefix(expression, "?")) {
        // The way that takes the character is tried first. If it fails, the loop goes on from the
        // same place without it.
        const auto end = Accepts(item, at) ? MatchAt(expression, at + 1, depth + 1) : std::nullopt;
        if (end) return end;
      } else if (!Accepts(item, at++)) {
        return std::nullopt;
      }
    }
    // The expression is used up, so an empty one matches the empty text.
    return at;
  }

 private:
  bool Accepts(std::string_view item, size_t at) const {
    return at < text_.size() && ItemMatches(item, text_[at]);
  }

  // The rest is tried before each further repetition, which makes the match as short as possible.
  // With "a*b" on "aab" the rest fails at 0 and 1 and matches at 2. The step test stops the
  // repetition when the budget is spent.
  std::optional<size_t> MatchRepeated(std::string_view item, std::string_view rest, size_t at,
                                      size_t depth) {
    do {
      if (const std::optional<size_t> end = MatchAt(rest, at, depth)) return end;
    } while (steps_ <= kMaxSteps && Accepts(item, at++));
    return std::nullopt;
  }

  std::string_view text_;
  const Log& log_;
  size_t steps_ = 0;
};

}  // namespace

std::optional<std::string_view> rex_match(std::string_view expression, std::string_view text,
                                          const Log& log) {
  // The end of the text is a valid start too, so that "$" or an empty text can match there.
  const size_t last_start = TakePrefix(expression, "^") ? 0 : text.size();
  Search search(text, log);
  for (size_t start = 0; start <= last_start; ++start) {
    if (const auto end = search.MatchAt(expression, start)) return text.substr(start, *end - start);
  }
  return std::nullopt;
}

}  // namespace kx::crf
