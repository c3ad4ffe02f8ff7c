// Decodes a whole audio container, through a window that slides over its coded speech.
#include "core/audio/files/conversion.h"
#include "core/audio/files/osaread.h"

namespace kx {
namespace {

constexpr u32 kSamplesPerRequest = 1000;
constexpr ErrorCode kBadData = kAudioFetchModule.Error(Reason::kBadData);

class osadec : public Conversion {
 public:
  using Conversion::Conversion;

  ErrorCode Convert() {
    KX_TRY(reader_.ExtOpen("memory", uri_, file_));
    KX_TRY(reader_.ReadHeader());
    KX_TRY(reader_.GetContentType(audio_.type));
    KX_TRY(reader_.OpenDecoder(decoder_));
    KX_TRY(reader_.BeginReadData());
    KX_TRY(Decode(reader_.GetInfo().sample_count));
    KX_TRY(reader_.EndReadData());
    KX_TRY(decoder_.Close());
    return reader_.Close();
  }

 private:
  // Every decoder gives 16-bit samples, whatever depth the header claims.
  ErrorCode Decode(u32 sample_count) {
    KX_TRY(CheckLength(sample_count));
    KX_TRY(kAudioFetchModule.Relabel(audio_.bytes.Resize(size_t{sample_count} * sizeof(i16))));
    const std::span<i16> samples(reinterpret_cast<i16*>(audio_.bytes.data()), sample_count);
    u32 done = 0;
    while (done < sample_count) {
      CodedRange frames;
      const ErrorCode requested = decoder_.RequestSamples(done, kSamplesPerRequest, frames);
      KX_TRY(requested);
      if (requested == kNoMoreCodedData) break;
      KX_TRY(SlideWindowTo(frames));
      u32 consumed = 0, produced = 0;
      KX_TRY(decoder_.Decode(window_, consumed, samples.subspan(done), produced));
      if (produced == 0) return kBadData;
      done += produced;
    }
    audio_.bytes.Truncate(size_t{done} * sizeof(i16));
    return kOk;
  }

  // Keeps a small file from claiming gigabytes of output.
  ErrorCode CheckLength(u32 sample_count) {
    if (sample_count == 0) return kOk;
    CodedRange last;
    const ErrorCode requested = decoder_.RequestSamples(sample_count - 1, 1, last);
    return requested.failed() || last.offset > reader_.bytes_left() ? kBadData : kOk;
  }

  // The window then holds as much of the range as the file has. The reader cannot skip or go back.
  ErrorCode SlideWindowTo(CodedRange range) {
    if (range.offset < window_start_ || range.offset - window_start_ > window_.size()) {
      return kBadData;
    }
    window_.Remove(0, range.offset - window_start_);
    window_start_ = range.offset;
    const size_t held = window_.size();
    if (held >= range.length) return kOk;
    KX_TRY(kAudioFetchModule.Relabel(window_.Resize(range.length)));
    size_t added = 0;
    KX_TRY(reader_.ReadData(window_.span().subspan(held), added));
    window_.Truncate(held + added);
    return kOk;
  }

  osaread reader_{rsrc_};
  genidec decoder_{rsrc_};
  Vector<u8> window_{rsrc_.heap};
  u32 window_start_ = 0;  // within the coded speech
};

}  // namespace

ErrorCode tts_kx_OstrelAudio2PCM(const ResourceBundle& rsrc, std::string_view uri, ByteSpan file,
                                 RawAudio& audio) {
  return Conversion::Run<osadec>(rsrc, uri, file, audio);
}

}  // namespace kx
