// The morpho-syntactic analyser's symbol tables, lexicon, word grammar and transducers, each loaded
// from the input and used with the fixed sample of the others.
#include "datakit/mosynt/lexicon_writer.h"
#include "datakit/mosynt/transducer_writer.h"
#include "fe/mosynt/transducer/sentence_phonology.h"
#include "fe/mosynt/words/word_analysis.h"
#include "fuzz/target.h"
#include "tests/support/mosynt/test_analyser.h"

namespace kx::fuzz {
namespace {

using namespace mosynt;
using datakit::AnalyserFile;

// Word analysis, word phonology, and the three steps of sentence phonology.
constexpr u32 kSequenceCount = 5;

// Symbols, a morpheme lexicon, a word grammar and transducers; each target replaces one file by its
// input.
struct Knowledge {
  datakit::SymbolTables symbols;
  AnalyserFile lexicon;
  AnalyserFile grammar;
  AnalyserFile transducers;
  std::vector<AnalyserFile> symbol_files;
};

const Knowledge& Sample() {
  static const Knowledge knowledge = [] {
    Knowledge k;
    datakit::SymbolTables& s = k.symbols;
    for (char letter = 'a'; letter <= 'e'; ++letter) {
      s.Phone({letter});
      s.Grapheme({letter});
    }
    const int noun = s.Constituent("N");
    const int plural = s.Constituent("PL");
    k.lexicon =
        datakit::WriteLexicon(datakit::LexiconKind::kMorphemes,
                              {{"bad", noun, "bad"}, {"ba", noun, "ba"}, {"d", plural, "d"}});
    k.grammar = datakit::WriteWordGrammar({.start = 0,
                                           .final = 9,
                                           .transitions = {{0, 1, noun, 2}, {1, 2, plural, 1}},
                                           .epsilons = {{1, 9, 0}, {2, 9, 0}, {1, 1, 3}},
                                           .buckets = 3});

    // Two-level rules that relate each letter to itself and let "e" stand for nothing; rules
    // that take "a" to "b"; and a mapping in the mode of accent levels.
    datakit::Transducer two_level;
    two_level.pairs.push_back({s.Grapheme("#"), s.Grapheme("#")});
    for (char letter = 'a'; letter <= 'e'; ++letter) {
      two_level.pairs.push_back({s.Grapheme({letter}), s.Grapheme({letter})});
    }
    two_level.pairs.push_back({s.Grapheme("e"), 0});
    two_level.next = {std::vector<int>(two_level.pairs.size(), 1)};
    datakit::Transducer rules{.buckets = 2};
    for (const std::string name : {"&", "#", "_", ".", "*", "+", "'", "a", "b", "c"}) {
      rules.pairs.push_back({s.Phone(name), s.Phone(name)});
    }
    rules.pairs.push_back({s.Phone("a"), s.Phone("b")});
    rules.pairs.push_back({s.Phone("{*}"), s.Phone("{*}")});
    rules.pairs.push_back({0, s.Phone("c")});
    rules.next = {std::vector<int>(rules.pairs.size(), 1), std::vector<int>(rules.pairs.size(), 2)};
    rules.next[0].back() = 2;
    datakit::Transducer levels = rules;
    levels.mode = 1;
    for (const std::string name : {"{#PB-S}", "{#PB-W}", "{#ACC0}", "{#ACC2}"}) {
      levels.pairs.push_back({s.Phone(name), s.Phone(name)});
    }
    levels.next = {std::vector<int>(levels.pairs.size(), 1)};
    k.transducers = datakit::WriteTransducers(
        {{0, {two_level}}, {1, {rules, levels}}, {2, {rules}}, {3, {}}, {4, {levels, rules}}});
    k.symbol_files = s.Write();
    return k;
  }();
  return knowledge;
}

// The sample's knowledge with the file of `file`'s name replaced by the input.
struct AnalyserInstall : test::TestAnalyser {
  AnalyserInstall(const AnalyserFile& file, ByteSpan input) {
    for (const AnalyserFile& symbols : Sample().symbol_files) Add(symbols);
    Add(Sample().lexicon);
    Add(Sample().grammar);
    Add(Sample().transducers);
    Add({file.short_name, Copy(input)});
  }

  // Loads the knowledge and analyses a few words; false when something does not load.
  bool AnalyseWords() {
    if (symtab.LoadData(install.rsrc(), true).failed() ||
        lexicon.InitLex(install.rsrc(), LexKind::kMorphemes).failed() ||
        grammar.LoadData(install.rsrc()).failed() || fsts.LoadData(install.rsrc()).failed())
      return false;
    FstSeq two_level;
    if (fsts.getFSTSeq(0, two_level).failed()) return true;
    // The one lexicon serves for full forms and sub-morphemes too.
    const KbLex* const morphemes[] = {&lexicon};
    const WordKnowledge knowledge{.symtab = symtab,
                                  .full_forms = morphemes,
                                  .morphemes = morphemes,
                                  .sub_morphemes = &lexicon,
                                  .two_level = two_level,
                                  .grammar = grammar};
    for (const std::string_view word : {"bad", "baed", "bada", "", "dd"}) {
      Vector<MosyntOutItem> items(env.heap());
      bool found = false;
      tts_kx_mosyntwordana_ParseWord(env, kTraceDetails, knowledge, true, word,
                                     {.full_forms = true, .sub_morphemes = true}, found, items)
          .Ignore();
    }
    return true;
  }

  // Runs every sequence over a phone list with boundaries of each kind.
  void Transduce() {
    PhonList input(env.heap());
    if (tts_kx_mosyntdata_StringToPhonoPhonList(env, symtab, PhonNotation::kPhonological,
                                                "'ab.c a#'2b a", "", input)
            .failed())
      return;
    TransDesc desc(env, kTraceDetails, symtab);
    for (u32 id = 0; id < kSequenceCount; ++id) {
      FstSeq sequence;
      if (fsts.getFSTSeq(id, sequence).failed()) continue;
      for (const PhoneAlphabet alphabet : {PhoneAlphabet::kAnalyser, PhoneAlphabet::kIpaAccents}) {
        PhonList out(env.heap());
        tts_kx_mosynttrans_SeqTransducePhonList(desc, TraceTag::kWordPhonology, input.span(), out,
                                                alphabet, sequence, -1, false, "rules")
            .Ignore();
      }
    }
    FstSeq phonology, to_phonetic, adaptation;
    if (fsts.getFSTSeq(2, phonology).failed() || fsts.getFSTSeq(3, to_phonetic).failed() ||
        fsts.getFSTSeq(4, adaptation).failed())
      return;
    PhonList out(env.heap());
    tts_kx_mosyntsentpho_TreatSentPho(env, kTraceOff, symtab, {phonology, to_phonetic, adaptation},
                                      input.span(), out)
        .Ignore();
  }

  KbLex lexicon;
  KbWGram grammar;
  KbFst fsts;
};

Target WordGrammarTarget() {
  const auto seeds = [] { return std::vector<Bytes>{Sample().grammar.bytes}; };
  return {"mosynt_wgram", seeds, [](ByteSpan input) {
            AnalyserInstall analyser(Sample().grammar, input);
            analyser.AnalyseWords();
          }};
}

Target TransducerTarget() {
  const auto seeds = [] { return std::vector<Bytes>{Sample().transducers.bytes}; };
  return {"mosynt_fsts", seeds, [](ByteSpan input) {
            AnalyserInstall analyser(Sample().transducers, input);
            if (analyser.AnalyseWords()) analyser.Transduce();
          }};
}

Target LexiconTarget() {
  const auto seeds = [] { return std::vector<Bytes>{Sample().lexicon.bytes}; };
  return {"mosynt_lexicon", seeds, [](ByteSpan input) {
            AnalyserInstall analyser(Sample().lexicon, input);
            analyser.AnalyseWords();
          }};
}

// The input's first byte chooses the table that the rest replaces.
Target SymbolTableTarget() {
  const auto seeds = [] {
    std::vector<Bytes> files;
    for (size_t i = 0; i < Sample().symbol_files.size(); ++i) {
      files.push_back({u8(i)});
      files.back().insert(files.back().end(), Sample().symbol_files[i].bytes.begin(),
                          Sample().symbol_files[i].bytes.end());
    }
    return files;
  };
  return {"mosynt_symbols", seeds, [](ByteSpan input) {
            if (input.empty()) return;
            const std::vector<AnalyserFile>& tables = Sample().symbol_files;
            AnalyserInstall analyser(tables[input[0] % tables.size()], input.subspan(1));
            if (analyser.AnalyseWords()) analyser.Transduce();
          }};
}

const Registration kRegistration([] {
  return Targets{LexiconTarget(), SymbolTableTarget(), TransducerTarget(), WordGrammarTarget()};
});

}  // namespace
}  // namespace kx::fuzz
