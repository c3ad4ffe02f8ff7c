/*
 * Decides whether a rule holds at the matcher's word by testing its left, current and right
 * contexts in turn, up to the first that fails. MatchContext sets side_ and window_ for the items
 * of one context, and MatchItem handles a move, a flag or a string. For a string, Locate finds the
 * word or chunk from side_, window_ and scope_, StringAt picks the text that the scope asks for,
 * and MatchString searches it. The work's scratch buffer serves only to describe rules in the
 * trace.
 */
#include "fe/prosody/pandp/sentence/matcher.h"

// A line about one item, written from the given detail level on.
#define KX_ITEM_TRACE(detail, ...)                                                              \
  do {                                                                                          \
    if (work_.rules.detail_trace >= (detail)) KX_PANDP_TRACE(work_, "           " __VA_ARGS__); \
  } while (false)

namespace kx::prosody::pandp {
namespace {

// Indexed by the value of Scope, so the order must follow that enum.
constexpr const char* DOMAIN2STRING[] = {"_UNDEF",          "_SINGLEWORD",
                                         "_SINGLEWORDSPAN", "_SINGLEWORDANDPOSWINDOW",
                                         "_PHRASE",         "_PHRASETYPEPOSANDORT"};

// Asked before a rule is described, so that the text is not built when nobody reads it.
bool TracesRules(const PandPWork& work) {
  return work.rules.detail_trace >= kTraceRules && work.tracing();
}

std::string_view FlagName(const RegexItem& item) {
  if (item.Has(kHasComma)) return "HASCOMMA ";
  if (item.Has(kMoveToNext)) return "DIRECTIVE_MOVE2NEXT ";
  // Called only for items with one of the four flags, so the last name needs no test.
  return item.Has(kIsLastInPhr) ? "ISLASTINPHR " : "ISFIRSTINPHR ";
}

ErrorCode AppendContext(PandPWork& work, Run items) {
  const PandPRules& rules = work.rules;
  for (const RegexItem& item : items.In(rules.items)) {
    // A negated flag item is written in the string form below. Its indexes may lead nowhere, in
    // which case DomainName and RegexSource give empty text.
    if (!item.Has(kNegate) && !item.TestsString()) {
      KX_TRY(work.scratch.Append(FlagName(item)));
      continue;
    }
    KX_TRY(work.scratch.AppendAll({item.Has(kNegate) ? "![" : "[", rules.DomainName(item.domain),
                                   " ", tts_kx_QZ_utoa(item.regex), "(",
                                   rules.RegexSource(item.regex), ")] "}));
  }
  return kOk;
}

}  // namespace

ErrorCode DescribeRule(PandPWork& work, const PandPRule& rule) {
  // The description is left in the scratch buffer, over whatever was there, and must be used
  // before the next one is built.
  work.scratch.Clear();
  KX_TRY(AppendContext(work, rule.left));
  KX_TRY(work.scratch.Append(" _ "));
  KX_TRY(AppendContext(work, rule.current));
  KX_TRY(work.scratch.Append(" _ "));
  return AppendContext(work, rule.right);
}

ErrorCode Matcher::Match(const PandPRule& rule, bool& matched) {
  if (TracesRules(work_)) {
    KX_TRY(DescribeRule(work_, rule));
    KX_PANDP_TRACE(work_, "       <%s>", work_.scratch.CStr());
  }
  KX_TRY(MatchContext("LEFT", Side::kLeft, rule.left, matched));
  if (matched) KX_TRY(MatchContext("CUR", Side::kCurrent, rule.current, matched));
  return matched ? MatchContext("RIGHT", Side::kRight, rule.right, matched) : kOk;
}

ErrorCode Matcher::Match(const RegexItem& item, bool& matched) {
  // An item on its own belongs to no context and tests the word itself, whatever window an earlier
  // rule left behind.
  side_ = Side::kCurrent;
  return MatchItem(item, matched);
}

ErrorCode Matcher::Match(const MapKey& key, bool& matched) {
  if (key.pattern) return Match(*key.pattern, matched);
  const std::string_view ort = work_.sentence.Ort(word_);
  KX_ITEM_TRACE(kTraceRules, "compare \"%.*s\" \"%.*s\"", KX_SV(key.literal), KX_SV(ort));
  // A literal key must equal the whole text of the word, whereas a pattern is searched for in the
  // domain of its item.
  matched = key.literal == ort;
  if (matched) KX_ITEM_TRACE(kTraceRules, "FOUND");
  return kOk;
}

ErrorCode Matcher::MatchContext(const char* name, Side side, Run items, bool& matched) {
  side_ = side;
  // Each context counts its moves from zero, so moves on the left do not shift the right.
  window_ = 0;
  if (items.count > 0 && TracesRules(work_)) {
    work_.scratch.Clear();
    KX_TRY(AppendContext(work_, items));
    KX_PANDP_TRACE(work_, "         %s %s", name, work_.scratch.CStr());
  }
  // A context without items holds, so a rule with three empty contexts matches everywhere.
  matched = true;
  for (const RegexItem& item : items.In(work_.rules.items)) {
    KX_TRY(MatchItem(item, matched));
    if (!matched) break;
  }
  return kOk;
}

ErrorCode Matcher::MatchItem(const RegexItem& item, bool& matched) {
  KX_ITEM_TRACE(kTraceRules, "regex %d", item.regex);
  // A move always matches and shifts the items behind it. In a right context of A, move, B, the
  // first tests word + 1 and B tests word + 2. For other items this sets matched to false, which
  // the end of the method relies on.
  matched = item.Has(kMoveToNext);
  if (matched) {
    ++window_;
    KX_ITEM_TRACE(kTraceRules,
                  "DIRECTIVE_MOVE2NEXT - window increased (ruleDef->left_window=%zu "
                  "ruleDef->right_window=%zu)",
                  Window(Side::kLeft), Window(Side::kRight));
    return kOk;
  }
  KX_ITEM_TRACE(kTraceSteps,
                "ruleDef[domain=%s(%d) wordIdx=%zu left_window=%zu right_window=%zu] "
                "defMapIdx=%.*s(%d) bNegateMatch=%d bHasComma=%d",
                DOMAIN2STRING[int(scope_)], int(scope_), word_, Window(Side::kLeft),
                Window(Side::kRight), KX_SV(work_.rules.DomainName(item.domain)), item.domain,
                item.Has(kNegate), item.Has(kHasComma));
  if (!item.TestsString()) {
    matched = TestFlag(item) != item.Has(kNegate);
    return kOk;
  }
  std::optional<size_t> word;
  KX_TRY(Locate(word));
  // When there is no such word or chunk, matched stays false even for a negated item.
  return word ? MatchString(item, StringAt(*word, item.domain), matched) : kOk;
}

// Flags are those of the rule's own word, in every context.
bool Matcher::TestFlag(const RegexItem& item) const {
  const PandPWord& word = work_.sentence[word_];
  const auto traced = [&](const char* name, bool value) {
    KX_ITEM_TRACE(kTraceRules, "pSent->words[%zu].%s = %d", word_, name, value);
    return value;
  };
  // If several flags are set, the comma is the one tested.
  if (item.Has(kHasComma)) return traced("bHasComma", word.has_comma);
  if (item.Has(kIsLastInPhr)) return traced("bIsLastInPhr", word.is_last_in_phr);
  return traced("bIsFirstInPhr", word.is_first_in_phr);
}

ErrorCode Matcher::MatchString(const RegexItem& item, const std::optional<RegexSubject>& text,
                               bool& matched) {
  bool found = false;
  if (text) {
    KX_ITEM_TRACE(kTraceRules, "STR=\"%.*s\"", KX_SV(text->text()));
    KX_TRY(work_.rules.Search(item.regex, *text, found));
  } else {
    KX_ITEM_TRACE(kTraceRules, "NULL STR FOUND - no match");
  }
  // A missing string counts as not found, so a negated item matches it. This differs from a
  // missing word, which never matches.
  matched = found != item.Has(kNegate);
  KX_ITEM_TRACE(kTraceRules, "REGEX %s", found ? "FIRED" : "FAILED");
  KX_ITEM_TRACE(kTraceRules, "%sreturn %s", item.Has(kNegate) ? "negate match - " : "",
                matched ? "QZ_TRUE" : "QZ_FALSE");
  return kOk;
}

std::optional<RegexSubject> Matcher::StringAt(size_t word, size_t domain) const {
  const PandPSentence& sentence = work_.sentence;
  const DomainSlot& slot = sentence.At(word, domain);
  const bool is_pos = domain == work_.rules.core.pos;
  const auto subject = [](Text text) {
    return text ? std::optional(RegexSubject(*text)) : std::nullopt;
  };
  switch (scope_) {
    case Scope::kSingleWord:
      return subject(slot.text);
    case Scope::kSingleWordSpan:
      return subject(slot.span.label);
    case Scope::kSingleWordAndPosWindow:
      // Only the part of speech has a window of this kind; other domains give the word's own text.
      return is_pos ? sentence.PosSubjectFrom(word) : subject(slot.text);
    case Scope::kPhrase:
      return subject(slot.phrase);
    case Scope::kPhraseTypePosAndOrt:
      // The subject is the whole sentence, so word plays no part, and every domain but POS reads
      // the sentence's text.
      return is_pos ? sentence.PosSubjectFrom(0) : RegexSubject(sentence.text());
  }
  return std::nullopt;
}

ErrorCode Matcher::Locate(std::optional<size_t>& word) const {
  if (scope_ == Scope::kPhraseTypePosAndOrt) {
    // Any word would do here; giving one only tells MatchItem to go on.
    word = word_;
  } else if (scope_ != Scope::kPhrase) {
    word = side_ == Side::kCurrent ? word_ : NeighbourWord();
  } else if (!work_.sentence.Chunk(word_).starts) {
    // Chunk rules can hold only at the first word of a chunk; at other words every string item
    // fails.
    word.reset();
  } else if (side_ == Side::kLeft) {
    return LeftChunk(word);
  } else if (side_ == Side::kRight) {
    word = RightChunk();
  } else {
    KX_ITEM_TRACE(kTraceSteps, "_CUR wordIdx=%zu", word_);
    word = word_;
  }
  return kOk;
}

std::optional<size_t> Matcher::NeighbourWord() const {
  const size_t distance = window_ + 1;
  // Comparing first keeps the unsigned subtraction from wrapping. At word 5 with a window of 1 the
  // distance is 2, which gives word 3 on the left and word 7 on the right.
  if (side_ == Side::kLeft && distance <= word_) return word_ - distance;
  if (side_ == Side::kRight && word_ + distance < work_.sentence.size()) return word_ + distance;
  KX_ITEM_TRACE(kTraceRules, "context not found. rule not applicable. RETURN QZ_FALSE");
  return std::nullopt;
}

std::optional<size_t> Matcher::RightChunk() const {
  const PandPSentence& sentence = work_.sentence;
  size_t start = word_;
  // Takes one step more than there were moves. With chunks at 0-2, 3-4 and 5-7, word 0 and a
  // window of 1, start goes to 3 and then 5, the first word of its chunk, where the phrase is
  // kept.
  for (size_t step = 0; step <= window_; ++step) {
    start = sentence.BehindChunk(start);
    if (start < sentence.size()) continue;
    KX_ITEM_TRACE(kTraceSteps, "[%d] _RIGHT doesnt exist, return QZ_FALSE",
                  word_ + 1 == sentence.size() ? 1 : 2);
    return std::nullopt;
  }
  KX_ITEM_TRACE(kTraceSteps, "[3] _RIGHT wordIdx=%zu", word_);
  return start;
}

ErrorCode Matcher::LeftChunk(std::optional<size_t>& word) const {
  word.reset();
  size_t start = word_;
  for (size_t step = 0; step <= window_; ++step) {
    // Tested before each step, as start - 1 would wrap at the sentence's beginning.
    if (start == 0) {
      KX_ITEM_TRACE(kTraceSteps, "[%d] _LEFT doesnt exist, return QZ_FALSE", word_ == 0 ? 1 : 2);
      return kOk;
    }
    const PandPSpan& before = work_.sentence.Chunk(start - 1);
    // The word before a chunk must end another one. If it does not, the spans contradict each
    // other, and the whole match fails with an error instead of a plain mismatch.
    if (!before.ends) {
      KX_PANDP_TRACE(work_, "wordindex=%zu does not end previous phrase", start - 1);
      return kPandPFailure;
    }
    // From word 5, with chunks at 0-2 and 3-4 before it, the first step gives 3 and the second 0.
    start = before.first;
  }
  KX_ITEM_TRACE(kTraceSteps, "[3] _LEFT wordIdx=%zu", word_);
  word = start;
  return kOk;
}

}  // namespace kx::prosody::pandp
