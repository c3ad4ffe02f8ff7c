// Writes the rule files of the token normaliser. A language's rules are best written as source
// (docs/token-rules.md); the records here can say all that the file can.
//
//   Bytes file = WriteTokenRules(ParseTokenRules(source));
#pragma once

#include <optional>
#include <string>

#include "datakit/byte_writer.h"
#include "fe/normalise/tokentn/format.h"

namespace kx::datakit {

struct TokenFunction {
  tokentn::Function function = tokentn::Function::kSequence;
  int submatch = 0;
  std::string argument = {};
  std::string module = {};  // with one character in front of its name
  std::vector<TokenFunction> children = {};
};

struct TokenRule {
  std::string name;     // with one character around it on each side
  std::string pattern;  // with its callout point
  int submatch_count = 0;
  tokentn::Trigger trigger = tokentn::Trigger::kAny;
  std::optional<TokenFunction> check = {};
  std::optional<TokenFunction> expansion = {};
};

struct TokenRuleSet {
  std::string name;
  std::vector<TokenRule> rules = {};
};

struct TokenRuleRef {
  std::string set;
  std::size_t rule = 0;
};

struct TokenDomain {
  std::string text;
  std::size_t name_offset = 0;  // both names are ends of the text
  std::size_t lookup_offset = 0;
  bool is_normal = false;
  bool stands_for_normal = false;
  std::optional<std::vector<TokenRuleRef>> priority_list = std::vector<TokenRuleRef>{};
  std::size_t pair_count = 0;
};

struct TokenDomains {
  std::string identifier;
  int type = 0;
  std::vector<TokenDomain> domains = {};
};

struct TokenRemap {
  std::string target;
  std::size_t domain = 0;  // in the last block that has a domain named `target`
  std::vector<std::string> tags = {};
  std::size_t block = 0;  // counts when no block has one
};

struct TokenBlock {
  std::vector<TokenRemap> remaps = {};
  std::optional<TokenRuleSet> rule_set = {};
  std::optional<TokenDomains> definitions = {};
};

// Without a layout the file has no chunk "CFIG". Throws where a number does not fit the layout.
Bytes WriteTokenRules(const std::vector<TokenBlock>& blocks,
                      std::optional<tokentn::Layout> layout = tokentn::Layout{true, false});

// Throws std::runtime_error with the number and text of a line that is wrong.
std::vector<TokenBlock> ParseTokenRules(std::string_view source);

}  // namespace kx::datakit
