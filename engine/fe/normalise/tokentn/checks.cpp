/*
 * Decides whether a candidate match may stand by walking its rule's check tree depth first. Apply
 * stores the text and the match for the helpers, and Evaluate uses `answers_` as a stack: children
 * push their answers, and the parent reads them as operands, drops them and pushes its own. Leaves
 * compare a submatch with a number, test whether it is set, or look its word up in dictionaries
 * for a label. A label found in this way can also attach an orthography to the match.
 */
#include "fe/normalise/tokentn/checks.h"

#include "fe/support/settings.h"

namespace kx::tokentn {
namespace {

constexpr std::string_view kTrue = "TRUE";
constexpr std::string_view kFalse = "FALSE";

// Null for a function that is no check.
const char* CheckName(Function function) {
  switch (function) {
    case Function::kLessThan:
      return "_LESSTHAN";
    case Function::kGreaterThan:
      return "_GREATERTHAN";
    case Function::kEqualTo:
      return "_EQUALTO";
    // Both kinds report under one name. They part in LookUp, where the exact one does not fall
    // back to the canonical form.
    case Function::kIsToken:
    case Function::kIsExactToken:
      return "_ISTOKEN";
    case Function::kAnd:
      return "_AND";
    case Function::kOr:
      return "_OR";
    case Function::kNotNull:
      return "_NOTNULL";
    default:
      return nullptr;
  }
}

// The entry from the start of a field to its end.
std::string_view FieldsFrom(DctEntry entry, size_t field) {
  for (; field > 0; --field) TakeField(entry.text, entry.separator);
  return entry.text;
}

}  // namespace

ErrorCode Checks::ObjOpen(size_t string_capacity) {
  LogScope scope(log_, "tokenizer : InitCheckFunctions", kStepLines);
  return scope.End(answers_.Reserve(string_capacity));
}

ErrorCode Checks::ReadSettings() {
  FeSettings settings(dictionaries_);
  g2p_parts_ = u8(settings["nrpart_g2p"].Only().NumberOr(1));
  tn_parts_ = u8(settings["nrpart_tn"].Only().NumberOr(1));
  return AsGeneralFailure(settings.status());
}

ErrorCode Checks::Apply(std::string_view text, TnMatch& match, bool& passed) {
  KX_LOG(log_, kLogDetail, "Applying check rule for token %s", match.rule.name());
  text_ = text;
  match_ = &match;
  answers_.Clear();
  KX_TRY(Evaluate(match.rule.set->nodes[*match.rule.entry->check], 0));
  // A root that is no check leaves nothing here, and so the match does not pass.
  passed = answers_ == kTrue;
  return kOk;
}

// Appends the node's answer to `answers_`.
ErrorCode Checks::Evaluate(const FunctionNode& node, int level) {
  KX_LOG(log_, kLogCalls, "tokenizer : applyChecks Begin (recursionlevel=%d)", level);
  const size_t start = answers_.size();
  KX_TRY(EvaluateChildren(node, level));
  std::string_view answer;
  // Under an AND whose children gave TRUE and FALSE, the slice from `start` is "TRUE FALSE".
  // Decide answers "FALSE", and the stack is cut back to `start` before that is pushed. `answer`
  // survives the cut because it is empty or refers to a constant, not into `answers_`.
  KX_TRY(Decide(node, Slice(answers_, start), answer));
  answers_.Truncate(start);
  KX_LOG(log_, kLogCalls, "tokenizer : applyChecks End");
  return answers_.Append(answer);
}

// All of them, even where the first settles the answer: a later one may find an orthography.
ErrorCode Checks::EvaluateChildren(const FunctionNode& node, int level) {
  const std::span<const FunctionNode> children = match_->rule.set->ChildrenOf(node);
  for (size_t i = 0; i < children.size(); ++i) {
    // The blank goes in even when an answer is empty, so Combine sees " TRUE" and can tell that an
    // operand is missing.
    if (i > 0) KX_TRY(answers_.AppendChar(' '));
    const size_t start = answers_.size();
    KX_LOG(log_, kLogDetail, "level %d Apply Check %zu ...", level, i);
    KX_TRY(Evaluate(children[i], level + 1));
    KX_LOG(log_, kLogDetail, "After check %zu, result = \"%s\"", i, answers_.CStr() + start);
  }
  return kOk;
}

ErrorCode Checks::Decide(const FunctionNode& node, std::string_view operands,
                         std::string_view& answer) {
  const char* name = CheckName(node.function);
  // This is reported but is not an error: the answer stays empty, and a parent AND or OR then
  // finds an operand missing.
  if (name == nullptr) {
    log_.OutPublic(Event::kNoCheckFunction,
                   operands.empty() ? LogArguments{} : LogArguments{"argstr", operands});
    return kOk;
  }

  bool holds = false;
  if (node.function == Function::kAnd || node.function == Function::kOr) {
    KX_LOG(log_, kLogDetail, "%s( %.*s ) = ", name, KX_SV(operands));
    holds = Combine(node.function, operands);
  } else if (node.function == Function::kNotNull) {
    KX_LOG(log_, kLogDetail, "%s( %d ) = ", name, node.submatch);
    KX_TRY(TestSubmatch(node, holds));
  } else {
    KX_LOG(log_, kLogDetail, "%s( %d, %.*s ) = ", name, node.submatch, KX_SV(node.argument));
    KX_TRY(TestSubmatch(node, holds));
  }
  answer = holds ? kTrue : kFalse;
  KX_LOG(log_, kLogDetail, "%.*s", KX_SV(answer));
  return kOk;
}

bool Checks::Combine(Function function, std::string_view operands) const {
  std::string_view second = operands;
  const std::string_view first = TakeField(second, ' ');
  // Exactly two operands are accepted. "TRUE" alone leaves `second` empty and is logged as a
  // single operand; "TRUE TRUE FALSE" leaves a blank in `second` and is logged as bad. Both count
  // as false.
  if (first.empty() || second.empty() || Contains(second, ' ')) {
    log_.OutPublic(Contains(operands, ' ') ? Event::kBadOperand : Event::kOneOperand,
                   {"string", operands});
    return false;
  }
  return function == Function::kAnd ? first == kTrue && second == kTrue
                                    : first == kTrue || second == kTrue;
}

ErrorCode Checks::TestSubmatch(const FunctionNode& node, bool& holds) {
  // An index beyond the match's groups leaves `holds` at the false that Decide gave it.
  if (node.submatch > match_->submatch_count) {
    log_.OutPublic(Event::kBadOperand, {"index", node.submatch});
    return kOk;
  }
  const RegexGroup submatch = match_->Submatch(node.submatch);
  if (node.function == Function::kNotNull) {
    holds = submatch.is_set();
  } else if (!submatch.is_set()) {
    // A check on an optional part of a pattern does not object to its absence.
    KX_LOG(log_, kLogDetail, "NULL SUBMATCH");
    holds = true;
  } else if (node.function == Function::kIsToken || node.function == Function::kIsExactToken) {
    return FindLabel(node, submatch.In(text_), holds);
  } else {
    const u64 number = ReadNumber(submatch.In(text_));
    const u64 bound = ReadNumber(node.argument);
    holds = node.function == Function::kLessThan      ? number < bound
            : node.function == Function::kGreaterThan ? number > bound
                                                      : number == bound;
  }
  return kOk;
}

u64 Checks::ReadNumber(std::string_view text) const {
  constexpr int kDecimal = 10;
  // One character other than a digit or blank makes the whole text count as 0: "3.5" is logged and
  // read as 0. The bound from the rule is read in the same way.
  if (text.find_first_not_of(" 0123456789") == text.npos)
    return tts_kx_cstdlib_strtoul(text, nullptr, kDecimal);
  log_.OutPublic(Event::kNotANumber, {"string", text});
  return 0;
}

ErrorCode Checks::FindLabel(const FunctionNode& node, std::string_view word, bool& found) {
  KX_LOG(log_, kLogDetail, "search word \"%.*s\", domain=\"%.*s\"", KX_SV(word),
         KX_SV(DomainName()));
  // The order sets precedence, as the search ends at the first entry that has the label. In
  // "tnlab" the label is the first field; in "tn" and "g2p" it is the second, and only "tn" has
  // its first field used as an orthography.
  const LabelSource sources[] = {
      {"tnlab", 1, 0, false}, {"tn", tn_parts_, 1, true}, {"g2p", g2p_parts_, 1, false}};
  for (const LabelSource& source : sources) {
    DctEntries entries;
    KX_TRY(LookUp(source, word, node.function == Function::kIsExactToken, entries));
    for (const DctEntry entry : entries) {
      found = HasLabel(source, entry, word, node.argument);
      if (!found) continue;
      if (!source.expands) return kOk;
      // Expander::DoMatch later takes this orthography in place of the written text. A failure to
      // add it is returned, so it ends the whole check instead of answering "FALSE".
      const ErrorCode added = matches_.AddOrthography(*match_, node.submatch, entry.Field(0));
      if (added.failed()) {
        KX_LOG(log_, kLogError, "ERROR : problem adding expanded orthography for word \"%.*s\"",
               KX_SV(word));
      }
      return added;
    }
  }
  return kOk;
}

ErrorCode Checks::LookUp(const LabelSource& source, std::string_view word, bool exact,
                         DctEntries& entries) {
  KX_TRY(dictionaries_.PartLookup(source.dictionary, word, source.parts, entries));
  if (exact || !entries.empty()) return kOk;
  KX_TRY(canonical_word_.Assign(word));
  KX_TRY(dictionaries_.MakeCanonicalWord(DomainName(), canonical_word_));
  // A canonical form equal to the word would only repeat the lookup that just found nothing.
  if (canonical_word_.empty() || canonical_word_ == word) return kOk;
  return dictionaries_.PartLookup(source.dictionary, canonical_word_, source.parts, entries);
}

bool Checks::HasLabel(const LabelSource& source, DctEntry entry, std::string_view word,
                      std::string_view label) const {
  if (!Contains(entry.text, entry.separator)) {
    log_.OutPublic(Event::kNoFieldSeparator, {"dictionaryStr", entry.text, "fieldSeparator",
                                              std::string_view(&entry.separator, 1)});
    return false;
  }
  if (label.empty() || entry.Field(source.label_field) != label) return false;

  // With '|' as the separator, the "tn" entry "doctor|TITLE|address|mail" has its label in field
  // 1, and "address|mail" is searched for the domain's name. An empty field right after the label
  // lets the entry serve every domain.
  const size_t domain_field = source.label_field + 1;
  if (!entry.Field(domain_field).empty() &&
      !Contains(FieldsFrom(entry, domain_field), DomainName())) {
    KX_LOG(log_, kLogDetail, "search word \"%.*s\", domain=\"%.*s\" - blocked on domain",
           KX_SV(word), KX_SV(DomainName()));
    return false;
  }
  if (source.expands && entry.Field(0).empty()) {
    log_.OutPublic(Event::kEmptyExpansionField, {"argStr", label, "dictStr", entry.text});
    return false;
  }
  return true;
}

std::string_view Checks::DomainName() const {
  const TnDomainEntry& domain = *match_->domain.entry;
  return domain.stands_for_normal ? data_.normal_name() : domain.lookup_name;
}

}  // namespace kx::tokentn
