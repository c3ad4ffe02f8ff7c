// One normalisation stage on a test's own dictionary and grammar.
#pragma once

#include <gmock/gmock.h>

#include "tests/support/rules/test_rules.h"
#include "tests/support/stage_harness.h"

namespace kx::test {

using Lines = std::vector<std::string>;

// Runs one stage over a sentence that the test writes itself. Open builds the dictionaries and the
// rules from what the test has filled in, then adds and starts the stage. Process runs it and
// leaves the outcome in the harness, where the accessors for tokens, markers and growth read it.
// Open must come first, because the rules that growth asks do not exist before it.
inline MarkerT WordAt(u32 position) {
  return {.type = MARKER_WORD, .ref_pos = position, .cur_pos = position};
}

inline TokenSpec Region(size_t from, size_t to, const char* tag = "normal") {
  return {TOKEN_USER_TN, from, to, {{LD_T_TNTAG, tag}}};
}

inline TokenSpec Match(size_t from, size_t to, std::string spoken, TokenSpec::Fields more = {}) {
  more.insert(more.begin(), {{LD_T_TNTAG, "_NUM_"}, {LD_T_NORM, spoken}});
  return {TOKEN_INT_TN, from, to, more};
}

class StageFixture : public testing::Test {
 protected:
  // Members are destroyed in reverse order, so the rules and dictionaries go before the harness.
  // The stages that use them must be closed by then.
  ~StageFixture() override { harness.CloseStages(); }

  // Uses what `language` holds by now.
  void Open(GetInterfaceFunction stage, std::string_view grammar = "") {
    dictionaries.emplace(harness, language);
    rules.emplace(harness, grammar);
    harness.log.SetLevel(kLogDetail);
    ASSERT_OK(harness.AddStage(stage));
    ASSERT_OK(harness.Start());
  }

  ErrorCode Process() {
    ProcessResult result;
    return harness.Process(result);
  }
  ErrorCode Process(const SentenceSpec& spec) {
    // Events checked after this call thus belong to this sentence and not to an earlier one.
    harness.log.Clear();
    WriteSentence(sentence(), spec);
    return Process();
  }

  // Refuses each allocation in turn, to a fresh stage, since a used one keeps its buffers. A run
  // answers that memory ran out, or else leaves what `check` expects.
  void ProcessWithEachAllocationRefused(GetInterfaceFunction stage, const SentenceSpec& spec,
                                        const std::function<void()>& check) {
    for (size_t refused = 1;; ++refused) {
      harness.CloseStages();
      ASSERT_OK(harness.AddStage(stage));
      ASSERT_OK(harness.Start());
      WriteSentence(sentence(), spec);
      // Set only after the start and the writing of the sentence, so that the refusal falls into
      // Process.
      harness.heap.FailAllocation(refused);
      const ErrorCode result = Process();
      const bool reached = harness.heap.has_failed();
      harness.heap.FailAllocation(0);
      SCOPED_TRACE(refused);
      // An error other than lack of memory lands here too and fails, whether or not an allocation
      // was refused.
      if (!reached || !result.Is(Reason::kOutOfMemory)) {
        ASSERT_OK(result);
        check();
      }
      if (reached) continue;
      // The loop ends with the first number that no allocation reaches. Ending at 1 would mean
      // that nothing was refused at all.
      EXPECT_GT(refused, 1);
      return;
    }
  }

  Sentence sentence() const { return harness.sentence(); }
  Lines markers() const { return DescribeMarkers(sentence().Markers()); }
  i32 growth() const {
    u32 count = 0;
    EXPECT_OK(rules->view().GetInsertedBytes(InsertedBytes::kRunning, count));
    return i32(count);
  }

  StageHarness harness;
  datakit::DictionaryWriter language;
  std::optional<TestDictionaries> dictionaries;
  std::optional<TestRules> rules;
};

}  // namespace kx::test
