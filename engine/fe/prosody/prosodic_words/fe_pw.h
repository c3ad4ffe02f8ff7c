// The stage "fe/fe_pw": it joins the words of a Chinese sentence into prosodic words, runs that are
// spoken as one rhythmic unit. Each becomes one word record, with "-" between its words in the
// text.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_fe_pw_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
