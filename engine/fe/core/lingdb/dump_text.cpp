#include "fe/core/lingdb/dump_text.h"

#include "common/text/utf8.h"

namespace kx {
namespace {

struct Escape {
  std::string_view character;
  std::string_view written;
};

constexpr Escape kEscapeCharacter{"\x1b", "\\ESC\\"};
constexpr Escape xmlESC[] = {{"\"", "&quot;"}, {"'", "&apos;"}, {"<", "&lt;"},
                             {">", "&gt;"},    {"&", "&amp;"},  kEscapeCharacter};

const Escape* FindEscape(char character) {
  const auto* found = std::find_if(std::begin(xmlESC), std::end(xmlESC), [&](const Escape& escape) {
    return escape.character[0] == character;
  });
  return found != std::end(xmlESC) ? found : nullptr;
}

// Works in place, in one pass: no `character` is longer than its `written`.
void Unescape(mrblstring& text, std::span<const Escape> escapes) {
  size_t length = 0;
  for (std::string_view rest = text; !rest.empty();) {
    Escape step{rest.substr(0, 1), rest.substr(0, 1)};
    for (const Escape& escape : escapes) {
      if (rest.starts_with(escape.written)) step = escape;
    }
    for (const char byte : step.character) text[length++] = byte;
    rest.remove_prefix(step.written.size());
  }
  text.Truncate(length);
}

}  // namespace

ErrorCode tts_kx_LD_escapeXML(mrblstring& out, std::string_view text) {
  KX_TRY(out.Reserve(out.size() + text.size() + tts_kx_LD_calculateExtraXMLBytes(text)));
  for (const char character : text) {
    const Escape* escape = FindEscape(character);
    KX_TRY(escape != nullptr ? out.Append(escape->written) : out.AppendChar(character));
  }
  return kOk;
}

size_t tts_kx_LD_calculateExtraXMLBytes(std::string_view text) {
  size_t extra = 0;
  for (const char character : text) {
    if (const Escape* escape = FindEscape(character)) extra += escape->written.size() - 1;
  }
  return extra;
}

void tts_kx_LD_unescapeXML(mrblstring& text) { Unescape(text, xmlESC); }

void tts_kx_LD_unescapeESC(mrblstring& text) { Unescape(text, {&kEscapeCharacter, 1}); }

void tts_kx_LD_cutStringAfter(mrblstring& text, size_t limit) {
  constexpr std::string_view kEllipsis = "...";
  constexpr size_t kEntityReach = 10;
  if (text.size() <= limit || limit <= kEllipsis.size()) return;

  const size_t last = limit - kEllipsis.size() - 1;
  size_t cut = text.view().rfind('&', last);
  if (cut == std::string_view::npos || last - cut > kEntityReach) {
    cut = tts_kx_utf8_GetPreviousValidUtf8Offset(text, last);
  }
  kEllipsis.copy(&text[cut], kEllipsis.size());
  text.Truncate(cut + kEllipsis.size());
}

void tts_kx_lingdb_RemoveAllSubstrOcc(mrblstring& text, std::string_view part) {
  const Escape removal{"", part};
  if (!part.empty()) Unescape(text, {&removal, 1});
}

}  // namespace kx
