// What the parsers ask of a list of markers, and the parameters in which they pass one another the
// read-out settings in force: type of input, spell pause, language and kind of normalisation.
#pragma once

#include <array>

#include "common/runtime/param_container.h"
#include "fe/input/blocks/data_container.h"

namespace kx {

enum class ReadoutArg : u32 {
  kFirstVoice,
  kNormal,
  kLatin,
  kSpell,
  kSpellWithArgument,
  kSpellAlphanumeric,
  kAlphanumeric,
  kDigits,
  kCharacters,
  kUnknown,
  kInsertedUnknown,
};

constexpr const char* tts_kx_getMarkerArgStr(ReadoutArg arg) {
  constexpr std::array kNames = {
      "__OSTR_Normal", "normal", "latin",      "spell",   "spell:",     "spell:alphanumeric",
      "alphanumeric",  "digits", "characters", "unknown", "ins_unknown"};
  return u32(arg) < kNames.size() ? kNames[u32(arg)] : "__not_defined__";
}

// Whether a read-out marker with this value only restates its default. `strings` may be null.
bool tts_kx_marker_IsReadoutControlDefaultArg(MarkerType type, u32 value, const StringPool* strings,
                                              u32 default_spell_pause);

enum class LaterMarkers { kKeep, kDelete };

// The argument in force after the last marker of the same type as `markers[index]`. Of a phonetic
// region that is open at the end, it is the type of input that opens it again. Deleted markers
// become MARKER_REF.
MarkerArg tts_kx_marker_GetArgOfLastOfType(std::span<IntMarkerT> markers, size_t index,
                                           LaterMarkers later = LaterMarkers::kKeep);

// Whether no marker behind the first has an effect. One that the system made has none; nor has one
// whose twin (same type and reference span) in `originals`, behind `originals_start`, was so made.
bool tts_kx_marker_CheckForEmptyMarkers(const StringPool* strings, u32 default_spell_pause,
                                        std::span<const IntMarkerT> markers,
                                        std::span<const IntMarkerT> originals = {},
                                        size_t originals_start = 0);

// Removes every sync marker behind the first element.
void tts_kx_marker_loc_FilterSyncMarkers(MarkerBlock& markers);

// Moves all markers by the distance that brings the first one to the current position `position`.
void RebaseMarkers(std::span<IntMarkerT> markers, u32 position);

struct ReadoutParam {
  MarkerType type;
  const char* name;
};

// The settings that the text parser turns back into markers after a reset.
inline constexpr ReadoutParam aTAG2PARAM[] = {{MARKER_SET_TYPE_OF_INPUT, "ppmarkersettypeofinput"},
                                              {MARKER_SET_SPELL_PAUSE, "ppmarkersetspellpause"},
                                              {MARKER_SET_LANG, "ppmarkersetlang"},
                                              {MARKER_SET_TN, "ppmarkersettn"}};

// A parameter that is not set counts as removed, here and below.
ErrorCode RemoveParamIfSet(ParamContainer& params, std::string_view name);
ErrorCode tts_kx_ppParam_ClearReadOutParameters(ParamContainer& params);
ErrorCode tts_kx_ppParam_ClearSequencerParameters(ParamContainer& params);
ErrorCode tts_kx_ppParam_ClearAllPPParameters(ParamContainer& params);

}  // namespace kx
