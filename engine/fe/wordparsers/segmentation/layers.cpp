/*
 * Turns a sentence into parallel layers, feeds them to the grammar and reads the result back.
 * Build alternates gaps and words in text order, and AppendColumn pads the cells of a syllable so
 * that a character position means the same column in each layer. RunGrammar needs a finished
 * Build; in the pinyin form it also checks that the two layers it gets back still agree.
 */
#include "fe/wordparsers/segmentation/layers.h"

#include "common/text/utf8.h"

namespace kx::wordseg {
namespace {

bool CheckAlignment(LayerPair layers, const Log& log) {
  // The keys hold one byte for each column, so their size can be compared with the character count
  // of the texts.
  if (layers.keys.size() != tts_kx_Utf8_LengthInUtf8chars(layers.texts)) {
    log.OutPublic(Event::kLayerLengthsDiffer);
    return false;
  }
  size_t at = 0;
  for (const char key : layers.keys) {
    if ((key == ' ' || key == kSyllableJoint) && CharAt(layers.texts, at) != key) {
      log.OutPublic(Event::kLayerBoundariesDiffer);
      return false;
    }
    at = tts_kx_utf8_GetNextUtf8Offset(layers.texts, at);
  }
  return true;
}

}  // namespace

ErrorCode SegLayers::Build(const SegSentence& sentence) {
  form_ = sentence.form;
  for (mrblstring& layer : layers_) layer.Clear();
  size_t end = 0;
  for (const WordDef& word : sentence.words) {
    const size_t start = sentence.Offset(word);
    KX_TRY(AppendGap(sentence, end, start));
    KX_TRY(AppendWord(sentence, word));
    end = start + word.orthography.size();
    for (const mrblstring& layer : used()) {
      if (layer.size() > kMaxTextBytes) return kModule.Error(Reason::kBadArgument);
    }
  }
  return AppendGap(sentence, end, sentence.text.size());
}

ErrorCode SegLayers::AppendColumn(Column column) {
  // Emptied so that a hex group which is not sent to the grammar cannot widen the column.
  if (form_ == Form::kCharacters) column[kHex] = "";
  size_t width = 0;
  // With 1754, ma5, PART and final the widths are 4, 3, 4 and 5: the column is 5 wide, and the
  // first three cells get 1, 2 and 1 fillers.
  for (const std::string_view piece : column)
    width = std::max(width, tts_kx_Utf8_LengthInUtf8chars(piece));
  for (size_t layer = 0; layer < kLayerCount; ++layer) {
    KX_TRY(layers_[layer].Append(column[layer]));
    KX_TRY(layers_[layer].AppendRepeated(kLayerFiller,
                                         width - tts_kx_Utf8_LengthInUtf8chars(column[layer])));
  }
  return kOk;
}

ErrorCode SegLayers::AppendGap(const SegSentence& sentence, size_t start, size_t end) {
  if (start >= end) return kOk;
  const std::string_view text = Slice(sentence.text, start, end - start);
  mrblstring& codes = layers_[form_ == Form::kPinyin ? kHex : kSyllables];
  const size_t before = codes.size();
  KX_TRY(AppendPerCharacter(codes, text, Slice(sentence.regions, start)));
  if (form_ == Form::kPinyin) KX_TRY(layers_[kSyllables].Append(text));
  // One code was added for each character, not for each byte, so the growth of that layer is the
  // number of columns to fill here.
  KX_TRY(layers_[kPartOfSpeech].AppendRepeated(' ', codes.size() - before));
  return layers_[kAttribute].AppendRepeated(' ', codes.size() - before);
}

ErrorCode SegLayers::AppendWord(const SegSentence& sentence, const WordDef& word) {
  std::string_view rest = word.orthography;
  for (size_t index = 0; index < word.syllable_count; ++index) {
    // A lone syllable is taken whole, because SyllableLength would give 0 for text that is not
    // pinyin.
    const std::string_view syllable =
        word.syllable_count == 1 ? rest : rest.substr(0, SyllableLength(rest, form_));
    rest.remove_prefix(syllable.size());
    if (syllable.size() > kMaxSyllableBytes) {
      return sentence.log.Fail(Event::kTooLong, Reason::kFailure,
                               {"trying to handle pinyin word length", syllable.size(),
                                "chinese word", &word - sentence.words.data()});
    }
    const std::string_view hex =
        word.bopomofo || word.single_character ? word.hex : word.Group(index);
    if (index == 0) {
      KX_TRY(AppendColumn({hex, syllable, word.part_of_speech, word.attribute}));
    } else {
      const std::string_view joint(&kSyllableJoint, 1);
      // The cells left out are empty and get filler. Part of speech and attribute thus stand only
      // in the column of the word's first syllable.
      KX_TRY(AppendColumn({joint, joint}));
      KX_TRY(AppendColumn({hex, syllable}));
    }
  }
  return kOk;
}

ErrorCode SegLayers::RunGrammar(const RuleEngine& rules, const Log& log, LayerPair& result,
                                bool& consistent) const {
  // Layers are numbered from the first one in use: in the character form the syllables are layer 0
  // and three layers are sent.
  for (u16 layer = 0; layer < used().size(); ++layer) {
    KX_LOG(log, kLogDetail, "IN  L%d: %s", layer + 1, used()[layer].CStr());
    KX_TRY(rules.SetLayer(layer, used()[layer]));
  }
  KX_TRY(log.Report(rules.ExecModule(kGrammar), Event::kGrammarFailed, {"functionName", kGrammar}));
  KX_TRY(rules.GetLayer(0, result.keys));
  result.texts = result.keys;
  consistent = true;
  if (form_ == Form::kCharacters) return kOk;

  KX_TRY(rules.GetLayer(1, result.texts));
  KX_LOG(log, kLogDetail, "OUT L1: %.*s", KX_SV(result.keys));
  KX_LOG(log, kLogDetail, "OUT L2: %.*s", KX_SV(result.texts));
  consistent = CheckAlignment(result, log);
  return kOk;
}

}  // namespace kx::wordseg
