/*
 * Renders the working sentence as log lines for someone who follows the passes. The two sentence
 * printers return at once unless tracing is on; otherwise they build each line in the shared
 * scratch string and log it before starting the next. Since the scratch is overwritten, callers
 * must not keep anything in it across these calls. Fired map entries are logged directly, without
 * the scratch.
 */
#include "fe/prosody/pandp/sentence/sentence_trace.h"

namespace kx::prosody::pandp {
namespace {

constexpr size_t kColumnWidth = 20;

ErrorCode AppendColumn(mrblstring& line, std::string_view text) {
  // The width pads short texts and the slice cuts long ones, so the columns behind stay aligned.
  return line.AppendFormat("%-*.*s", int{kColumnWidth}, KX_SV(Slice(text, 0, kColumnWidth)));
}

ErrorCode AppendStrings(PandPWork& work, size_t index) {
  const PandPWord& word = work.sentence[index];
  const std::string_view tag = work.sentence.At(index, work.rules.core.tok).text.value_or(" ");
  mrblstring& line = work.scratch;
  KX_TRY(line.AppendFormat("[%2zu] ", index));
  KX_TRY(AppendColumn(line, work.sentence.Ort(index)));
  KX_TRY(line.AppendFormat(" %4.*s ", KX_SV(work.sentence.Pos(index))));
  if (word.tmphr) KX_TRY(line.AppendFormat("tmphr=%4.*s ", KX_SV(*word.tmphr)));
  if (word.retag) KX_TRY(line.AppendFormat("retag=%4.*s ", KX_SV(*word.retag)));
  KX_TRY(line.AppendFormat("%6.*s ", KX_SV(tag)));
  return AppendColumn(line, word.transcription);
}

ErrorCode AppendProperties(PandPWork& work, const PandPWord& word) {
  mrblstring& line = work.scratch;
  if (word.nsyll != 0) KX_TRY(line.AppendFormat("(nsyll=%d) ", word.nsyll));
  KX_TRY(line.AppendAll({word.has_comma ? "_HASCOMMA " : "",
                         word.is_first_in_phr ? "_ISFIRSTINPHR " : "",
                         word.is_last_in_phr ? "_ISLASTINPHR " : "",
                         word.phr_ends_in_comma ? "_PHRENDSINCOMMA " : ""}));
  if (word.compound_tag) KX_TRY(line.AppendAll({"compoundTag=", *word.compound_tag, " "}));
  // Zero is what a word keeps when no marker region has given it a pause domain, so it is not
  // shown.
  if (word.pause_domain != 0) {
    KX_TRY(line.AppendAll({"domain=", work.rules.pause_domains[word.pause_domain].condition, " "}));
  }
  return word.phonetic ? line.Append(" bPHONETIC ") : kOk;
}

ErrorCode AppendDomains(PandPWork& work, size_t index) {
  mrblstring& line = work.scratch;
  for (size_t domain = 0; domain < work.rules.domain_count; ++domain) {
    const PandPSpan& span = work.sentence.At(index, domain).span;
    // Only the first word of a span has its label, so an end looks it up through `first`. On a
    // word inside a span, `first` may be just the default, but then neither line below prints.
    const PandPSpan& start = span.starts ? span : work.sentence.At(span.first, domain).span;
    const std::string_view name = work.rules.DomainName(domain);
    const std::string_view label = start.label.value_or("");
    const std::string_view extended = start.extended ? "_ext" : "";
    // A span NP in a domain named phr, over words 2 to 4, shows as <phr_NP on word 2 and NP_phr>
    // on word 4. A span of one word shows both.
    if (span.starts) KX_TRY(line.AppendAll({"<", name, "_", label, extended, " "}));
    if (span.ends) KX_TRY(line.AppendAll({label, extended, "_", name, "> "}));
  }
  for (size_t domain = 0; domain < work.rules.domain_count; ++domain) {
    const Text phrase = work.sentence.At(index, domain).phrase;
    if (phrase) KX_TRY(line.AppendAll({"[", work.rules.DomainName(domain), " ", *phrase, "] "}));
  }
  return kOk;
}

}  // namespace

ErrorCode tts_kx_printSent(PandPWork& work, const char* title) {
  if (!work.tracing()) return kOk;
  KX_PANDP_TRACE(work, "Sentence :%s", title);
  for (size_t i = 0; i < work.sentence.size(); ++i) {
    // The helpers only append, so the line of the previous word has to go first.
    work.scratch.Clear();
    KX_TRY(AppendStrings(work, i));
    KX_TRY(AppendProperties(work, work.sentence[i]));
    KX_TRY(AppendDomains(work, i));
    KX_PANDP_TRACE(work, "%s", work.scratch.CStr());
  }
  return kOk;
}

ErrorCode tts_kx_printAsChunks(PandPWork& work) {
  if (!work.tracing()) return kOk;
  KX_PANDP_TRACE(work, "CHUNKS");
  const PandPSentence& sentence = work.sentence;
  // BehindChunk moves on by at least one word, so the loop ends even where no chunk starts; such a
  // word gets a line of its own.
  for (size_t first = 0; first < sentence.size(); first = sentence.BehindChunk(first)) {
    // Replaces the previous chunk's line. A chunk NP of two words comes out like [NP the_DT dog_NN
    // ].
    KX_TRY(work.scratch.AssignAll({"[", sentence.Chunk(first).label.value_or(""), " "}));
    for (size_t i = first; i < sentence.BehindChunk(first); ++i) {
      KX_TRY(work.scratch.AppendAll({sentence.Ort(i), "_", sentence.Pos(i), " "}));
    }
    KX_PANDP_TRACE(work, "%s] ", work.scratch.CStr());
  }
  return kOk;
}

void TraceMapEntry(const PandPWork& work, const MapEntry& entry, std::string_view subject) {
  // An entry without a pattern has a literal key, so there is no regex number to show.
  if (const auto& pattern = entry.condition.pattern) {
    KX_PANDP_TRACE(work, "regex rule %d FIRED \"%.*s\" -> \"%.*s\"", pattern->regex, KX_SV(subject),
                   KX_SV(entry.value));
  } else {
    KX_PANDP_TRACE(work, "normal rule FIRED \"%.*s\" -> \"%.*s\"", KX_SV(subject),
                   KX_SV(entry.value));
  }
}

}  // namespace kx::prosody::pandp
