/*
 * Judges which markers still have an effect, finds the value that markers of one type leave in
 * force, and clears the parameters that carry such values between parsers. The check for empty
 * markers combines the test for default arguments with the search for a twin. The first marker of
 * a list serves as its anchor: the check skips it, the sync filter keeps it, and rebasing measures
 * from it. The clearing functions all go through RemoveParamIfSet, so they also work when nothing
 * is set.
 */
#include "fe/input/blocks/marker_lists.h"

#include "fe/input/blocks/marked_text.h"

namespace kx {
namespace {

// The argument is not compared, so a twin with another value counts too.
bool HasSystemTwin(const IntMarkerT& marker, std::span<const IntMarkerT> originals) {
  return std::any_of(originals.begin(), originals.end(), [&](const IntMarkerT& original) {
    return original.type == marker.type && original.ref_pos == marker.ref_pos &&
           original.ref_len == marker.ref_len && original.origin != MarkerOrigin::kText;
  });
}

}  // namespace

bool tts_kx_marker_IsReadoutControlDefaultArg(MarkerType type, u32 value, const StringPool* strings,
                                              u32 default_spell_pause) {
  switch (type) {
    case MARKER_SET_TYPE_OF_INPUT:
      return value == UTOI_ORTH;
    case MARKER_SET_SPELL_PAUSE:
      return value == default_spell_pause;
    case MARKER_SET_TN:
    case MARKER_SET_LANG:
      // Here `value` is an index into the string pool, so the text behind it is compared. Without
      // a pool the marker counts as not default.
      return strings != nullptr &&
             ViewOf(strings->At(value)) == tts_kx_getMarkerArgStr(ReadoutArg::kNormal);
    default:
      return false;
  }
}

MarkerArg tts_kx_marker_GetArgOfLastOfType(std::span<IntMarkerT> markers, size_t index,
                                           LaterMarkers later) {
  // Callers may pass the index of a failed search, which equals the size.
  if (index >= markers.size()) return {};
  const MarkerType type = markers[index].type;
  MarkerArg arg = markers[index].arg;
  PhoneticRegionWalk walk;
  const IntMarkerT* opener = &markers[index];
  walk.Take(*opener);
  for (IntMarkerT& marker : markers.subspan(index + 1)) {
    if (marker.type != type) continue;
    const PhoneticRegionWalk::Step step = walk.Take(marker);
    if (step == PhoneticRegionWalk::Step::kOpens ||
        step == PhoneticRegionWalk::Step::kClosesAndOpens)
      opener = &marker;
    arg = marker.arg;
    if (later == LaterMarkers::kDelete) marker.type = MARKER_REF;
  }
  if (walk.open()) return u32{PhoneticTypeOfInput(*opener)};
  // The last phonetic marker closed its region.
  const bool closed = type == MARKER_SET_TYPE_OF_INPUT && arg.value() == UTOI_PHON_QZP;
  // A second UTOI_PHON_QZP closes the region that the first one opened, yet `arg` still holds
  // UTOI_PHON_QZP; the setting in force is then UTOI_ORTH.
  return closed ? MarkerArg(u32{UTOI_ORTH}) : arg;
}

bool tts_kx_marker_CheckForEmptyMarkers(const StringPool* strings, u32 default_spell_pause,
                                        std::span<const IntMarkerT> markers,
                                        std::span<const IntMarkerT> originals,
                                        size_t originals_start) {
  if (markers.empty()) return true;
  // The clamp keeps subspan in range: with no originals and a start of 0, min(1, 0) gives an empty
  // span.
  originals = originals.subspan(std::min(originals_start + 1, originals.size()));
  return std::all_of(markers.begin() + 1, markers.end(), [&](const IntMarkerT& marker) {
    return marker.type == MARKER_REF || marker.type == MARKER_SYNC ||
           marker.origin == MarkerOrigin::kSystem || HasSystemTwin(marker, originals) ||
           tts_kx_marker_IsReadoutControlDefaultArg(marker.type, marker.value(), strings,
                                                    default_spell_pause);
  });
}

void tts_kx_marker_loc_FilterSyncMarkers(MarkerBlock& markers) {
  // The predicate spares the first element by its address. As that element is never removed, no
  // other can move into its place.
  markers.RemoveIf([first = markers.data()](const IntMarkerT& marker) {
    return marker.type == MARKER_SYNC && &marker != first;
  });
}

void RebaseMarkers(std::span<IntMarkerT> markers, u32 position) {
  if (markers.empty()) return;
  // Copied before the loop, which overwrites the first marker. With positions 10 and 14 and
  // `position` 3, the results are 3 and 7.
  const u32 base = markers[0].cur_pos;
  for (IntMarkerT& marker : markers) marker.cur_pos = marker.cur_pos - base + position;
}

ErrorCode RemoveParamIfSet(ParamContainer& params, std::string_view name) {
  const ErrorCode code = params.ParamRemove(name);
  return code.Is(Reason::kNotFound) ? kOk : code;
}

ErrorCode tts_kx_ppParam_ClearReadOutParameters(ParamContainer& params) {
  for (const ReadoutParam& param : aTAG2PARAM) KX_TRY(RemoveParamIfSet(params, param.name));
  return kOk;
}

ErrorCode tts_kx_ppParam_ClearSequencerParameters(ParamContainer& params) {
  for (const char* name : {"ppresetlen", "ppreaddirectsize", "pipelineswitchvoice"})
    KX_TRY(RemoveParamIfSet(params, name));
  return kOk;
}

ErrorCode tts_kx_ppParam_ClearAllPPParameters(ParamContainer& params) {
  KX_TRY(tts_kx_ppParam_ClearReadOutParameters(params));
  return tts_kx_ppParam_ClearSequencerParameters(params);
}

}  // namespace kx
