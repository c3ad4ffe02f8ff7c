/*
 * Walks the tokens of each region that may hold abbreviations and looks up keys for them, from
 * longer to shorter: expressions of several words, the written word, its canonical form, then
 * single tokens. A hit inserts a dictionary token and moves `unconsumed_from_` on, which stops
 * further attempts on the same text. Only when all regions are done are basic tokens and
 * overlapping results removed, since the walk needs the basic tokens.
 */
#include "fe/normalise/abbreviations/fe_abbrtn.h"

#include "common/base/sort.h"
#include "common/runtime/component.h"
#include "fe/normalise/abbreviations/entry_selector.h"
#include "fe/support/punctuation.h"
#include "fe/support/settings.h"

namespace kx::abbreviations {
namespace {

constexpr size_t kMaxWordBytes = 127;
constexpr size_t kMaxExpressionBytes = 254;
constexpr i32 kMaxExpressionWords = 63;
constexpr size_t kMaxWordCounts = 64;

bool MayHoldAbbreviations(std::string_view tag) {
  // These names exclude a region wherever they occur in its tag, whereas the phonetic name must be
  // the whole tag.
  for (const std::string_view part : {kSpellName, kPromptName, kSystemNormName, {"raw"}, {"RAW"}}) {
    if (Contains(tag, part)) return false;
  }
  return tag != kPhoneticName;
}

Token SkipRegions(Token token) {
  while (token.Is(TOKEN_USER_TN)) token = token.Next();
  return token;
}

// A region's record stands behind its first token.
Token FirstTokenOf(Token region) {
  // The walk back reaches the first token that starts within the region. If that is a region's
  // record itself, the search goes forward to the next ordinary token.
  Token first = region;
  while (first.Prev() && first.Prev().From() >= region.From()) first = first.Prev();
  return SkipRegions(first);
}

// The end of `count` words from `from` on, or kNoOffset when the text has fewer.
size_t EndOfWords(std::string_view text, size_t from, size_t count) {
  // For "N Y C today" from 0 with three words, the ends are 1, 3 and 5. A count of 0 returns
  // `from` unchanged, which the caller takes as nothing to try.
  for (; count > 0; --count) {
    from = text.find_first_not_of(kDelimiters, from);
    if (from == kNoOffset) return kNoOffset;
    from = std::min(text.find_first_of(kDelimiters, from), text.size());
  }
  return from;
}

// Keeps an expression out of the regions ahead whose text is final, taking each region for a word.
size_t LimitByRegions(Token& cursor, size_t words) {
  for (size_t regions = 0; cursor && regions < words; cursor = cursor.Next()) {
    if (!cursor.Is(TOKEN_USER_TN)) continue;
    if (IsFinalTextTag(cursor.Text(LD_T_TNTAG))) return regions;
    ++regions;
  }
  return words;
}

// Of normalised tokens that overlap, the first stays, unless a later one covers it.
ErrorCode RemoveSubsumedTokens(const Sentence& sentence) {
  Token kept;
  for (Token token = sentence.FirstToken(); token;) {
    const bool normalised = token.Is(TOKEN_DCT) || token.Is(TOKEN_INT_TN);
    const bool overlaps = normalised && token.From() < kept.To();
    // A later token must be strictly larger to win. After 0 to 3, one from 0 to 8 replaces it;
    // after 0 to 8, one from 4 to 6 is deleted, as is a second one from 0 to 8.
    const bool covers = token.From() <= kept.From() && token.To() >= kept.To() &&
                        (token.From() != kept.From() || token.To() != kept.To());
    if (IsBasicTokenType(token.Type()) || (overlaps && !covers)) {
      KX_TRY(token.DeleteAndAdvance());
      continue;
    }
    if (overlaps) KX_TRY(kept.Delete());
    if (normalised) kept = token;
    token = token.Next();
  }
  return kOk;
}

class Abbrtn : public Component {
 public:
  static constexpr ModuleInfo kModule{"FE_ABBRTN", "5.0", 155};
  static constexpr u32 kTag = 62338;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;

  explicit Abbrtn(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    KX_TRY(lingdb_.Open(rsrc(), kLingdbObject));
    KX_TRY(dictionaries_.Open(rsrc()));
    KX_TRY(rules_.Open(rsrc()));
    return ObjReopen();
  }
  ErrorCode ObjReopen() {
    FeSettings settings(dictionaries_);
    // Without this setting the dictionary "tn" is taken to have one part. Trouble in reading
    // settings shows in the status returned below.
    selector_.set_part_count(u8(settings["nrpart_tn"].NumberOr(1)));
    return settings.status();
  }
  ErrorCode ProcessStart(SafeHandle) { return kOk; }
  ErrorCode Process(SafeHandle lingdb, ProcessResult& result);
  ErrorCode ProcessEnd() { return kOk; }

 private:
  ErrorCode ExpandRegion(Token region);
  ErrorCode TryWordsAt(Token token);
  ErrorCode TryExpressions(Token token, std::string_view word);
  ErrorCode TryCanonical(Token token, std::string_view words, std::string_view tried_key);
  ErrorCode TryToken(Token token);
  ErrorCode TryKey(Token token, std::string_view key, std::string_view words);

  bool IsConsumed(Token token) const { return token.From() < unconsumed_from_; }

  SharedObject<iLingDB> lingdb_;
  Dictionaries dictionaries_;
  RuleEngine rules_;
  EntrySelector selector_{dictionaries_, rules_, log(), heap()};

  // Views set anew for each sentence and each region.
  std::string_view text_;
  std::string_view tag_;
  // Text offset below which tokens count as used up.
  size_t unconsumed_from_ = 0;
  mrblstring key_{heap()};
  // The last key that `TryWordsAt` finished with, so that `TryToken` need not look it up again.
  mrblstring last_canonical_word_{heap()};
};

ErrorCode Abbrtn::Process(SafeHandle lingdb, ProcessResult& result) {
  // Set before the early return, so an empty sentence also counts as fully processed.
  result = RESULTS_FULL;
  const Sentence sentence(*lingdb_.table(), lingdb);
  text_ = sentence.Text();
  if (text_.empty()) return kOk;
  for (const Token token : sentence.Tokens()) {
    if (token.Is(TOKEN_USER_TN) && MayHoldAbbreviations(token.Text(LD_T_TNTAG))) {
      KX_TRY(ExpandRegion(token));
    }
  }
  return RemoveSubsumedTokens(sentence);
}

ErrorCode Abbrtn::ExpandRegion(Token region) {
  tag_ = region.Text(LD_T_TNTAG);
  // Each region starts with nothing consumed, whatever the region before it expanded.
  unconsumed_from_ = region.From();
  last_canonical_word_.Clear();
  Token token = FirstTokenOf(region);
  if (!token) return log().Fail(Event::kOnlyRegionTokens, Reason::kFailure);

  // The region's first token counts as the start of a word even without a space before it.
  for (bool after_space = true; token && token.From() < region.To();) {
    const Token next = SkipRegions(token.Next());
    if (!IsConsumed(token) && after_space && !token.Is(TOKEN_WSPACE)) KX_TRY(TryWordsAt(token));
    // A token with space on both sides was already tried as a word. Single tokens are tried for
    // parts, such as "Fri" in "Mon-Fri" where the tokens divide at the hyphen.
    const bool is_whole_word = after_space && next.Is(TOKEN_WSPACE);
    if (!IsConsumed(token) && token.Is(TOKEN_ALPHA) && !is_whole_word) KX_TRY(TryToken(token));
    after_space = token.Is(TOKEN_WSPACE);
    token = next;
  }
  return kOk;
}

ErrorCode Abbrtn::TryWordsAt(Token token) {
  // The word runs to the next delimiter and may span several tokens, including punctuation.
  const std::string_view word =
      Between(text_, token.From(), text_.find_first_of(kDelimiters, token.From()));
  if (word.empty() || word.size() > kMaxWordBytes) return kOk;
  KX_TRY(TryExpressions(token, word));
  if (IsConsumed(token)) return kOk;
  KX_TRY(TryKey(token, word, word));
  if (IsConsumed(token)) return kOk;
  KX_TRY(TryCanonical(token, word, word));
  // `key_` now holds the last form tried, without outer punctuation if there was some. For "Mr."
  // the token "Mr" would often give the same key again.
  return last_canonical_word_.Assign(key_);
}

// The longest expression that begins with the word goes first.
ErrorCode Abbrtn::TryExpressions(Token token, std::string_view word) {
  DctEntries entries;
  KX_TRY(dictionaries_.LookupMultiword("femwtn", word, tag_, entries));
  std::array<u8, kMaxWordCounts> room;
  size_t used = 0;
  for (const DctEntry entry : entries) {
    const i32 count = tts_kx_cstdlib_atoi(entry.text);
    // Counts outside 1 to 63 are ignored, and so are those that no longer fit the array.
    if (count > 0 && count <= kMaxExpressionWords && used < room.size()) room[used++] = u8(count);
  }
  const std::span counts(room.data(), used);
  StableSort(counts, std::greater<>());

  Token cursor = token.Next();
  for (const size_t count : counts) {
    if (IsConsumed(token)) break;
    const size_t end = EndOfWords(text_, token.From(), LimitByRegions(cursor, count));
    // An end equal to the start means that a final region leaves no room for even one word.
    if (end == kNoOffset || end == token.From() || end - token.From() > kMaxExpressionBytes) {
      continue;
    }
    // The written form of an expression has not been looked up yet, so the empty key makes its
    // canonical form be tried even where the two are equal.
    KX_TRY(TryCanonical(token, Between(text_, token.From(), end), ""));
  }
  return kOk;
}

// The canonical form keeps the punctuation around the words, so it is also tried without that:
// else "(Mr.)", "Re:" or "N Y C," would never be found, since the token alone lacks the period
// or colon that an entry's checks may ask of the words as they are written.
ErrorCode Abbrtn::TryCanonical(Token token, std::string_view words, std::string_view tried_key) {
  KX_TRY(key_.Assign(words));
  KX_TRY(dictionaries_.MakeCanonicalWord(tag_, key_));
  // Skips a second lookup when canonicalising changed nothing. The words are passed on as written,
  // because the entry's checks look at them and not at the key.
  if (key_ != tried_key) KX_TRY(TryKey(token, key_, words));
  const std::string_view bare = WithoutPunctuation(dictionaries_, key_);
  if (IsConsumed(token) || bare.empty() || bare.size() == key_.size()) return kOk;
  KX_TRY(key_.Assign(bare));
  return TryKey(token, key_, words);
}

ErrorCode Abbrtn::TryToken(Token token) {
  const std::string_view text = token.Orthography();
  if (text.empty() || text.size() > kMaxWordBytes) return kOk;
  KX_TRY(key_.Assign(text));
  KX_TRY(dictionaries_.MakeCanonicalToken(tag_, key_));
  // An equal key has just failed for the word, so it is not looked up again.
  return key_ == last_canonical_word_ ? kOk : TryKey(token, key_, text);
}

ErrorCode Abbrtn::TryKey(Token token, std::string_view key, std::string_view words) {
  const size_t from = token.From();
  const size_t to = from + words.size();
  Candidate candidate{token, text_, tag_, from, to, from, to};
  // If the words are nothing but punctuation the core stays the whole span. Otherwise "(Mr.)" at
  // 10 to 15 has its core at 11 to 13.
  if (const std::string_view core = WithoutPunctuation(dictionaries_, words); !core.empty()) {
    candidate.core_from += size_t(core.data() - words.data());
    candidate.core_to = candidate.core_from + core.size();
  }
  Selection selection;
  KX_TRY(selector_.Select(key, candidate, selection));
  if (selection.expansion.empty()) return kOk;

  // The extra 1 also consumes a token that starts right at `to`, such as the space behind a word.
  unconsumed_from_ = to + 1;
  KX_LOG(log(), kLogDetail, "Creating TN DCT token record for %.*s", KX_SV(words));
  // An entry found under the words as written, without a context check, covers their punctuation
  // too, so "Mr." loses its period to the expansion. In the other cases the new token spans the
  // core alone and the marks around it stay outside.
  const bool core_only = key != words || selection.context_was_checked;
  Token created;
  KX_TRY(token.InsertBefore(TOKEN_DCT, core_only ? candidate.core_from : from,
                            core_only ? candidate.core_to : to, created));
  // Stored at once, because the next `Select` overwrites the buffer that the expansion points
  // into.
  return created.Set(LD_T_NORM, selection.expansion);
}

constexpr ComponentInterface IFeAbbrtn = MakeStageInterface<Abbrtn>();

}  // namespace
}  // namespace kx::abbreviations

kx::ErrorCode kx::tts_kx_fe_abbrtn_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<abbreviations::Abbrtn>(abbreviations::IFeAbbrtn, version, table);
}
