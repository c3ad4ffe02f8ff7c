// Writes the rule files of Mandarin prosody (docs/formats/prosody.md).
#pragma once

#include <string>
#include <vector>

#include "datakit/riff_writer.h"

namespace kx::datakit {

// A file of form "SPDT". The lines are rules, such as "0_last-pos(v)^1_has-pos(u)-->", or comments.
Bytes WriteSpRules(const std::vector<std::string>& lines, const RiffOptions& options = {});

struct ProsodicWordRule {
  std::string pattern;  // "v-了-n"
  std::uint32_t weight;
};

struct ProsodicWordRules {
  std::vector<ProsodicWordRule> rules;  // in any order; those of one character keep theirs
  std::vector<std::string> auxiliaries = {};
};

// A file of form "PWDT".
Bytes WriteProsodicWordRules(const ProsodicWordRules& rules, const RiffOptions& options = {});

}  // namespace kx::datakit
