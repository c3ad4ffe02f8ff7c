/*
 * Runs a sentence's phone text through sentence phonology and back to text. The text is parsed to
 * a list whose elements are numbered by their place, the three rule sequences are fetched and
 * applied, and the numbers then show which output element came from which input boundary. With
 * them, lost word boundaries are put back before the list is printed, and stress marks are moved
 * in the printed text last.
 */
#include "fe/mosynt/transducer/sent_phono.h"

#include "fe/mosynt/transducer/sentence_phonology.h"

namespace kx::mosynt {
namespace {

enum SentPhoSequence : u32 { kPhonology = 2, kPhonoToPhonetic = 3, kSegmentAdaptation = 4 };

// The output keeps the order of the input's source indexes.
ErrorCode RestoreWordBoundaries(const KbSymTab& symtab, PhonSpan input, PhonList& output) {
  const PhonEle joint = PhonEle::Phone(symtab.KnownPhonId("*"));
  size_t at = 0;
  for (const PhonEle& element : input) {
    // Both lists are walked once in step, which needs source indexes that rise. Output elements
    // that were inserted, or whose input lies further back, are stepped over; an input element
    // that the rules deleted finds a larger index here and is passed over in turn.
    while (at < output.size() &&
           (output[at].source == PhonEle::kNoSource || output[at].source < element.source)) {
      ++at;
    }
    if (at == output.size()) return kOk;
    PhonEle& found = output[at];
    const bool word_or_phrase = element.is_bound && element.type >= BoundType::kWord;
    if (found.source != element.source || !word_or_phrase || !found.is_bound ||
        found.type > BoundType::kSyllable) {
      continue;
    }
    found.type = BoundType::kWord;
    // The type is set before the insertion, which may move the elements and leave `found`
    // dangling.
    KX_TRY(Own(output.AddElemAt(at + 1, joint)));
    at += 2;
  }
  return kOk;
}

// "'*" becomes "*'", and "'2*" becomes "*'2".
void MoveStressBehindJoints(BoundedText& text) {
  const std::span<char> chars = text.span();
  for (size_t i = 0; i < chars.size(); ++i) {
    const std::string_view rest(chars.data() + i, chars.size() - i);
    if (rest.starts_with("'2*")) {
      chars[i] = '*';
      chars[i + 1] = '\'';
      chars[i + 2] = '2';
      // Skipping the rewritten characters moves a mark past one joint at most: "'**" becomes "*'*"
      // and not "**'".
      i += 2;
    } else if (rest.starts_with("'*")) {
      chars[i] = '*';
      chars[i + 1] = '\'';
      i += 1;
    }
  }
}

}  // namespace

ErrorCode tts_kx_mosynt_SentPhono(MosyntEnv& env, const KbSymTab& symtab, const KbFst& fsts,
                                  std::string_view phones, std::string_view accents,
                                  BoundedText& out) {
  out.Clear();
  PhonList input(env.heap());
  KX_TRY(tts_kx_mosyntdata_StringToPhonoPhonList(env, symtab, PhonNotation::kPhonological, phones,
                                                 accents, input));
  SentPhoRules rules;
  KX_TRY(fsts.getFSTSeq(kPhonology, rules.phonology));
  KX_TRY(fsts.getFSTSeq(kPhonoToPhonetic, rules.phono_to_phonetic));
  KX_TRY(fsts.getFSTSeq(kSegmentAdaptation, rules.segment_adaptation));
  // Capped so that the cast cannot wrap: index 70000 becomes 65534 and not 4464, which would break
  // the rising order.
  for (size_t i = 0; i < input.size(); ++i) input[i].source = u16(std::min<size_t>(i, 0xfffe));
  PhonList output(env.heap());
  KX_TRY(tts_kx_mosyntsentpho_TreatSentPho(env, kTraceOff, symtab, rules, input.span(), output));
  KX_TRY(RestoreWordBoundaries(symtab, input.span(), output));
  tts_kx_mosyntdata_PhonListToString(symtab, PhonFormat::kPhonological, output.span(), out);
  MoveStressBehindJoints(out);
  return kOk;
}

}  // namespace kx::mosynt
