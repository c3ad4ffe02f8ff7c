// Writes the binary form of a rewriting rule set (docs/rewriting.md).
//
//   WriteRewriteRules({.language = "en*", .rules = {{R"(\bDr\.)", "Doctor", kRegexCaseless}}});
#pragma once

#include "common/regex/stored_pattern.h"
#include "datakit/riff_writer.h"

namespace kx::datakit {

struct RewriteRule {
  std::string expression;
  std::string replacement;
  u32 options = 0;  // besides UTF-8
};

// An empty language or type is left out.
struct RewriteRuleSet {
  std::string language = "*";
  std::string type = {};
  std::vector<RewriteRule> rules = {};
};

Bytes WriteRewriteRules(const RewriteRuleSet& set, const RiffOptions& options = {});

}  // namespace kx::datakit
