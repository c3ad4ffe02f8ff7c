// "xcoder": converts little-endian UTF-16 input to UTF-8. Any other input it leaves alone.
#include <cstring>
#include <optional>

#include "common/text/utf8.h"
#include "fe/input/xcoder/xcoder_stage.h"

namespace kx {
namespace {

constexpr std::string_view kPlainText = "text/plain";
constexpr std::string_view kCharsetKey = ";charset=";
constexpr std::string_view kUtf8 = "UTF-8";
constexpr std::string_view kUtf16 = "UTF-16";
constexpr std::string_view kBigEndianMark = "\xfe\xff";
constexpr size_t kMaxCharsetLength = 127;
// Enough for the worst case: a unit outside surrogates gives at most three bytes, and a surrogate
// pair gives four for its two units, where six were set aside.
constexpr size_t kMaxBytesPerUnit = 3;

constexpr bool IsHighSurrogate(char16_t unit) { return InRange(unit, 0xd800, 0xdbff); }

// The charset that a content type names, if it is plain text.
std::optional<std::string_view> CharsetOf(std::string_view type) {
  // "text/plain;charset=UTF-16" gives "UTF-16". A type without a charset, or with a media type
  // other than plain text, gives nothing, and the stage then leaves the input alone.
  const size_t key = type.find(kCharsetKey);
  if (key == kNoOffset || type.substr(0, type.find(';')) != kPlainText) return std::nullopt;
  std::string_view rest = type.substr(key + kCharsetKey.size());
  return TakeField(rest, ';').substr(0, kMaxCharsetLength);
}

// Between calls the only text held is what still lies unconsumed in the input stream; `units_` is
// filled afresh from it on each call.
class Transcoder : public XcoderStage {
 public:
  static constexpr u32 kTag = 852;

  explicit Transcoder(const ResourceBundle& rsrc) : XcoderStage(rsrc) {}

  ErrorCode ProcessStart(SafeHandle streams) {
    mrblstring type(heap());
    std::optional<std::string_view> charset;
    KX_TRY(FindInputType(type, charset));
    // Returning before any stream is open is how the stage steps aside: Process finds `text_out_`
    // closed and does nothing.
    if (!charset || EqualsNoCase(*charset, kUtf8)) return kOk;
    if (!EqualsNoCase(*charset, kUtf16)) {
      // The stage that finds no text to read fails the request.
      RefuseCharset(*charset).Ignore();
      return kOk;
    }
    ErrorCode code = Open(input_, streams, type);
    if (code.ok()) code = Open(text_out_, streams, kUtf8TextContentType);
    if (code.ok()) code = Open(sync_out_, streams, kXcoderSyncContentType);
    // Closes whatever was opened before the failure. Its own result is dropped so that the caller
    // gets the failure that came first.
    if (code.failed()) ProcessEnd().Ignore();
    return code;
  }

  ErrorCode Process(SafeHandle, ProcessResult& result) {
    result = RESULTS_FULL;
    if (!text_out_.is_open()) return kOk;
    if (input_.exhausted()) return Close(text_out_, sync_out_);
    const std::string_view bytes = input_.Peek();
    // The position stays 0 until a first character has been converted, so the mark is also found
    // when its two bytes arrive in separate pieces.
    if (input_.position() == 0 && bytes.starts_with(kBigEndianMark))
      return RefuseCharset("UTF-16BE");

    KX_TRY(TakeWholeCharacters(bytes));
    // Once the input has ended, what was held back can no longer be completed. Five bytes give two
    // units, which is four bytes, so the text is malformed. The test comes before Convert, so that
    // the last piece is refused as a whole.
    if (input_.ended() && units_.size() * sizeof(char16_t) != bytes.size())
      return ReportConversion(kModule.Error(Reason::kMalformedText));
    if (!units_.empty()) return Convert();
    result = RESULTS_NONE_NEED_MORE_INPUT;
    return kOk;
  }

  ErrorCode ProcessEnd() {
    units_.Reset();
    return Close(input_, text_out_, sync_out_);
  }

 private:
  ErrorCode FindInputType(mrblstring& type, std::optional<std::string_view>& charset) const {
    const std::string_view declared = params().TextOr("inputmimetype");
    // A bare "text/plain" or no declared type leaves the charset open, and the native character
    // type supplies it. The stream is still opened under the declared type if there is one;
    // otherwise a type is composed, such as "text/plain;charset=UTF-16".
    if (!declared.empty() && declared != kPlainText) {
      charset = CharsetOf(declared);
      return type.Assign(declared);
    }
    charset = params().TextOr("nativetypeofchar");
    if (charset->empty()) return log().Fail(Event::kNoCharset, Reason::kFailure);
    return declared.empty() ? type.AssignAll({kPlainText, kCharsetKey, *charset})
                            : type.Assign(declared);
  }

  ErrorCode RefuseCharset(std::string_view charset) const {
    return log().Fail(Event::kUnsupportedCharset, Reason::kNotSupported,
                      {"charsetIn", charset, "charsetOut", kUtf8});
  }

  // Half a unit, or half a surrogate pair, at the end waits for the next piece of input.
  ErrorCode TakeWholeCharacters(std::string_view bytes) {
    // The division drops an odd last byte: seven bytes give three units. The byte is not lost,
    // since it stays in the stream until it is consumed.
    KX_TRY(units_.Resize(bytes.size() / sizeof(char16_t)));
    if (units_.empty()) return kOk;
    std::memcpy(units_.data(), bytes.data(), units_.size() * sizeof(char16_t));
    // A high surrogate in last place has its partner in a later piece. This can leave no units at
    // all, and Process then asks for more input.
    if (IsHighSurrogate(units_.back())) units_.StackPop();
    return kOk;
  }

  // After a failure nothing of the input is consumed, and nothing written.
  ErrorCode Convert() {
    std::span<char> text;
    std::span<u32> offsets;
    KX_TRY(Reserve(text_out_, "text output", units_.size() * kMaxBytesPerUnit, text));
    // The sync stream needs one entry for each byte of text, hence the same count.
    KX_TRY(Reserve(sync_out_, "sync output", text.size(), offsets));
    const Conversion done = tts_kx_utf8_Utf16ToUtf8({units_.data(), units_.size()}, text, offsets);
    KX_TRY(ReportConversion(done.code));

    const u32 base = input_.position();
    // The converter counts from the start of this piece, while the sync stream counts from the
    // start of the input. With 100 bytes already consumed, offset 4 becomes 104. Entries past
    // `produced` belong to the unused part of the reservation and are left out.
    for (u32& offset : offsets.first(done.produced)) offset += base;
    // The offsets go out before the text they describe. All three steps are carried out even if
    // one fails, and the first failure is returned.
    ErrorCode code = sync_out_.Commit(done.produced);
    code.KeepFirstFailure(text_out_.Commit(done.produced));
    code.KeepFirstFailure(input_.Consume(done.consumed));
    return code;
  }

  ErrorCode ReportConversion(ErrorCode code) const {
    // A full output has its own event, to tell it from bad input. Successful conversions pass
    // through here too, and their code must come back as success for Convert to go on.
    if (code.Is(Reason::kNoRoom)) return log().Report(code, Event::kOutputFull);
    return log().Report(code, Event::kConversionFailed,
                        {"input", kUtf16, "output", kUtf8, "qzError", code});
  }

  TextReader input_;
  TextWriter text_out_;
  StreamWriter<u32> sync_out_;
  Vector<char16_t> units_{heap()};  // the stream's bytes need not be aligned
};

constexpr ComponentInterface IXCoder = MakeStageInterface<Transcoder>();

}  // namespace

ErrorCode tts_kx_xcoder_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<Transcoder>(IXCoder, version, table);
}

}  // namespace kx
