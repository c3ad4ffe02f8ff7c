/*
 * Cuts a window of three words on either side of the candidate and writes it as two layers that
 * line up character by character: the text with the expansion put in, and the annotations. The
 * rules then run on both, and the brackets in their output carry the verdict. `BuildLayers` starts
 * afresh on each run, so nothing carries over between candidates.
 */
#include "fe/normalise/abbreviations/context_check.h"

namespace kx::abbreviations {
namespace {

constexpr TaggedModule kRules{"disambiguate_abbreviations", 127};
constexpr std::string_view kBracket = "§";
constexpr int kWindowWords = 3;
constexpr size_t kMaxTextFillers = 19;

// In "a b c d St." with `from` 8, the steps leave 6, 4 and then 2 bytes, so the window opens at
// "b". Where no delimiter is left, `find_last_of` gives npos, and adding 1 wraps to 0, the start
// of the text.
size_t WindowStart(std::string_view text, size_t from) {
  std::string_view before = Slice(text, 0, from);
  for (int word = 0; word < kWindowWords; ++word) {
    before = TrimRight(before, kDelimiters);
    before = before.substr(0, before.find_last_of(kDelimiters) + 1);
  }
  return before.size();
}

size_t WindowEnd(std::string_view text, size_t to) {
  // Once a search runs out it yields npos, and the searches after it stay there, so the minimum
  // ends the window at the end of the text.
  size_t end = text.find_first_of(kDelimiters, to);
  for (int word = 0; word < kWindowWords; ++word) {
    end = text.find_first_of(kDelimiters, text.find_first_not_of(kDelimiters, end));
  }
  return std::min(end, text.size());
}

Token FirstTokenFrom(Token token, size_t position) {
  for (Token before = token.Prev(); before; before = before.Prev()) {
    // A region's record stands behind its first token yet starts where the region does, perhaps
    // before the window. Stopping at it would lose the tokens in front of it that are still
    // inside.
    if (before.From() < position && !before.Is(TOKEN_USER_TN)) break;
    token = before;
  }
  return token;
}

bool IsAccepted(std::string_view output) {
  for (size_t at = output.find(kBracket); at != kNoOffset;) {
    const size_t behind = at + kBracket.size();
    at = output.find(kBracket, behind);
    // A bracket is tested only if another follows: "§ street§" is accepted and "§street§" refused.
    // Output with fewer than two brackets is accepted.
    if (at != kNoOffset && output[behind] != ' ') return false;
  }
  return true;
}

}  // namespace

ErrorCode ContextCheck::Run(const Candidate& candidate, std::string_view expansion,
                            std::string_view annotation, bool& accepted) {
  accepted = false;
  KX_TRY(BuildLayers(candidate, expansion, annotation));
  // Too much filler or text refuses the expansion without running the rules, and is no error.
  if (text_fillers_ > kMaxTextFillers || text_.size() > kMaxLayerBytes) return kOk;

  KX_LOG(log_, kLogDetail, "%s L1: %s", kRules.name, text_.CStr());
  KX_LOG(log_, kLogDetail, "%s L2: %s", kRules.name, annotations_.CStr());
  KX_TRY(rules_.SetLayers({text_, annotations_}));
  KX_TRY(kRules.Run(rules_, candidate.tag, module_));
  std::string_view output;
  KX_TRY(rules_.GetLayer(0, output));
  KX_LOG(log_, kLogDetail, "%s O1: %.*s", module_.CStr(), KX_SV(output));
  accepted = IsAccepted(output);
  return kOk;
}

ErrorCode ContextCheck::BuildLayers(const Candidate& candidate, std::string_view expansion,
                                    std::string_view annotation) {
  text_.Clear();
  annotations_.Clear();
  text_fillers_ = 0;

  const std::string_view text = candidate.sentence_text;
  const size_t end = WindowEnd(text, candidate.to);
  size_t at = WindowStart(text, candidate.from);
  // Before the candidate, a token must end by its core. Afterwards `at` moves to the end of the
  // core and the limit to the window's end, which keeps out tokens that lie within the core.
  size_t limit = candidate.core_from;  // of the tokens that can be shown
  for (const Token token : RecordRange(FirstTokenFrom(candidate.token, at))) {
    if (token == candidate.token) {
      KX_TRY(AddPlain(Between(text, at, candidate.core_from)));
      KX_TRY(AddAnnotated(expansion, annotation, kBracket));
      at = candidate.core_to;
      limit = end;
    } else if (token.Is(TOKEN_INT_TN) && token.From() >= at && token.To() <= limit) {
      KX_TRY(AddPlain(Between(text, at, token.From())));
      KX_TRY(AddAnnotated(token.Orthography(), InnerTag(token.Text(LD_T_TNTAG)), ""));
      at = token.To();
    } else if (token.From() >= end) {
      break;
    }
  }
  return AddPlain(Between(text, at, end));
}

ErrorCode ContextCheck::AddPlain(std::string_view text) {
  KX_TRY(text_.Append(text));
  // One blank per character, not per byte, or the columns would drift apart after a multi-byte
  // character.
  return annotations_.AppendRepeated(' ', CountCharacters(text));
}

ErrorCode ContextCheck::AddAnnotated(std::string_view text, std::string_view annotation,
                                     std::string_view bracket) {
  const size_t columns = std::max(CountCharacters(text), CountCharacters(annotation));
  const auto add = [&](mrblstring& layer, std::string_view content) {
    KX_TRY(layer.AppendAll({bracket, content}));
    KX_TRY(layer.AppendRepeated(kLayerFiller, columns - CountCharacters(content)));
    return layer.Append(bracket);
  };
  // Only padding in the text layer counts towards the limit: "12" under "NUM" adds 1, while
  // "street" over "noun" adds 0, since there the annotation is padded.
  text_fillers_ += columns - CountCharacters(text);
  KX_TRY(add(text_, text));
  return add(annotations_, annotation);
}

}  // namespace kx::abbreviations
