/*
 * Divides the sentence into regions of text-normalisation records with the same phrasing, runs
 * each through the grammar as a layer of words and a layer of tags, and turns the boundaries in
 * the output into pauses. Output and words are matched by order alone, so the steps that build the
 * layers and read them back must pass over the same records. One walk covers the whole sentence,
 * since a boundary or marker at the start of a region belongs to the word before it. The phrase
 * records are inserted once all pauses are written.
 */
#include "fe/prosody/phrasing/region_phrasing.h"

#include "common/text/utf8.h"
#include "fe/prosody/common/pauses.h"
#include "fe/prosody/common/tn_domains.h"
#include "fe/support/settings.h"

namespace kx::prosody {
namespace {

constexpr char kPlainModule[] = "phrasing";
constexpr std::string_view kTypedPrefix = "phrasing_";
constexpr size_t kMaxModuleName = 127;
constexpr size_t kMaxClassedType = 116;  // a longer type has the phrasing class of "normal"

enum Layer : u16 { kWordLayer = 0, kQuestionLayer = 2 };
constexpr char kFallingQuestion = 'W';

// Reads the boundaries out of the grammar's layer of words.
class BoundaryReader {
 public:
  explicit BoundaryReader(std::string_view layer) : rest_(layer) {}

  // The pause of a boundary that stands right here.
  std::optional<u32> TakeBoundary() {
    if (!rest_.starts_with('#')) return std::nullopt;
    rest_.remove_prefix(1);
    const size_t close = rest_.starts_with('[') ? rest_.find(']') : std::string_view::npos;
    // A bare "#", or one whose bracket is not closed, is a boundary with pause 0, which differs
    // from no boundary.
    if (close == std::string_view::npos) return 0;
    const i64 pause = tts_kx_cstdlib_atol(rest_.substr(1, std::min(close - 1, kMaxDigits)));
    // The "]" is left in place: "#[300] no" gives 300 and leaves "] no", whose bracket the next
    // TakeWord passes over.
    rest_.remove_prefix(close);
    return u32(std::clamp<i64>(pause, 0, std::numeric_limits<u32>::max()));
  }

  // Passes one word and gives the boundary behind it.
  std::optional<u32> TakeWord() {
    // In "yes#[300] no" this stops at the "#", takes 300 and moves on to "no". A "#" that comes
    // only after a separator does not stand directly behind the word, so it is skipped.
    SkipTo("# _~");
    const std::optional<u32> boundary = TakeBoundary();
    while (!rest_.empty() && Contains(" ]_~", rest_.front())) {
      rest_.remove_prefix(1);
      if (rest_.starts_with('#')) SkipTo(" _");
    }
    return boundary;
  }

 private:
  static constexpr size_t kMaxDigits = 10;

  void SkipTo(std::string_view stops) { rest_ = Slice(rest_, rest_.find_first_of(stops)); }

  std::string_view rest_;
};

bool SharePhrasing(std::string_view type, std::optional<std::string_view> type_class,
                   std::string_view other, std::optional<std::string_view> other_class) {
  // A type without a class counts as a class of its own name, so it also matches a type whose
  // class has that name.
  return type == other || type_class.value_or(type) == other_class.value_or(other);
}

// The pause that takes the place of those that the grammar gives, or 0.
u32 RegionPause(const Sentence& sentence, const ParamContainer& params, std::string_view type,
                u16 end) {
  u32 pause = FindDomainPause(params, type).value_or(0);
  if (!IsSpellingDomain(type)) return pause;
  // In a spelling region the last spell-pause marker before its end wins, including markers ahead
  // of the region. A marker value of 0 brings back the grammar's own pauses.
  for (const MarkerT& marker : MarkerCursor(sentence).TakeBefore(end)) {
    if (marker.type == MARKER_SET_SPELL_PAUSE) pause = marker.value();
  }
  return pause;
}

std::string_view CharacterBefore(std::string_view text, size_t position) {
  if (position == 0) return "";
  // Steps back over a whole UTF-8 character, so that a separator of several bytes is not cut.
  const size_t start = tts_kx_utf8_GetPreviousValidUtf8Offset(text, position - 1);
  return Slice(text, start, position - start);
}

}  // namespace

// One or more WORD_USER_TN records that are phrased together, and the records among them.
struct RegionPhrasing::Region {
  Word start;
  Word behind;  // the first record that is not part of it, if any
  std::string_view type;
  u32 pause = 0;
};

// Writes the pauses, word by word.
class RegionPhrasing::Walk {
 public:
  explicit Walk(const Sentence& sentence) : markers_(sentence) {}

  ErrorCode AddWord(Word word) {
    // A pause marker ahead of a word sets the pause behind the previous one. Ahead of the first
    // word there is none to carry it, and it has no effect.
    const std::optional<u64> marked = TakePausesBefore(markers_, word);
    if (previous_ && marked) KX_TRY(SetExternalPause(previous_, *marked));
    previous_ = word;
    // A word without a pause gets an explicit 0; one that is there already is kept.
    return word.Has(LD_W_SILDUR) ? kOk : SetPause(word, 0);
  }

  ErrorCode AddRegion(const Region& region, std::string_view output) {
    BoundaryReader boundaries(output);
    // A boundary at the very start of the output goes to the last word before the region.
    KX_TRY(AddBoundary(region, boundaries.TakeBoundary()));
    for (Word record = region.start; record != region.behind; record = record.Next()) {
      if (!IsRealWord(record)) continue;
      // The word must be added before its boundary is read, as AddBoundary writes to the latest
      // word.
      KX_TRY(AddWord(record));
      KX_TRY(AddBoundary(region, boundaries.TakeWord()));
    }
    return kOk;
  }

 private:
  ErrorCode AddBoundary(const Region& region, std::optional<u32> pause) {
    // An external pause outranks the grammar. Otherwise a region pause of 200 replaces a grammar
    // pause of 300, while a region pause of 0 lets the 300 stand.
    if (!pause || !previous_ || HasExternalPause(previous_)) return kOk;
    return SetPause(previous_, region.pause != 0 ? region.pause : *pause);
  }

  MarkerCursor markers_;
  Word previous_;
};

ErrorCode RegionPhrasing::Process(const Sentence& sentence) {
  if (sentence.Text().empty()) return kOk;
  for (const Word word : RealWords(sentence)) {
    // Spans are checked for the whole sentence first, so an inverted one fails before any pause is
    // written.
    if (word.From() > word.To()) return kInvertedSpan;
  }
  Walk walk(sentence);
  for (Word record = sentence.FirstWord(); record;) {
    if (record.Is(WORD_USER_TN)) {
      Region region;
      std::string_view output;
      KX_TRY(FindRegion(sentence, record, region));
      KX_TRY(BuildLayers(sentence, region));
      KX_TRY(RunGrammar(sentence, region, output));
      KX_TRY(walk.AddRegion(region, output));
      record = region.behind;
    } else {
      if (IsRealWord(record)) KX_TRY(walk.AddWord(record));
      record = record.Next();
    }
  }
  return hlp_InsertWordPhraseBoundaries(sentence);
}

ErrorCode RegionPhrasing::FindRegion(const Sentence& sentence, Word start, Region& region) {
  region.start = start;
  region.type = DomainOfRegion(sentence, start);
  std::optional<std::string_view> own_class;
  KX_TRY(FindPhrasingClass(region.type, own_class));
  if (own_class) {
    // The class is copied because the loop looks up further settings while it still compares
    // against this one.
    KX_TRY(region_class_.Assign(*own_class));
    own_class = region_class_;
  }

  u16 end = start.To();
  for (const Word record : RecordRange(start.Next())) {
    if (!record.Is(WORD_USER_TN)) continue;
    const std::string_view other = DomainOfRegion(sentence, record);
    std::optional<std::string_view> other_class;
    KX_TRY(FindPhrasingClass(other, other_class));
    // Each record is compared with the first one, not with its neighbour, and the first that
    // differs ends the region.
    if (!SharePhrasing(region.type, own_class, other, other_class)) break;
    end = record.To();
  }

  // The region takes at least its starting record, so Process moves on even when the span is
  // empty.
  region.behind = start.Next();
  while (region.behind && region.behind.From() < end) region.behind = region.behind.Next();
  region.pause = RegionPause(sentence, stage_.params(), region.type, end);
  return kOk;
}

ErrorCode RegionPhrasing::FindPhrasingClass(std::string_view type,
                                            std::optional<std::string_view>& found) {
  // This overwrites name_, which RunModule therefore fills again before it runs a module. Without
  // a setting, found stays empty.
  KX_TRY(name_.AssignAll({kTypedPrefix, type.size() > kMaxClassedType ? kNormalDomain : type}));
  FeSettings settings(dictionaries_);
  if (const Setting setting = settings[name_]; setting.present()) found = setting.Text();
  return settings.status();
}

ErrorCode RegionPhrasing::BuildLayers(const Sentence& sentence, const Region& region) {
  const std::string_view text = sentence.Text();
  words_.Clear();
  tags_.Clear();
  bool first = true;
  for (Word record = region.start; record != region.behind; record = record.Next()) {
    if (!IsRealWord(record)) continue;
    if (!std::exchange(first, false)) {
      // The words are joined by the character that precedes each in the text, the tags by a space;
      // the first word gets neither.
      KX_TRY(words_.Append(CharacterBefore(text, record.From())));
      KX_TRY(tags_.AppendChar(' '));
    }
    const std::string_view word = record.Orthography();
    const std::string_view tag = record.Text(LD_W_POS);
    KX_TRY(words_.Append(word));
    KX_TRY(tags_.Append(tag));
    const size_t characters = tts_kx_Utf8_LengthInUtf8chars(word);
    // The shorter side is filled up to keep the layers aligned: "go" with tag "VERB" gets two
    // fillers behind the word, "houses" with tag "N" five behind the tag.
    if (tag.size() > word.size()) {
      KX_TRY(words_.AppendRepeated(kLayerFiller, tag.size() - word.size()));
    } else if (characters > tag.size()) {
      KX_TRY(tags_.AppendRepeated(kLayerFiller, characters - tag.size()));
    }
  }
  return dictionaries_.MakeCanonicalToken(region.type, words_);
}

ErrorCode RegionPhrasing::RunGrammar(const Sentence& sentence, const Region& region,
                                     std::string_view& output) {
  const Log& log = stage_.log();
  KX_LOG(log, kLogDetail, "%s L1: %s", kPlainModule, words_.CStr());
  KX_LOG(log, kLogDetail, "%s L2: %s", kPlainModule, tags_.CStr());
  KX_TRY(rules_.SetLayers({words_, tags_}));
  KX_TRY(RunModule(region.type));

  std::string_view question;
  // The caller uses up this output before the grammar runs on the next region.
  KX_TRY(rules_.GetLayer(kWordLayer, output));
  KX_TRY(rules_.GetLayer(kQuestionLayer, question));
  KX_LOG(log, kLogDetail, "%s O1: %.*s", name_.CStr(), KX_SV(output));
  KX_LOG(log, kLogDetail, "%s O3: %.*s", name_.CStr(), KX_SV(question));
  // Only the region at the start of the sentence can turn the question's tone.
  if (region.start.From() == 0 && Contains(question, kFallingQuestion)) {
    TurnLastQuestionMarkIntoFullStop(sentence);
  }
  return kOk;
}

// A grammar need not have either module.
ErrorCode RegionPhrasing::RunModule(std::string_view type) {
  constexpr Reason kNoSuchModule = Reason::kBadData;
  // The prefix has 9 bytes, so a type of more than 118 runs the plain module.
  const bool typed = type != kNormalDomain && kTypedPrefix.size() + type.size() <= kMaxModuleName;
  KX_TRY(typed ? name_.AssignAll({kTypedPrefix, type}) : name_.Assign(kPlainModule));
  ErrorCode result = rules_.ExecModule(name_);
  // The plain module stands in for a missing typed one. If it is missing too, that is no error;
  // other failures are returned.
  if (typed && result.Is(kNoSuchModule)) result = rules_.ExecModule(kPlainModule);
  return result.Is(kNoSuchModule) ? kOk : result;
}

}  // namespace kx::prosody
