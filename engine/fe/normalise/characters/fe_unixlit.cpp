/*
 * Takes a block of waiting text and markers, lets a Transliterator fill output_, writes the result
 * to the output streams and then consumes the input. Positions depend on two byte counts held by
 * rules_: the finished count shifts the positions of a block, and the running count takes the
 * block's own growth. output_ and scratch_ belong to the stage and are reused, while a
 * Transliterator lasts for one block.
 */
#include "fe/normalise/characters/fe_unixlit.h"

#include "common/runtime/component.h"
#include "common/sentence/text_edit.h"
#include "core/streams/stream_opener.h"
#include "fe/normalise/characters/transliterator.h"
#include "fe/normalise/support/stage_support.h"
#include "fe/support/cross_language.h"
#include "fe/support/settings.h"

namespace kx::characters {
namespace {

constexpr std::string_view kSpaces = " \t\n\r";
constexpr std::string_view kTerminator{"\0", 1};

// A marker of these kinds keeps a lone character from being spelled automatically. MARKER_SET_TN
// counts when it names something other than the normal type.
bool SaysHowToRead(const MarkerT& marker) {
  return marker.type == MARKER_SET_TYPE_OF_INPUT || marker.type == MARKER_SET_PHON ||
         marker.type == MARKER_INSERT_PROMPT ||
         (marker.type == MARKER_SET_TN && marker.text() != kNormalName);
}

class Unixlit : public Component {
 public:
  static constexpr ModuleInfo kModule{"FE_UNIXLIT", "5.0", 166};
  static constexpr u32 kTag = 62345;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;

  explicit Unixlit(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    KX_TRY(streams_.ObjOpen(rsrc()));
    KX_TRY(rules_.Open(rsrc()));
    KX_TRY(dictionaries_.Open(rsrc()));
    return ObjReopen();
  }
  // Needs open dictionaries, so ObjOpen calls it last.
  ErrorCode ObjReopen() {
    FeSettings settings(dictionaries_);
    options_.use_latin = settings["uselatin"].Only().StartsWithOne();
    options_.look_up_a_to_z = settings["lookupa2z"].Only().StartsWithOne();
    return settings.status();
  }
  ErrorCode ProcessStart(SafeHandle streams) {
    KX_TRY(rules_.SetInsertedBytes(InsertedBytes::kFinished, 0));
    KX_TRY(rules_.SetInsertedBytes(InsertedBytes::kRunning, 0));
    return streams_.OpenStreams(streams);
  }
  ErrorCode Process(SafeHandle, ProcessResult& result);
  ErrorCode ProcessEnd() { return streams_.CloseStreams(); }

 private:
  ErrorCode ReadBlock(InputBlock& input);
  ErrorCode ProcessBlock();
  ErrorCode WriteSpellingMarkers(const InputBlock& input, size_t written);
  void LogMarkersOut();

  RuleEngine rules_;
  Dictionaries dictionaries_;
  TextStreams streams_{log()};
  Options options_;
  OutputBlock output_{log(), heap()};
  mrblstring scratch_{heap()};
};

ErrorCode Unixlit::Process(SafeHandle, ProcessResult& result) {
  result = RESULTS_FULL;
  if (!streams_.text_in.empty()) return ProcessBlock();
  KX_TRY(streams_.ProcessWithoutText(result));
  if (IsCrossLanguagePipeline(params())) result = RESULTS_FULL;
  return kOk;
}

ErrorCode Unixlit::ReadBlock(InputBlock& input) {
  input.text = TrimRight(streams_.text_in.Peek(), kTerminator);
  input.markers = streams_.markers_in.Peek();
  // The growth of earlier sentences does not count once the positions start again.
  if (BasePosition(input.markers) == 0)
    KX_TRY(rules_.SetInsertedBytes(InsertedBytes::kFinished, 0));
  u32 shift = 0;
  KX_TRY(rules_.GetInsertedBytes(InsertedBytes::kFinished, shift));
  // The count arrives unsigned and is read as signed, since text can also shrink: 0xFFFFFFFE
  // becomes a shift of -2.
  input.shift = i32(shift);

  const std::string_view content = Trim(input.text, kSpaces);
  // Blanks around the character do not matter: " b " qualifies and "bc" does not. Emptiness is
  // tested first, because the offset of the next character needs one to start from.
  input.single_character = !content.empty() &&
                           tts_kx_utf8_GetNextUtf8Offset(content, 0) == content.size() &&
                           params().TextOr(kCrossLanguageParameter) != "internal" &&
                           std::ranges::none_of(input.markers, SaysHowToRead);
  KX_LOG(log(), kLogDetail, " ");
  LogMarkers(log(), "Markers IN", input.markers);
  return kOk;
}

ErrorCode Unixlit::ProcessBlock() {
  InputBlock input;
  KX_TRY(ReadBlock(input));
  KX_TRY(Transliterator(dictionaries_, log(), options_, input, scratch_, output_).Run());
  // Measured before the terminator is added, so that neither the marker length nor the growth
  // counts it.
  const size_t written = output_.text().size();
  if (!output_.markers().empty()) {
    u32& length = output_.markers().front().cur_len;
    // The first marker's length changes as the text does: a length of 5, with 7 bytes written for
    // 5 remaining, becomes 7. The sum is signed and held at 0, because the text may shrink by more
    // than the length.
    length = u32(std::max<i64>(length + i64(written) - i64(streams_.text_in.remaining()), 0));
  }
  // The terminator goes in before the languages are marked, so it has a language too. Even an
  // empty text then yields one language marker, which is why front() below has something to
  // return.
  KX_TRY(output_.Write(kTerminator, Language::kNone));
  KX_TRY(output_.MarkLanguages());
  LogMarkersOut();

  KX_TRY(streams_.text_out.Write(output_.text()));
  KX_TRY(streams_.markers_out.Write(output_.markers()));
  if (input.single_character && output_.markers().front().cur_len != 0) {
    KX_TRY(WriteSpellingMarkers(input, written));
  }
  // 7 bytes written for 5 read add 2, and a shorter text gives a negative amount.
  KX_TRY(rules_.AddInsertedBytes(InsertedBytes::kRunning, i64(written) - i64(input.text.size())));
  // Consumed last, because input.text and input.markers are views of the peeked streams.
  KX_TRY(streams_.text_in.ConsumeAll());
  return streams_.markers_in.Consume(input.markers.size());
}

// A character that is all the input is spelled.
ErrorCode Unixlit::WriteSpellingMarkers(const InputBlock& input, size_t written) {
  // Both offsets count from the shifted base. With base 100, shift 2 and the text " b" written as
  // "b", spelling starts at reference 103 and position 102, and the normal type returns at 104 and
  // 103.
  const i64 start = i64(BasePosition(input.markers)) + input.shift;
  const auto set_type = [&](std::string_view type, size_t input_offset, size_t output_offset) {
    return streams_.markers_out.WriteOne(
        {.type = MARKER_SET_TN,
         .ref_pos = u32(start + i64(input_offset)),
         .cur_pos = u32(std::max<i64>(start + i64(output_offset), 0)),
         .arg = type.data()});
  };
  KX_TRY(set_type(kSpellName, input.text.find_first_not_of(kSpaces), 0));
  return set_type(kNormalName, input.text.size(), written);
}

void Unixlit::LogMarkersOut() {
  if (!log().IsOn(kLogDetail)) return;
  log().OutText(kLogDetail, "Markers OUT");
  for (const MarkerT& marker : output_.markers()) {
    if (marker.type == MARKER_SYNC) {
      log().OutText(kLogDetail, "Marker[type=SYNC] Ref (%u,%u) Cur(%u,%u)", marker.ref_pos,
                    marker.ref_len, marker.cur_pos, marker.cur_len);
    } else if (marker.type == MARKER_SET_LANG) {
      log().OutText(kLogDetail, "Marker [type=SET_LANG(%s)] Ref (%u,%u) Cur(%u,%u)", marker.CStr(),
                    marker.ref_pos, marker.ref_len, marker.cur_pos, marker.cur_len);
    } else {
      LogMarker(log(), marker);
    }
  }
}

constexpr ComponentInterface IFeUnixlit = MakeStageInterface<Unixlit>();

}  // namespace
}  // namespace kx::characters

kx::ErrorCode kx::tts_kx_fe_unixlit_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<characters::Unixlit>(characters::IFeUnixlit, version, table);
}
