/*
 * Joins neighbouring word records of a sentence into prosodic words. Process removes nested
 * records, copies the usable words and the separating markers into flat lists, lets the graph
 * choose groups by rule, and may then chain leftover single characters. Each group of several
 * words is joined into one record. A last pass over the records, which by then include the joined
 * ones, attaches auxiliaries to the word in front, using the same separators. Without loaded rules
 * none of this runs.
 */
#include "fe/prosody/prosodic_words/fe_pw.h"

#include "common/base/sort.h"
#include "common/runtime/component.h"
#include "common/sentence/nlu_string.h"
#include "common/text/char_class.h"
#include "fe/prosody/common/phrasing.h"
#include "fe/prosody/common/words.h"
#include "fe/prosody/prosodic_words/pw_graph.h"
#include "fe/prosody/prosodic_words/word_joiner.h"
#include "fe/support/data_names.h"
#include "fe/support/settings.h"

namespace kx {
namespace prosody {
namespace {

// More than any rule joins.
constexpr size_t kPunctuationSyllables = 11;
constexpr std::string_view kNeutralTone = "11";
constexpr size_t kMaxLanguageBytes = 5;

// Only words that follow each other with one byte between them are looked at.
bool FollowsDirectly(Word word, u16 previous_end) {
  // With a previous end of 6, a word must start at 7 and must not be empty; a word at position 0
  // passes whatever came before. Callers move the end on only for words that pass, so behind a
  // wider gap the following words are left alone too.
  return word.From() == 0 || (word.From() == previous_end + 1 && word.To() > word.From());
}

// An empty text counts as Chinese, since the loop finds nothing against it.
bool IsAllChinese(std::string_view text) {
  for (size_t at = 0; at < text.size(); at = tts_kx_utf8_GetNextUtf8Offset(text, at)) {
    if (!tts_kx_utf8_IsChineseLetter(text.substr(at))) return false;
  }
  return true;
}

// Dots separate syllables, so two dots mean three syllables and an empty text still counts as one.
// The count for "comma" is above the graph's limit of five, which keeps such a word out of runs
// joined by rule.
size_t SyllableCount(std::string_view phonemes) {
  if (Contains(phonemes, "comma")) return kPunctuationSyllables;
  return 1 + size_t(std::count(phonemes.begin(), phonemes.end(), '.'));
}

// One set of lists serves sentence after sentence, so each step clears its own list before filling
// it. The graph refers to `rules_` itself and thus works with whatever ObjReopen loaded last.
class ProsodicWords : public Component {
 public:
  static constexpr ModuleInfo kModule = tts_kx_modInfoFePw;
  static constexpr u32 kTag = 62341;
  static constexpr PhrasingEvent kOutOfMemoryEvent = PhrasingEvent::kOutOfMemory;

  explicit ProsodicWords(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen();
  ErrorCode ObjReopen();
  ErrorCode ProcessStart(SafeHandle) { return kOk; }
  ErrorCode Process(SafeHandle lingdb, ProcessResult& result);
  ErrorCode ProcessEnd() { return kOk; }

 private:
  ErrorCode DropNestedWords(const Sentence& sentence) const;
  ErrorCode CollectWords(const Sentence& sentence);
  ErrorCode CollectSeparators(const Sentence& sentence);
  ErrorCode JoinGroup(const Sentence& sentence, const PwGroup& group);
  ErrorCode MergeAuxiliaries(const Sentence& sentence);
  bool IsAuxiliary(Word word) const;
  bool MayLeanOn(const Sentence& sentence, Word host, Word word) const;

  SharedObject<iLingDB> lingdb_;
  Dictionaries dictionaries_;
  bool groups_single_characters_ = true;
  mrblstring stopwords_{heap()};
  PwRules rules_{heap(), log()};

  Vector<PwWord> words_{heap()};
  Vector<i32> separators_{heap()};  // sorted text positions
  Vector<PwGroup> groups_{heap()};
  PwGraph graph_{heap(), log(), rules_};
  WordJoiner joiner_{heap()};
};

ErrorCode ProsodicWords::ObjOpen() {
  KX_TRY(lingdb_.Open(rsrc(), kLingdbObject));
  KX_TRY(dictionaries_.Open(rsrc()));
  FeSettings settings(dictionaries_);
  // Only the exact text "no" turns the grouping off.
  groups_single_characters_ = settings["fepw_enable_cscgroup"].Text() != "no";
  KX_TRY(stopwords_.Assign(settings["fepw_cscgroup_stopwords"].Text()));
  // One check covers both settings read above.
  KX_TRY(settings.status());
  return ObjReopen();
}

// Without a rule file the stage changes nothing.
ErrorCode ProsodicWords::ObjReopen() {
  // The old rules go first, so that a failure below leaves the stage idle and not working with
  // rules of an earlier configuration.
  rules_.Clear();
  mrblstring name(heap());
  KX_TRY(DataNames(params()).Build(name, {"prosodyword"}, {.always_packaged = true}));
  mrblriff_reader riff(rsrc());
  const ErrorCode opened =
      riff.ObjOpen(RiffSource::kBrokerQuietly, name, PwRules::kForm, PwRules::kVersion);
  // Failing to open counts as having no rules, except when memory ran out. Once the data is open,
  // an error in its contents is passed on.
  if (opened.failed()) return opened.Is(Reason::kOutOfMemory) ? opened : kOk;
  return rules_.Load(riff);
}

ErrorCode ProsodicWords::Process(SafeHandle lingdb, ProcessResult& result) {
  // Set before the early returns, which also count as complete processing.
  result = RESULTS_FULL;
  if (!rules_.is_loaded()) {
    KX_LOG(log(), kLogDetail, "[FE_PROSODY_WORD]: NO DATA,LEAVING");
    return kOk;
  }
  KX_LOG(log(), kLogDetail, "[FE_PROSODY_WORD]: Entering");
  const Sentence sentence(*lingdb_.table(), lingdb);
  if (sentence.Text().empty()) return kOk;

  // Nested records must go before CollectWords notes record ids, or a group could refer to a
  // deleted record.
  KX_TRY(DropNestedWords(sentence));
  KX_TRY(CollectWords(sentence));
  KX_TRY(CollectSeparators(sentence));
  KX_TRY(graph_.Process(words_, separators_, groups_));
  if (groups_single_characters_) {
    KX_LOG(log(), kLogWarning, "pw_group_csc Begin");
    GroupSingleCharacters(words_, stopwords_, groups_);
    KX_LOG(log(), kLogWarning, "pw_group_csc End");
  }
  for (const PwGroup& group : groups_) {
    if (group.count > 1) KX_TRY(JoinGroup(sentence, group));
  }
  // This comes last so that an auxiliary can also lean on a word that was just joined.
  return MergeAuxiliaries(sentence);
}

ErrorCode ProsodicWords::DropNestedWords(const Sentence& sentence) const {
  u16 covered = 0;
  for (Word next = RealWordFrom(sentence.FirstWord()); next;) {
    // The successor is fetched while `word` still exists, as the record may be deleted below.
    const Word word = std::exchange(next, RealWordFrom(next.Next()));
    // `covered` is the furthest end so far. Behind a word from 0 to 12, one from 3 to 6 is
    // deleted, while one from 9 to 15 stays and moves the mark to 15.
    if (word.From() <= covered && word.To() <= covered) {
      KX_LOG(log(), kLogWarning, "Dropping nested word record");
      KX_TRY(word.Delete());
    } else {
      covered = std::max(covered, word.To());
    }
  }
  return kOk;
}

ErrorCode ProsodicWords::CollectWords(const Sentence& sentence) {
  words_.Clear();
  u16 end = 0;
  for (const Word word : RealWords(sentence)) {
    if (!FollowsDirectly(word, end)) continue;
    end = word.To();
    const std::string_view text = word.Orthography();
    const std::string_view pos = IsAllChinese(text) ? NluValue(word.Text(LD_W_NLU), "POS") : "non";
    if (pos.empty()) return kModule.Error(Reason::kFailure);
    KX_TRY(words_.Add({text, pos, word.Text(LD_W_LNG) == kLatinLanguage,
                       SyllableCount(word.Text(LD_W_PHON)), word.From(), end, word.id()}));
  }
  return kOk;
}

ErrorCode ProsodicWords::CollectSeparators(const Sentence& sentence) {
  separators_.Clear();
  const std::span<const MarkerT> markers = sentence.Markers();
  for (const MarkerT& marker : markers) {
    if (SeparatesWords(marker.type)) KX_TRY(separators_.Add(PositionInText(markers, marker)));
  }
  // IsSeparated searches by halving and needs rising positions.
  StableSort(separators_.span());
  KX_LOG(log(), kLogDetail, "Info: Valid Word Seperator Markers Count:%d", int(separators_.size()));
  for (const i32 position : separators_) {
    KX_LOG(log(), kLogDetail, "Info: Valid Word Seperator Markers POS:%d", position);
  }
  return kOk;
}

ErrorCode ProsodicWords::JoinGroup(const Sentence& sentence, const PwGroup& group) {
  const std::span<const PwWord> members = words_.span().subspan(group.first, group.count);
  // The joined record takes the annotations of the last word, unlike in MergeAuxiliaries, where
  // those of the host are kept.
  const std::string_view nlu = sentence.WordWithId(members.back().record).Text(LD_W_NLU);
  KX_TRY(joiner_.Start(sentence, sentence.WordWithId(members.front().record)));
  for (const PwWord& member : members.subspan(1)) {
    KX_TRY(joiner_.Add(sentence.WordWithId(member.record)));
    joiner_.RebaseSplitMarks();
  }
  // Four or five characters are spoken as two and the rest.
  if (group.of_single_characters && InRange(u32(group.count), 4, 5)) {
    KX_TRY(joiner_.SplitBehindSecondSyllable());
  }
  return joiner_.Store(nlu);
}

ErrorCode ProsodicWords::MergeAuxiliaries(const Sentence& sentence) {
  Word host;
  u16 end = 0;
  for (Word next = RealWordFrom(sentence.FirstWord()); next;) {
    const Word word = std::exchange(next, RealWordFrom(next.Next()));
    if (!FollowsDirectly(word, end)) continue;
    end = word.To();
    // The joiner holds the host from the Start below. After a merge the host stays the same, so
    // several auxiliaries in a row can be added to it one by one.
    if (host && IsAuxiliary(word) && MayLeanOn(sentence, host, word)) {
      if (joiner_.HasRoomFor(word)) {
        KX_LOG(log(), kLogDetail, "merge special auxiliary word and neutral tone cases");
        KX_TRY(joiner_.Add(word));
        KX_TRY(joiner_.Store(host.Text(LD_W_NLU)));
        continue;
      }
      // The word that did not fit is not lost: it goes on to become the next host.
      KX_LOG(log(), kLogDetail, "skip the merging due to the length limit of prosodic word");
    }
    // A longer language name ends the pass, and the words behind it stay as they are. "latin" has
    // just five bytes and does not end it.
    if (word.Text(LD_W_LNG).size() > kMaxLanguageBytes) break;
    host = word;
    KX_TRY(joiner_.Start(sentence, host));
  }
  return kOk;
}

bool ProsodicWords::IsAuxiliary(Word word) const {
  const std::string_view text = word.Orthography();
  // The sound or the list in the rule data is enough: a character with the neutral tone need not
  // be listed.
  return text.size() <= kMaxSingleCharacterBytes && tts_kx_utf8_IsChineseLetter(text) &&
         (Contains(word.Text(LD_W_PHON), kNeutralTone) || rules_.IsAuxiliary(text));
}

// Here a word without a language counts as Latin.
bool ProsodicWords::MayLeanOn(const Sentence& sentence, Word host, Word word) const {
  // The range runs from the start of the host to the end of the word, so a separator inside either
  // of them or between them forbids the merge, while one exactly at the host's start does not.
  return host.Has(LD_W_LNG) && host.Text(LD_W_LNG) != kLatinLanguage &&
         !IsSeparated(separators_, host.From(), word.To()) &&
         !LiesInPrompt(sentence, host.From(), PromptTag::kPrefix) &&
         !LiesInPrompt(sentence, word.From(), PromptTag::kPrefix);
}

constexpr ComponentInterface IFePw = MakeStageInterface<ProsodicWords>();

}  // namespace
}  // namespace prosody

ErrorCode tts_kx_fe_pw_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<prosody::ProsodicWords>(prosody::IFePw, version, table);
}

}  // namespace kx
