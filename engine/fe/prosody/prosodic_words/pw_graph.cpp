/*
 * Splits a sentence into groups of words by finding the best path through a graph.
 * PwGraph::Process adds an edge for each rule that fits and for each single word, scores the edges
 * by weight, and walks back from the last vertex to read off the groups. GroupSingleCharacters can
 * then chain groups that stayed alone. Groups are index ranges into the caller's words, so that
 * list must not change between the two calls or while the groups are used.
 */
#include "fe/prosody/prosodic_words/pw_graph.h"

#include "common/base/fix16.h"
#include "common/text/char_class.h"

namespace kx::prosody {
namespace {

constexpr size_t kMaxSyllables = 5;
constexpr size_t kMaxSingleCharacters = 8;
constexpr std::string_view kPunctuation = ",.:?!;()";

// `span` has as many words as the rule has items.
bool Matches(const PwRule& rule, std::span<const PwWord> span) {
  // The item at `left_count` is compared with the word's text, the others with parts of speech.
  // The rule "n-X-v" has a left count of 1 and fits a word tagged n, the word X and a word tagged
  // v.
  std::string_view rest = rule.text;
  for (size_t i = 0; i < span.size(); ++i) {
    const std::string_view item = i == rule.left_count ? span[i].text : span[i].pos;
    if (span[i].latin || TakeField(rest, '-') != item) return false;
  }
  return true;
}

bool IsShortEnough(std::span<const PwWord> span) {
  size_t syllables = 0;
  size_t long_words = 0;
  for (const PwWord& word : span) {
    syllables += word.syllables;
    if (word.syllables > 1) ++long_words;
  }
  // Syllables of 1, 3 and 1 pass with the sum 5; 2 and 2 fail, as both words are long.
  return long_words <= 1 && syllables <= kMaxSyllables;
}

// One punctuation mark may be attached to the character; GroupSingleCharacters then ends the run
// there.
bool IsSingleCharacter(const PwWord& word) {
  const std::string_view rest = Slice(word.text, tts_kx_utf8_GetNextUtf8Offset(word.text, 0));
  return !word.latin && tts_kx_utf8_IsChineseLetter(word.text) &&
         (rest.empty() || (rest.size() == 1 && Contains(kPunctuation, rest.front())));
}

}  // namespace

bool IsSeparated(std::span<const i32> separators, i32 start, i32 end) {
  // With separators at 4 and 9, the range 4 to 9 is not separated, but 4 to 10 is. The positions
  // must be sorted.
  const auto next = std::upper_bound(separators.begin(), separators.end(), start);
  return next != separators.end() && *next < end;
}

ErrorCode PwGraph::Process(std::span<const PwWord> words, std::span<const i32> separators,
                           Vector<PwGroup>& groups) {
  KX_TRY(vertices_.Fill(words.size() + 1, {}));
  edges_.Clear();
  for (size_t i = 0; i < words.size(); ++i) KX_TRY(InsertRuleEdges(words, i, separators));
  // A single word weighs one less than the weakest rule, for example 9 when that has 10, so that
  // rules are preferred. The lower bound keeps the weight at 1 or more, as its logarithm is taken.
  const u32 single_word_weight = std::max(rules_.smallest_weight(), 2u) - 1;
  // These edges link each vertex to the next, so there is a path whether or not a rule fits.
  for (size_t i = 0; i < words.size(); ++i) KX_TRY(InsertEdge(i, i + 1, single_word_weight));
  FindBestPath();

  groups.Clear();
  // The walk goes backwards: with predecessors 3 for vertex 5 and 0 for vertex 3, it yields the
  // words 3 to 4, then 0 to 2. Hence the reversal below.
  for (size_t end = words.size(); end > 0; end = groups.back().first) {
    const size_t first = vertices_[end].predecessor;
    KX_TRY(groups.Add({first, end - first}));
  }
  std::reverse(groups.begin(), groups.end());
  if (log_.IsOn(kLogDetail)) {
    for (const PwGroup& group : groups) LogGroup(words.subspan(group.first, group.count));
  }
  return kOk;
}

// The score is the logarithm of the edge's probability.
ErrorCode PwGraph::InsertEdge(size_t from, size_t to, u32 weight) {
  // Adding these scores along a path corresponds to multiplying the probabilities of its edges.
  const i32 score =
      i32(tts_kx_uint32_log2(weight)) - i32(tts_kx_uint32_log2(rules_.total_weight()));
  // The edges of a vertex form a list linked by index, newest first, so the old head must be
  // stored before it is replaced.
  KX_TRY(edges_.Add({u32(to), score, vertices_[from].newest_edge}));
  vertices_[from].newest_edge = u32(edges_.size() - 1);
  return kOk;
}

ErrorCode PwGraph::InsertRuleEdges(std::span<const PwWord> words, size_t index,
                                   std::span<const i32> separators) {
  const PwWord& word = words[index];
  if (word.text.size() > kMaxSingleCharacterBytes || word.latin) return kOk;
  const std::span<const PwRule> rules = rules_.Find(word.text);
  if (rules.empty()) {
    KX_LOG(log_, kLogDetail, "Warning: Can't find rules for the character %.*s", KX_SV(word.text));
  }
  for (const PwRule& rule : rules) {
    // Checked before the subtraction, which would wrap around. For index 3 with one item to the
    // left and two to the right, the edge runs from 2 to 6 and needs at least six words.
    if (rule.left_count > index || index + rule.right_count >= words.size()) continue;
    const size_t from = index - rule.left_count;
    const size_t to = index + rule.right_count + 1;
    const std::span<const PwWord> span = words.subspan(from, to - from);
    if (!Matches(rule, span) || !IsShortEnough(span) ||
        IsSeparated(separators, span.front().start, span.back().end)) {
      continue;
    }
    KX_TRY(InsertEdge(from, to, rule.weight));
    KX_LOG(log_, kLogDetail,
           "%s Matches rule %s with weight %d, and insert edges between point %d and %d",
           rule.text.CStr(), rule.text.CStr(), int(rule.weight), int(from), int(to));
  }
  return kOk;
}

void PwGraph::FindBestPath() {
  KX_LOG(log_, kLogDetail,
         "[DAG]: All possible path, <vertex_from: vertex_to>: weight, accumulated weight");
  vertices_.front().best_score = 0;
  // Edges lead only to higher vertices, so a vertex has its final score by the time its own edges
  // are followed, and one pass is enough.
  for (u32 source = 0; source < vertices_.size(); ++source) {
    for (u32 at = vertices_[source].newest_edge; at != kNone; at = edges_[at].older_edge) {
      const Edge& edge = edges_[at];
      const i32 score = vertices_[source].best_score + edge.score;
      KX_LOG(log_, kLogDetail, "<%d: %d>: %d, %d", int(source), int(edge.target), edge.score,
             score);
      Vertex& target = vertices_[edge.target];
      // On a tie the earlier source stays, which makes the group ending here the longer one.
      if (score <= target.best_score) continue;
      target.best_score = score;
      target.predecessor = source;
    }
  }
}

void PwGraph::LogGroup(std::span<const PwWord> words) const {
  log_.OutText(kLogDetail, "Orthography is: ");
  mrblstring ids(edges_.heap());
  for (const PwWord& word : words) {
    log_.OutText(kLogDetail, "    %.*s [tid: %d, pos: %.*s]    ", KX_SV(word.text), word.record,
                 KX_SV(word.pos));
    ids.AppendFormat("%d-", word.record).Ignore();
  }
  log_.OutText(kLogDetail, "PW [tids:%s, ntok:%d]", ids.CStr(), int(words.size()));
}

void GroupSingleCharacters(std::span<const PwWord> words, std::string_view stopwords,
                           Vector<PwGroup>& groups) {
  size_t kept = 0;
  bool run_is_open = false;
  // The list is compacted in place. `kept` never passes the group being read, and the copy keeps
  // the current one intact.
  for (const PwGroup group : groups) {
    const PwWord& word = words[group.first];
    const bool single = group.count == 1 && IsSingleCharacter(word);
    if (single && run_is_open) {
      ++groups[kept - 1].count;
      groups[kept - 1].of_single_characters = true;
    } else {
      groups[kept++] = group;
    }
    // The character that ends a run still belongs to it: of five single characters with a stop
    // word in third place, the first three and the last two are joined.
    run_is_open = single && groups[kept - 1].count < kMaxSingleCharacters &&
                  !Contains(stopwords, word.text) && !Contains(kPunctuation, word.text.back());
  }
  groups.Truncate(kept);
}

}  // namespace kx::prosody
