/*
 * Finds words and groups of neighbouring words in the dictionaries and stores what it finds in the
 * record of the group's first word. For each start, Run tries ever shorter groups until TryGroup
 * sets span_end there, then goes on behind that group, so found groups don't overlap. With parts
 * of speech a hit yields a list of candidates to be decided later, otherwise one finished form.
 * Both ways pass through MakeForm, which fits the listed form to the vowel marks that the input
 * itself had.
 */
#include "fe/wordparsers/arabic/dictionary_step.h"

#include "fe/wordparsers/arabic/forms.h"

namespace kx::arabic {
namespace {

// The first entry wins ties.
DctEntry HighestPriority(const DctEntries& entries) {
  constexpr size_t kPriorityField = 5;
  DctEntry best = entries[0];
  // Starting from zero, only a positive priority can displace the first entry: of 0, 3, 3 the
  // second is taken, of -2, 0 still the first. The list must not be empty.
  i32 highest = 0;
  for (const DctEntry entry : entries) {
    const i32 priority = tts_kx_cstdlib_atoi(entry.Field(kPriorityField));
    if (priority > highest) best = entry;
    highest = std::max(highest, priority);
  }
  return best;
}

class GroupLookup {
 public:
  GroupLookup(AraSentence& sentence, const Dictionaries& dictionaries, bool with_pos)
      : sentence_(sentence),
        settings_(sentence.settings()),
        log_(sentence.log()),
        words_(sentence.words()),
        dictionaries_(dictionaries),
        with_pos_(with_pos),
        isolated_(IsIsolatedWord(sentence)),
        key_(sentence.heap()) {}

  ErrorCode Run() {
    for (first_ = 0; first_ < words_.size();
         first_ = words_[first_].span_end.value_or(first_) + 1) {
      // A group may reach multiword_span words beyond its first: with a span of 2 and five words,
      // the start 0 tries 0-2, 0-1 and 0-0.
      const size_t longest = std::min(first_ + settings_.multiword_span, words_.size() - 1);
      for (last_ = longest + 1; last_-- > first_ && !words_[first_].span_end;) KX_TRY(TryGroup());
    }
    return kOk;
  }

 private:
  // Finding nothing is no error: span_end stays unset, which makes Run go on to the next shorter
  // group.
  ErrorCode TryGroup() {
    const auto group = words_.subspan(first_, last_ - first_ + 1);
    const std::string_view text = sentence_.TextOf(first_, last_);
    if (!std::all_of(group.begin(), group.end(), std::mem_fn(&AraWordRecord::IsOrdinary)))
      return kOk;
    if (text.size() >= settings_.key_limit()) return kOk;
    KX_TRY(key_.Assign(text));
    // This rewrites its argument in place, hence the copy in key_ rather than the sentence's own
    // text.
    settings_.UndoEmbeddedRules(key_.span());

    DctEntries entries;
    if (with_pos_) {
      KX_TRY(dictionaries_.Lookup(kPosDictionary, key_, entries));
      return TakeCandidates(entries);
    }
    KX_TRY(isolated_ ? dictionaries_.PartLookup("isolatedword", key_, 1, entries)
                     : dictionaries_.PartLookup("tn", key_, settings_.tn_parts, entries));
    return entries.empty() ? kOk : TakeForm(HighestPriority(entries).Field(0));
  }

  bool HasPartialDiacritics() const {
    return !sentence_.store().Between(words_[first_].start, words_[last_].end).empty();
  }

  // A form that contradicts the input's marks is reported through `usable`, not as an error.
  // Without such marks the listed form is taken as it is, with neither reconciling nor
  // post-correction.
  ErrorCode MakeForm(std::string_view listed, mrblstring& form, bool& usable) const {
    usable = true;
    KX_TRY(form.Assign(listed));
    if (!HasPartialDiacritics()) return kOk;
    KX_TRY(Reconcile(sentence_, words_[first_].start, words_[last_].end, form, usable));
    return usable ? PostCorrect(settings_, form) : kOk;
  }

  ErrorCode TakeForm(std::string_view listed) {
    AraWordRecord& word = words_[first_];
    if (HasPartialDiacritics())
      KX_LOG(log_, kLogDetail, "FOUND \"%s\" in dict as \"%.*s\" - try reconcile", key_.CStr(),
             KX_SV(listed));
    bool usable = false;
    KX_TRY(MakeForm(listed, word.form, usable));
    if (!usable) {
      KX_LOG(log_, kLogDetail,
             "FOUND in \"%s\" in dict, but couldnt reconcile with partial diacritics - FAIL",
             key_.CStr());
      return kOk;
    }
    // Set only once the form is usable, because this ends the search for the start and tells later
    // steps that the word is settled.
    word.span_end = last_;
    KX_LOG(log_, kLogDetail, "FOUND in dict pWordDefs[%zu]=\"%s\"", first_, word.form.CStr());
    return kOk;
  }

  // Field 0 alternates tags and forms: "NOUN kitAb VERB kataba" gives two candidates. A last tag
  // without a form is dropped.
  ErrorCode TakeCandidates(const DctEntries& entries) {
    for (const DctEntry entry : entries) {
      for (std::string_view pairs = entry.Field(0); !pairs.empty();) {
        const std::string_view tag = tts_kx_extstdlib_strtok_r(pairs, " ");
        const std::string_view listed = tts_kx_extstdlib_strtok_r(pairs, " ");
        if (!listed.empty()) KX_TRY(AddCandidate(tag, listed));
      }
    }
    AraWordRecord& word = words_[first_];
    // When every listed form was refused, the group counts as not found, and a shorter one may
    // still add candidates to the same, still empty list.
    if (word.candidates.empty()) return kOk;
    word.span_end = last_;
    KX_LOG(log_, kLogDetail, "FOUND WORD \"%s\"%zu,%zu in  POS dict with %zu POS tags", key_.CStr(),
           first_, last_, word.candidates.size());
    return kOk;
  }

  ErrorCode AddCandidate(std::string_view tag, std::string_view listed) {
    Vector<AraPosCandidate>& candidates = words_[first_].candidates;
    AraPosCandidate candidate(sentence_.heap());
    bool usable = false;
    KX_TRY(MakeForm(listed, candidate.form, usable));
    if (!usable) {
      KX_LOG(log_, kLogDetail,
             "FOUND in \"%s\" in dict, but couldnt reconcile with partial diacritics - FAIL ; skip "
             "diacritic",
             key_.CStr());
      return kOk;
    }
    KX_TRY(candidate.tag.Assign(tag));
    KX_LOG(log_, kLogDetail, "word=\"%s\" FOUND in TAG[%zu] POS=\"%s\" DIA=\"%s\"%s", key_.CStr(),
           candidates.size(), candidate.tag.CStr(), candidate.form.CStr(),
           HasPartialDiacritics() ? "(RECONCILED)" : "");
    return candidates.Add(std::move(candidate));
  }

  AraSentence& sentence_;
  const Settings& settings_;
  const Log& log_;
  std::span<AraWordRecord> words_;
  const Dictionaries& dictionaries_;
  bool with_pos_;
  bool isolated_;
  size_t first_ = 0;  // the words of the group that is being tried
  size_t last_ = 0;
  mrblstring key_;
};

}  // namespace

// A lone word counts whatever it is. Otherwise one-byte words that are spaced out are left aside
// and exactly one other must remain, so "kitAb ." can qualify, but two punctuation signs do not.
bool IsIsolatedWord(AraSentence& sentence) {
  size_t real_words = 0;
  for (size_t i = 0; i < sentence.words().size(); ++i) {
    const std::string_view text = sentence.TextOf(i, i);
    if (text.size() != 1 || !sentence.settings().IsSpacedOut(text[0])) ++real_words;
  }
  return sentence.words().size() == 1 || real_words == 1;
}

ErrorCode LookUpWords(AraSentence& sentence, const Dictionaries& dictionaries, bool with_pos) {
  return GroupLookup(sentence, dictionaries, with_pos).Run();
}

}  // namespace kx::arabic
