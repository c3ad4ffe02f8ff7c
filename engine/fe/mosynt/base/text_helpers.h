// Text helpers for the stages that call the analyser, among them those for layer strings: texts
// whose characters line up in columns, and that alternate between runs of space and fields.
#pragma once

#include "fe/mosynt/base/env.h"

namespace kx::mosynt {

void tts_kx_mosynt_PadWithChar(BoundedText& text, char fill, size_t length);
void tts_kx_mosynt_RemoveInitSubstr(BoundedText& text, std::string_view prefix);
// In place; returns the length that is left.
size_t tts_kx_mosynt_RemoveAllSubstrOcc(std::span<char> text, std::string_view pattern);
// An empty pattern gives an empty output.
void tts_kx_mosynt_SubstAllSubstrOcc(std::string_view text, std::string_view pattern,
                                     std::string_view replacement, BoundedText& out);
// The field up to the next separator; false at the end of the text.
bool tts_kx_mosynt_GetTermSubstr(std::string_view text, size_t& position, char separator,
                                 BoundedText& field);

inline void tts_kx_mosynt_TraceString(MosyntEnv& env, std::string_view text, bool suppress) {
  if (!suppress) env.Write(text);
}
inline void tts_kx_mosynt_TraceInt(MosyntEnv& env, i32 number, bool suppress) {
  if (!suppress) env.Write(number);
}

// As a fill character: a field is widened by repeating its last character.
inline constexpr char kRepeatLast = '\0';

// The layer with a blank in each column of its space runs.
ErrorCode tts_kx_mosynt_NormalizeSpaceFields(std::string_view layer, BoundedText& out);
// The space runs of `layer` with the fields of `other`, each at least as wide as the one that it
// replaces. With `skip_braced`, a field that begins with "{" replaces nothing.
ErrorCode tts_kx_mosynt_ReplaceNonSpaceFields(std::string_view layer, std::string_view other,
                                              BoundedText& out, char fill, bool skip_braced);
// The contents of `layer`, cut or widened to the columns of `reference`.
ErrorCode tts_kx_mosynt_AlignFieldsWithRef(std::string_view reference, std::string_view layer,
                                           BoundedText& out, char fill);

}  // namespace kx::mosynt
