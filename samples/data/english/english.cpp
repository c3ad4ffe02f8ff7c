#include "samples/data/english/english.h"

#include "datakit/grammar/assembler.h"
#include "datakit/input/escape_writer.h"
#include "datakit/input/sentence_writer.h"
#include "datakit/input/word_writer.h"
#include "datakit/phoneme_map_writer.h"
#include "datakit/tokens/token_writer.h"
#include "samples/data/english/dictionary.h"
#include "samples/data/english/phonemes.h"
#include "samples/data/english/source_file.h"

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

datakit::Bytes WriteSentenceEnds() {
  datakit::SentenceEnds ends;
  for (const std::string& pattern : ReadLines("sentence_ends.txt")) ends.After(pattern);
  return ends.Before(R"(\n\r?\n)").PhraseBoundaries(",;:.").Write();
}

}  // namespace

void AddEnglish(const Install& install) {
  install.AddData("pp/text/parser/enu", datakit::StandardEscapes().Write());
  install.AddData("pp/sent/parser/enu", WriteSentenceEnds());
  install.AddData("pp/word/parser/enu", datakit::WordBreaks().Write());
  install.AddData("dct/enu", WriteDictionary());
  install.AddData("sysdct", WriteSystemDictionary());
  install.AddData("depes/enu", datakit::AssembleGrammar(ReadSource("grammar.txt")));
  install.AddData("tokentn/enu", datakit::WriteTokenRules(
                                     datakit::ParseTokenRules(ReadSource("token_rules.txt"))));
  install.AddData("phonmap/enu", WritePhonemeMap());
  install.AddNotice("festlex-cmu",
                    "The dictionary is converted, with words, endings and stress levels added.");
}

}  // namespace kx::samples
