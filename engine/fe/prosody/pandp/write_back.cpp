#include "fe/prosody/pandp/write_back.h"

#include "common/sentence/nlu_string.h"
#include "fe/prosody/common/pauses.h"
#include "fe/prosody/common/tn_domains.h"

namespace kx::prosody::pandp {
namespace {

constexpr u32 kPauseAtComma = 300;
constexpr u32 kPauseAtFullStop = 600;
constexpr u32 kPauseWithoutPunctuation = 100;

bool EndsPhrase(const PandPWord& word) {
  return word.boundary == BoundaryType::kWeak || word.boundary == BoundaryType::kStrong;
}

class Writer {
 public:
  // Without parameters, punctuation decides on the pauses.
  Writer(PandPWork& work, const ParamContainer* params)
      : work_(work), sentence_(work.sentence), params_(params) {}

  ErrorCode Write(const Sentence& target) {
    for (const Word record : RealWords(target)) {
      if (record.From() != record.To()) KX_TRY(WriteWord(record));
    }
    return kOk;
  }

  std::string_view last_phrase_type() const { return phrase_type_; }

 private:
  ErrorCode WriteWord(Word record) {
    const size_t word = sentence_.FindWordAt(record.From());
    if (word == sentence_.size()) {
      KX_PANDP_TRACE(work_, "cant align lingdb word : no word found with fromPos=%d",
                     record.From());
      return kPandPFailure;
    }
    if (word >= next_phrase_) KX_TRY(StartPhrase(record, word));
    const u32 pause = PauseBehind(word);
    if (!HasExternalPause(record)) KX_TRY(SetPause(record, pause));
    KX_TRY(UpdateNluField(record, word));
    const u32 prominence = u32(sentence_[word].prominence);
    KX_PANDP_TRACE(work_, "updating WordRecord[%u] word[%zu] LD_W_PRM -> %u dur=%u",
                   u32{record.id()}, word, prominence, pause);
    return record.Set(LD_W_PRM, tts_kx_QZ_utoa(prominence));
  }

  ErrorCode StartPhrase(Word record, size_t first) {
    size_t last = first;
    while (last + 1 < sentence_.size() && !EndsPhrase(sentence_[last])) ++last;
    next_phrase_ = last + 1;
    const bool is_final = next_phrase_ == sentence_.size();
    phrase_type_ = is_final ? sentence_.phrase_type().value_or(kStatementPhrase) : kInnerPhrase;

    PhraseRecord phrase{record.From(), is_final ? sentence_[last].to : sentence_[last + 1].from,
                        kFirstPhrase, kSentencePause, phrase_type_};
    if (first > 0) {
      const bool weak = sentence_[first - 1].boundary == BoundaryType::kWeak;
      phrase.priority = weak ? kPhraseWithoutPause : kPhraseAfterPause;
      phrase.pause = PauseBehind(first - 1);
    }
    if (params_ != nullptr) {
      KX_PANDP_TRACE(work_, "Phrase lingdb=%zu,%zu PHRTYPE=%.*s BNDTYPE=%d internal word %zu,%zu",
                     phrase.from, phrase.to, KX_SV(phrase.type), phrase.priority, first, last);
    }
    Word created;
    return hlp_InsertWordPhrase(record, phrase, created);
  }

  u32 PauseBehind(size_t word) const {
    if (params_ == nullptr) KX_PANDP_TRACE(work_, "the parameter %s is ready", "pandpRules");
    if (sentence_[word].boundary != BoundaryType::kStrong || word + 1 == sentence_.size()) return 0;
    return params_ != nullptr ? PauseOfDomain(word) : PauseOfPunctuation(sentence_.Ort(word));
  }

  u32 PauseOfDomain(size_t word) const {
    const NamedNumber* domain = work_.rules.pause_domains.GetElemAt(sentence_[word].pause_domain);
    if (domain == nullptr) return 0;
    return FindDomainPause(*params_, domain->condition).value_or(domain->value.integer);
  }

  static u32 PauseOfPunctuation(std::string_view ort) {
    if (tts_kx_doesWordEndInComma(ort)) return kPauseAtComma;
    return ort.ends_with('.') ? kPauseAtFullStop : kPauseWithoutPunctuation;
  }

  // To be asked for every word in turn.
  ErrorCode ChunkTag(size_t word, Text& tag) {
    const Text label = sentence_.Chunk(word).label;
    if (label) chunk_ = WithoutPartSuffix(*label);
    if (!chunk_) return kOk;
    return sentence_.Store({chunk_ == kOutsideTag ? ""
                            : label               ? kBeginTag
                                                  : kInsideTag,
                            *chunk_},
                           tag);
  }

  ErrorCode UpdateNluField(Word record, size_t word) {
    Text chunk_tag;
    KX_TRY(ChunkTag(word, chunk_tag));
    const std::pair<std::string_view, Text> values[] = {
        {"POS", sentence_.PlainPos(word)},
        {"PHR", chunk_tag},
        {"COMP", work_.rules.use_compound ? Text() : sentence_[word].compound_tag}};
    mrblstring& nlu = work_.scratch;
    KX_TRY(nlu.Assign(record.Text(LD_W_NLU)));
    for (const auto& [key, value] : values) {
      if (value && !value->empty()) KX_TRY(tts_kx_hlp_NLUStrSet(nlu, key, *value));
    }
    KX_PANDP_TRACE(work_, "updating WordRecord[%u] word[%zu] LD_W_NLU %s -> %s", u32{record.id()},
                   word, record.CStr(LD_W_NLU), nlu.CStr());
    return record.Set(LD_W_NLU, nlu);
  }

  PandPWork& work_;
  PandPSentence& sentence_;
  const ParamContainer* params_;
  size_t next_phrase_ = 0;  // its first word
  std::string_view phrase_type_;
  Text chunk_;  // the name of the last one that has started
};

}  // namespace

ErrorCode tts_kx_updateLingdb(PandPWork& work, const ParamContainer& params,
                              const Sentence& target) {
  Writer writer(work, &params);
  KX_TRY(writer.Write(target));
  if (writer.last_phrase_type() != kQuestionPhrase) TurnLastQuestionMarkIntoFullStop(target);
  return kOk;
}

// No rule chooses a phrase type here, so none calls for a falling tone and a question mark stays.
ErrorCode tts_kx_updateLingdbCrfPhrasing(PandPWork& work, const Sentence& target) {
  return Writer(work, nullptr).Write(target);
}

}  // namespace kx::prosody::pandp
