/*
 * Picks a speech decoder component from a fixed table by coder name and sample rate, and passes
 * calls on to it. Open must come first: it gets the component's interface from the broker and
 * opens an object that the other operations use until Close. Each operation checks that state
 * itself and answers kWrongState out of turn.
 */
#include "core/audio/files/genidec.h"

#include "common/broker/broker.h"
#include "core/audio/files/audio_files.h"

namespace kx {
namespace {

constexpr ErrorCode kWrongState = kAudioFetchModule.Error(Reason::kWrongState);

struct DecoderRow {
  std::string_view coder;
  u32 sample_rate;
  std::string_view component;
};

constexpr DecoderRow kDecoders[] = {
    {"vssq5", 8000, "decoder/vssq5"},     {"vssq5", 11025, "decoder/vssq5"},
    {"vssq5", 16000, "decoder/vssq5"},    {"vssq5", 22050, "decoder/vssq5"},
    {"rhelp", 8000, "decoder/56swf8"},    {"rhelp", 11025, "decoder/83swf11"},
    {"rhelp", 16000, "decoder/112mrf16"}, {"rhelp", 22050, "decoder/155mrf22"},
};

}  // namespace

ErrorCode genidec::Open(std::string_view coder, u32 sample_rate, ByteSpan coder_header) {
  if (is_open()) return kWrongState;
  for (const DecoderRow& row : kDecoders) {
    // Both must match exactly: "rhelp" at 16000 gives "decoder/112mrf16", while at 44100 no row
    // fits and the loop falls through to kNotFound.
    if (row.coder != coder || row.sample_rate != sample_rate) continue;
    const dec_I* table = nullptr;
    KX_TRY(rsrc_.broker->InterfaceQuery(row.component, 1, nullptr, table));
    return decoder_.OpenWith(table, &dec_I::GenDecOpen, rsrc_.handle(), coder_header);
  }
  return kAudioFetchModule.Error(Reason::kNotFound);
}

ErrorCode genidec::Close() { return is_open() ? decoder_.Close() : kWrongState; }

ErrorCode genidec::RequestSamples(u32 first_sample, u32 sample_count, CodedRange& frames) {
  if (!is_open()) return kWrongState;
  return decoder_.Call(&dec_I::GenDecGetInfo, first_sample, sample_count, frames);
}

ErrorCode genidec::Decode(ByteSpan coded, u32& bytes_consumed, std::span<i16> out,
                          u32& samples_produced) {
  if (!is_open()) return kWrongState;
  return decoder_.Call(&dec_I::GenDecProcess, coded, bytes_consumed, out, samples_produced);
}

}  // namespace kx
