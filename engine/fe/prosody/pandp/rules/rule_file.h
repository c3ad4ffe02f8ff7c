// Finds and loads the rule file of the voice or its language, and applies the parameters that
// override its settings.
#pragma once

#include "fe/prosody/pandp/rules/rules.h"
#include "fe/support/dictionaries.h"

namespace kx::prosody::pandp {

// `name` becomes the broker string of the rule file, or empty when there is none.
ErrorCode tts_kx_usePandP(const ResourceBundle& rsrc, mrblstring& name);

// `rules` are fresh, and of no use after a failure.
ErrorCode tts_kx_readPandPRules(const ResourceBundle& rsrc, std::string_view name,
                                PandPRules& rules);

// At the start of each request. An override lasts until "pandpphrasesize" is "default".
ErrorCode tts_kx_setParams(ParamContainer& params, const Dictionaries& dictionaries,
                           PandPRules& rules);

}  // namespace kx::prosody::pandp
