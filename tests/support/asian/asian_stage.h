// The real text, sentence and word parsers on a language that is written without blanks.
//
//   AsianStage stage;
//   ASSERT_OK(stage.Open("pp/wparser_dag", tts_kx_wparserDag_GetInterface, language));
//   const ParsedText parsed = stage.Parse("你好~\\pause=10\\世界");   // "~" stands for ESC
//   EXPECT_THAT(parsed.sources, ElementsAre("你好", "世界"));
#pragma once

#include <optional>

#include "datakit/input/word_writer.h"
#include "tests/support/dictionary/test_dictionaries.h"
#include "tests/support/stage_harness.h"

namespace kx::test {

struct ParsedText {
  // Those of one type: the strings, or the values in decimal.
  std::vector<std::string> Arguments(MarkerType type) const;

  std::string text;  // each sentence ends with a NUL
  std::vector<MarkerT> markers;
  // For each MARKER_WORD, what it cuts out of that text and out of the caller's.
  std::vector<std::string> words;
  std::vector<std::string> sources;
};

class AsianStage : public StageHarness {
 public:
  static constexpr size_t kWordParser = 2;  // the index of that stage

  ~AsianStage() { CloseStages(); }

  // `language` needs the settings "transcoder" and "translitdef" and a dictionary "word". Without
  // `breaks` the regions are those of datakit::AsianWordBreaks.
  ErrorCode Open(const char* name, GetInterfaceFunction implementation,
                 const datakit::DictionaryWriter& language,
                 std::optional<datakit::WordBreaks> breaks = {});

  ParsedText Parse(std::string text);

  TestDictionaries& dictionaries() { return *dictionaries_; }

 private:
  std::optional<TestDictionaries> dictionaries_;
};

}  // namespace kx::test
