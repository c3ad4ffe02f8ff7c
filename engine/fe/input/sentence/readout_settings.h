// The read-out settings (type of input, spell pause, language, kind of normalisation) outlast the
// sentence that makes them. Between two sentences they are kept in parameters, where they also
// survive a switch of the pipeline.
#pragma once

#include "common/runtime/log.h"
#include "fe/input/blocks/marker_lists.h"

namespace kx {

inline constexpr ReadoutParam aSENTPARTAG2PARAM[] = {
    {MARKER_SET_TYPE_OF_INPUT, "pp_sentpar_settypeofinput"},
    {MARKER_SET_SPELL_PAUSE, "pp_sentpar_setspellpause"},
    {MARKER_SET_LANG, "pp_sentpar_setlang"},
    {MARKER_SET_TN, "pp_sentpar_settn"}};

struct ReadoutSettings {
  Log log;
  ParamContainer& params;
  std::span<const ReadoutParam> table;
  const char* log_prefix = "";

  // Keeps what is in force at the end of the output sentence, unless it is the default.
  ErrorCode Save(DataContainer& data, u32 default_spell_pause) const;
  // Puts a marker for each kept setting at the start of the pending text.
  ErrorCode Restore(DataContainer& data) const;
  ErrorCode Clear() const;
};

}  // namespace kx
