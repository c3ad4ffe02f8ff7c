/*
 * Moves a sentence in and its blocks out as raw bytes. Read copies the inputs into a
 * SentenceInput, the feature vectors first, because their number fixes how many elements the other
 * inputs must have. Write turns a block into six layers, each built value by value through Put.
 * Open has to succeed before either of them, and closes everything again if it fails.
 */
#include "be/uselect/unit_streams.h"

#include "be/layers/usextract.h"
#include "be/uselect/voice/codes.h"

namespace kx::uselect {
namespace {

bool IsRecordedSilence(const FeatVectorRecord& phoneme) {
  const auto [first, second] = phoneme.prompt_units;
  return phoneme.symbol == kSilenceSymbol && (first < kPreferredUnit || second < kPreferredUnit);
}

}  // namespace

ErrorCode UnitStreams::Open(SafeHandle streams) {
  const ErrorCode opened = OpenAll({service_.table(), streams, log_.module().id});
  // The result of closing is dropped, so that the caller learns why opening failed.
  if (opened.failed()) Close().Ignore();
  return opened;
}

ErrorCode UnitStreams::OpenAll(const StreamSite& site) {
  for (size_t index = 0; index < readers_.size(); ++index) {
    const auto input = Input(index);
    const ErrorCode opened = readers_[input].Open(site, kInputTypes[input]);
    // Going on without an optional input that is there would lose its data.
    if (input != Input::kFeatures && !opened.Is(Reason::kOutOfMemory)) continue;
    KX_TRY(log_.Report(opened, Event::kInputNotOpened, {"layer", kInputTypes[input]}));
  }
  for (size_t index = 0; index < writers_.size(); ++index) {
    const char* type = kOutputTypes.at(index);
    KX_TRY(
        log_.Report(writers_.at(index).Open(site, type), Event::kOutputNotOpened, {"layer", type}));
  }
  return kOk;
}

// A stream that fails does not keep the others from being closed, and the first failure is the one
// returned. It also runs after a partial Open, so it meets streams that were never opened.
ErrorCode UnitStreams::Close() {
  ErrorCode result;
  const auto close_all = [&](auto& streams, const auto& types) {
    for (size_t index = 0; index < streams.size(); ++index) {
      result.KeepFirstFailure(
          log_.Report(streams.at(index).Close(), Event::kCloseFailed, {"layer", types.at(index)}));
    }
  };
  close_all(readers_, kInputTypes);
  close_all(writers_, kOutputTypes);
  return result;
}

ErrorCode UnitStreams::Read(SentenceInput& sentence) {
  KX_TRY(Take(Input::kFeatures, sentence.phonemes));
  if (sentence.phonemes.empty() || sentence.phonemes.size() > Usextract::kMaxPhonemes) {
    return kBadInput;
  }
  KX_TRY(TakeByPosition(Input::kFrozen, sentence.positions(), sentence.frozen_units));
  KX_TRY(TakeByPosition(Input::kProsodyBias, sentence.positions(), sentence.prosody_biases));
  return TakeByPosition(Input::kNoReuseBias, sentence.positions(), sentence.no_reuse_biases);
}

// A copy, since a sentence outlasts the call that reads it.
template <class T>
ErrorCode UnitStreams::Take(Input input, Vector<T>& elements) {
  const ByteSpan bytes = readers_[input].Peek();
  KX_TRY(elements.Resize(bytes.size() / sizeof(T)));
  std::copy_n(bytes.data(), elements.size() * sizeof(T), reinterpret_cast<u8*>(elements.data()));
  return log_.Report(readers_[input].Consume(bytes.size()), Event::kReadFailed,
                     {"layer", kInputTypes[input]});
}

template <class T>
ErrorCode UnitStreams::TakeByPosition(Input input, size_t positions, Vector<T>& elements) {
  // Read before Take consumes the bytes. Comparing bytes rather than elements catches a broken
  // tail: for 4 positions of 4 bytes each, 18 bytes would still yield 4 elements, but 18 is not
  // 16. Zero passes, since these inputs are optional.
  const size_t size = readers_[input].remaining();
  KX_TRY(Take(input, elements));
  return size == 0 || size == positions * sizeof(T) ? kOk : kBadInput;
}

ErrorCode UnitStreams::Write(const BlockOutput& block) {
  const std::span<const FeatVectorRecord> phonemes = block.phonemes;
  const size_t count = phonemes.size();
  // Three phonemes make five bytes: the state, three symbols and a closing zero. Hence the shift
  // to i - 1.
  KX_TRY(Put(Output::kPhonemes, count + 2, [&](size_t i) -> u8 {
    if (i == 0) return block.state;
    if (i > count) return '\0';
    return IsRecordedSilence(phonemes[i - 1]) ? block.prompt_silence : phonemes[i - 1].symbol;
  }));
  // The stated return type matters: the literal 0 would otherwise make the value at least an int,
  // and Put takes the element size from it.
  KX_TRY(Put(Output::kMarkers, count, [&](size_t i) -> u8 {
    return i == 0 && block.repeats_first_phoneme ? 0 : phonemes[i].marker_count;
  }));
  KX_TRY(Put(Output::kDurations, count, [&](size_t i) { return phonemes[i].pause_ms; }));
  KX_TRY(Put(Output::kIds, block.ids.size(), [&](size_t i) { return block.ids[i]; }));
  KX_TRY(Put(Output::kPitch, block.ratios.size(), [&](size_t i) { return block.ratios[i]; }));
  return Put(Output::kPlosives, count, [&](size_t i) { return phonemes[i].plosive_class; });
}

// Writes the values `at(0)` to `at(count - 1)`.
template <class At>
ErrorCode UnitStreams::Put(Output output, size_t count, At at) {
  // sizeof does not call `at`, so this also works for a count of 0.
  constexpr size_t kSize = sizeof at(0);
  StreamWriter<u8>& writer = writers_[output];
  std::span<u8> room;
  ErrorCode written = writer.Reserve(count * kSize, room);
  // Bounded by the room and not by the count, so nothing is written where Reserve left it empty.
  // The bytes need not be aligned for the value, hence memcpy.
  for (size_t i = 0; i < room.size() / kSize; ++i) {
    const auto value = at(i);
    std::memcpy(&room[i * kSize], &value, kSize);
  }
  if (written.ok()) written = writer.Commit(room.size());
  return log_.Report(written, Event::kWriteFailed, {"layer", kOutputTypes[output]});
}

}  // namespace kx::uselect
