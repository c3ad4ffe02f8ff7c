// AU files: a header of big-endian numbers, then the samples.
#include "common/base/byte_reader.h"
#include "core/audio/files/conversion.h"

namespace kx {
namespace {

// The SPHERE converter goes on with the numbers from 109, so an event added here cannot simply
// take the next one.
enum class Event {
  kTooShort = 101,
  kNotMono = 102,
  kBadALawRate = 103,
  kBadMuLawRate = 104,
  kUnknownEncoding = 105,
  kNoSamples = 106,
  kSamplesOutsideFile = 107,
  kOutOfMemory = 108,
};

enum class Encoding : u32 { kMuLaw = 1, kLinear16 = 3, kALaw = 27 };

constexpr std::string_view kMagic = ".snd";
constexpr size_t kShortestFile = 192;

// The defaults describe a file without a header.
struct Header {
  u32 offset = 0;
  u32 size = 0;
  Encoding encoding = Encoding::kMuLaw;
  u32 rate = kG711Rate;
  u32 channels = 1;
};

// Braces evaluate their initialisers from left to right, so the five calls of `next` take the
// fields in file order; as arguments in parentheses they could run in another order. The magic and
// five numbers are 24 bytes, which the caller's length check covers.
Header ReadHeader(ByteReader in) {
  const auto next = [&] { return __builtin_bswap32(in.U32()); };
  in.Skip(kMagic.size());
  return {next(), next(), Encoding(next()), next(), next()};
}

class Au : public Conversion {
 public:
  using Conversion::Conversion;

  ErrorCode Convert() {
    const bool has_header = AsText(file_).starts_with(kMagic);
    if (has_header && file_.size() < kShortestFile) return Refuse(Event::kTooShort);
    const Header header =
        has_header ? ReadHeader(ByteReader(file_)) : Header{.size = u32(file_.size())};
    KX_LOG(log_, kLogCalls,
           "Sun Au %.*s: encoding %u, %u channels, %u HZ, %u data offset, %u data size",
           KX_SV(uri_), u32(header.encoding), header.channels, header.rate, header.offset,
           header.size);
    if (header.channels != 1) return Refuse(Event::kNotMono, "channels", header.channels);
    KX_TRY(NameCoding(header));

    if (header.size == 0) return Refuse(Event::kNoSamples);
    // A size of zero was refused above, so an empty span here means a range outside the file, such
    // as 1000 bytes at offset 24 of a 900-byte file.
    const ByteSpan samples = ByteReader(file_).At(header.offset).Bytes(header.size);
    if (samples.empty()) return Refuse(Event::kSamplesOutsideFile);
    if (audio_.bytes.Append(samples).ok()) return kOk;
    return log_.Fail(Event::kOutOfMemory, Reason::kOutOfMemory, {"sizeBytes", header.size});
  }

 private:
  ErrorCode NameCoding(const Header& header) {
    // The encoding is cast straight from the file and may hold a value without a case here, such
    // as 2, which leaves the switch and is refused below it.
    switch (header.encoding) {
      case Encoding::kMuLaw:
        return NameG711(kMuLawContentType, header.rate, Event::kBadMuLawRate);
      case Encoding::kALaw:
        return NameG711(kALawContentType, header.rate, Event::kBadALawRate);
      // The samples are copied as stored, high byte first, so the type must say so: a rate of
      // 16000 gives "audio/L16;endian=big;rate=16000".
      case Encoding::kLinear16:
        return WriteLinearContentType(kLinearBits, std::endian::big, header.rate, audio_.type);
    }
    return Refuse(Event::kUnknownEncoding, "encoding", u32(header.encoding));
  }

  ErrorCode NameG711(std::string_view type, u32 rate, Event refusal) {
    return rate == kG711Rate ? SetType(type)
                             : Refuse(refusal, "mimeType", type, "sampleRate", rate);
  }
};

}  // namespace

ErrorCode tts_kx_Au2PCM(const ResourceBundle& rsrc, std::string_view uri, ByteSpan file,
                        RawAudio& audio) {
  return Conversion::Run<Au>(rsrc, uri, file, audio);
}

}  // namespace kx
