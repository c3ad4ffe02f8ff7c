// What the content type of the input says about the text.
#pragma once

#include <optional>

#include "interfaces/synth_stream.h"
#include "kx_tts.h"

namespace kx {

struct TextKind {
  u32 format = KX_FORMAT_TEXT;
  u16 type_of_char = KX_CHAR_UTF16;
  bool is_plain = true;
};

// Nothing for an unknown content type.
constexpr std::optional<TextKind> tts_kx_TextMime2kx(std::string_view content_type) {
  if (content_type.empty() || content_type == kUtf16TextContentType) return TextKind{};
  if (content_type == kUtf8TextContentType) return TextKind{.type_of_char = KX_CHAR_UTF8};
  if (content_type == kSsmlContentType) return TextKind{KX_FORMAT_SSML, KX_CHAR_UTF16, false};
  if (content_type == "text/html") return TextKind{KX_FORMAT_HTML, KX_CHAR_UTF16, false};
  if (content_type == "text/email") return TextKind{KX_FORMAT_EMAIL, KX_CHAR_UTF16, false};
  return std::nullopt;
}

}  // namespace kx
