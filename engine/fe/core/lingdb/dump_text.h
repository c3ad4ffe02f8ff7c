// The text functions of the database dump: XML escaping, its reverse, and cutting long values.
#pragma once

#include "common/base/mrblstring.h"

namespace kx {

// Appends `text` with the five XML entities, and with "\ESC\" for the escape character.
ErrorCode tts_kx_LD_escapeXML(mrblstring& out, std::string_view text);
// By how many bytes that is longer than `text`.
size_t tts_kx_LD_calculateExtraXMLBytes(std::string_view text);
void tts_kx_LD_unescapeXML(mrblstring& text);
// Only "\ESC\".
void tts_kx_LD_unescapeESC(mrblstring& text);

// Cuts a text of more than `limit` bytes and ends it with "...", splitting no character or entity.
void tts_kx_LD_cutStringAfter(mrblstring& text, size_t limit);

void tts_kx_lingdb_RemoveAllSubstrOcc(mrblstring& text, std::string_view part);

}  // namespace kx
