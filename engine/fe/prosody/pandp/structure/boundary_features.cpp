/*
 * Turns a word and its surroundings into the short strings on which a boundary tree decides. The
 * functions share one signature, and a table pairs them with feature names, so a caller can look a
 * name up once and then call the pointer for word after word. Small templates wrap a basic
 * function to ask about the next word or to prefer a token's type. Nothing is kept between calls;
 * the distance features read boundaries already written to the sentence, so their answers depend
 * on which of these are set by then.
 */
#include "fe/prosody/pandp/structure/boundary_features.h"

#include "common/sentence/nlu_string.h"

namespace kx::prosody::pandp {
namespace {

constexpr std::string_view kOutside = "%";
constexpr std::string_view kUnknown = "?";
constexpr std::string_view kPunctuation = ".,:;-!?'`\"()";

// The wrapper has the signature of the function it wraps, so wrappers nest:
// OfNextWord<TokenTypeOr<Pos>> moves to the next word first and then asks for that word's type. In
// a sentence of five words, word 4 gives "%".
template <FeatureExtractor kFeature>
ErrorCode OfNextWord(FeatureSource source, size_t word, mrblstring& value) {
  return word + 1 < source.sentence.size() ? kFeature(source, word + 1, value)
                                           : value.Assign(kOutside);
}

// A word of a token is known by the token's type.
template <FeatureExtractor kFeature>
ErrorCode TokenTypeOr(FeatureSource source, size_t word, mrblstring& value) {
  // Reads what tts_kx_annotateTokenTypeOnEachWord has stored. A type "date" gives "_date_" for
  // every word of the token.
  const Text type = source.sentence[word].token_type;
  return type ? value.AssignAll({"_", *type, "_"}) : kFeature(source, word, value);
}

// Jumps back only from a token's last word. In a token 3..5, word 5 gives 3 but word 4 gives 4.
size_t FirstOfToken(const PandPSentence& sentence, size_t word) {
  return sentence.Token(word).ends ? sentence.Token(word).first : word;
}

ErrorCode Pos(FeatureSource source, size_t word, mrblstring& value) {
  return value.Assign(source.sentence.PlainPos(word));
}

ErrorCode PreviousPos(FeatureSource source, size_t word, mrblstring& value) {
  // For the last word of a token 3..5 the previous word is 2, not 4, so the token acts as one
  // unit.
  const size_t first = FirstOfToken(source.sentence, word);
  return first > 0 ? TokenTypeOr<Pos>(source, first - 1, value) : value.Assign(kOutside);
}

ErrorCode PlaceInChunk(FeatureSource source, size_t word, mrblstring& value) {
  size_t first = word;
  while (first > 0 && !source.sentence.Chunk(first).starts) --first;
  const std::string_view label = source.sentence.Chunk(first).label.value_or(kOutsideTag);
  if (label == kOutsideTag) return value.Assign(kOutsideTag);
  // In a chunk 2..4 labelled NP, word 2 gets kBeginTag and words 3 and 4 get kInsideTag, each
  // followed by NP. A label that is nothing but the part suffix is kept whole.
  return value.AssignAll({first == word ? kBeginTag : kInsideTag,
                          label == kPartSuffix ? label : WithoutPartSuffix(label)});
}

ErrorCode FrequentWord(FeatureSource source, size_t word, mrblstring& value) {
  KX_TRY(value.Assign(source.sentence.Ort(word)));
  // A word of a single character keeps its case, so "A" does not match a listed "a".
  if (value.size() > 1) MakeLower(value.span());
  for (const std::string_view listed : Tokens(source.settings.frequent_words, " ")) {
    // The value already holds the word here, so a listed word needs no further assignment.
    if (value == listed) return kOk;
  }
  return value.Assign(kUnknown);
}

// Keeps punctuation and shrinks each run of other characters to one underscore: "(don't)," becomes
// "(_'_),".
ErrorCode PunctuationShape(FeatureSource source, size_t word, mrblstring& value) {
  for (const char ch : source.sentence.Ort(word)) {
    if (Contains(kPunctuation, ch)) {
      KX_TRY(value.AppendChar(ch));
    } else if (!value.view().ends_with('_')) {
      KX_TRY(value.AppendChar('_'));
    }
  }
  return kOk;
}

ErrorCode TrailingPunctuation(FeatureSource source, size_t word, mrblstring& value) {
  const std::string_view ort = source.sentence.Ort(word);
  // Needed before back(), which is undefined on an empty string.
  if (ort.empty()) return value.Assign(kUnknown);
  return value.AssignAll(
      {"_", Contains(kPunctuation, ort.back()) ? ort.substr(ort.size() - 1) : ""});
}

// The words since such a boundary, or since the start, this one included. A token counts as one.
size_t DistanceBack(const PandPSentence& sentence, size_t word, BoundaryType type, size_t limit) {
  // Starts at 1 for the word itself and never exceeds limit. With a boundary of the type behind
  // word 2, word 4 gives 2 at a limit of 3: the step to word 3 finds none, the step to word 2
  // does.
  size_t distance = 1;
  for (; distance < limit; ++distance) {
    word = FirstOfToken(sentence, word);
    // The test for 0 comes first, so the index is never lowered below the sentence's start. A
    // boundary stands behind its word, hence the step back before the read.
    if (word == 0 || sentence[--word].boundary == type) break;
  }
  return distance;
}

// Type and limit are template arguments so that the table can hold a plain function pointer. A
// limit of 2 leaves two answers: "1" right after such a boundary or at the start, otherwise "2".
template <BoundaryType kType, size_t kLimit>
ErrorCode Distance(FeatureSource source, size_t word, mrblstring& value) {
  return value.Assign(tts_kx_QZ_utoa(u32(DistanceBack(source.sentence, word, kType, kLimit))));
}

// Counts the words or tokens that still follow before a strong boundary or the sentence's end, up
// to 3. In a sentence of five words with no tokens or strong boundaries, word 2 gives 2 and word 4
// gives 0.
ErrorCode DistanceAhead(FeatureSource source, size_t word, mrblstring& value) {
  constexpr u32 kLimit = 3;
  const PandPSentence& sentence = source.sentence;
  u32 distance = 0;
  for (; distance < kLimit; ++distance) {
    word = sentence.BehindToken(word);
    if (word == sentence.size() || sentence[word - 1].boundary == BoundaryType::kStrong) break;
  }
  return value.Assign(tts_kx_QZ_utoa(distance));
}

ErrorCode MinDistancePassed(FeatureSource source, size_t word, mrblstring& value) {
  const size_t least = source.settings.min_strong_distance;
  // The limit is one above least, since a result capped at least could never exceed it. With least
  // 1, a word right after a strong boundary gives "-" and the one after it "+".
  const size_t distance = DistanceBack(source.sentence, word, BoundaryType::kStrong, least + 1);
  return value.Assign(distance > least ? "+" : "-");
}

ErrorCode DocumentClassOf(FeatureSource source, size_t word, mrblstring& value) {
  return value.Assign(source.sentence[word].document_class.value_or(kOutside));
}

// The punctuation that opens behind the boundary, is open across it, or closes before it.
ErrorCode AnnotatedPunctuation(FeatureSource source, size_t word, mrblstring& value) {
  const auto add = [&](size_t of_word, std::string_view key, std::string_view shown_key) {
    if (of_word >= source.sentence.size()) return kOk;
    for (const NluEntry& entry : NluEntries(source.sentence[of_word].punctuation)) {
      const std::string_view separator = value.empty() ? "" : ";";
      // An entry that would push the value past 127 characters is left out whole, and a shorter
      // one may still follow. The sum holds because the shown key is as long as the key it
      // replaces.
      if (entry.key == key &&
          value.size() + separator.size() + entry.text.size() <= kMaxFeatureLength) {
        KX_TRY(value.AppendAll({separator, shown_key, Slice(entry.text, key.size())}));
      }
    }
    return kOk;
  };
  // The boundary lies behind word, so an opening counts as opening there only if it belongs to the
  // next word. One on word itself is already open at the boundary and is shown as I_PUNC.
  KX_TRY(add(word + 1, "S_PUNC", "S_PUNC"));
  KX_TRY(add(word, "I_PUNC", "I_PUNC"));
  KX_TRY(add(word, "S_PUNC", "I_PUNC"));
  KX_TRY(add(word, "E_PUNC", "E_PUNC"));
  return value.empty() ? value.Assign(kOutside) : kOk;
}

constexpr std::pair<std::string_view, FeatureExtractor> BND_FEATURE_CATALOG[] = {
    {"pos_current", TokenTypeOr<Pos>},
    {"pos_prev", PreviousPos},
    {"pos_next", OfNextWord<TokenTypeOr<Pos>>},
    {"syn_boundary_current", PlaceInChunk},
    {"syn_boundary_next", OfNextWord<PlaceInChunk>},
    {"orth_uni200", TokenTypeOr<FrequentWord>},
    {"orth_uni200_next", OfNextWord<TokenTypeOr<FrequentWord>>},
    {"punct_current", PunctuationShape},
    {"phr1_dist", Distance<BoundaryType::kStrong, 2>},
    {"phr1_dist3", Distance<BoundaryType::kStrong, 3>},
    {"phr1_dist3_fwd", DistanceAhead},
    {"phr2_dist", Distance<BoundaryType::kWeak, 2>},
    {"bnd1_dist_min_passed", MinDistancePassed},
    {"trailpunct", TrailingPunctuation},
    {"doc_class", DocumentClassOf},
    {"doc_punc", AnnotatedPunctuation}};

}  // namespace

// Compares the whole name exactly, so a tree can use a feature only under the spelling in the
// table.
FeatureExtractor FindBoundaryFeature(std::string_view name) {
  for (const auto& [feature, extractor] : BND_FEATURE_CATALOG) {
    if (feature == name) return extractor;
  }
  return nullptr;
}

}  // namespace kx::prosody::pandp
