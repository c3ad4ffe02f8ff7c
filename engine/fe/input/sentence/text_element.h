// Takes a text element off the front of the pending text and makes it the output: ends it early at
// a change of voice, drops its sentence boundaries and leading blanks, and keeps the reference
// positions right on both sides of the cut.
#pragma once

#include "fe/input/blocks/reference_frame.h"
#include "fe/input/sentence/element_finder.h"

namespace kx {

struct TextElement {
  size_t length = 0;         // of the text that was taken, leading blanks included
  size_t input_markers = 0;  // how many of its markers came from the input stream
  u32 escape_length = 0;     // the bytes that those markers took in the caller's text
  ReferenceFrame reference;
  bool ends_on_voice_switch = false;
  bool immediate_voice_switch = false;  // it holds nothing to speak, and the voice marker itself
};

// Leaves the pending text's sync marker at the start of what remains.
ErrorCode TakeTextElement(const Log& log, ParamContainer& params, DataContainer& data,
                          ElementEnd end, TextElement& element);

// Sets a parameter to a marker's string.
ErrorCode tts_kx_sparser_SetArgAsParamStr(const Log& log, ParamContainer& params,
                                          const StringPool& strings, const IntMarkerT& marker,
                                          const char* name);

}  // namespace kx
