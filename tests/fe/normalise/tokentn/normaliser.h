// The token normaliser on a test's own rules, dictionary and grammar.
#pragma once

#include <gmock/gmock.h>

#include "datakit/tokens/token_writer.h"
#include "fe/normalise/tokentn/tokentn.h"
#include "tests/support/rules/test_rules.h"
#include "tests/support/stage_harness.h"

namespace kx::test {

using Blocks = std::vector<datakit::TokenBlock>;

// Drives the token normaliser from a test's rules to text that can be compared. Open writes the
// rules to a file and adds the stage that reads it. Normalise joins the regions into one sentence,
// tokenises it, marks each region with a record and runs the stage. Spoken does the same and reads
// the tokens back. Opening again closes the old stage first, so one object can go through many
// rule files.
struct Region {
  std::string tag;
  std::string text;
};

// A source of these rules in the default domain of the language.
inline Blocks NormalRules(const std::string& rules) {
  return datakit::ParseTokenRules("block enu\ndomain normal default\n" + rules);
}

class Normaliser : public StageHarness {
 public:
  explicit Normaliser(std::string_view grammar = "layers 2",
                      const datakit::DictionaryWriter& language = {})
      : dictionaries_(*this, language), rules_(*this, grammar) {}
  // Members are destroyed before the base class, so the stages have to close here, while the
  // dictionaries and rules they use still exist.
  ~Normaliser() { CloseStages(); }

  ErrorCode OpenFile(ByteSpan file) {
    CloseStages();
    AddData("tokentn/enu", file);
    return AddStage(tts_kx_tokentn_GetInterface);
  }
  ErrorCode Open(const Blocks& blocks) { return OpenFile(datakit::WriteTokenRules(blocks)); }

  // Tokenises the regions' text, with each region's record behind its first token.
  ErrorCode Prepare(const std::vector<Region>& regions) {
    KX_TRY(Start());
    SentenceSpec spec;
    for (const Region& region : regions) spec.text += region.text;
    WriteSentence(sentence(), spec);
    KX_TRY(dictionaries_.view().Tokenize(lingdb(), {}));
    size_t from = 0;
    Token token = sentence().FirstToken();
    // The walk goes on from the record inserted last to the first token at or behind the start of
    // the region.
    for (const Region& region : regions) {
      while (token.From() < from) token = token.Next();
      const size_t to = from + region.text.size();
      // exchange passes the region's start and moves `from` to its end for the next round. `token`
      // becomes the new record, which the next line tags.
      KX_TRY(token.InsertAfter(TOKEN_USER_TN, std::exchange(from, to), to, token));
      KX_TRY(token.Set(LD_T_TNTAG, region.tag));
    }
    return kOk;
  }

  ErrorCode Normalise(const std::vector<Region>& regions) {
    KX_TRY(Prepare(regions));
    // Starts with a value other than the expected one, so that RESULTS_FULL has to come from the
    // stage.
    ProcessResult result = RESULTS_NONE_NEED_MORE_INPUT;
    KX_TRY(Process(result));
    EXPECT_EQ(result, RESULTS_FULL);
    return kOk;
  }
  ErrorCode Normalise(const char* text) { return Normalise({{"normal", text}}); }

  // The text with each normalised token's spoken form in brackets.
  std::string Spoken(const std::vector<Region>& regions) {
    EXPECT_OK(Normalise(regions));
    std::string text;
    // A match's record has taken the place of its basic tokens, so its written text does not
    // appear again beside the brackets.
    for (const Token token : sentence().Tokens()) {
      if (token.Is(TOKEN_INT_TN)) text += "[" + std::string(token.Text(LD_T_NORM)) + "]";
      if (IsBasicTokenType(token.Type())) text += token.Orthography();
    }
    return text;
  }
  std::string Spoken(const std::string& text) { return Spoken({{"normal", text}}); }

 private:
  TestDictionaries dictionaries_;
  TestRules rules_;
};

}  // namespace kx::test
