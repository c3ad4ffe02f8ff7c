// RIFF WAVE files: a "fmt " chunk and one or more "data" chunks, in any order.
#include "common/datafiles/riff_reader.h"
#include "core/audio/files/conversion.h"

namespace kx {
namespace {

enum class Event {
  kShortFormat = 143,
  kNotMono = 144,
  kBadSampleSize = 145,
  kBadALaw = 146,
  kBadMuLaw = 147,
  kUnknownFormat = 148,
  kNoFormat = 149,
  kNoSamples = 150,
  kOutOfMemory = 151,
};

enum class FormatTag : i16 { kLinear = 1, kALaw = 6, kMuLaw = 7 };

struct Format {
  FormatTag tag;
  i16 channels;
  u32 rate;
  u32 byte_rate;
  i16 block_align;
  i16 bits;
};

// Convert visits the chunks once, noting views of the audio and writing the content type, and
// joins the pieces when the walk is over. Neither kind of chunk needs the other while it is read,
// so their order is free.
class Wav : public Conversion {
 public:
  using Conversion::Conversion;

  ErrorCode Convert() {
    KX_TRY(riff_.ObjOpenEx(uri_, file_, FourCC("WAVE"), kRiffUnversioned));
    KX_TRY(riff_.ForEachChunk([&](const RiffChunk& chunk) { return Visit(chunk); }));
    // ReadFormat succeeds only after writing a type, so an empty one means that no "fmt " chunk
    // came. The test has to wait for the end of the walk, as the format may follow the data.
    if (audio_.content_type().empty()) return Refuse(Event::kNoFormat);
    if (piece_count_ == 0) return Refuse(Event::kNoSamples);
    return JoinPieces();
  }

 private:
  static constexpr size_t kMaxDataChunks = 100;

  ErrorCode Visit(const RiffChunk& chunk) {
    if (chunk.id == FourCC("fmt ")) return ReadFormat();
    if (chunk.id == FourCC("data")) return NotePiece();
    KX_LOG(log_, kLogCalls, "Ignoring RIFF WAVE chunk %s in URL %.*s (%u bytes)",
           FourCCText(chunk.id).CStr(), KX_SV(uri_), chunk.size);
    return kOk;
  }

  ErrorCode ReadFormat() {
    ByteReader in;
    KX_TRY(riff_.GetChunkData(in));
    // Braces keep the reads in file order. A chunk that is too short shows in the next line; bytes
    // behind the first 16 are left unread, so a longer chunk is accepted.
    const Format format{FormatTag(in.I16()), in.I16(), in.U32(), in.U32(), in.I16(), in.I16()};
    if (!in.ok()) return Refuse(Event::kShortFormat);
    KX_LOG(log_, kLogCalls,
           "RIFF WAV %.*s: format %d, %d channels, %u HZ, %u bytes per sec, %d block align, "
           "%d bits per sample",
           KX_SV(uri_), i16(format.tag), format.channels, format.rate, format.byte_rate,
           format.block_align, format.bits);
    if (format.channels != 1) return Refuse(Event::kNotMono, "channels", format.channels);
    switch (format.tag) {
      case FormatTag::kLinear:
        return NameLinear(format);
      case FormatTag::kALaw:
        return NameG711(kALawContentType, format, Event::kBadALaw);
      case FormatTag::kMuLaw:
        return NameG711(kMuLawContentType, format, Event::kBadMuLaw);
    }
    return Refuse(Event::kUnknownFormat, "audioFormat", i16(format.tag));
  }

  ErrorCode NameLinear(const Format& format) {
    // The type is written before the depth is judged, so that the refusal can quote it: 8 bits at
    // 11025 give "audio/L8;endian=little;rate=11025". Run drops the audio of a failed conversion,
    // so that type does not reach the caller.
    KX_TRY(WriteLinearContentType(format.bits, std::endian::little, format.rate, audio_.type));
    if (format.bits == kLinearBits) return kOk;
    return Refuse(Event::kBadSampleSize, "mimeType", audio_.content_type(), "bitsPerSample",
                  format.bits);
  }

  ErrorCode NameG711(std::string_view type, const Format& format, Event refusal) {
    constexpr i16 kG711Bits = 8;
    // For one channel of one-byte samples the byte rate follows from the sample rate, 8000 times 1
    // being 8000, so a header that disagrees with itself is refused.
    if (format.rate == kG711Rate && format.byte_rate == kG711Rate && format.block_align == 1 &&
        format.bits == kG711Bits) {
      return SetType(type);
    }
    return Refuse(refusal, "mimeType", type, "sampleRate", format.rate, "byteRate",
                  format.byte_rate, "blockAlign", format.block_align, "bitsPerSample", format.bits);
  }

  ErrorCode NotePiece() {
    if (piece_count_ == kMaxDataChunks) return kAudioFetchModule.Error(Reason::kBadData);
    ByteReader in;  // views of memory stay valid when the reader moves on
    KX_TRY(riff_.GetChunkData(in));
    // Just a view of the file's memory is kept; the bytes are copied in JoinPieces, when the total
    // is known.
    pieces_[piece_count_++] = in.rest();
    total_size_ += in.size();
    KX_LOG(log_, kLogCalls, "RIFF WAV %.*s: audio chunk %u, %zu bytes", KX_SV(uri_), piece_count_,
           in.size());
    return kOk;
  }

  ErrorCode JoinPieces() {
    if (piece_count_ > 1) {
      KX_LOG(log_, kLogCalls, "RIFF WAVE URL %.*s has %u audio chunks, will be concatenated",
             KX_SV(uri_), piece_count_);
    }
    // Room for the whole is asked for up front, 3500 bytes for pieces of 3000 and 500, so a lack
    // of memory is reported with the total before anything is copied.
    if (audio_.bytes.Reserve(total_size_).failed()) {
      return log_.Fail(Event::kOutOfMemory, Reason::kOutOfMemory, {"sizeBytes", total_size_});
    }
    for (const ByteSpan piece : std::span(pieces_).first(piece_count_)) {
      KX_TRY(audio_.bytes.Append(piece));
    }
    return kOk;
  }

  mrblriff_reader riff_{rsrc_};
  std::array<ByteSpan, kMaxDataChunks> pieces_;
  u32 piece_count_ = 0;
  size_t total_size_ = 0;
};

}  // namespace

ErrorCode tts_kx_Wav2PCM(const ResourceBundle& rsrc, std::string_view uri, ByteSpan file,
                         RawAudio& audio) {
  return Conversion::Run<Wav>(rsrc, uri, file, audio);
}

}  // namespace kx
