// The text parser on a harness. In the tests' texts "~" stands for ESC.
#pragma once

#include <gmock/gmock.h>

#include "datakit/input/escape_writer.h"
#include "fe/input/text/text_parser.h"
#include "tests/support/stage_harness.h"

namespace kx::test {

// Show puts ~ back for ESC, so a sequence that stays text compares equal to its source as written.
inline std::string WithEscapes(std::string text) {
  std::replace(text.begin(), text.end(), '~', kEscape);
  return text;
}

class ParserFixture : public testing::Test {
 protected:
  struct Output {
    std::string text;
    std::vector<IntMarkerT> markers;
  };

  // The language and the file have to be in place before AddStage, which loads the data while the
  // stage opens. The upper-case ENU leads to the lower-case file name.
  void Open(const datakit::Bytes& file = datakit::StandardEscapes().Write()) {
    ASSERT_OK(harness.params().ParamSetStr("langcode", "ENU"));
    harness.AddData("pp/text/parser/enu", file);
    ASSERT_OK(harness.AddStage(tts_kx_pp_text_parser_GetInterface));
  }

  Output Take() { return {harness.TakeText(), harness.Take<IntMarkerT>()}; }

  // The output text with each marker but the sync markers in its place, as "<type=value>".
  static std::string Show(const Output& output) {
    std::string shown;
    size_t position = 0;
    for (const IntMarkerT& marker : output.markers) {
      if (marker.type == MARKER_SYNC) continue;
      // cur_pos counts bytes of the output text, so markers have to come in rising order. "ab"
      // with volume 1 set at position 1 shows as "a<24=1>b".
      shown += output.text.substr(position, marker.cur_pos - position);
      position = marker.cur_pos;
      shown += "<" + std::to_string(marker.type);
      // MARKER_REF shows neither text nor number; it is the bare <999> of the expected strings.
      if (IsStringMarkerType(marker.type)) {
        shown += "=" + std::string(marker.text());
      } else if (marker.type != MARKER_REF) {
        shown += "=" + std::to_string(marker.value());
      }
      if (marker.extension != nullptr)
        shown += "/" + std::to_string(u32(marker.extension_alphabet)) + ":" + marker.extension;
      shown += ">";
    }
    shown += output.text.substr(position);
    std::replace(shown.begin(), shown.end(), kEscape, '~');
    return shown;
  }

  // A failed run is reported without ending the test, so the remaining cases of a list still run.
  std::string Parse(const std::string& text) {
    EXPECT_OK(harness.RunText(WithEscapes(text)));
    return Show(Take());
  }

  void ExpectParses(const std::vector<std::pair<std::string, std::string>>& cases) {
    for (const auto& [input, expected] : cases) EXPECT_EQ(Parse(input), expected) << input;
  }

  StageHarness harness;
};

}  // namespace kx::test
