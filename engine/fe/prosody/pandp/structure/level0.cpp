// Level 0: a node for each chunk, and for each of the parts into which the rules cut a token.
#include "fe/prosody/pandp/sentence/matcher.h"
#include "fe/prosody/pandp/structure/level.h"

namespace kx::prosody::pandp {
namespace {

// Cuts one token into nodes in a single walk over its words. Weight gathers in part_weight_ until
// a word gets a boundary weight, which closes the part. A token 4..7 with a boundary behind word 5
// gives the nodes <4,6> and <6,8>. Each object serves one token, as the walk uses up its state.
class TokenPhrasing {
 public:
  TokenPhrasing(PandPWork& work, size_t first)
      : work_(work), behind_(work.sentence.BehindToken(first)), part_start_(first) {}

  ErrorCode AddParts(ProsodicLevel& level) {
    // Must come first: it matches at part_start_ while that is still the token's first word, and
    // the word and boundary rules both depend on the chosen set.
    KX_TRY(ChooseRuleSet());
    for (size_t word = part_start_; word < behind_; ++word) {
      KX_PANDP_TRACE(work_, "  doing token word[%zu]=%.*s", word, KX_SV(work_.sentence.Ort(word)));
      // Relies on a new FLOATSUR being zero, since WeighBoundary leaves it alone when there is no
      // boundary.
      FLOATSUR boundary_weight;
      KX_TRY(AddWordWeight(word));
      KX_TRY(WeighBoundary(word, boundary_weight));
      // Zero means that the part goes on, even if a rule fired with that weight. The token's last
      // word therefore needs a weight other than zero, or its part gets no node.
      if (boundary_weight == FLOATSUR{}) continue;
      KX_PANDP_TRACE(work_, "  add token node %zu,%zu", part_start_, word + 1);
      KX_TRY(level.Add({part_start_, word + 1, NodeKind::kToken, part_weight_, boundary_weight,
                        BoundaryType::kUndecided}));
      part_start_ = word + 1;
      part_weight_ = {};
    }
    return kOk;
  }

 private:
  const TokenRuleSet& rule_set() const { return work_.rules.token_rule_sets[set_].value; }

  ErrorCode ChooseRuleSet() {
    // The type is fetched for the trace only; the match itself works on the span that starts at
    // this word.
    const std::string_view type = work_.sentence.Token(part_start_).label.value_or("");
    std::optional<size_t> fired;
    KX_TRY(Matcher(work_, Scope::kSingleWordSpan, part_start_)
               .FindFirst(work_.rules.token_rule_sets, fired));
    // There is no default set, so a token that no set matches makes the whole of level 0 fail.
    if (!fired) {
      KX_PANDP_TRACE(work_, "  no rules match for token type =%.*s", KX_SV(type));
      return kPandPFailure;
    }
    set_ = *fired;
    KX_PANDP_TRACE(work_, "  using token rule set %zu (for \"%.*s\")", set_, KX_SV(type));
    return kOk;
  }

  ErrorCode AddWordWeight(size_t word) {
    KX_PANDP_TRACE(work_, "    [1] apply word weight rules");
    // The set refers to a stretch of a list shared by all sets, so *fired counts from the start of
    // that stretch and not of the list.
    const auto rules = rule_set().word_weight_rules.In(work_.rules.token_word_weight_rules);
    std::optional<size_t> fired;
    KX_TRY(Matcher(work_, Scope::kSingleWord, word).FindFirst(rules, fired));
    FLOATSUR weight;
    if (fired) {
      weight = rules[*fired].value.ApplyTo(weight);
      KX_PANDP_TRACE(work_, "    wordwweight : rulset %zu, idx %zu FIRED wordWeight=%d.%d", set_,
                     *fired, KX_DECIMAL(weight));
    }
    const FLOATSUR syllables{work_.sentence[word].nsyll};
    // The syllables count whether or not a rule fires. A rule that turns zero into 2 and a word of
    // 3 syllables add 5 to the part.
    part_weight_ += weight + syllables;
    KX_PANDP_TRACE(work_, "    runningPhraseWeight=%d.%d (wordWeight=%d.%d pronWeight=%d.%d)",
                   KX_DECIMAL(part_weight_), KX_DECIMAL(weight), KX_DECIMAL(syllables));
    return kOk;
  }

  // Sets weight if a rule fires or the token ends here, and otherwise leaves it as the caller
  // passed it.
  ErrorCode WeighBoundary(size_t word, FLOATSUR& weight) {
    KX_PANDP_TRACE(work_, "    [2] apply token rules");
    const auto rules = rule_set().boundary_rules.In(work_.rules.token_boundary_rules);
    std::optional<size_t> fired;
    KX_TRY(Matcher(work_, Scope::kSingleWord, word).FindFirst(rules, fired));
    if (fired) {
      weight = rules[*fired].value;
      // DescribeRule puts its text into the scratch string that the trace below prints, so nothing
      // may write to that string in between.
      if (work_.tracing()) KX_TRY(DescribeRule(work_, rules[*fired].condition));
      KX_PANDP_TRACE(work_, "    FIRED : ruleset %zu, idx %zu <%s> bndWeight=%d.%d", set_, *fired,
                     work_.scratch.CStr(), KX_DECIMAL(weight));
      return kOk;
    }
    KX_PANDP_TRACE(work_, "    no token rules fire.");
    // Behind the token's last word a boundary is due even without a rule, so that the last part is
    // closed.
    if (word + 1 < behind_) return kOk;
    weight = work_.rules.token_end_weight;
    KX_PANDP_TRACE(work_, "    END token word; set TOKENENDWORDBNDWEIGHT bndWeight=%d.%d",
                   KX_DECIMAL(weight));
    return kOk;
  }

  PandPWork& work_;
  size_t behind_;
  size_t part_start_;
  FLOATSUR part_weight_;
  size_t set_ = 0;
};

size_t NextSpanStart(const PandPSentence& sentence, size_t word) {
  // Steps at least once before testing, so the node made from the result is never empty and the
  // caller's loop moves on.
  do {
    ++word;
  } while (word < sentence.size() && !sentence.Token(word).starts && !sentence.Chunk(word).starts);
  return word;
}

}  // namespace

ErrorCode tts_kx_createLevel0ProsodicStructure(PandPWork& work, ProsodicLevel& level0) {
  const PandPSentence& sentence = work.sentence;
  level0.Clear();
  for (size_t from = 0, to = 0; from < sentence.size(); from = to) {
    // Tokens are tested before chunks, so where both start at one word the token's parts win. A
    // token that starts further inside a chunk gets no nodes of its own, because the chunk's node
    // covers it, unless tts_kx_extendPHRContainingTokenTags has moved its start to the chunk's
    // first word.
    if (sentence.Token(from).starts) {
      to = sentence.BehindToken(from);
      KX_PANDP_TRACE(work, "get phrasing for token (%zu,%zu)", from, to);
      KX_TRY(TokenPhrasing(work, from).AddParts(level0));
      continue;
    }
    const bool is_chunk = sentence.Chunk(from).starts;
    // Words that start neither a token nor a chunk, such as the rest of a chunk behind a token,
    // are joined into one node up to the next start.
    to = is_chunk ? sentence.BehindChunk(from) : NextSpanStart(sentence, from);
    KX_PANDP_TRACE(work, "%s node (%zu,%zu)", is_chunk ? "add syntactic" : "handle in between",
                   from, to);
    // Weights stay zero and the boundary kUnset here, while token nodes arrive with weights and
    // kUndecided.
    KX_TRY(level0.Add({from, to}));
  }
  return tts_kx_printLevel(work, level0, "LEVEL0");
}

}  // namespace kx::prosody::pandp
