#include "core/audio/fetch/fetch_stream.h"

#include <cstring>

#include "common/broker/broker.h"

namespace kx {
namespace {

using Event = AudioFetchEvent;

constexpr Reason kEndOfAudio{0x003};
constexpr size_t kMaxSamplesPerDecode = UINT16_MAX / sizeof(i16);

struct DecoderRow {
  AudioEncoding encoding;
  std::string_view component;
  u32 coder_id;
};

constexpr DecoderRow AudioFetchDecoderIndex[] = {
    {AudioEncoding::kALaw, "decoder/g711alaw", 0x11110},
    {AudioEncoding::kMuLaw, "decoder/g711ulaw", 0x11108},
    {AudioEncoding::kLinearBigEndian, "decoder/l16be", 0x11102},
};

}  // namespace

ErrorCode AudioFetchStream::Open() {
  if (task_.lookup) {
    return Report(task_.lookup.Call(&ILookup::Init, task_.unit_offset, task_.sample_count),
                  Event::kCannotPrepareUnit);
  }
  return task_.format.encoding == AudioEncoding::kLinearLittleEndian ? kOk : OpenDecoder();
}

ErrorCode AudioFetchStream::OpenDecoder() {
  const AudioEncoding encoding = task_.format.encoding;
  const auto* row = std::ranges::find(AudioFetchDecoderIndex, encoding, &DecoderRow::encoding);
  if (row == std::end(AudioFetchDecoderIndex)) {
    return log().Fail(Event::kNoDecoderForEncoding, Reason::kNotSupported,
                      {"uri", task_.uri, "encodingType", u32(encoding)});
  }
  const auto report = [&](ErrorCode code, Event event) {
    return log().Report(code, event,
                        {"decoder", row->component, "uri", task_.uri, "mrblErr", code});
  };
  const ISampleDecoder* table = nullptr;
  KX_TRY(report(rsrc().broker->InterfaceQuery(row->component, 1, nullptr, table),
                Event::kDecoderMissing));
  return report(decoder_.OpenWith(table, &ISampleDecoder::ObjOpen, row->coder_id, rsrc().handle()),
                Event::kCannotOpenDecoder);
}

ErrorCode AudioFetchStream::Read(std::span<i16> out, u32& samples_read) {
  samples_read = 0;
  if (out.empty()) return kModule.Error(Reason::kBadArgument);
  if (position_ >= task_.sample_count) return kModule.Error(kEndOfAudio);
  out = out.first(std::min<size_t>(out.size(), task_.sample_count - position_));

  ErrorCode result;
  if (task_.lookup) {
    result =
        Report(task_.lookup.Call(&ILookup::Decode, out, samples_read), Event::kCannotDecodeUnit);
  } else if (decoder_) {
    result = Report(ReadDecoded(out, samples_read), Event::kDecoderFailed);
  } else {
    std::memcpy(out.data(), BytesOf(position_, out.size()).data(), out.size_bytes());
    samples_read = u32(out.size());
  }
  position_ += samples_read;
  return result;
}

ErrorCode AudioFetchStream::ReadDecoded(std::span<i16> out, u32& samples_read) {
  while (samples_read < out.size()) {
    const size_t count = std::min(out.size() - samples_read, kMaxSamplesPerDecode);
    u16 bytes_consumed = 0, bytes_produced = 0;
    KX_TRY(decoder_.Call(&ISampleDecoder::Process, BytesOf(position_ + samples_read, count),
                         bytes_consumed, out.subspan(samples_read, count), bytes_produced));
    const size_t produced = std::min(bytes_produced / sizeof(i16), count);
    // The same input would be offered for ever.
    if (bytes_consumed == 0 || produced == 0) return kModule.Error(Reason::kBadData);
    samples_read += u32(produced);
  }
  return kOk;
}

ErrorCode AudioFetchStream::Close(bool remove_task) {
  ErrorCode result;
  if (task_.lookup) result = Report(task_.lookup.Call(&ILookup::DeInit), Event::kCannotReleaseUnit);
  const ErrorCode closed = decoder_.Close();
  result.KeepFirstFailure(log().Report(closed, Event::kCannotCloseDecoder, {"qzError", closed}));
  if (remove_task) tasks_.IteratorRemove(entry_);
  return result;
}

ByteSpan AudioFetchStream::BytesOf(u32 first_sample, size_t sample_count) const {
  const size_t width = task_.format.bytes_per_sample;
  return task_.data.span().subspan(first_sample * width, sample_count * width);
}

ErrorCode AudioFetchStream::Report(ErrorCode code, Event event) const {
  return log().Report(code, event, {"uri", task_.uri, "qzError", code});
}

}  // namespace kx
