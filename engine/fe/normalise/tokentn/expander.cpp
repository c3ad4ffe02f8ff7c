/*
 * Builds the spoken form of a match and puts it in place of the match's tokens. Evaluate walks the
 * expansion tree depth first, with `text_` and `language_map_` growing side by side. A sequence
 * keeps what its children appended, a module node replaces it by the module's output, and leaves
 * append a submatch or literal text. Finish then trims the result and hands it on with its word
 * alignment. The tokens are replaced only after the whole tree has succeeded.
 */
#include "fe/normalise/tokentn/expander.h"

#include "common/text/utf8.h"

namespace kx::tokentn {
namespace {

// Text passes through layer 0 in both directions; layer 1 is only read, after the module has run.
constexpr u16 kTextLayer = 0;
constexpr u16 kLanguageLayer = 1;

}  // namespace

Expander::~Expander() { const LogScope scope(log_, "textnormalizer : ObjClose", kStepLines); }

ErrorCode Expander::ObjOpen(size_t string_capacity) {
  LogScope scope(log_, "textnormalizer : ObjOpen", kStepLines);
  KX_TRY(scope.End(text_.Reserve(string_capacity)));
  return scope.End(language_map_.Reserve(string_capacity));
}

ErrorCode Expander::DoExpansionActions(const TnMatch& match, Token& token, bool& expanded) {
  LogScope scope(log_, "textnormalizer : DoExpansions", kStepLines);
  records_.Dump("At Start of DoExpansions");
  expanded = false;
  KX_TRY(scope.End(Expand(match)));
  // Set before Replace, so an error from Replace comes back with `expanded` true, while an error
  // from Expand comes back with it false.
  expanded = true;
  return scope.End(records_.Replace(Finish(), token));
}

ErrorCode Expander::Expand(const TnMatch& match) {
  match_ = &match;
  KX_TRY(alignment_.Begin(records_.text(), match.span));
  KX_LOG(log_, kLogDetail,
         "DoExpansions : applying expansion for token %3u,%3u %-15s \"%.*s\" (%zu input words)",
         match.span.from, match.span.to, match.rule.name(), KX_SV(match.span.In(records_.text())),
         alignment_.word_count());
  const std::optional<u32> root = match.rule.entry->expansion;
  if (!root) return log_.Fail(Event::kNoExpansion, Reason::kNoResult);

  DropFrom({0, 0});
  running_length_ = 0;
  KX_TRY(Evaluate(match.rule.set->nodes[*root]));
  if (text_.empty()) return log_.Fail(Event::kEmptyExpansion, Reason::kNoResult);
  KX_LOG(log_, kLogDetail, "DoExpansions : expansion -> \"%s\"", text_.CStr());
  KX_LOG(log_, kLogDetail, "               langmap   -> \"%s\"", language_map_.CStr());
  return kOk;
}

NormalisedToken Expander::Finish() {
  // For " ten euros " the stored span is [1,10). Text, alignment and language map all go by this
  // span, so they stay in step. The result refers to this object's buffers, and so has to be used
  // before the next expansion.
  const Span stored = WithoutOuterBlanks(text_);
  const std::string_view text = stored.In(text_);
  if (stored.from > 0)
    KX_LOG(log_, kLogDetail, "DoExpansions : adjusted expansion -> \"%.*s\"", KX_SV(text));
  const std::span<const u16> alignment = alignment_.Finish(text_, stored);
  FinishLanguageMap(stored);
  return {match_->span, match_->rule.name(), text, stored.In(language_map_), alignment};
}

void Expander::FinishLanguageMap(Span stored) {
  // The map can be cut like the text only if both have the same length. One that differs is
  // dropped whole, and the text is kept.
  if (language_map_.size() != text_.size()) {
    KX_LOG(log_, kLogDetail,
           "mismatch in langmap and expansion string (length is different: %zu vs %zu)",
           language_map_.size(), text_.size());
    language_map_.Clear();
  }
  language_map_.Truncate(stored.to);
  SanitiseLanguageMap(language_map_);
  KX_LOG(log_, kLogCalls, "sanitized langMap=\"%s\"",
         language_map_.empty() ? "(empty)" : language_map_.CStr());
}

ErrorCode Expander::Evaluate(const FunctionNode& node) {
  const LogScope scope(log_, "textnormalizer : applyExpansion", {"%s Begin", "%s End"});
  const Mark start = End();
  KX_TRY(EvaluateChildren(node));
  if (node.function == Function::kSequence) return kOk;
  if (text_.size() > start.text && node.function <= Function::kRuleModule)
    KX_LOG(log_, kLogDetail, "CALL function on expanded string (%s)", text_.CStr() + start.text);
  if (node.function == Function::kRuleModule) return DoDepes(node, start);

  // Leaves and functions that give no text reach this point, and whatever their children appended
  // is dropped.
  DropFrom(start);
  if (node.function == Function::kMatch) return DoMatch(node.submatch);
  if (node.function != Function::kString) return kOk;
  KX_LOG(log_, kLogDetail, "_STRING_TTS( %.*s ) = ", KX_SV(node.argument));
  return AppendPlain(node.argument);
}

ErrorCode Expander::EvaluateChildren(const FunctionNode& node) {
  const std::span<const FunctionNode> children = match_->rule.set->ChildrenOf(node);
  for (size_t i = 0; i < children.size(); ++i) {
    KX_LOG(log_, kLogDetail, "doing subexpansion %zu ...", i);
    const Mark start = End();
    KX_TRY(Evaluate(children[i]));
    if (text_.size() == start.text) continue;
    KX_LOG(log_, kLogDetail, "after subexpansion %zu str=\"%s\", langmap=\"%s\"", i,
           text_.CStr() + start.text, language_map_.CStr() + start.language_map);
    // Counted after the child is done, so that a child sees where its own output begins: after
    // "ten" the next child starts at 3. What a module's children give is not counted for the
    // module, as its output replaces it.
    if (node.function == Function::kSequence) running_length_ += text_.size() - start.text;
  }
  return kOk;
}

ErrorCode Expander::DoMatch(u16 index) {
  KX_LOG(log_, kLogDetail, "_MATCH( %d ) = ", index);
  if (index > match_->submatch_count) {
    log_.OutPublic(Event::kBadOperand, {"intVal", index - 1});
    return kOk;
  }
  const RegexGroup submatch = match_->Submatch(index);
  if (!submatch.is_set()) return kOk;
  // An orthography that a check attached goes before the written text, but the alignment still
  // uses the position of the written submatch. The whole match, index 0, is not aligned here.
  const std::string_view text =
      matches_.OrthographyOf(*match_, index).value_or(submatch.In(records_.text()));
  if (index > 0) alignment_.AlignCopy(text, size_t(submatch.start), running_length_);
  KX_LOG(log_, kLogDetail, "%.*s", KX_SV(text));
  return AppendPlain(text);
}

ErrorCode Expander::DoDepes(const FunctionNode& node, Mark start) {
  const std::optional<size_t> first_word = FirstWordOfInput(node);
  const std::string_view input = Slice(text_, start.text);
  KX_LOG(log_, kLogDetail, "_%.*s ( %.*s )", KX_SV(node.module), KX_SV(input));
  ModuleOutput output;
  // The file gives a module's name a character in front.
  if (!input.empty() && input != "NULL") KX_TRY(RunModule(Slice(node.module, 1), input, output));

  // `input` points into `text_`, so this has to wait until the module has run. Input that is empty
  // or "NULL" skips the module, and the node then gives nothing.
  DropFrom(start);
  KX_TRY(text_.Append(output.text));
  KX_TRY(AppendLanguageMap(log_, output.text, output.languages, language_map_));
  if (first_word)
    alignment_.AlignMarked(output.text, output.word_markers, *first_word, running_length_);
  KX_LOG(log_, kLogDetail, "TOKEN _%s_, MAP _%s_", text_.CStr() + start.text,
         language_map_.CStr() + start.language_map);
  return kOk;
}

ErrorCode Expander::RunModule(std::string_view module, std::string_view input,
                              ModuleOutput& output) {
  KX_LOG(log_, kLogDetail, "DEPES IN (%.*s)(running len=%zu)", KX_SV(input), running_length_);
  KX_TRY(log_.Report(rules_.SetLayer(kTextLayer, input), Event::kSetLayerFailed));
  word_markers_.Clear();
  const size_t length = std::min(input.size(), kMaxLayerBytes);
  // One marker for each character, not each byte: "é 5" has four bytes and gets three markers.
  // Characters that start beyond the layer's limit get none.
  for (size_t at = 0; at < length; at = tts_kx_utf8_GetNextUtf8Offset(input, at))
    KX_TRY(word_markers_.Add(StartsWordAt(input, at)));
  KX_TRY(log_.Report(rules_.SetMarkers(word_markers_), Event::kSetMarkersFailed));

  KX_TRY(log_.Report(rules_.ExecModule(module), Event::kModuleFailed, {"functionName", module}));

  KX_TRY(log_.Report(rules_.GetMarkers(output.word_markers), Event::kGetMarkersFailed));
  KX_TRY(log_.Report(rules_.GetLayer(kTextLayer, output.text), Event::kGetTextFailed));
  KX_LOG(log_, kLogDetail, "DEPES Layer 0 OUT strsize(%zu bytes, %zu chars) -> (%.*s)",
         output.text.size(), tts_kx_Utf8_LengthInUtf8chars(output.text), KX_SV(output.text));
  KX_TRY(
      log_.Report(rules_.GetLayer(kLanguageLayer, output.languages), Event::kGetLanguagesFailed));
  KX_LOG(log_, kLogDetail, "DEPES layer 1 OUT strsize(%zu bytes) -> (%.*s)",
         output.languages.size(), KX_SV(output.languages));
  return kOk;
}

// The word of the match with which the earliest submatch among the node's children begins.
std::optional<size_t> Expander::FirstWordOfInput(const FunctionNode& node) const {
  std::optional<i32> first;
  // Only direct children count. If their submatches begin at bytes 7 and 3, the word at 3 is
  // taken. Without a set submatch there is no word, and DoDepes skips the alignment.
  for (const FunctionNode& child : match_->rule.set->ChildrenOf(node)) {
    if (child.function != Function::kMatch) continue;
    if (child.submatch > match_->submatch_count) {
      log_.OutPublic(Event::kBadOperand, {"intVal", child.submatch});
    } else if (const RegexGroup submatch = match_->Submatch(child.submatch); submatch.is_set()) {
      first = std::min(first.value_or(submatch.start), submatch.start);
    }
  }
  return first ? alignment_.WordAt(size_t(*first)) : std::nullopt;
}

void Expander::DropFrom(Mark mark) {
  text_.Truncate(mark.text);
  language_map_.Truncate(mark.language_map);
}

ErrorCode Expander::AppendPlain(std::string_view text) {
  KX_TRY(text_.Append(text));
  // One blank for each byte keeps the map as long as the text, which FinishLanguageMap checks at
  // the end. "é" adds two.
  return language_map_.AppendRepeated(' ', text.size());
}

}  // namespace kx::tokentn
