// NIST SPHERE files: a text header with one field a line, then the samples.
//
//   NIST_1A
//      1024                        the length of the header
//   sample_rate -i 16000           a number
//   sample_coding -s3 pcm          a string, with its length
//   end_head
#include "common/base/byte_reader.h"
#include "common/base/numbers.h"
#include "core/audio/files/conversion.h"

namespace kx {
namespace {

enum class Event {
  kUnendedLine = 109,
  kNotSphere = 110,
  kBadHeaderLength = 111,
  kNotMono = 112,
  kBadALaw = 113,
  kBadMuLaw = 114,
  kUnsupportedCoding = 115,
  kNoSamples = 116,
  kSamplesOutsideFile = 117,
  kOutOfMemory = 118,
  kBadSampleCount = 119,
  kBadSampleSize = 120,
  kNumberWithoutType = 121,
  kNotANumber = 122,
  kNumberWithoutValue = 123,
  kStringWithoutType = 124,
  kNotAString = 125,
  kBadStringLength = 126,
};

constexpr std::string_view kBlanks = " \t\r\n";
constexpr size_t kMaxStringLength = 63;

// Takes a word, and the blanks behind it, off the front of a line.
std::string_view TakeWord(std::string_view& line) {
  // A line without blanks is one word and leaves nothing, which the readers of known fields then
  // refuse as a missing type.
  const std::string_view word = TakeBytes(line, line.find_first_of(kBlanks));
  line = TrimLeft(line, kBlanks);
  return word;
}

// Clamped, so that a huge number cannot pass for a small one.
i32 NumberIn(std::string_view text, size_t* end = nullptr) {
  // Cut to 32 bits, 4294967297 would read as 1; here it becomes 2147483647.
  return i32(std::clamp<i64>(tts_kx_cstdlib_strtol(text, end, 10), INT32_MIN, INT32_MAX));
}

// Convert first reads the header into the fields below, then names the coding, then copies the
// samples. The text fields are views of the file or of literals, so no header text is copied.
class Sphere : public Conversion {
 public:
  using Conversion::Conversion;

  ErrorCode Convert() {
    KX_TRY(ReadHeader());
    KX_LOG(log_, kLogCalls,
           "NIST SPHERE %.*s: %.*s %.*s, %d channels, %d HZ, %d sample sig bits, "
           "%d bytes per sample, %u data offset, %d sample count",
           KX_SV(uri_), KX_SV(byte_format_), KX_SV(coding_), channels_, rate_, significant_bits_,
           sample_bytes_, header_length_, sample_count_);
    if (channels_ != 1) return Refuse(Event::kNotMono, "channels", channels_);
    if (sample_count_ < 0) return Refuse(Event::kBadSampleCount, "sampleCount", sample_count_);
    if (sample_bytes_ < 1) return Refuse(Event::kBadSampleSize, "sampleBytes", sample_bytes_);
    KX_TRY(NameCoding());

    // Neither factor is negative by now and each fits 31 bits, so the product cannot overflow 64:
    // 16000 samples of 2 bytes are 32000 bytes, taken from behind the header.
    const u64 size = u64(sample_bytes_) * u64(sample_count_);
    if (size == 0) return Refuse(Event::kNoSamples);
    const ByteSpan samples = ByteReader(file_).At(header_length_).Bytes(size);
    if (samples.empty()) return Refuse(Event::kSamplesOutsideFile);
    if (audio_.bytes.Append(samples).ok()) return kOk;
    return log_.Fail(Event::kOutOfMemory, Reason::kOutOfMemory, {"url", uri_, "sizeBytes", size});
  }

 private:
  // The next line, which must end before `limit`.
  ErrorCode NextLine(size_t limit, std::string_view& line) {
    const std::string_view text = AsText(file_).substr(0, limit);
    const size_t end = text.find_first_of("\r\n", position_);
    if (end == std::string_view::npos) return Refuse(Event::kUnendedLine);
    line = text.substr(position_, end - position_);
    // Skips empty lines and the indent of the next one, as before the "1024" of the second line.
    // When nothing but blanks follows, the position becomes npos, and the next call finds no line
    // end and refuses.
    position_ = text.find_first_not_of(kBlanks, end);
    return kOk;
  }

  ErrorCode ReadHeader() {
    std::string_view line;
    KX_TRY(NextLine(file_.size(), line));
    if (line != "NIST_1A") return Refuse(Event::kNotSphere);
    KX_TRY(NextLine(file_.size(), line));
    // Negative lengths become 0 before the cast, or they would turn into huge unsigned ones; the
    // test below refuses 0.
    header_length_ = u32(std::max(NumberIn(line), 0));
    if (header_length_ == 0 || header_length_ >= file_.size()) {
      return Refuse(Event::kBadHeaderLength, "headerLength", header_length_);
    }
    while (true) {
      // From here the limit is the header's length, so that the search for "end_head" cannot run
      // on into the samples; a header without it ends in kUnendedLine, unless a field is refused
      // first.
      KX_TRY(NextLine(header_length_, line));
      const std::string_view name = TakeWord(line);
      if (name == "end_head") return kOk;
      KX_TRY(ReadField(name, line));
    }
  }

  ErrorCode ReadField(std::string_view name, std::string_view rest) {
    if (name == "sample_rate") return ReadNumber(rest, rate_);
    if (name == "sample_count") return ReadNumber(rest, sample_count_);
    if (name == "sample_sig_bits") return ReadNumber(rest, significant_bits_);
    if (name == "sample_n_bytes") return ReadNumber(rest, sample_bytes_);
    if (name == "channel_count") return ReadNumber(rest, channels_);
    if (name == "sample_byte_format") return ReadString(rest, byte_format_);
    if (name == "sample_coding") return ReadString(rest, coding_);
    // Unknown fields are skipped whatever their type. A known field that comes twice keeps its
    // last value.
    return kOk;
  }

  ErrorCode ReadNumber(std::string_view rest, i32& value) const {
    if (rest.empty()) return Refuse(Event::kNumberWithoutType);
    if (TakeWord(rest) != "-i") return Refuse(Event::kNotANumber);
    if (rest.empty()) return Refuse(Event::kNumberWithoutValue);
    value = NumberIn(rest);
    return kOk;
  }

  ErrorCode ReadString(std::string_view rest, std::string_view& value) const {
    if (rest.empty()) return Refuse(Event::kStringWithoutType);
    // The digit test also rules out a sign, so the length below cannot be negative.
    if (TakeBytes(rest, 2) != "-s" || !tts_kx_cstdlib_isdigit(CharAt(rest, 0))) {
      return Refuse(Event::kNotAString);
    }
    size_t digits = 0;
    const size_t kept = std::min(size_t(NumberIn(rest, &digits)), kMaxStringLength);
    // For "-s3 pcm" one digit is passed over and 3 characters are kept. A longer text is cut to
    // the stated length, a shorter one, as in "-s5 pcm", is refused, and a stated 80 counts as 63.
    value = TrimLeft(rest.substr(digits), kBlanks).substr(0, kept);
    return value.size() == kept ? kOk : Refuse(Event::kBadStringLength);
  }

  ErrorCode NameCoding() {
    if (coding_ == "pcm") return NameLinear();
    // The coding outranks the byte format, which decides just when the coding is none of the three
    // known names: "alaw" with "mu-law" is A-law.
    if (coding_ == "ulaw" || (coding_ != "alaw" && byte_format_ == "mu-law")) {
      return NameG711(kMuLawContentType, Event::kBadMuLaw);
    }
    if (coding_ == "alaw" || byte_format_ == "a-law") {
      return NameG711(kALawContentType, Event::kBadALaw);
    }
    return RefuseCoding("sampleCoding", coding_);
  }

  ErrorCode NameG711(std::string_view type, Event refusal) {
    // A rate of 0 is what a header without sample_rate leaves. It is let through, since these
    // content types carry no rate.
    if ((rate_ == kG711Rate || rate_ == 0) && sample_bytes_ == 1) return SetType(type);
    return Refuse(refusal, "mimeType", type, "sampleRate", rate_, "bytesPerSample", sample_bytes_);
  }

  ErrorCode NameLinear() {
    // "N" is the default, so a header without a byte format counts as little-endian.
    const bool is_little = byte_format_ == "01" || byte_format_ == "1" || byte_format_ == "N";
    if (rate_ <= 0 || sample_bytes_ != sizeof(i16) || !(is_little || byte_format_ == "10")) {
      return RefuseCoding("mimeType", "audio/L16");
    }
    const std::endian order = is_little ? std::endian::little : std::endian::big;
    return WriteLinearContentType(kLinearBits, order, rate_, audio_.type);
  }

  ErrorCode RefuseCoding(std::string_view key, std::string_view value) const {
    return Refuse(Event::kUnsupportedCoding, key, value, "sampleRate", rate_, "bytesPerSample",
                  sample_bytes_, "sampleByteFormat", byte_format_);
  }

  size_t position_ = 0;
  u32 header_length_ = 0;
  // A header that omits channel_count, sample_n_bytes or sample_count leaves 0 in that field, and
  // Convert refuses it.
  i32 rate_ = 0;
  i32 sample_count_ = 0;
  i32 significant_bits_ = 0;
  i32 sample_bytes_ = 0;
  i32 channels_ = 0;
  std::string_view byte_format_ = "N";
  std::string_view coding_ = "pcm";
};

}  // namespace

ErrorCode tts_kx_NistSphere2PCM(const ResourceBundle& rsrc, std::string_view uri, ByteSpan file,
                                RawAudio& audio) {
  return Conversion::Run<Sphere>(rsrc, uri, file, audio);
}

}  // namespace kx
