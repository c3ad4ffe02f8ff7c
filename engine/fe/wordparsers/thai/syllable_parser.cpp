/*
 * Reads Thai text in Windows-874 by syllable rules, for stretches that the dictionary does not
 * know. tts_kx_o2t_Transcribe is the way in: it reads the text alone and, if letters had to be
 * spelled, tries again with the words beside it. Each reading goes through SParser, which lists
 * the possible syllables by where they start and prunes them, and then WParser, which follows one
 * chain from the start and has rule2phone build the sound of each syllable. The two share the
 * fixed tables of words, groups and candidates, which SParser refills each time, so WParser must
 * follow it directly.
 */
#include "fe/wordparsers/thai/syllable_parser.h"

#include "common/base/strings.h"
#include "fe/wordparsers/thai/thai_tables.h"

namespace kx {
namespace {

using thai::ConsonantClass;
using thai::SoundPosition;
using TranscriptionBuffer = ThaiSyllableParser::TranscriptionBuffer;

constexpr u8 kSaraE = 0xe0, kSaraAe = 0xe1, kMaiThanthakhat = 0xec;
constexpr u8 kMaiTri = 0xea, kMaiChattawa = 0xeb;
constexpr u8 kKhoKhwai = 0xa4, kWoWaen = 0xc7, kLoLing = 0xc5, kRoRua = 0xc3, kPoPla = 0xbb;
constexpr u8 kOAng = 0xcd, kYoYak = 0xc2;

// Capital letters that a rule's pattern and template have in common. The list a letter is in
// decides whether its consonant is given its initial or its final sound.
constexpr std::string_view kInitialLetters = "ABCEGHJKLQRX";
constexpr std::string_view kFinalLetters = "DFOSUWYZ";
// The vowel letters of a transcription. A long vowel is written as the same letter twice.
constexpr std::string_view kVowelLetters = "@aeioquvx";

// A syllable does not end before a dependent vowel or mark.
bool EndsBeforeMark(u8 byte) {
  // These are the vowel signs written behind, above or below a consonant, the tone marks and the
  // thanthakhat. None of them can open a syllable, so Expand drops a match that would leave one to
  // the next.
  return InRange(byte, 0xd0, 0xd2) || InRange(byte, 0xd4, 0xd9) || InRange(byte, 0xe8, 0xec);
}

// Text that is too long is cut without notice, and the field is always terminated.
void Assign(std::span<char> field, std::string_view text) {
  const size_t size = std::min(text.size(), field.size() - 1);
  std::copy_n(text.data(), size, field.data());
  field[size] = '\0';
}

void Append(std::span<char> field, std::string_view text) {
  // The field must already hold a terminated string. What does not fit behind it is cut, as in
  // Assign.
  const size_t at = std::string_view(field.data()).size();
  Assign(field.subspan(at), text);
}

// The length of the rule's match at the start of `text`, or 0.
size_t MatchRule(const thai::SyllableRule& rule, std::string_view text) {
  // Each pattern letter takes one byte, except T, which takes a tone mark if there is one. Without
  // a mark, T passes only where the rule's tone_mark is 'N', and takes nothing. A consonant letter
  // followed by T thus gives 2 with a mark and, for such a rule, 1 without.
  size_t at = 0;
  for (const char letter : rule.Pattern()) {
    const u8 byte = at < text.size() ? u8(text[at]) : 0;
    if (letter == 'T') {
      if (thai::IsToneMark(byte)) {
        ++at;
      } else if (rule.tone_mark != 'N') {
        return 0;
      }
      continue;
    }
    if (at >= text.size() || !thai::MatchesPatternLetter(letter, byte)) return 0;
    ++at;
  }
  return at;
}

size_t FirstConsonant(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (thai::IsConsonant(u8(text[i]))) return i;
  }
  return text.npos;
}

// Two syllables whose first is unwritten are refused where the letters form a cluster.
bool RefusesTwoSyllables(std::string_view templ, std::string_view matched) {
  const size_t plus = templ.find('+');
  if (plus == templ.npos) return false;
  const size_t first = FirstConsonant(matched);
  const u8 consonant = first != matched.npos ? u8(matched[first]) : 0;
  const u8 after = u8(CharAt(matched, first + 1));
  // Without an apostrophe behind the plus only 0xbb 0xc5 is refused. With one, the wider lists
  // below apply, so that 0xa1 0xc5, for example, is kept as a cluster and not split.
  if (templ.find('\'', plus) == templ.npos) return consonant == kPoPla && after == kLoLing;
  if (after == kWoWaen && consonant == kKhoKhwai) return true;
  if (after == kLoLing && Contains("\xa1\xbb\xbc\xbe", char(consonant))) return true;
  if (after == kRoRua && Contains("\xa1\xa2\xab\xb5\xb7\xbb\xbc\xbe\xc8\xca", char(consonant)))
    return true;
  return thai::patt_check(matched, "\xe0XR") || thai::patt_check(matched, "\xe1XR") ||
         thai::patt_check(matched, "\xe2XR");
}

char MorphemeClass(std::string_view text) {
  for (const thai::Morpheme& morpheme : thai::pMorp_Dct()) {
    // Only an exact match of the whole text counts. 'R' is the answer for text that is not in the
    // list, and callers test for it.
    if (UpToNul({morpheme.text.data(), morpheme.text.size()}) == text) return morpheme.klass;
  }
  return 'R';
}

// The tone digit of a syllable.
char Tone(ConsonantClass syllable, bool live, bool long_vowel, u8 mark, ConsonantClass prefix) {
  const bool h = prefix == ConsonantClass::kHigh;
  const bool hm = h || prefix == ConsonantClass::kMid;
  // Column 0 is for no mark and 1 to 4 for 0xe8 to 0xeb, so the mark must be 0 or one of these. A
  // live middle-class syllable with 0xe9 takes column 2 of "01234", which is tone 2.
  const size_t column = mark == 0 ? 0 : size_t(mark - 0xe8 + 1);
  switch (syllable) {
    case ConsonantClass::kMid:
      return live ? "01234"[column] : "13233"[column];
    case ConsonantClass::kHigh:
      return live ? "41233"[column] : "13233"[column];
    default:
      break;
  }
  // Only in the low class does the prefix count. A live syllable with 0xe8 takes tone 2 by itself,
  // but tone 1 behind a middle-class prefix.
  if (live) {
    const char row[] = {h ? '4' : '0', hm ? '1' : '2', h ? '2' : '3', '3', '3'};
    return row[column];
  }
  if (long_vowel) {
    const char row[] = {hm ? '1' : '2', '3', '3', '3', '3'};
    return row[column];
  }
  const char row[] = {hm ? '1' : '3', prefix == ConsonantClass::kMid ? '1' : '2', '3', '3', '3'};
  return row[column];
}

// The vowel of a live syllable is short before some tone marks.
void ShortenVowel(std::string_view text, std::span<char> transcription, size_t syllable) {
  const bool falling_or_low = Contains(text, '\xe8') || Contains(text, '\xe9');
  char removed = '\0';
  if ((thai::patt_check(text, "\xe0XTX") || thai::patt_check(text, "\xe0XXTX")) && falling_or_low) {
    removed = 'e';
  } else if (thai::patt_check(text, "\xe0X\xd4\xe8X") ||
             thai::patt_check(text, "\xe0XX\xd4\xe8X")) {
    removed = 'q';
  } else if (thai::patt_check(text, "\xe1X\xe8X") || thai::patt_check(text, "\xe1XX\xe8X")) {
    removed = 'x';
  } else if (thai::patt_check(text, "X\xe8\xcdX") || thai::patt_check(text, "XX\xe8\xcdX")) {
    removed = '@';
  }
  if (removed == '\0') return;
  std::string_view current(transcription.data());
  // The search starts at the last syllable, so an earlier one keeps its vowel. Taking out one
  // letter of a pair makes the vowel short: "ee" becomes "e".
  const size_t at = current.find(removed, syllable);
  if (at == current.npos) return;
  std::copy(transcription.begin() + at + 1, transcription.end(), transcription.begin() + at);
}

void Erase(std::span<char> text, size_t at, size_t count) {
  const size_t size = std::string_view(text.data()).size();
  // The tail is moved together with its NUL, so the string stays terminated.
  std::copy(text.begin() + at + count, text.begin() + size + 1, text.begin() + at);
}

// Each rewrite below says whether it applies; the first that does is the only one made.

// A leading o-ang before yo-yak is silent: its syllable goes.
bool RewriteSilentOAng(std::string_view text, std::span<char> transcription) {
  if (text.size() < 2 || u8(text[0]) != kOAng || u8(text[1]) != kYoYak) return false;
  const std::string_view out(transcription.data());
  const size_t apostrophe = out.find('\'');
  if (apostrophe != out.npos) Erase(transcription, 0, apostrophe + 1);
  // Also true where there was no apostrophe and nothing was erased, which keeps the later rewrites
  // away from these words.
  return true;
}

// An h that aspirates no c, k, p or t leads its syllable: what comes before goes, up to the
// syllable mark behind the h.
bool RewriteLeadingH(std::span<char> transcription) {
  const std::string_view out(transcription.data());
  // The h of ch, kh, ph and th is passed over. In "ha1'naa4" the h at 0 qualifies and the
  // apostrophe is at 3, so four characters go and "naa4" is left.
  for (size_t h = out.find('h'); h != out.npos; h = out.find('h', h + 1)) {
    if (h > 0 && Contains("ckpt", out[h - 1])) continue;
    const size_t after = out.find('\'', h);
    if (after == out.npos) continue;
    Erase(transcription, 0, after + 1);
    return true;
  }
  return false;
}

bool HasRoAfter(std::string_view text, std::string_view consonants) {
  for (size_t i = 1; i < text.size(); ++i) {
    if (u8(text[i]) == kRoRua && Contains(consonants, text[i - 1])) return true;
  }
  return false;
}

// In one syllable, ro after so-so or so-suea is silent.
bool RewriteSilentRo(std::string_view text, std::span<char> transcription) {
  const std::string_view out(transcription.data());
  // An apostrophe means two syllables, and there the ro may belong to the second.
  if (out.find('\'') != out.npos || !HasRoAfter(text, "\xab\xca")) return false;
  const size_t r = out.find('r');
  if (r != out.npos) Erase(transcription, r, 1);
  return true;
}

// In a few words of one syllable, tho-thahan and ro are said as s.
bool RewriteThoRoAsS(std::string_view text, std::span<char> transcription) {
  constexpr std::string_view kWords[] = {"\xb7\xc3\xc7\xb4", "\xb7\xc3\xc7\xa7", "\xb7\xc3\xa7",
                                         "\xb7\xc3\xd2\xba", "\xb7\xc3\xd2\xc1", "\xb7\xc3\xd2\xc2",
                                         "\xe2\xb7\xc3\xc1", "\xb7\xc3\xd8\xb4", "\xb7\xc3\xd5"};
  const std::string_view out(transcription.data());
  if (out.find('\'') != out.npos || !HasRoAfter(text, "\xb7") ||
      std::find(std::begin(kWords), std::end(kWords), text) == std::end(kWords)) {
    return false;
  }
  const size_t r = out.find('r');
  // Needs two characters before the r, which are dropped as the r turns into s: "thraai0" becomes
  // "saai0". Without them the rewrite does not apply and the later ones still get their turn.
  if (r == out.npos || r < 2) return false;
  transcription[r] = 's';
  Erase(transcription, r - 2, 2);
  return true;
}

// The unwritten syllable of a two-syllable template takes tone 1.
bool RewriteUnwrittenSyllable(std::span<char> transcription) {
  // SyllableTone normally puts a digit in place of the plus, but it leaves early, with the plus
  // still there, for text with 0xea or 0xeb. Then "sa+'naa3" becomes "sa1naa3" here.
  const size_t plus = std::string_view(transcription.data()).find("+'");
  if (plus == std::string_view::npos) return false;
  transcription[plus] = '1';
  Erase(transcription, plus + 1, 1);
  return true;
}

// A t or th before w, and an s before l, r or w, become a short syllable of their own.
void RewriteCluster(std::span<char> transcription) {
  // Works from a copy, because the first Assign overwrites the text that is still to be appended.
  // "twaa0" becomes "ta1waa0", "thwaa0" becomes "tha1waa0" and "slaa0" becomes "sa1laa0".
  TranscriptionBuffer copy{};
  Assign(copy, transcription.data());
  const std::string_view was(copy.data());
  if (was.size() >= 2 && was[0] == 't' && was[1] == 'w') {
    Assign(transcription, "ta1");
    Append(transcription, was.substr(1));
  } else if (was.size() >= 3 && was[0] == 't' && was[2] == 'w') {
    Assign(transcription, "tha1");
    Append(transcription, was.substr(2));
  } else if (was.size() >= 2 && was[0] == 's' && Contains("lrw", was[1])) {
    Assign(transcription, "sa1");
    Append(transcription, was.substr(1));
  }
}

// Silent and cluster letters that the template cannot express.
void Rewrite(std::string_view text, std::span<char> transcription) {
  if (RewriteSilentOAng(text, transcription) || RewriteLeadingH(transcription) ||
      RewriteSilentRo(text, transcription) || RewriteThoRoAsS(text, transcription) ||
      RewriteUnwrittenSyllable(transcription)) {
    return;
  }
  RewriteCluster(transcription);
}

// Fills the rule's template: each consonant letter becomes the sound of the consonant it matched.
void FillTemplate(const thai::SyllableRule& rule, std::string_view text, TranscriptionBuffer& out) {
  Assign(out, rule.Template());
  size_t at = 0;
  // Steps through the text just as MatchRule did, with T taking a byte only for a mark that is
  // there. The two must agree, or sounds would be taken from the wrong bytes.
  for (const char letter : rule.Pattern()) {
    const u8 byte = u8(CharAt(text, at));
    if (letter == 'T') {
      if (thai::IsToneMark(byte)) ++at;
      continue;
    }
    ++at;
    const bool initial = Contains(kInitialLetters, letter);
    if (!initial && !Contains(kFinalLetters, letter)) continue;
    const std::string_view sound =
        thai::contable(byte, initial ? SoundPosition::kInitial : SoundPosition::kFinal);
    std::string_view current(out.data());
    const size_t place = current.find(letter);
    // A consonant whose letter does not occur in the template was matched but is not sounded.
    if (place == current.npos) continue;
    // The rest is copied first, because the sound may be longer than the one letter it replaces
    // and would run over it. With the sound "kh", X in "Xaa" gives "khaa".
    TranscriptionBuffer rest{};
    Assign(rest, current.substr(place + 1));
    out[place] = '\0';
    Append(out, sound);
    Append(out, rest.data());
  }
}

// The tone digit of the last syllable of a filled template. A prefix syllable ("+'") takes its
// own tone in place, and a live syllable may have its vowel shortened.
char SyllableTone(std::string_view text, TranscriptionBuffer& out) {
  // A view of the buffer itself, so the changes made through `out` below show in it and in the
  // parts cut from it.
  const std::string_view built(out.data());
  ConsonantClass prefix = ConsonantClass::kLow;
  const size_t first = FirstConsonant(text);
  const ConsonantClass first_class =
      first != text.npos ? thai::ClassOf(u8(text[first])) : ConsonantClass::kLow;
  const size_t plus = built.find("+'");
  if (plus != built.npos) {
    // Leaves before the plus is replaced; RewriteUnwrittenSyllable deals with it later.
    if (Contains(text, char(kMaiTri)) || Contains(text, char(kMaiChattawa))) return '3';
    out[plus] = first_class == ConsonantClass::kLow ? '3' : '1';
    prefix = first_class;
  }
  // From here on only the last syllable counts. It is split into onset, vowels and coda:
  // "kha3'naam" gives "n", "aa" and "m".
  const size_t apostrophe = built.rfind('\'');
  const size_t syllable = apostrophe == built.npos ? 0 : apostrophe + 1;
  const std::string_view last = built.substr(syllable);
  const size_t vowel = std::min(last.find_first_of(kVowelLetters), last.size());
  const std::string_view onset = last.substr(0, vowel);
  size_t vowel_end = vowel;
  while (vowel_end < last.size() && Contains(kVowelLetters, last[vowel_end])) ++vowel_end;
  const std::string_view vowels = last.substr(vowel, vowel_end - vowel);
  const std::string_view coda = last.substr(vowel_end);
  // Only the first two letters are compared, so "aai" is long and "ai" is short. A syllable
  // without a vowel counts as long.
  const bool long_vowel = vowels.size() < 2 ? vowels.empty() : vowels[0] == vowels[1];
  // Without a coda a syllable is live if its vowel is long. With one, the coda's first letter
  // decides and the vowel's length does not matter.
  const bool live = coda.empty() ? long_vowel : Contains("jmnw", coda[0]);
  // The length and the coda have been judged by now, so the tone is still that of the unshortened
  // vowel. The onset lies before the removed letter and stays valid.
  if (live) ShortenVowel(text, out, syllable);
  u8 mark = 0;
  for (const char byte : text) {
    if (thai::IsToneMark(u8(byte))) mark = u8(byte);
  }
  // The middle class is told by the sound and not by the letter: an initial b, c, d, k, p or t
  // without a following h. "kaa" is middle class, while "khaa" goes by the first consonant of the
  // text.
  const bool mid_onset =
      (!onset.empty() && Contains("bcdkpt", onset[0]) && CharAt(onset, 1) != 'h') ||
      onset.starts_with('#');
  const ConsonantClass syllable_class = mid_onset ? ConsonantClass::kMid
                                        : first_class == ConsonantClass::kHigh
                                            ? ConsonantClass::kHigh
                                            : ConsonantClass::kLow;
  return Tone(syllable_class, live, long_vowel, mark, prefix);
}

// The text with the neighbours that `with` names, in `joined`; false where it does not fit.
bool Join(u8 with, std::string_view text, const ThaiWordRecord& previous,
          const ThaiWordRecord& next, std::span<char> joined, size_t& size) {
  std::string_view parts[3] = {
      (with & ThaiSyllableParser::kWithPrevious) != 0 ? previous.orthography : "", text,
      (with & ThaiSyllableParser::kWithNext) != 0 ? next.orthography : ""};
  // A lone เ before a word that begins with เ spells แ.
  const bool sara_ae = with == ThaiSyllableParser::kWithNext && text.size() == 1 &&
                       u8(text[0]) == kSaraE && !next.orthography.empty() &&
                       u8(next.orthography[0]) == kSaraE;
  if (sara_ae) parts[1] = "";
  size = parts[0].size() + parts[1].size() + parts[2].size();
  // Leaves one byte of the buffer free. As the caller's holds kMaxText + 1, a joined text never
  // exceeds what SParser is given otherwise.
  if (size >= joined.size()) return false;
  size_t at = 0;
  for (const std::string_view part : parts) {
    std::copy(part.begin(), part.end(), joined.begin() + at);
    at += part.size();
  }
  if (sara_ae) joined[0] = char(kSaraAe);
  return true;
}

}  // namespace

// Fills in the candidate's transcription. A negative result tells WParser to pass the candidate
// over without a sound, 1 that it was spelled letter by letter, and 0 that it was read by a rule
// or is simply left without a sound.
i32 ThaiSyllableParser::rule2phone(Candidate& candidate) {
  if (candidate.discarded()) return -1;
  // JoinSilentSyllables may have set "!" beforehand, which means silent. This candidate is then
  // neither spoken nor counted as spelled.
  if (!candidate.Transcription().empty()) return candidate.Transcription()[0] == '!' ? -1 : 1;
  const std::string_view text = candidate.Text();
  if (text.empty()) return -2;
  if (candidate.klass == 'T') {
    for (const char byte : text) Append(candidate.transcription, thai::ReadThaiChar(u8(byte)));
    return 1;
  }
  if (candidate.type == 'E' || candidate.klass == 'U') return 0;

  TranscriptionBuffer out{};
  // The rule is the one that matched first, even if silent letters were joined to the text later.
  // The template then takes its sounds from the front of the text, while the tone and the rewrites
  // look at all of it.
  FillTemplate(thai::tts_kx_psrules()[candidate.rule], text, out);
  const char tone = std::string_view(out.data()).starts_with('!') ? '0' : SyllableTone(text, out);
  const char digit[] = {tone, '\0'};
  Append(out, digit);
  // A template of "!" alone stands for no sound. It ends up empty with result 0, so it does not
  // count as spelled.
  if (std::string_view(out.data()) == "!0") out[0] = '\0';
  Assign(candidate.transcription, out.data());
  Rewrite(text, candidate.transcription);
  return 0;
}

i32 ThaiSyllableParser::GroupAt(size_t position) const {
  // A search through all groups, since they stand in the order they were found until SortAndIndex
  // runs.
  for (size_t g = 0; g < group_count_; ++g) {
    if (groups_[g].position == position) return i32(g);
  }
  return -1;
}

void ThaiSyllableParser::MarkLeadingCandidates(size_t position) {
  for (size_t c = 0; c < candidate_count_; ++c) {
    Candidate& candidate = candidates_[c];
    // 'N' marks a syllable that leads to a place where no rule matched, and Prune prefers others
    // to it. Spelled single letters keep their 'E'.
    if (candidate.end == position && candidate.type != 'E') candidate.type = 'N';
  }
}

bool ThaiSyllableParser::AddCandidate(const Candidate& candidate) {
  // A full table makes SParser fail, which Read reports as a bad argument.
  if (candidate_count_ == kMaxCandidates) return false;
  const i32 group = GroupAt(candidate.start);
  if (group < 0) {
    if (group_count_ == kMaxGroups) return false;
    // Its `first` is the index of the candidate about to be added. Expand adds all candidates of
    // one position in a row, so this holds until the tables are sorted.
    groups_[group_count_++] = {candidate.start, 0, 0, u8(candidate_count_)};
  }
  Group& owner = groups_[size_t(GroupAt(candidate.start))];
  ++owner.count;
  ++owner.alive;
  candidates_[candidate_count_++] = candidate;
  return true;
}

// Lists every syllable that can begin at the position, once for each position. `leading` is the
// candidate that ends here, or -1 at the start of the text. False means only that a table is full.
bool ThaiSyllableParser::Expand(size_t position, i32 leading) {
  if (position >= length_) return true;
  const i32 existing = GroupAt(position);
  if (existing >= 0) {
    const Group& group = groups_[size_t(existing)];
    // The position was tried before and only a single spelled letter was found.
    // MarkLeadingCandidates could not know of candidates made since, so this one is marked now.
    if (leading >= 0 && group.count == 1 && candidates_[group.first].type == 'E')
      candidates_[size_t(leading)].type = 'N';
    return true;
  }
  const std::string_view word(word_.data(), length_);
  const std::string_view rest = word.substr(position);
  const bool consonant = thai::IsConsonant(u8(rest[0]));
  const std::span<const thai::SyllableRule> rules = thai::tts_kx_psrules();
  // The rules are kept in two runs, first those for text that begins with a consonant and then the
  // others, so only one run needs to be tried.
  const size_t begin = consonant ? 0 : thai::tts_kx_csrulesc();
  const size_t end = consonant ? thai::tts_kx_csrulesc() : thai::tts_kx_csrulesv();
  bool matched = false;
  for (size_t r = begin; r < end; ++r) {
    const thai::SyllableRule& rule = rules[r];
    const size_t length = MatchRule(rule, rest);
    if (length == 0) continue;
    if (length < rest.size() && EndsBeforeMark(u8(rest[length]))) continue;
    const std::string_view matched_text = rest.substr(0, length);
    if (RefusesTwoSyllables(rule.Template(), matched_text)) continue;
    Candidate candidate;
    candidate.start = u8(position);
    candidate.end = u8(position + length);
    // 'L' reaches the end of the text, 'F' has more text behind it.
    candidate.type = position + length == length_ ? 'L' : 'F';
    candidate.klass = MorphemeClass(matched_text);
    candidate.rule = u8(r);
    Assign(candidate.text, matched_text);
    // Used when two candidates are equally long: the lower score wins, so one syllable is
    // preferred to two.
    candidate.score = Contains(rule.Template(), '\'') ? 2 : 1;
    // 'V' is a silent piece that has no meaning alone; JoinSilentSyllables must attach it to the
    // syllable before or have it spelled.
    if (candidate.klass == 'R' && Contains(rule.Template(), '!')) {
      candidate.klass = 'V';
      candidate.score = 0;
    }
    if (!AddCandidate(candidate)) return false;
    matched = true;
  }
  if (matched) return true;
  // Where no rule fits, one byte is taken as a letter to be spelled. Every position before the end
  // therefore has a candidate, and the chain does not break off.
  Candidate single;
  single.start = u8(position);
  single.end = u8(position + 1);
  single.type = 'E';
  single.klass = 'T';
  Assign(single.text, rest.substr(0, 1));
  if (!AddCandidate(single)) return false;
  MarkLeadingCandidates(position);
  return true;
}

void ThaiSyllableParser::JoinSilentSyllables() {
  for (size_t v = 0; v < candidate_count_; ++v) {
    Candidate& silent = candidates_[v];
    if (silent.klass != 'V') continue;
    bool joined = false;
    for (size_t u = 0; u < candidate_count_; ++u) {
      Candidate& before = candidates_[u];
      if (u == v || before.end != silent.start) continue;
      std::array<char, 64> both{};
      Assign(both, before.Text());
      Append(both, silent.Text());
      const char klass = MorphemeClass(both.data());
      // The two are joined only if their text together is a listed morpheme.
      if (klass == 'R') continue;
      Assign(before.text, both.data());
      // The syllable before takes over the end and the type of the silent piece, so the chain
      // steps over it and 'L' still means the end of the text.
      before.end = silent.end;
      before.type = silent.type;
      before.klass = klass;
      joined = true;
    }
    if (joined) continue;
    silent.type = 'E';
    silent.klass = 'T';
    const std::string_view text = silent.Text();
    // A consonant under a thanthakhat is not spoken. The "!" set here makes rule2phone skip it;
    // other leftovers are spelled.
    if (text.size() == 2 && thai::IsConsonant(u8(text[0])) && u8(text[1]) == kMaiThanthakhat)
      Assign(silent.transcription, "!");
    // What leads here now leads to a spelled piece, just as if no rule had matched.
    MarkLeadingCandidates(silent.start);
  }
}

void ThaiSyllableParser::SortAndIndex() {
  for (size_t i = 0; i < group_count_; ++i) {
    for (size_t j = i + 1; j < group_count_; ++j) {
      if (groups_[j].position < groups_[i].position) std::swap(groups_[i], groups_[j]);
    }
  }
  const auto before = [](const Candidate& a, const Candidate& b) {
    // By start, and the longest first within a start. Prune relies on this when it keeps the first
    // member.
    return a.start < b.start || (a.start == b.start && a.end - a.start > b.end - b.start);
  };
  for (size_t i = 0; i < candidate_count_; ++i) {
    for (size_t j = i + 1; j < candidate_count_; ++j) {
      if (before(candidates_[j], candidates_[i])) std::swap(candidates_[i], candidates_[j]);
    }
  }
  // Once sorted, the candidates of a group stand together and the counts give the indices: counts
  // of 2, 3 and 1 give 0, 2 and 5. Indices taken before the sort are no longer valid.
  u8 first = 0;
  for (size_t g = 0; g < group_count_; ++g) {
    groups_[g].first = first;
    first = u8(first + groups_[g].count);
  }
}

void ThaiSyllableParser::Discard(Group& group, Candidate& candidate) {
  // Keeps `alive` from being lowered twice for one candidate.
  if (candidate.discarded()) return;
  candidate.discard = 'Y';
  --group.alive;
}

// Leaves exactly one live candidate in the group. The steps go from the strongest reason to the
// weakest: not leading to unreadable text, reaching the end, length and score.
void ThaiSyllableParser::Prune(Group& group) {
  const std::span<Candidate> members(candidates_.data() + group.first, group.count);
  const auto has = [&](std::string_view types) {
    return std::any_of(members.begin(), members.end(), [&](const Candidate& c) {
      return !c.discarded() && Contains(types, c.type);
    });
  };
  if (has("N") && has("LF")) {
    for (Candidate& c : members) {
      if (c.type == 'N') Discard(group, c);
    }
  }
  if (!has("LF")) {
    // Nothing has been discarded yet in this case, so the first member is live, and after the sort
    // it is the longest.
    for (size_t i = 1; i < members.size(); ++i) Discard(group, members[i]);
    return;
  }
  // Candidates that reach the end all have the same length, so the score decides between them
  // below.
  if (has("L")) {
    for (Candidate& c : members) {
      if (c.type != 'L') Discard(group, c);
    }
  }
  // The longest is kept, among equal lengths the lowest score, then the first.
  Candidate* kept = nullptr;
  for (Candidate& c : members) {
    if (c.discarded()) continue;
    // Strict comparisons keep the earlier one on a full tie. With ends 5, 5 and 4 and scores 2, 1
    // and 0, the second is kept.
    if (kept == nullptr || c.end > kept->end || (c.end == kept->end && c.score < kept->score))
      kept = &c;
  }
  for (Candidate& c : members) {
    if (&c != kept) Discard(group, c);
  }
}

bool ThaiSyllableParser::SParser(std::string_view text) {
  // The text must not be longer than kMaxText, which tts_kx_o2t_Transcribe and Join see to.
  length_ = text.size();
  std::copy(text.begin(), text.end(), word_.begin());
  word_[length_] = '\0';
  group_count_ = 0;
  candidate_count_ = 0;
  // Breadth first: the start, then the end of each candidate in the order they were made.
  if (!Expand(0, -1)) return false;
  // The count grows while the loop runs, as Expand adds candidates, and the loop ends when no new
  // position turns up.
  for (size_t c = 0; c < candidate_count_; ++c) {
    if (!Expand(candidates_[c].end, i32(c))) return false;
  }
  // Joining comes before sorting because it changes ends, which the order depends on, and before
  // pruning because it changes types.
  JoinSilentSyllables();
  SortAndIndex();
  for (size_t g = group_count_; g > 0; --g) {
    if (groups_[g - 1].count >= 2) Prune(groups_[g - 1]);
  }
  return true;
}

bool ThaiSyllableParser::WParser(std::array<char, kMaxOutput + 1>& chained, size_t& size,
                                 bool& spelled) {
  spelled = false;
  size = 0;
  size_t position = 0;
  for (size_t g = 0; g < group_count_; ++g) {
    const Group& group = groups_[g];
    // Groups inside a syllable already taken are passed over. With groups at 0, 2 and 3 and a
    // first syllable that ends at 3, the one at 2 is skipped. One pass is enough as the groups are
    // in order.
    if (g > 0 && group.position != position) continue;
    Candidate* taken = nullptr;
    for (size_t c = group.first; c < size_t(group.first + group.count); ++c) {
      if (!candidates_[c].discarded()) {
        taken = &candidates_[c];
        break;
      }
    }
    if (taken == nullptr) break;
    // Moves on before the result is known, so a silent candidate still uses up its text.
    position = taken->end;
    const i32 result = rule2phone(*taken);
    if (result < 0) continue;
    spelled = spelled || result == 1;
    for (const char ch : taken->Transcription()) {
      // Syllable marks were needed for the tone and the rewrites only and do not go into the
      // output.
      if (ch == '\'') continue;
      if (size == kMaxOutput) return false;
      chained[size++] = ch;
    }
  }
  return true;
}

ErrorCode ThaiSyllableParser::Read(std::string_view text, mrblstring& output, bool& spelled) {
  std::array<char, kMaxOutput + 1> chained{};
  size_t size = 0;
  // Full tables and a reading that is too long give the same error, so the caller can tell them
  // from a lack of memory. The output is changed only on success.
  if (!SParser(text) || !WParser(chained, size, spelled))
    return kThaiRulesModule.Error(Reason::kBadArgument);
  return output.Assign({chained.data(), size});
}

ErrorCode ThaiSyllableParser::tts_kx_o2t_Transcribe(std::string_view text,
                                                    const ThaiWordRecord& previous,
                                                    const ThaiWordRecord& next, mrblstring& output,
                                                    u8& merge) {
  merge = kAlone;
  output.Clear();
  if (text.empty() || text.size() > kMaxText) return kThaiRulesModule.Error(Reason::kBadArgument);
  const bool alone = previous.orthography.empty() && next.orthography.empty();
  // A single byte is not parsed, so it counts as spelled and its neighbours are tried.
  bool spelled = true;
  if (text.size() >= 2) {
    KX_TRY(Read(text, output, spelled));
    // A reading by rules alone is good enough, and the neighbours are consulted only where letters
    // were spelled.
    if (!spelled || alone) return kOk;
  } else {
    KX_TRY(output.Assign(thai::ReadThaiChar(u8(text[0]))));
    if (alone) return kOk;
  }
  mrblstring fallback(output.heap());
  KX_TRY(fallback.Assign(output));

  // Attempts in this order: with the previous word, with the next, with both.
  std::array<u8, 3> attempts{};
  size_t count = 0;
  if (!previous.orthography.empty()) attempts[count++] = kWithPrevious;
  if (!next.orthography.empty()) attempts[count++] = kWithNext;
  if (!previous.orthography.empty() && !next.orthography.empty()) attempts[count++] = kWithBoth;
  std::array<char, kMaxText + 1> combined{};
  mrblstring attempt(output.heap());
  for (size_t a = 0; a < count && spelled; ++a) {
    const u8 with = attempts[a];
    size_t size = 0;
    if (!Join(with, text, previous, next, combined, size)) continue;
    // A reading that does not fit counts as one that failed.
    const ErrorCode code = Read({combined.data(), size}, attempt, spelled);
    if (code.Is(Reason::kOutOfMemory)) return code;
    if (code.failed()) {
      // WParser clears the flag before it can fail, and a cleared flag would end the loop with
      // attempts still to make.
      spelled = true;
      continue;
    }
    if (!spelled) {
      // Tells the caller which neighbours the output now contains, so that it does not write them
      // a second time.
      merge = with;
      return output.Assign(attempt);
    }
  }
  // A leading vowel belongs to the consonant after it. If no joint reading worked, its own sound
  // is put before the next word's dictionary reading, and the two are reported as one word.
  if (text.size() == 1 && thai::IsLeadingVowel(u8(text[0])) && !next.orthography.empty() &&
      fallback.size() + next.transcription.size() <= kMaxOutput) {
    merge = kWithNext;
    return output.AssignAll({fallback, next.transcription});
  }
  // Here merge is still kAlone, so the neighbours keep their own readings.
  return output.Assign(fallback);
}

}  // namespace kx
