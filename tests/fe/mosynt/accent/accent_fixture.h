// Runs accent phrasing through the calls of the phrasing stage, word by word.
#pragma once

#include <chrono>

#include "datakit/mosynt/accent_rules_writer.h"
#include "fe/mosynt/accent/accent_facade.h"
#include "tests/support/dictionary/test_dictionaries.h"
#include "tests/support/mosynt/test_analyser.h"

namespace kx::mosynt {

struct AccentFixture : test::TestAnalyser {
  struct Word {
    std::string phones;
    char punct_after = 0;
  };

  // Accents by word, strengths and phrase types by position, the end included.
  struct Result {
    std::vector<i32> accents;
    std::vector<i32> strengths;
    std::vector<std::string> types;

    bool operator==(const Result&) const = default;
  };

  // Takes a sentence through one life of the state: start, insertion, phrasing, finish. The leaves
  // of the tree have to count positions as the inserted words do, and kb may be null to run
  // without rules.
  Result Phrase(const std::vector<Word>& words, const std::string& tree,
                const KbAccPhr* kb = nullptr) {
    // Built anew for each call, so entries for language have to be written before it.
    test::TestDictionaries dictionaries(install, language);
    MosyntAccPhrState state;
    EXPECT_OK(tts_kx_mosynt_StartAccentPhrasing(env, dictionaries.view(), symtab, kb, &state));
    state.settings.trace_level = trace_level;
    for (i32 w = 0; w < i32(words.size()); ++w) {
      // Word w spans positions w to w + 1, and its punctuation sits at the end, w + 1.
      EXPECT_OK(tts_kx_mosynt_InsertAccPhrTermWord(env, state, w, w + 1, u16(w), words[w].phones));
      if (words[w].punct_after != 0) {
        EXPECT_TRUE(tts_kx_mosynt_IsPunctChar(&state, words[w].punct_after));
        EXPECT_OK(tts_kx_mosynt_InsertAccPhrPunct(state, w + 1, words[w].punct_after));
      }
    }
    EXPECT_OK(tts_kx_mosynt_DoAccentPhrasing(env, state, tree));
    Result result;
    commands.assign(words.size() + 1, {});
    // There is one position more than there are words: the last has no word but may have a
    // boundary. Two words thus give two accents and three strengths.
    for (i32 position = 0; position <= i32(words.size()); ++position) {
      if (const SentTermWord* word = state.data->SentTermWordData(position)) {
        result.accents.push_back(word->accent);
      }
      for (const CommandEle& command : state.data->GetSentTermCommList(position)) {
        commands[size_t(position)].push_back({u32(command.kind), command.value});
      }
      const SentTermBound* bound = state.data->SentTermBoundData(position);
      // -9 marks a missing boundary and keeps the index equal to the position.
      result.strengths.push_back(bound != nullptr ? bound->strength : -9);
      result.types.push_back(std::string(tts_kx_mosyntkbaccphr_PhraseTypeToString(
          bound != nullptr ? bound->phrase_type : MosyntPhraseType::kNone)));
    }
    // Has to be read before the state is finished.
    last_prominence = tts_kx_mosynt_GetWordProminence(&state, 0);
    tts_kx_mosynt_FinishAccentPhrasing(&state);
    return result;
  }

  // Nouns and verbs by turns, all in one phrase.
  static std::pair<std::vector<Word>, std::string> LongSentence(int length) {
    // length has to be at least 1, as back() needs a word. For 2 the tree is
    // S()[N()<0,1>,V()<1,2>].
    std::vector<Word> words(length, Word{"ka.ta"});
    words.back().punct_after = '.';
    std::string tree = "S()[";
    for (int w = 0; w < length; ++w) {
      tree += (w > 0 ? "," : "") + std::string(w % 2 == 0 ? "N" : "V") + "()<" + std::to_string(w) +
              "," + std::to_string(w + 1) + ">";
    }
    return {words, tree + "]"};
  }

  // In milliseconds.
  template <class Run>
  static long Time(Run run) {
    // The steady clock is not moved by changes of the system time; parts of a millisecond are
    // dropped.
    const auto start = std::chrono::steady_clock::now();
    run();
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start)
                    .count());
  }

  datakit::DictionaryWriter language;
  i32 trace_level = kTraceOff;
  // Kind and value of each command, by position.
  std::vector<std::vector<std::pair<u32, i32>>> commands;
  u16 last_prominence = 0;
};

// Lets the test framework print a Result when a comparison fails.
inline std::ostream& operator<<(std::ostream& out, const AccentFixture::Result& result) {
  out << "accents";
  for (const i32 accent : result.accents) out << ' ' << accent;
  out << " strengths";
  for (const i32 strength : result.strengths) out << ' ' << strength;
  out << " types";
  for (const std::string& type : result.types) out << " '" << type << "'";
  return out;
}

}  // namespace kx::mosynt
