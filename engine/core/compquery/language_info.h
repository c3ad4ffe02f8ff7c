// The two pieces of language data that the component query reads for the application.
#pragma once

#include "common/runtime/resource_bundle.h"
#include "interfaces/comp_query.h"

namespace kx {

// The language's entry in the part "xtscfg" of the system dictionary, or kNoXtsEntry.
ErrorCode ReadXtsInfo(const ResourceBundle& rsrc, std::string_view langcode, std::span<char> text);

// The version lines of the cross-language mapping data, and its line for the language.
ErrorCode ReadClmInfo(const ResourceBundle& rsrc, std::string_view langcode,
                      CompQueryClmInfo& info);

}  // namespace kx
