// A seed for the targets that read active-prompt databases.
#pragma once

#include <string>

#include "datakit/prompts/apdb_writer.h"

namespace kx::fuzz {

// A database with conditions on the context, phoneme groups, value columns and a group for a kind
// of normalisation, with an alias.
inline datakit::ApdbSpec RichPrompts(const std::string& language, const std::string& voice) {
  datakit::ApdbPrompt prompt{.name = "hi",
                             .user_norm = "hello there",
                             .system_norm = "hello there",
                             .alignment = std::vector<u8>{1}};
  prompt.words = {{.text = "h", .unit_ids = {1, 2}, .values = {3, 1}}, {.text = "D"}};
  return {.attributes = {{"Lng", language},
                         {"Voice", voice},
                         {"Domain", "d"},
                         {"AllPunctuation", ".,"},
                         {"OriOrth", ""},
                         {"IdxU8V:WordPrm", "0"},
                         {"IdxU8V:PhrsBnd", "1"}},
          .phoneme_groups = {{1, "a b"}},
          .groups = {{.prompts = {prompt}}, {.tn_type = "date", .prompts = {prompt}}},
          .tn_aliases = {{"day", "date"}},
          .value_columns = 2};
}

}  // namespace kx::fuzz
