// Copies from the linguistic database what the rules need.
#include "common/sentence/nlu_string.h"
#include "fe/prosody/common/words.h"
#include "fe/prosody/pandp/sentence/passes.h"

namespace kx::prosody::pandp {
namespace {

// Gathers the annotation entries of one word before InsertNluInfo applies them together. An empty
// optional means that the entry was absent, which for the part of speech leaves the database's
// value in place.
struct NluValues {
  Text pos;
  Text phr;
  Text bnd;
  Text prm;
  Text document_class;
  Text punctuation;
  Text compound;
};

// Any other name, including the "null" of an entry without a value, becomes kUndecided. That
// differs from kUnset, which a word keeps when it has no BND entry at all.
BoundaryType BoundaryNamed(std::string_view name) {
  if (name == "W") return BoundaryType::kWeak;
  if (name == "S") return BoundaryType::kStrong;
  return name == "N" ? BoundaryType::kNone : BoundaryType::kUndecided;
}

// Makes a span of one word on the word added last, so the sentence must not be empty. Only the
// first domain with this source key gets it.
void AddMarkerType(PandPWork& work, std::string_view key, std::string_view value) {
  const size_t word = work.sentence.size() - 1;
  for (size_t domain = 0; domain < work.rules.domains.size(); ++domain) {
    if (work.rules.domains[domain].source_key != key) continue;
    work.sentence.AddSpan(domain, word, word, value);
    return;
  }
  KX_PANDP_TRACE(work, "Ignoring marker :%.*s, as not in DEFMAPPING list", KX_SV(key));
}

ErrorCode ParseNluEntry(PandPWork& work, const NluEntry& entry, NluValues& values) {
  const std::string_view key = entry.key;
  // Without its first letter, a key such as S_COMP or S_PUNC reads _COMP or _PUNC, so one test
  // covers all positions in a span.
  const std::string_view span_key = Slice(key, 1);
  const std::string_view value = entry.value ? Slice(entry.text, key.size() + 1) : "null";
  if (key == "POS") {
    values.pos = value;
  } else if (key == "PHR") {
    values.phr = value;
  } else if (key == "BND") {
    values.bnd = value;
  } else if (key == "PRM") {
    values.prm = value;
  } else if (key == "COMP" && !work.rules.use_compound) {
    // With use_compound set, a plain COMP entry does not stop here but falls through to
    // AddMarkerType like an unknown key.
    values.compound = value;
  } else if (span_key == "_COMP" && work.rules.use_compound) {
    // S_COMP with the value x is kept as B-x, and any other letter before _COMP gives I-x, the
    // same form as chunk tags.
    return work.sentence.Store({key == "S_COMP" ? kBeginTag : kInsideTag, value}, values.compound);
  } else if (span_key == "_CLASS" && entry.value) {
    values.document_class = value;
  } else if (span_key == "_PUNC" && entry.value) {
    Text& pairs = values.punctuation;
    // Whole entries are joined with semicolons, keys included, because InsertNluInfo later
    // searches this text for S_PUNC and E_PUNC. The joined text goes into a new string of the
    // pool, as the old one is among its pieces.
    return work.sentence.Store({pairs.value_or(""), pairs ? ";" : "", entry.text}, pairs);
  } else {
    AddMarkerType(work, key, value);
  }
  return kOk;
}

void InsertNluInfo(PandPSentence& sentence, const NluValues& values) {
  const size_t index = sentence.size() - 1;
  PandPWord& word = sentence.back();
  if (values.pos) sentence.SetPos(index, *values.pos);
  word.tmphr = values.phr;
  // An annotated tag counts as a range of its own, so the word is its own first word.
  if (values.phr) word.phr_range = index;
  if (values.bnd) word.nlu_boundary = BoundaryNamed(*values.bnd);
  word.compound_tag = values.compound;
  word.document_class = values.document_class;
  word.punctuation = values.punctuation.value_or("");
  // Punctuation that opens at this word stands behind the previous one, so that word gets the
  // comma; the first word has none before it. E_PUNC marks the word itself.
  if (index > 0 && Contains(word.punctuation, "S_PUNC")) sentence[index - 1].has_comma = true;
  if (Contains(word.punctuation, "E_PUNC")) word.has_comma = true;
}

// For the word that was added last.
ErrorCode ReadNlu(PandPWork& work, std::string_view nlu, bool& has_pos) {
  NluValues values;
  // Trailing blanks and semicolons go first, so that they do not reach the split into entries.
  for (const NluEntry& entry : NluEntries(TrimRight(nlu, "\t\n\r ;"))) {
    KX_TRY(ParseNluEntry(work, entry, values));
  }
  const auto shown = [](Text value) { return value.value_or(""); };
  KX_PANDP_TRACE(work,
                 "parsed NLU %.*s[%zu,%zu] -> POS=%.*s, PHR=%.*s, BND=%.*s, PRM=%.*s, CLASS=%.*s, "
                 "PUNC=%.*s, COMP=%.*s",
                 KX_SV(nlu), work.sentence.size() - 1, work.sentence.size(),
                 KX_SV(shown(values.pos)), KX_SV(shown(values.phr)), KX_SV(shown(values.bnd)),
                 KX_SV(shown(values.prm)), KX_SV(shown(values.document_class)),
                 KX_SV(shown(values.punctuation)), KX_SV(shown(values.compound)));
  has_pos = values.pos.has_value();
  if (!has_pos) KX_PANDP_TRACE(work, "missing POS in NLU string: arg=%.*s", KX_SV(nlu));
  InsertNluInfo(work.sentence, values);
  return kOk;
}

// Adds one database word and lays its annotation over it. An inverted span ends the reading with
// an error, whereas a word without text is only skipped, so indices here can differ from positions
// in the database.
ErrorCode ReadWord(PandPWork& work, Word record, bool& has_nlu_pos) {
  if (record.From() > record.To()) return kInvertedSpan;
  KX_TRY(record.Require(LD_W_PHON));
  if (record.Orthography().empty()) {
    KX_PANDP_TRACE(work, "WARNING! : IGNORE EMPTY WORD lingdb position %d,%d", record.From(),
                   record.From());
    return kOk;
  }
  PandPSentence& sentence = work.sentence;
  const size_t index = sentence.size();
  KX_TRY(sentence.AddWord(record));
  // Set before the annotation is read, which can add a comma but does not take one away.
  sentence.back().has_comma = tts_kx_doesWordEndInComma(record.Orthography());
  sentence.SetPos(index, record.Text(LD_W_POS));
  if (record.Has(LD_W_NLU)) KX_TRY(ReadNlu(work, record.Text(LD_W_NLU), has_nlu_pos));
  KX_TRY(record.Require(LD_W_POS));
  // This passes the database's part of speech, even where the annotation has just replaced it in
  // the working sentence.
  return tts_kx_checkMSPOSForCompound(work, index, record.Text(LD_W_POS));
}

// A token that does not line up with the words is left out.
void AddToken(PandPWork& work, u16 from, u16 to, std::string_view tag) {
  PandPSentence& sentence = work.sentence;
  std::optional<size_t> first;
  std::optional<size_t> last;
  for (size_t i = 0; i < sentence.size(); ++i) {
    // The start has to agree exactly, while the end only has to fall within a word. If several
    // words share the start, the last of them is taken; for the end it is the earliest word that
    // fits.
    if (sentence[i].from == from) first = i;
    if (!last && InRange(to, sentence[i].from, sentence[i].to)) last = i;
  }
  if (first && last && *first <= *last) {
    // The tag has the type between brackets.
    sentence.AddSpan(work.rules.core.tokt, *first, *last, Slice(tag, 1, tag.size() - 2));
    return;
  }
  KX_PANDP_TRACE(
      work, "could not resolve token positions (find start and end) : token=%.*s from=%d to=%d",
      KX_SV(tag), from, to);
  for (size_t i = 0; i < sentence.size(); ++i) {
    KX_PANDP_TRACE(work, "word[%zu] %d,%d", i, sentence[i].from, sentence[i].to);
  }
}

// Tokens are records in the same list as the words, told apart by their type. AddToken looks up
// positions among the words already added, so those must all be in place.
ErrorCode ReadTokens(PandPWork& work, const Sentence& source) {
  for (const Word record : source.Words()) {
    if (!record.Is(WORD_INT_TN)) continue;
    if (record.From() > record.To()) return kInvertedSpan;
    KX_TRY(record.Require(LD_W_TNTAG));
    AddToken(work, record.From(), record.To(), record.Text(LD_W_TNTAG));
  }
  return kOk;
}

// Calls `mark` for the words between two markers; beyond the last marker is the sentence's end.
template <class Mark>
void MarkRegion(PandPSentence& sentence, std::span<const MarkerT> markers, size_t start, size_t end,
                Mark mark) {
  const i32 from = PositionInText(markers, markers[start]);
  // Without a closing marker the region runs to the text length that the first marker carries. The
  // list cannot be empty here, since `start` is an index into it.
  const i32 to =
      end < markers.size() ? PositionInText(markers, markers[end]) : u16(markers.front().cur_len);
  for (PandPWord& word : sentence.words()) {
    // Relies on words in ascending order of their start. A word must lie wholly inside: for a
    // region from 5 to 12, a word at 6 to 10 is marked, but those at 4 to 8 and 10 to 14 are not.
    if (word.from > to) break;
    if (word.from >= from && word.to <= to) mark(word);
  }
}

// The next marker behind `start` that sets a normalisation type other than `same`.
size_t NextTnMarker(std::span<const MarkerT> markers, size_t start, Text same) {
  size_t next = start + 1;
  while (next < markers.size() &&
         (markers[next].type != MARKER_SET_TN || markers[next].text() == same)) {
    ++next;
  }
  return next;
}

void ReadPauseDomains(PandPWork& work, std::span<const MarkerT> markers) {
  for (size_t i = 0, next = 0; i < markers.size(); i = next) {
    next = i + 1;
    if (markers[i].type != MARKER_SET_TN) continue;
    const std::optional<size_t> domain = work.rules.FindPauseDomain(markers[i].text());
    if (!domain) continue;
    // A repeated marker of the same type prolongs the region. For the types a, a, b, the first
    // region ends at b, and the loop goes on at b, which may open a region itself.
    next = NextTnMarker(markers, i, markers[i].text());
    MarkRegion(work.sentence, markers, i, next,
               [&](PandPWord& word) { word.pause_domain = *domain; });
  }
}

void ReadPhoneticRegions(PandPSentence& sentence, std::span<const MarkerT> markers) {
  for (size_t i = 0; i < markers.size(); ++i) {
    if (markers[i].type != MARKER_SET_PHON) continue;
    // No type is exempt here, so a further normalisation marker closes the phonetic region.
    const size_t end = NextTnMarker(markers, i, std::nullopt);
    MarkRegion(sentence, markers, i, end, [](PandPWord& word) { word.phonetic = true; });
    // The increment then steps over the closing marker, which loses nothing, as it is not a
    // phonetic one. Phonetic markers inside the region are passed over too, since the region
    // already covers them.
    i = end;
  }
}

}  // namespace

// The order matters: compounds, tokens and marker regions all work on words that must have been
// added before. An empty text returns early with an empty sentence and without asking for markers.
ErrorCode ReadSentence(PandPWork& work, const Sentence& source, bool& has_nlu_pos) {
  has_nlu_pos = false;
  work.sentence.Reset(source.Text());
  if (source.Text().empty()) return kOk;
  KX_PANDP_TRACE(work, "Method PandP : processing=\"%s\"", source.CStr(LD_SE_TEXT));
  for (const Word record : RealWords(source)) KX_TRY(ReadWord(work, record, has_nlu_pos));
  KX_TRY(tts_kx_expandAndValidateCompounds(work));
  KX_TRY(ReadTokens(work, source));
  KX_PANDP_TRACE(work, "Added words from lingdb");
  KX_TRY(source.Require(LD_SE_MARKERS));
  ReadPauseDomains(work, source.Markers());
  ReadPhoneticRegions(work.sentence, source.Markers());
  return kOk;
}

}  // namespace kx::prosody::pandp
