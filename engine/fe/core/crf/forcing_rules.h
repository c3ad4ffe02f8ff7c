// Rules that pin the label of a position before the sequence is decoded. The rule
//
//   -1_0(the|a)^!0_1(NN)-->B
//
// forces B where column 0 of the position before is "the" or "a", and column 1 here is not "NN".
#pragma once

#include "common/base/mrblstring.h"
#include "fe/core/crf/common.h"

namespace kx::crf {

class ForcingRules {
 public:
  explicit ForcingRules(Heap heap) : text_(heap), rules_(heap), conditions_(heap) {}

  // `chunk` holds NUL-terminated strings: "Rule_Number: n", then rules and comments. A malformed
  // rule is logged and never applies.
  ErrorCode Load(std::string_view chunk, const Log& log);
  bool is_loaded() const { return is_loaded_; }

  // The label of the first rule that applies; empty when none does.
  std::string_view LabelAt(const TokenTable& tokens, size_t position) const;

 private:
  struct Condition {
    bool negated;
    i32 offset;
    u32 column;
    std::string_view values;  // separated by bars

    bool Holds(const TokenTable& tokens, size_t position) const;
  };

  struct Rule {
    size_t first_condition;
    size_t condition_count;
    std::string_view label;
  };

  ErrorCode AddRule(std::string_view text, const Log& log);
  static std::optional<Condition> ParseCondition(std::string_view text, const Log& log);

  bool is_loaded_ = false;
  mrblstring text_;  // the views point into it
  Vector<Rule> rules_;
  Vector<Condition> conditions_;
};

}  // namespace kx::crf
