// Checking the caller's text and writing it, in the form that its request needs, to a stream.
#include "core/api/input_message.h"

#include "core/api/api_params.h"
#include "core/api/content_types.h"
#include "core/streams/stream.h"

namespace kx {
namespace {

// Turns the caller's text into the input stream of one request. CheckInput vets the record and
// yields a view of its bytes. SetMimeTypeAccordingToTextFormat stores a pending content type in
// the parameter that CreateMessageWithText reads, so it has to run before it to take effect.
// CreateMessageWithText then writes prefix and text into one reserved block and tells the output
// handler how many bytes precede the text.
constexpr std::string_view aSMS_UTF8 = "\x1b\\tn=sms\\ ";

// From Windows-1252 to code page 437, for the bytes from 0x80. What has no counterpart becomes a
// blank or a similar letter.
// clang-format off
constexpr u8 mrbl_AnsiToOemTable[128] = {
    0x20, 0x20, 0x2c, 0x9f, 0x22, 0x20, 0x20, 0x20, 0x5e, 0x20, 0x53, 0x3c, 0x45, 0x20, 0x20, 0x20,
    0x20, 0x60, 0x27, 0x22, 0x22, 0x20, 0x20, 0x20, 0x7e, 0x20, 0x73, 0x3e, 0x65, 0x20, 0x20, 0x59,
    0x20, 0xad, 0x9b, 0x9c, 0x20, 0x9d, 0x7c, 0x15, 0x20, 0x20, 0xa6, 0xae, 0xaa, 0x2d, 0x20, 0x20,
    0xf8, 0xf1, 0xfd, 0x20, 0x27, 0xe6, 0x20, 0xfa, 0x20, 0x20, 0xa7, 0xaf, 0xac, 0xab, 0x20, 0xa8,
    0x41, 0x41, 0x41, 0x41, 0x8e, 0x8f, 0x92, 0x80, 0x45, 0x90, 0x45, 0x45, 0x49, 0x49, 0x49, 0x49,
    0x44, 0xa5, 0x4f, 0x4f, 0x4f, 0x4f, 0x99, 0x78, 0x20, 0x55, 0x55, 0x55, 0x9a, 0x59, 0x20, 0xe1,
    0x85, 0xa0, 0x83, 0x61, 0x84, 0x86, 0x91, 0x87, 0x8a, 0x82, 0x88, 0x89, 0x8d, 0xa1, 0x8c, 0x8b,
    0x64, 0xa4, 0x95, 0xa2, 0x93, 0x6f, 0x94, 0xf6, 0x20, 0x97, 0xa3, 0x96, 0x81, 0x79, 0x20, 0x98,
};
// clang-format on

char AnsiToOem(char ch) {
  // The table starts at 0x80, so byte 0xe4 gives index 100 and becomes 0x84. The cast to u8 keeps
  // such bytes from being negative where char is signed.
  const size_t first = 0x100 - std::size(mrbl_AnsiToOemTable);
  return u8(ch) < first ? ch : char(mrbl_AnsiToOemTable[u8(ch) - first]);
}

std::string_view PrefixFor(const InstanceSettings& settings, RequestKind kind,
                           std::string_view content_type) {
  switch (kind) {
    case RequestKind::kText:
      return settings.text_mode == KX_TEXTMODE_SMS ? aSMS_UTF8 : "";
    case RequestKind::kAnalysis:
      return content_type != kSsmlContentType ? langUnknown_UTF8 : "";
    default:
      return "";
  }
}

}  // namespace

// The view points into the caller's memory and counts bytes, so the caller's buffer must stay
// valid until the text has been written.
ErrorCode CheckInput(const KX_INTEXT* input, std::string_view& text) {
  if (input == nullptr || input->text == nullptr || input->length == 0) {
    return ApiError(Reason::kBadArgument);
  }
  if (input->format != KX_FORMAT_TEXT && input->format != KX_FORMAT_PLAIN_TEXT) {
    return ApiError(Reason::kBadVersion);
  }
  text = {static_cast<const char*>(input->text), input->length};
  return kOk;
}

ErrorCode SetMimeTypeAccordingToTextFormat(ApiInstanceRecord& instance) {
  std::string_view& chosen = instance.chosen_input_type();
  if (chosen.empty()) return kOk;
  KX_TRY(ReportFailure(instance.log(), instance.params().ParamSetStr(api_param::kInputType, chosen),
                       ApiEvent::kInputTypeNotSet));
  // Cleared only after the parameter was set, so a failure leaves the choice pending for the next
  // request.
  chosen = {};
  return kOk;
}

ErrorCode CreateMessageWithText(ApiInstanceRecord& instance, std::string_view text,
                                RequestKind kind, InputMessage& message) {
  // Phoneme requests ignore the input type parameter.
  const std::string_view content_type =
      kind == RequestKind::kPhonemes
          ? kPhonemeContentType
          : instance.params().TextOr(api_param::kInputType, kUtf16TextContentType);
  const std::string_view prefix = PrefixFor(instance.settings(), kind, content_type);
  const size_t unit_size = content_type == kUtf8TextContentType ? sizeof(char) : sizeof(char16_t);
  // In bytes, not characters: the SMS prefix of 10 characters takes 10 bytes in UTF-8 and 20
  // otherwise.
  const size_t prefix_length = prefix.size() * unit_size;
  const size_t length = prefix_length + text.size();
  // This limit also keeps the narrowing of the prefix length to u32 below from losing bits.
  if (length > UINT32_MAX) return ApiError(Reason::kOutOfMemory);

  // A local stream, so a failure on the way leaves the caller's message as it was.
  InputMessage streams;
  TextWriter writer;
  std::span<char> room;
  KX_TRY(streams.Open(instance.owner().stream_table(), kNullHandle, instance.rsrc()));
  KX_TRY(writer.Open({streams.table(), streams.handle(), KxDrelApiModule.id}, content_type,
                     SynthStreamOpenMode::kWriteKeepAll));
  KX_TRY(writer.Reserve(length, room));
  // The prefix is ASCII and the room is zeroed, so spreading it out makes it UTF-16.
  for (size_t i = 0; i < prefix.size(); ++i) room[i * unit_size] = prefix[i];
  std::copy(text.begin(), text.end(), room.subspan(prefix_length).begin());
  // The conversion covers the whole room, which here holds only the caller's text because phoneme
  // requests have no prefix.
  if (kind == RequestKind::kPhonemes) {
    std::transform(room.begin(), room.end(), room.begin(), AnsiToOem);
  }
  KX_TRY(writer.Commit(length));
  KX_TRY(writer.Close());

  // Comes after the last step that can fail, so a request that could not be written does not touch
  // the output handler.
  instance.output().BeginRequest(u32(prefix_length));
  message = std::move(streams);
  return kOk;
}

}  // namespace kx
