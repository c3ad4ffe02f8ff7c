// The phrasing stage with the services that it needs.
#pragma once

#include <gmock/gmock.h>

#include "fe/prosody/phrasing/fe_phrasing.h"
#include "tests/support/rules/test_rules.h"
#include "tests/support/stage_harness.h"

namespace kx::test {

struct PhrasingTest : testing::Test {
  PhrasingTest() {
    EXPECT_OK(harness.params().ParamSetStr("voice", "Ann"));
    EXPECT_OK(harness.params().ParamSetStr("fecfg", "std"));
  }
  // Members are destroyed after this body and in reverse order, so the stages close while the
  // dictionaries and rules that they were started with still exist.
  ~PhrasingTest() override { harness.CloseStages(); }

  // Fill `language` and add data first.
  void OpenServices(std::string_view grammar = "layers 3") {
    dictionaries.emplace(harness, language);
    rules.emplace(harness, grammar);
  }
  void Open(std::string_view grammar = "layers 3") {
    OpenServices(grammar);
    ASSERT_OK(harness.AddStage(tts_kx_fe_phrasing_GetInterface));
    ASSERT_OK(harness.Start());
  }

  // The result starts as a value other than the expected one, so a stage that leaves it untouched
  // fails the check. An error returns before the check, which lets callers compare the code alone.
  ErrorCode Process() {
    ProcessResult result = RESULTS_NONE_NEED_MORE_INPUT;
    KX_TRY(harness.Process(result));
    EXPECT_EQ(result, RESULTS_FULL);
    return kOk;
  }

  // Phrases the sentence. Each phrase record reads "(type priority pause)", and a word with a pause
  // "word/pause".
  std::string Phrase(const SentenceSpec& spec) {
    WriteSentence(harness.sentence(), spec);
    EXPECT_OK(Process());
    std::string text;
    for (const Word record : harness.sentence().Words()) {
      // A phrase record shows its pause even at 0, as in "(T 0 0)", while a spoken word leaves a 0
      // out: 300 gives "the/300", 0 gives "the". Trim removes the space that each item starts
      // with.
      const std::string pause = std::to_string(record.Get(LD_W_SILDUR));
      if (record.Is(WORD_PHRASE)) {
        text += " (" + std::string(record.Text(LD_W_TNTAG)) + " " +
                std::to_string(record.Get(LD_W_PRIORITY)) + " " + pause + ")";
      } else if (record.IsSpoken()) {
        text += " " + std::string(record.Orthography()) + (pause != "0" ? "/" + pause : "");
      }
    }
    return std::string(Trim(text));
  }

  StageHarness harness;
  datakit::DictionaryWriter language;
  std::optional<TestDictionaries> dictionaries;
  std::optional<TestRules> rules;
};

}  // namespace kx::test
