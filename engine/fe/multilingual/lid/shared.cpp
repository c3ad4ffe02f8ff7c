/*
 * Settles how a chunk of input is read before either stage acts on it. The state comes from a
 * parameter that lasts between chunks, unless the chunk's opening markers take over. Voice lookup
 * stands apart and turns most failures into an empty answer.
 */
#include "fe/multilingual/lid/shared.h"

namespace kx::lid {

// Length decides first, so a value of `kCodeLength` characters counts as a language whatever it
// spells.
LidState StateOf(std::string_view value) {
  return value.size() == kCodeLength ? LidState::kLanguage
         : value == kUnknown         ? LidState::kIdentify
                                     : LidState::kOff;
}

ErrorCode UpdateStateFromOpeningMarkers(ParamContainer& params, std::span<const MarkerT> markers,
                                        LidState& state) {
  state = StateOf(params.TextOr(kStateParameter));
  if (state == LidState::kOff || markers.size() < 2) return kOk;
  if (markers[0].type != MARKER_SYNC || markers[1].type != MARKER_SET_LANG) return kOk;
  state = LidState::kOff;
  // The marker after the first language marker counts too, so a language followed at once by
  // "unknown" still sets the parameter to identify.
  const bool identifies = IsLanguageMarker(markers[1], kUnknown) ||
                          (markers.size() > 2 && IsLanguageMarker(markers[2], kUnknown));
  return identifies ? params.ParamSetStr(kStateParameter, kUnknown) : kOk;
}

Chunk::Chunk(const TextStreams& streams)
    : text(streams.text_in.Peek()),
      markers(streams.markers_in.Peek()),
      base(!markers.empty() && markers[0].type == MARKER_SYNC ? markers[0].cur_pos
                                                              : streams.text_in.position()) {}

size_t Chunk::StretchEnd(size_t index) const {
  for (const MarkerT& marker : markers.subspan(index + 1)) {
    if (marker.type == MARKER_SET_LANG || marker.type == MARKER_SET_TYPE_OF_INPUT)
      return std::max(Offset(marker), Offset(markers[index]));
  }
  return text.size();
}

ErrorCode VoiceFinder::Find(const ParamContainer& params, const LanguageCode& language,
                            VoiceRequest& found) const {
  VoiceRequest wanted;
  CopyCut(language.view(), language.is_group() ? wanted.langgroup : wanted.langcode);
  found = wanted;
  CopyCut(params.TextOr(kOriginalVoiceParameter), found.voice);
  ErrorCode result = query_.Call(&ICompQuery::FindVoiceEx, nullptr, nullptr, found);
  // The second query drops the original voice. Running out of memory is not retried, and is the
  // only failure passed on.
  if (result.failed() && !result.Is(Reason::kOutOfMemory)) {
    found = wanted;
    result = query_.Call(&ICompQuery::FindVoice, nullptr, nullptr, found);
  }
  if (result.failed()) found = {};
  return result.Is(Reason::kOutOfMemory) ? result : kOk;
}

}  // namespace kx::lid
