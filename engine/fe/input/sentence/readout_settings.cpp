#include "fe/input/sentence/readout_settings.h"

#include "fe/input/blocks/marked_text.h"
#include "fe/input/sentence/chars.h"

namespace kx {
namespace {

// Whether the phonetic region of type `carried` that the last element cut ends before any text of
// the pending one, at a marker that sets the type of input; it is then not opened again. A marker
// that only closes an engine region is deleted with it; any other opens what comes next.
bool ClosesAtOnce(DataContainer& data, u32 carried) {
  const MarkedText pending = PendingText(data);
  const size_t closer = pending.NextTypeOfInput(0);
  if (closer == pending.markers.size() ||
      pending.OffsetAt(closer) > tts_kx_chars_ScanBlankHead(pending.text))
    return false;
  IntMarkerT& marker = pending.markers[closer];
  if (carried == UTOI_PHON_QZP && IsTypeOfInput(marker, UTOI_PHON_QZP) &&
      marker.extension == nullptr)
    marker.type = MARKER_REF;
  return true;
}

bool IsPhoneticRegion(u32 type_of_input) {
  return type_of_input == UTOI_PHON_QZP || type_of_input == UTOI_PHON_XTS ||
         type_of_input == UTOI_PHON_UNICODEIPA;
}

}  // namespace

ErrorCode ReadoutSettings::Save(DataContainer& data, u32 default_spell_pause) const {
  const MarkedText out = OutputText(data);
  for (const auto& [type, name] : table) {
    const size_t first =
        out.Find(1, [wanted = type](const IntMarkerT& marker) { return marker.type == wanted; });
    const u32 value = tts_kx_marker_GetArgOfLastOfType(out.markers, first).value();
    if (first == out.markers.size() ||
        tts_kx_marker_IsReadoutControlDefaultArg(type, value, &data.strings, default_spell_pause)) {
      KX_TRY(RemoveParamIfSet(params, name));
      continue;
    }
    const NumberText number = tts_kx_QZ_utoa(value);
    const std::string_view text =
        IsStringMarkerType(type) ? ViewOf(data.strings.At(value)) : number;
    KX_LOG(log, kLogDetail, "%sSET PARAM marker:%d param=%s val=%.*s", log_prefix, type, name,
           KX_SV(text));
    KX_TRY(params.ParamSetStr(name, text));
  }
  return kOk;
}

ErrorCode ReadoutSettings::Restore(DataContainer& data) const {
  size_t index = 1;
  for (const auto& [type, name] : table) {
    if (!params.Has(name)) continue;
    const std::string_view text = params.TextOr(name);
    KX_LOG(log, kLogDetail, "GET PARAM marker:%d param=%s val=%.*s", type, name, KX_SV(text));
    u32 value = params.UIntOr(name, 0);
    if (type == MARKER_SET_TYPE_OF_INPUT && IsPhoneticRegion(value) && ClosesAtOnce(data, value))
      continue;
    if (IsStringMarkerType(type)) KX_TRY(data.strings.AddString(text, value));
    KX_TRY(data.markers.AddElemAt(index++, {.origin = MarkerOrigin::kSystem,
                                            .type = type,
                                            .ref_pos = data.markers[0].ref_pos,
                                            .cur_pos = data.markers[0].cur_pos,
                                            .arg = value}));
  }
  return kOk;
}

ErrorCode ReadoutSettings::Clear() const {
  for (const ReadoutParam& row : table) KX_TRY(RemoveParamIfSet(params, row.name));
  return kOk;
}

}  // namespace kx
