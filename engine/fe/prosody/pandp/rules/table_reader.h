// Reads the chunks of a rule file, whose layout docs/formats/phrasing-rules.md describes.
#pragma once

#include "fe/prosody/pandp/rules/rules.h"

namespace kx::prosody::pandp {

// Fills the tables of fresh rules whose regex instance is open. A chunk that is cut short, or has
// an index that leads nowhere, gives kBadData.
ErrorCode ReadTables(mrblriff_reader& riff, PandPRules& rules);

}  // namespace kx::prosody::pandp
