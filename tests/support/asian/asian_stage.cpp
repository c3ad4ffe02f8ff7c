/*
 * Runs text through the text, sentence and word parsers with a language component plugged in, and
 * cuts out the words they mark. Open must come before Parse: it installs the dictionaries and data
 * first, then adds the stages in the order in which text passes through them.
 */
#include "tests/support/asian/asian_stage.h"

#include "datakit/input/escape_writer.h"
#include "datakit/input/sentence_writer.h"
#include "fe/input/sentence/sent_parser.h"
#include "fe/input/word/word_parser.h"
#include "fe/user_dictionary/fe_udwl.h"
#include "tests/fe/input/text/parser_fixture.h"

namespace kx::test {

std::vector<std::string> ParsedText::Arguments(MarkerType type) const {
  std::vector<std::string> arguments;
  for (const MarkerT& marker : markers) {
    if (marker.type != type) continue;
    arguments.push_back(IsStringMarkerType(type) ? marker.CStr() : std::to_string(marker.value()));
  }
  return arguments;
}

ErrorCode AsianStage::Open(const char* name, GetInterfaceFunction implementation,
                           const datakit::DictionaryWriter& language,
                           std::optional<datakit::WordBreaks> breaks) {
  dictionaries_.emplace(*this, language);
  AddComponent(name, implementation);
  AddData("pp/text/parser", datakit::StandardEscapes().Write());
  AddData("pp/sent/parser", datakit::StandardSentenceEnds().Write());
  AddData("pp/word/parser", breaks.value_or(datakit::AsianWordBreaks(name)).Write());
  KX_TRY(AddObject("FE_UDWL", tts_kx_fe_udwl_GetInterface));
  KX_TRY(AddStage(tts_kx_pp_text_parser_GetInterface));
  KX_TRY(AddStage(tts_kx_pp_sent_parser_GetInterface));
  // The third stage added, hence index 2 in kWordParser.
  return AddStage(tts_kx_pp_word_parser_GetInterface);
}

ParsedText AsianStage::Parse(std::string text) {
  // The converted text replaces the argument because the markers' source positions refer to what
  // the parsers were given.
  text = WithEscapes(text);
  EXPECT_OK(RunText(text)) << text;
  ParsedText parsed{TakeText(), TakeMarkers(), {}, {}};
  for (const MarkerT& marker : parsed.markers) {
    if (marker.type != MARKER_WORD) continue;
    parsed.words.push_back(parsed.text.substr(marker.cur_pos, marker.cur_len));
    // In "你好~\pause=10\世界" the first word takes bytes 0 to 5 and the escape 11 bytes, so the
    // second is cut from position 17, length 6.
    parsed.sources.push_back(text.substr(marker.ref_pos, marker.ref_len));
  }
  return parsed;
}

}  // namespace kx::test
