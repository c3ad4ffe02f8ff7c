// From the words' chunk tags to the spans of the domain PHR, and the strings of those chunks.
#include "fe/prosody/pandp/sentence/passes.h"

namespace kx::prosody::pandp {
namespace {

// Labels the words that ContinueTag could not give a tag.
constexpr std::string_view kUnknownChunk = "NIL";

// An untagged word gives an empty tag, which fails every prefix test below.
std::string_view TagOf(const PandPSentence& sentence, size_t word) {
  return sentence[word].tmphr.value_or("");
}

// An untagged word, such as the later word of an expansion, continues the word before it.
ErrorCode ContinueTag(PandPWork& work, size_t word) {
  PandPSentence& sentence = work.sentence;
  // Needs a word before this one, so callers start at 1.
  const std::string_view before = TagOf(sentence, word - 1);
  const u16 from = sentence[word].from;
  const bool attached = from >= 2 && CharAt(sentence.text(), from - 1) == '_';
  const bool begun = before.starts_with('B');
  if (!attached && !begun && !before.starts_with('I') && !before.starts_with('O')) return kOk;

  Text& tag = sentence[word].tmphr;
  tag = before;
  // Behind "B-NP" the word gets "I-NP", as a second begin tag would open a new chunk. An outside
  // tag is copied unchanged.
  if (attached ? before != kOutsideTag : begun)
    KX_TRY(sentence.Store({"I", Slice(before, 1)}, tag));
  sentence.SetPos(word, sentence.Pos(word - 1));
  KX_PANDP_TRACE(work, "[%d] set missing PHR on word : word index=%zu to %.*s (also copy POS %.*s)",
                 attached ? 1 : 2 + begun, word, KX_SV(*tag), KX_SV(sentence.Pos(word)));
  return kOk;
}

ErrorCode FillMissingTags(PandPWork& work) {
  PandPSentence& sentence = work.sentence;
  // Going from left to right lets a tag pass through a whole run of untagged words: "B-NP" and two
  // untagged words become "B-NP", "I-NP", "I-NP".
  for (size_t i = 1; i < sentence.size(); ++i) {
    if (!sentence[i].tmphr && sentence[i - 1].tmphr) KX_TRY(ContinueTag(work, i));
  }
  for (size_t i = 0; i < sentence.size(); ++i) {
    if (!sentence[i].tmphr) KX_TRY(sentence.AddPHRRange(i, i, kUnknownChunk));
  }
  return kOk;
}

ErrorCode RepairInsideTags(PandPWork& work) {
  PandPSentence& sentence = work.sentence;
  std::string_view before;
  // The step reads the tag after the body may have changed it. So "O", "I-NP", "I-NP" becomes "O",
  // "B-NP", "I-NP": the third word sees the repaired second one and is left alone.
  for (size_t i = 0; i < sentence.size(); before = TagOf(sentence, i++)) {
    const std::string_view tag = TagOf(sentence, i);
    if (!tag.starts_with(kInsideTag) || before == tag) continue;
    if (before.starts_with('B') && Slice(before, 1) == Slice(tag, 1)) continue;
    KX_TRY(sentence.Store({"B", Slice(tag, 1)}, sentence[i].tmphr));
    KX_PANDP_TRACE(work, "Error : no B- preceding I- PHR : change PHR on word %zu to %.*s", i,
                   KX_SV(TagOf(sentence, i)));
  }
  return kOk;
}

size_t LastWordOfChunk(const PandPSentence& sentence, size_t first, std::string_view name) {
  size_t next = first + 1;
  for (; next < sentence.size(); ++next) {
    const std::string_view tag = TagOf(sentence, next);
    const bool inside =
        !name.empty() && tag.starts_with(kInsideTag) && Slice(tag, kInsideTag.size()) == name;
    // The chunk ends only where all three ties fail: the bare name as tag, the inside tag of that
    // name, and the phr_range of the first word. Tags without a begin prefix are their own names,
    // so equal neighbours join.
    if (tag != name && !inside && sentence[next].phr_range != sentence[first].phr_range) break;
  }
  return next - 1;
}

ErrorCode AddChunk(PandPWork& work, size_t first, size_t last, std::string_view name) {
  PandPSentence& sentence = work.sentence;
  // These flags describe the whole chunk, not the parts that commas cut it into below.
  sentence[first].is_first_in_phr = sentence[last].is_last_in_phr = true;
  sentence[first].phr_ends_in_comma = sentence[last].has_comma;

  Text label = name;
  size_t start = first;
  // The last word is left out, as a comma there ends the chunk anyway and cuts nothing.
  for (size_t i = first; i < last; ++i) {
    if (!sentence[i].has_comma) continue;
    // Done at the first comma only; all parts then share the label with the suffix. Words 2 to 6
    // with commas on 3 and 5 give the spans 2-3, 4-5 and 6-6. Without commas one span has the
    // plain name.
    if (start == first) KX_TRY(sentence.Store({name, kPartSuffix}, label));
    KX_PANDP_TRACE(work, "[1] add syn chunk %.*s from %zu to %zu", KX_SV(*label), start, i);
    sentence.AddSpan(work.rules.core.phr, start, i, label);
    start = i + 1;
  }
  KX_PANDP_TRACE(work, "[%d] add syn chunk %.*s from %zu to %zu", start == first ? 3 : 2,
                 KX_SV(*label), start, last);
  sentence.AddSpan(work.rules.core.phr, start, last, label);
  return kOk;
}

ErrorCode JoinStrings(PandPWork& work, size_t first, size_t domain) {
  PandPSentence& sentence = work.sentence;
  work.scratch.Clear();
  for (size_t i = first; i < sentence.BehindChunk(first); ++i) {
    const DomainSlot& slot = sentence.At(i, domain);
    if (slot.text) KX_TRY(work.scratch.AppendAll({*slot.text, " "}));
    if (slot.span.label) KX_TRY(work.scratch.AppendAll({*slot.span.label, " "}));
  }
  // When no word of the chunk has anything in this domain, the phrase stays unset, which the
  // matcher treats as a missing string.
  if (work.scratch.empty()) return kOk;
  return sentence.Store({work.scratch}, sentence.At(first, domain).phrase);
}

}  // namespace

ErrorCode tts_kx_resolvePHR(PandPWork& work) {
  // Gaps are filled before inside tags are repaired, since an untagged word would look like a
  // break in its chunk.
  KX_TRY(FillMissingTags(work));
  KX_TRY(RepairInsideTags(work));
  for (size_t first = 0; first < work.sentence.size();) {
    const std::string_view tag = TagOf(work.sentence, first);
    const std::string_view name = tag.starts_with(kBeginTag) ? Slice(tag, kBeginTag.size()) : tag;
    const size_t last = LastWordOfChunk(work.sentence, first, name);
    KX_TRY(AddChunk(work, first, last, name));
    first = last + 1;
  }
  // The tags were only working state; from here on the spans hold the chunks.
  for (PandPWord& word : work.sentence.words()) word.tmphr.reset();
  return kOk;
}

ErrorCode tts_kx_createLists(PandPWork& work) {
  for (size_t i = 0; i < work.sentence.size(); i = work.sentence.BehindChunk(i)) {
    // The strings are kept at the first word of a chunk, which is where the matcher looks for them
    // in the scope kPhrase.
    if (!work.sentence.Chunk(i).starts) continue;
    for (size_t domain = 0; domain < work.rules.domain_count; ++domain) {
      KX_TRY(JoinStrings(work, i, domain));
    }
  }
  return kOk;
}

}  // namespace kx::prosody::pandp
