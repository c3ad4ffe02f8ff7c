// Turns a match into speakable text by its rule's expansion tree: leaves give literal text or a
// submatch, and inner nodes join what their children give or hand it to a module of the rule
// engine.
#pragma once

#include "fe/core/depes_client/rule_engine.h"
#include "fe/normalise/tokentn/matches.h"
#include "fe/normalise/tokentn/token_records.h"
#include "fe/normalise/tokentn/words.h"

namespace kx::tokentn {

class Expander {
 public:
  Expander(Heap heap, const Log& log, const RuleEngine& rules, const TokenRecords& records,
           const MatchList& matches)
      : log_(log),
        rules_(rules),
        records_(records),
        matches_(matches),
        text_(heap),
        language_map_(heap),
        word_markers_(heap),
        alignment_(heap, log) {}
  ~Expander();
  ErrorCode ObjOpen(size_t string_capacity);

  // Replaces the tokens of the match. `token` is the first of them, and becomes the new one.
  // `expanded` tells whether the match got its spoken form; when it did not, nothing has changed.
  ErrorCode DoExpansionActions(const TnMatch& match, Token& token, bool& expanded);

 private:
  // Where the output of a node begins.
  struct Mark {
    size_t text;
    size_t language_map;
  };
  // What a module leaves in the rule engine.
  struct ModuleOutput {
    std::string_view text;
    std::string_view languages;
    ByteSpan word_markers;
  };

  ErrorCode Expand(const TnMatch& match);
  NormalisedToken Finish();
  void FinishLanguageMap(Span stored);

  ErrorCode Evaluate(const FunctionNode& node);
  ErrorCode EvaluateChildren(const FunctionNode& node);
  ErrorCode DoMatch(u16 index);
  ErrorCode DoDepes(const FunctionNode& node, Mark input);
  ErrorCode RunModule(std::string_view module, std::string_view input, ModuleOutput& output);
  std::optional<size_t> FirstWordOfInput(const FunctionNode& node) const;

  Mark End() const { return {text_.size(), language_map_.size()}; }
  void DropFrom(Mark mark);
  ErrorCode AppendPlain(std::string_view text);

  Log log_;
  const RuleEngine& rules_;
  const TokenRecords& records_;
  const MatchList& matches_;

  const TnMatch* match_ = nullptr;
  mrblstring text_;  // each node appends to both of these
  mrblstring language_map_;
  size_t running_length_ = 0;  // of what the children of sequences have given so far
  Vector<u8> word_markers_;
  WordAlignment alignment_;
};

}  // namespace kx::tokentn
