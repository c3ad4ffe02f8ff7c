// Evaluates the check tree of a rule on a candidate match. A node answers with the text "TRUE" or
// "FALSE", or with nothing when it is no check; the answers of its children are its operands.
#pragma once

#include "fe/normalise/tokentn/matches.h"
#include "fe/support/dictionaries.h"

namespace kx::tokentn {

class Checks {
 public:
  Checks(Heap heap, const Log& log, const FEData& data, const Dictionaries& dictionaries,
         MatchList& matches)
      : log_(log),
        data_(data),
        dictionaries_(dictionaries),
        matches_(matches),
        answers_(heap),
        canonical_word_(heap) {}

  ErrorCode ObjOpen(size_t string_capacity);
  // Reads into how many parts the language's dictionaries are divided.
  ErrorCode ReadSettings();

  // The rule has a check tree. Labels that it finds may add orthographies to the match.
  ErrorCode Apply(std::string_view text, TnMatch& match, bool& passed);

 private:
  // A dictionary that gives words labels. Its fields count from 0, and the domains follow the
  // label.
  struct LabelSource {
    std::string_view dictionary;
    u8 parts;
    size_t label_field;
    bool expands;  // the first field is what to say for the word
  };

  ErrorCode Evaluate(const FunctionNode& node, int level);
  ErrorCode EvaluateChildren(const FunctionNode& node, int level);
  ErrorCode Decide(const FunctionNode& node, std::string_view operands, std::string_view& answer);
  bool Combine(Function function, std::string_view operands) const;
  ErrorCode TestSubmatch(const FunctionNode& node, bool& holds);
  u64 ReadNumber(std::string_view text) const;

  ErrorCode FindLabel(const FunctionNode& node, std::string_view word, bool& found);
  ErrorCode LookUp(const LabelSource& source, std::string_view word, bool exact,
                   DctEntries& entries);
  bool HasLabel(const LabelSource& source, DctEntry entry, std::string_view word,
                std::string_view label) const;
  std::string_view DomainName() const;

  Log log_;
  const FEData& data_;
  const Dictionaries& dictionaries_;
  MatchList& matches_;
  u8 tn_parts_ = 1;
  u8 g2p_parts_ = 1;

  std::string_view text_;
  TnMatch* match_ = nullptr;
  mrblstring answers_;  // of the nodes under way, as a stack
  mrblstring canonical_word_;
};

}  // namespace kx::tokentn
