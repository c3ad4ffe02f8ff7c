/*
 * Settles one reading for each word that has candidates and tags the rest as context. TagByClass
 * first fills the tags of the whole sentence, because a word's features also look at the word
 * after it. Decide then goes from left to right and overwrites tags as it settles them, so that
 * later words see decided tags before them. Where a model is needed, Classify gathers the
 * features, puts them into the order of that model and asks it for a tag, which Decide matches
 * against the candidates.
 */
#include "fe/wordparsers/arabic/disambiguation.h"

#include "common/base/sort.h"
#include "common/text/utf8.h"

namespace kx::arabic {
namespace {

constexpr std::string_view kNoValue = "=";
constexpr std::string_view kSentenceStart = "SB";
constexpr size_t kLongestAffix = 4;

// Stored models were trained with the word's first letters as "SUFFIX" and its last as "PREFIX".
constexpr std::array<std::string_view, 17> g_araparser_FeatureNames = {
    "ARAPARSER_WORD",
    "ARAPARSER_PREVPOS",
    "ARAPARSER_PREVPOSPOS",
    "ARAPARSER_THIS_WORD_POSSIBLE_TAGS",
    "ARAPARSER_NEXT_WORD_POSSIBLE_TAGS",
    "ARAPARSER_LEXMINUS1",
    "ARAPARSER_LEXMINUS2",
    "ARAPARSER_LEXPLUS1",
    "ARAPARSER_LEXPLUS2",
    "ARAPARSER_SUFFIX1_CHAR",
    "ARAPARSER_SUFFIX2_CHAR",
    "ARAPARSER_SUFFIX3_CHAR",
    "ARAPARSER_SUFFIX4_CHAR",
    "ARAPARSER_PREFIX1_CHAR",
    "ARAPARSER_PREFIX2_CHAR",
    "ARAPARSER_PREFIX3_CHAR",
    "ARAPARSER_PREFIX4_CHAR"};
// These are positions in the list above, so the first letters take 9 to 12 and the last letters 13
// to 16. Reordering the names means changing them too.
constexpr size_t kFirstLettersFeature = 9;
constexpr size_t kLastLettersFeature = kFirstLettersFeature + kLongestAffix;

using Features = std::array<std::string_view, g_araparser_FeatureNames.size()>;

// The tag of a word without candidates; empty for a word of the language.
std::string_view ClassTag(const AraWordRecord& word) {
  // The order matters for a word with several marks: one with both digits and Latin letters is
  // "NUM".
  if (word.digits) return "NUM";
  if (word.punctuation) return "PUNCT";
  if (word.prediacritised) return "DIACRITIZED";
  if (word.latin) return "LATIN";
  if (word.spelled) return "SPELLMODE";
  return word.phonetic ? "PHONETIC" : "";
}

// A model may list the values that it knows for a feature.
bool Knows(const IgTreeModel& model, std::string_view feature, std::string_view value) {
  for (const IgTreeModel::Parameter& parameter : model.parameters()) {
    if (!parameter.name.view().starts_with(feature)) continue;
    for (const std::string_view listed : Tokens(parameter.value, " ")) {
      if (listed == value) return true;
    }
    // The first list found for the feature decides, and nothing after it is consulted.
    return false;
  }
  // Without a list any value is accepted.
  return true;
}

class Disambiguator {
 public:
  Disambiguator(AraSentence& sentence, PosModels& models)
      : sentence_(sentence),
        log_(sentence.log()),
        words_(sentence.words()),
        models_(models),
        tags_(sentence.heap()),
        possible_tags_(sentence.heap()),
        values_(sentence.heap()) {}

  ErrorCode Run() {
    KX_LOG(log_, kLogDetail, "araParser_doPOSDisambiguation()");
    KX_TRY(TagByClass());
    for (size_t i = 0; i < words_.size(); ++i) KX_TRY(Decide(i));
    KX_LOG(log_, kLogDetail, "POS Disambiguation results:");
    for (size_t i = 0; i < words_.size(); ++i) {
      KX_LOG(log_, kLogDetail, "word[%2zu] %.*s %.*s %s", i, KX_SV(sentence_.TextOf(i, i)),
             KX_SV(tags_[i]), words_[i].form.CStr());
    }
    return kOk;
  }

 private:
  ErrorCode TagByClass() {
    KX_TRY(tags_.Resize(words_.size(), std::string_view("OOV")));
    KX_TRY(possible_tags_.Resize(words_.size(), sentence_.heap()));
    for (size_t i = 0; i < words_.size(); ++i) {
      const AraWordRecord& word = words_[i];
      if (!ClassTag(word).empty()) tags_[i] = ClassTag(word);
      // For a group from 2 to 4 this marks 3 and 4, so the first word's next-word feature shows
      // that the group goes on.
      for (size_t next = i + 1; next <= word.span_end.value_or(i); ++next)
        tags_[next] = "MULTIWORD";

      values_.Clear();
      for (const AraPosCandidate& candidate : word.candidates) KX_TRY(values_.Add(candidate.tag));
      // Sorting makes the joined tags independent of the order of the candidates: NOUN, ADJ and
      // ADJ, NOUN both give "ADJ/NOUN".
      StableSort(values_);
      for (const std::string_view& tag : values_)
        KX_TRY(possible_tags_[i].AppendAll({&tag == values_.data() ? "" : "/", tag}));
    }
    return kOk;
  }

  ErrorCode Decide(size_t index) {
    AraWordRecord& word = words_[index];
    KX_LOG(log_, kLogDetail, "Doing word[%2zu] %10.*s", index,
           KX_SV(sentence_.TextOf(index, index)));
    // The model's answer goes straight into tags_, where the following words read it. The word's
    // form is not touched.
    if (word.candidates.empty())
      return ClassTag(word).empty() ? Classify(index, models_.unknown, "OOV", tags_[index]) : kOk;

    // The first candidate is the fallback for an answer that matches no candidate's tag. If
    // several share the answered tag, the last of them is taken. A single candidate needs no
    // model.
    const AraPosCandidate* chosen = &word.candidates.front();
    if (word.candidates.size() > 1) {
      std::string_view answer;
      KX_TRY(Classify(index, models_.known, "KNOWN", answer));
      for (const AraPosCandidate& candidate : word.candidates) {
        if (candidate.tag == answer) chosen = &candidate;
      }
    }
    tags_[index] = chosen->tag;
    return word.form.Assign(chosen->form);
  }

  // These take an index that may have run over either end of the sentence.
  std::string_view PossibleTags(size_t index) const {
    // An index before the start has wrapped round to a huge number, so one comparison covers both
    // ends.
    if (index >= words_.size()) return kNoValue;
    return words_[index].candidates.empty() ? tags_[index] : possible_tags_[index].view();
  }
  std::string_view Spelling(size_t index) const {
    const bool has_one =
        index < words_.size() && !words_[index].prediacritised && !words_[index].phonetic;
    return has_one ? sentence_.TextOf(index, index) : kNoValue;
  }
  // The first word has "SB" at distance 1 and "=" at distance 2; the second has "SB" at distance
  // 2.
  std::string_view TagBefore(size_t index, size_t distance) const {
    return index >= distance       ? tags_[index - distance]
           : index + 1 == distance ? kSentenceStart
                                   : kNoValue;
  }

  Features FeaturesOf(size_t i) const {
    const std::string_view text = sentence_.TextOf(i, words_[i].span_end.value_or(i))
                                      .substr(0, sentence_.settings().key_limit());
    // The order must be that of g_araparser_FeatureNames, since FillSlots pairs names and values
    // by position. For a group the text runs to its last word.
    Features features = {text,
                         TagBefore(i, 1),
                         TagBefore(i, 2),
                         PossibleTags(i),
                         PossibleTags(i + 1),
                         Spelling(i - 1),
                         Spelling(i - 2),
                         Spelling(i + 1),
                         Spelling(i + 2)};
    const size_t letters = tts_kx_Utf8_LengthInUtf8chars(text);
    // An affix must be shorter than the word: "ktb" gives "k" and "kt" from the front, "b" and
    // "tb" from the back, and leaves lengths 3 and 4 empty. Lengths count characters, while substr
    // needs bytes.
    for (size_t n = 1; n <= kLongestAffix && n < letters; ++n) {
      features[kFirstLettersFeature + n - 1] = text.substr(0, tts_kx_Utf8_LengthInBytes(text, n));
      features[kLastLettersFeature + n - 1] =
          text.substr(tts_kx_Utf8_LengthInBytes(text, letters - n));
    }
    // Affixes left empty above become "=" here.
    std::replace(features.begin(), features.end(), std::string_view(), kNoValue);
    return features;
  }

  // Puts the features into the slots that the model has for them.
  ErrorCode FillSlots(const IgTreeModel& model, const Features& features) {
    // The model's last feature gets no slot. A slot keeps "=" if no feature has its name or the
    // model does not know the value; features that the model has no slot for are dropped.
    KX_TRY(values_.Fill(model.feature_count() - 1, kNoValue));
    const auto names = model.feature_names().first(values_.size());
    for (size_t feature = 0; feature < features.size(); ++feature) {
      const std::string_view name = g_araparser_FeatureNames[feature];
      const size_t slot = std::find(names.begin(), names.end(), name) - names.begin();
      if (slot < values_.size() && Knows(model, name, features[feature]))
        values_[slot] = features[feature];
    }
    return kOk;
  }

  ErrorCode Classify(size_t index, IgTreeModel& model, const char* kind, std::string_view& answer) {
    const Features features = FeaturesOf(index);
    if (models_.dumps_features) {
      // All features go in unfiltered and in the order of their names, as there is no model to
      // give another. "DUMMY" then becomes the tag of an unknown word.
      KX_TRY(values_.Assign(features));
      answer = "DUMMY";
    } else {
      KX_TRY(FillSlots(model, features));
      KX_TRY(model.Process(values_, answer));
    }
    return log_.IsOn(kLogDetail) ? LogVector(index, kind, features[0], answer) : kOk;
  }

  ErrorCode LogVector(size_t index, const char* kind, std::string_view text,
                      std::string_view answer) const {
    mrblstring line(sentence_.heap());
    KX_TRY(line.AppendFormat("0 %zu FEATUREVECTOR:%s:%zu:%.*s ", index, kind, values_.size(),
                             KX_SV(text)));
    for (size_t slot = 0; slot < values_.size(); ++slot) {
      // Slot numbers match the list of names only when dumping; otherwise the slots follow the
      // model's own order.
      if (models_.dumps_features) KX_TRY(line.AppendAll({g_araparser_FeatureNames[slot], " "}));
      KX_TRY(line.AppendAll({values_[slot], " "}));
    }
    log_.OutText(kLogDetail, "%s PREDICTED:%.*s", line.CStr(), KX_SV(answer));
    return kOk;
  }

  AraSentence& sentence_;
  const Log& log_;
  std::span<AraWordRecord> words_;
  PosModels& models_;
  // These are views, so the candidates and the text behind a model's answer must stay in place
  // while the sentence is being decided.
  Vector<std::string_view> tags_;
  Vector<mrblstring> possible_tags_;  // the candidates' tags, sorted and joined by "/"
  // Scratch space: first the tags of one word's candidates, later the vector that goes to the
  // model and the log.
  Vector<std::string_view> values_;
};

}  // namespace

ErrorCode ChooseCandidates(AraSentence& sentence, PosModels& models) {
  return Disambiguator(sentence, models).Run();
}

}  // namespace kx::arabic
