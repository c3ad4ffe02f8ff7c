#include "samples/data/english/english.h"

#include "datakit/input/escape_writer.h"
#include "datakit/input/sentence_writer.h"
#include "datakit/input/word_writer.h"
#include "datakit/phoneme_map_writer.h"
#include "samples/data/english/phonemes.h"

namespace kx::samples {
namespace {

datakit::Bytes WritePhonemeMap() {
  datakit::PhonemeMap map{
      "enu", {{{kSyllableBoundary}, "."}, {{kPrimaryStress}, "'"}, {{kSecondaryStress}, "'2"}}};
  for (const Phoneme& phoneme : kPhonemes) {
    map.pairs.emplace_back(std::string{phoneme.code}, phoneme.symbol);
  }
  return datakit::WritePhonemeMaps({map});
}

}  // namespace

void AddEnglish(const Install& install) {
  install.AddData("pp/text/parser/enu", datakit::StandardEscapes().Write());
  install.AddData("pp/sent/parser/enu", datakit::StandardSentenceEnds().Write());
  install.AddData("pp/word/parser/enu", datakit::WordBreaks().Write());
  install.AddData("phonmap/enu", WritePhonemeMap());
  install.AddNotice("festlex-cmu",
                    "The dictionary is converted, with words, endings and stress levels added.");
}

}  // namespace kx::samples
