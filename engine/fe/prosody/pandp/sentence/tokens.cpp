// The passes over tokens: runs of words that came from one written item, such as a date.
#include "fe/prosody/pandp/sentence/matcher.h"
#include "fe/prosody/pandp/sentence/passes.h"
#include "fe/prosody/pandp/sentence/sentence_trace.h"

namespace kx::prosody::pandp {
namespace {

constexpr std::string_view kUnknownTag = "UNK";

// Calls visit for each word of each token, from left to right, and ends at the first error. The
// outer loop also lands on words that start no token, so it relies on BehindToken moving on from
// those too.
ErrorCode ForEachTokenWord(PandPWork& work, ErrorCode (*visit)(PandPWork&, size_t word)) {
  const PandPSentence& sentence = work.sentence;
  for (size_t first = 0; first < sentence.size(); first = sentence.BehindToken(first)) {
    if (!sentence.Token(first).starts) continue;
    for (size_t i = first; i < sentence.BehindToken(first); ++i) KX_TRY(visit(work, i));
  }
  return kOk;
}

// Takes the value of the first matching rule as the word's tag, or UNK when no rule matches.
ErrorCode AssignTag(PandPWork& work, size_t word) {
  const std::string_view ort = work.sentence.Ort(word);
  KX_PANDP_TRACE(work, "get token tag for word %zu \"%.*s\"", word, KX_SV(ort));
  std::optional<size_t> fired;
  KX_TRY(Matcher(work, Scope::kSingleWord, word).FindFirst(work.rules.token_tags, fired));
  const std::string_view tag = fired ? work.rules.token_tags[*fired].value : kUnknownTag;
  if (fired) {
    TraceMapEntry(work, work.rules.token_tags[*fired], ort);
  } else {
    KX_PANDP_TRACE(work, "no matches found");
  }
  // A rule may itself yield UNK, so the test looks at the tag and not at fired.
  if (tag == kUnknownTag) work.sentence.KeepPlainPos(word);
  work.sentence.At(word, work.rules.core.tok).text = tag;
  return kOk;
}

ErrorCode AssignPos(PandPWork& work, size_t word) {
  const std::string_view ort = work.sentence.Ort(word);
  KX_PANDP_TRACE(work, "get token POS for \"%.*s\"", KX_SV(ort));
  std::optional<size_t> fired;
  KX_TRY(Matcher(work, Scope::kSingleWord, word).FindFirst(work.rules.token_pos_rules, fired));
  // Without a match the word keeps the part of speech it has; unlike AssignTag, nothing falls back
  // to UNK.
  if (!fired) return kOk;
  const std::string_view pos = work.rules.token_pos_rules[*fired].value;
  KX_PANDP_TRACE(work, "POS tagging rule %zu FIRED (word %zu) \"%.*s\" -> \"%.*s\"", *fired, word,
                 KX_SV(ort), KX_SV(pos));
  if (pos == kUnknownTag) work.sentence.KeepPlainPos(word);
  work.sentence.SetPos(word, pos);
  return kOk;
}

// Gives the token that starts at word the new range first to last, both included, and carries its
// label over.
void MoveToken(PandPWork& work, size_t word, size_t first, size_t last) {
  PandPSentence& sentence = work.sentence;
  const size_t old_last = sentence.BehindToken(word) - 1;
  const Text label = std::exchange(sentence.Token(word).label, std::nullopt);
  // Cleared before AddSpan, because the old and the new range can share an edge: a token 3..4 that
  // grows to 3..6 still starts at word 3.
  sentence.Token(word).starts = sentence.Token(old_last).ends = false;
  sentence.AddSpan(work.rules.core.tokt, first, last, label);
  sentence.Token(first).extended = true;
}

// The first token grows left to the chunk's first word, and the one whose number reaches count
// grows right to its last. In a chunk 2..7, tokens 3..3 and 5..5 become 2..3 and 5..7; a single
// token 4..5 becomes 2..7.
void ExtendTokensOfChunk(PandPWork& work, size_t first, size_t last) {
  const PandPSentence& sentence = work.sentence;
  size_t count = 0;  // one that starts at the last word has nowhere to grow on its right
  for (size_t i = first; i < last; ++i) count += sentence.Token(i).starts;

  for (size_t i = first, number = 0; i <= last; ++i) {
    if (!sentence.Token(i).label) continue;
    ++number;
    const size_t end = sentence.BehindToken(i) - 1;
    const bool left = number == 1 && i != first;
    const bool right = number == count && sentence.Token(end).ends && end < last;
    if (!left && !right) continue;
    KX_PANDP_TRACE(work, "Extend token at %zu to %s%s%s", i, left ? "Left" : "",
                   left && right ? " and " : "", right ? "Right" : "");
    MoveToken(work, i, left ? first : i, right ? last : end);
  }
}

}  // namespace

// A range of one word is left as it is: count stays 0 and i equals first, so neither side can
// grow.
void tts_kx_extendPHRContainingTokenTags(PandPWork& work) {
  for (size_t first = 0, behind = 0; first < work.sentence.size(); first = behind) {
    behind = work.sentence.BehindChunk(first);
    ExtendTokensOfChunk(work, first, behind - 1);
  }
}

// Copies the label from a token's first word to all its words; words outside get none. MoveToken
// doesn't update these copies, so tokens must have their final range before this runs.
void tts_kx_annotateTokenTypeOnEachWord(PandPSentence& sentence) {
  Text type;
  for (size_t i = 0; i < sentence.size(); ++i) {
    if (sentence.Token(i).starts) type = sentence.Token(i).label;
    sentence[i].token_type = type;
    // Reset only after the word is written, so that a token of one word still gets its type.
    if (sentence.Token(i).ends) type.reset();
  }
}

ErrorCode tts_kx_assignTokenTags(PandPWork& work) { return ForEachTokenWord(work, AssignTag); }

ErrorCode tts_kx_assignTokenPOS(PandPWork& work) { return ForEachTokenWord(work, AssignPos); }

}  // namespace kx::prosody::pandp
