/*
 * Looks up words and single characters in the dictionaries and picks, among the entries of a key,
 * the one that suits the domain in force. LookupChinese and LookupThai try ever shorter beginnings
 * of the text through LookUpWord, which hands the entries to ChooseSolution or, for
 * back-transcription, to ChooseBackTransSolution. GetDomainSegmentations splits a region where its
 * domain changes and runs the same look-ups over the stretches outside the normal domain. The
 * members `value_` and `key_` are shared work strings that a nested call may overwrite, so a view
 * into one lasts only until the next call that writes it.
 */
#include "fe/wordparsers/dictionary_words/dictionary_words.h"

#include "common/base/ascii.h"
#include "common/base/numbers.h"
#include "common/text/char_class.h"
#include "common/text/utf8.h"
#include "fe/support/settings.h"

namespace kx {
namespace {

constexpr std::string_view kWord = "word";
constexpr std::string_view kBackTransDictionary = "g2p";
constexpr std::string_view kCharDictionary = "char";
constexpr std::string_view kT2sDictionary = "t2s";
constexpr std::string_view kBackTransPrefix = "backtrans_";

// Fields of a back-transcription entry.
constexpr size_t kDomainField = 2;
constexpr size_t kBaseField = 4;
constexpr size_t kFrequencyField = 8;
// What the collected values and bases hold at most, and the room for the whole result.
constexpr size_t kCollected = 127;
constexpr size_t kResultRoom = 256;

constexpr char kThaiBlankKey = '\xb0';

// Fields of a "char" entry.
enum CharField : size_t { kReading, kAlternative, kFlag, kDomains };

// The field, or nothing when the entry lacks it.
std::optional<std::string_view> FieldIfAny(std::string_view entry, char separator, size_t index) {
  // A field that is missing differs from one that is empty: with '|' as separator, "a|" has an
  // empty field 1 but no field 2.
  for (; index > 0; --index) {
    const size_t at = entry.find(separator);
    if (at == entry.npos) return std::nullopt;
    entry.remove_prefix(at + 1);
  }
  return entry.substr(0, std::min(entry.find(separator), entry.size()));
}

void AppendCut(mrblstring& to, std::string_view text, size_t limit, ErrorCode& code) {
  // What does not fit is dropped without an error: 120 bytes with a limit of 127 take 7 more.
  const size_t room = limit - std::min(limit, to.size());
  code.KeepFirstFailure(to.Append(text.substr(0, std::min(room, text.size()))));
}

}  // namespace

// Wider than its name: blanks, digits, quotes and punctuation count too, besides whatever has a
// result from tts_kx_utf8_ToLower.
bool wchar_is_latin(std::string_view character) {
  Utf8Char lower;
  if (tts_kx_utf8_ToLower(character, 0, lower)) return true;
  for (const CharClass set : {CharClass::kBlank, CharClass::kDigit, CharClass::kQuote,
                              CharClass::kPunctuation, CharClass::kGeneralPunctuation}) {
    if (tts_kx_utf8_BelongsToSet(set, character, 0)) return true;
  }
  return false;
}

// Turns a reading such as "#65" into the single byte 65. A reading without a digit right behind
// the '#' stays as it is.
void DecodeNumberedByte(mrblstring& reading) {
  if (reading.size() < 2 || reading[0] != '#' || !tts_kx_cstdlib_isdigit(reading[1])) return;
  const char byte = char(tts_kx_cstdlib_atoi(Slice(reading.view(), 1)));
  reading.Clear();
  reading.AppendChar(byte).Ignore();  // a string always holds one character
}

ErrorCode DictionaryWords::LookUpWord(std::string_view key, std::string_view domain, bool& found,
                                      mrblstring& transcription) {
  found = false;
  transcription.Clear();
  const Dictionaries& dictionaries = *access_.dictionaries;
  DctEntries entries;
  if (access_.back_transcription) {
    // Without parts nothing can be found.
    if (access_.dictionary_count == 0) return kOk;
    KX_TRY(
        dictionaries.PartLookup(kBackTransDictionary, key, u8(access_.dictionary_count), entries));
    if (entries.empty()) return kOk;
    return ChooseBackTransSolution(key, entries, domain, found, transcription);
  }
  ErrorCode last;
  // A single dictionary is called "word", several are "word0", "word1" and so on. The first part
  // that has entries for the key decides, even if none of them suits the domain. A failure in one
  // part does not stop the search; the code returned at the end is that of the last part.
  for (u16 part = 0; part < access_.dictionary_count; ++part) {
    if (access_.dictionary_count == 1) {
      KX_TRY(value_.Assign(kWord));
    } else {
      KX_TRY(value_.AssignAll({kWord, tts_kx_QZ_utoa(part)}));
    }
    last = dictionaries.Lookup(value_, key, entries);
    if (!entries.empty()) return ChooseSolution(entries, domain, found, transcription);
  }
  return last;
}

// An entry without a domain list suits "normal", and is the default for any other domain.
ErrorCode DictionaryWords::ChooseSolution(const DctEntries& entries, std::string_view domain,
                                          bool& found, mrblstring& transcription) const {
  // With '|' as separator and the entries "ka|" and "kb|med", the domain "med" gets "kb", while
  // "normal" and unlisted domains get "ka".
  std::optional<std::string_view> chosen;
  std::optional<std::string_view> fallback;
  for (const DctEntry entry : entries) {
    const size_t at = entry.text.find(entries.separator());
    // An entry with no separator at all is taken at once, whatever the domain, even if a later
    // entry names it.
    if (at == entry.text.npos) {
      chosen = entry.text;
      break;
    }
    const std::string_view domains = entry.Field(1);
    if (domains.empty() && domain == kNormalDomain) {
      chosen = entry.text.substr(0, at);
      break;
    }
    if (domains.empty() && !fallback) fallback = entry.text.substr(0, at);
    if (ListsDomain(domains, domain)) {
      chosen = entry.text.substr(0, at);
      break;
    }
  }
  if (!chosen) chosen = fallback;
  // An empty transcription counts as not found, so the caller goes on to a shorter key.
  if (!chosen || chosen->empty()) return kOk;
  found = true;
  return transcription.Assign(*chosen);
}

// The result is the key, the short codes of the parts of speech and the frequency sum, separated
// by backslashes; without a sum, the bases take its place.
ErrorCode DictionaryWords::ChooseBackTransSolution(std::string_view key, const DctEntries& entries,
                                                   std::string_view domain, bool& found,
                                                   mrblstring& transcription) {
  mrblstring codes(heap_);
  mrblstring bases(heap_);
  ErrorCode appended;
  bool matched = false;
  u32 sum = 0;
  const bool one_character = tts_kx_Utf8_LengthInUtf8chars(key) == 1;
  // The configuration look-ups below replace the entries.
  const char separator = entries.separator();
  mrblstring copies(heap_);
  for (const DctEntry entry : entries)
    KX_TRY(copies.AppendAll({entry.text, std::string_view("\0", 1)}));
  for (std::string_view rest_entries = copies; !rest_entries.empty();) {
    const DctEntry entry{TakeField(rest_entries, '\0'), separator};
    const std::optional<std::string_view> domains = FieldIfAny(entry.text, separator, kDomainField);
    // An entry that lacks the domain field is skipped; an empty field suits any domain.
    if (!domains || (!domains->empty() && !Contains(*domains, domain))) continue;
    const std::string_view base = FieldIfAny(entry.text, separator, kBaseField).value_or("");
    // What stands before '!' is the base, and behind it come tags separated by backslashes, each
    // cut at its '('. From "abc!n(x)\v" the base is "abc" and the keys looked up are "backtrans_n"
    // and "backtrans_v".
    const size_t mark = base.find('!');
    AppendCut(bases, base.substr(0, std::min(mark, base.size())), kCollected, appended);
    if (mark != base.npos) {
      for (std::string_view tag : Tokens(base.substr(mark + 1), "\\")) {
        tag = tag.substr(0, std::min(tag.find('('), tag.size()));
        KX_TRY(key_.AssignAll({kBackTransPrefix, tag}));
        DctEntries code;
        KX_TRY(access_.dictionaries->Lookup(kSettingsDictionary, key_, code));
        if (!code.empty()) AppendCut(codes, code.value(), kCollected, appended);
      }
    }
    matched = true;
    // The frequency field runs to the end of the entry.
    std::string_view rest = entry.text;
    for (size_t field = 0; field < kFrequencyField && !rest.empty(); ++field)
      TakeField(rest, separator);
    // Tells a missing frequency from an empty one, since `rest` is empty for both. For a key of
    // one character an empty field still weighs 1, a missing one nothing.
    if (FieldIfAny(entry.text, separator, kFrequencyField)) {
      u32 weight = u32(tts_kx_cstdlib_atoi(rest));
      // A lone character counts half of the low 16 bits, but at least 1: a weight of 65546 becomes
      // 10 and then 5.
      if (one_character) weight = std::max<u32>((weight & 0xffff) / 2, 1);
      sum += weight;
    }
  }
  // Failures of the appends in the loop come out here, before any result is built.
  KX_TRY(appended);
  if (!matched) return kOk;
  // Only the low 16 bits of the sum count, and 0 there selects the form with the bases.
  const u16 total = u16(sum);
  // With 127 bytes of codes, a key of up to 123 bytes fits this form. If it does not fit, the form
  // with the bases is tried, and if that is too long as well the word counts as not found.
  if (total != 0 && key.size() + codes.size() + 5 < kResultRoom) {
    KX_TRY(transcription.AssignAll({key, "\\", codes, "\\", tts_kx_QZ_utoa(total)}));
  } else if (key.size() + codes.size() + bases.size() + 3 < kResultRoom) {
    KX_TRY(transcription.AssignAll({key, "\\", codes, "\\", bases}));
  } else {
    return kOk;
  }
  found = true;
  return kOk;
}

ErrorCode DictionaryWords::LookUpChar(std::string_view key, CharMode mode, u32 variant,
                                      std::string_view domain, mrblstring& reading) {
  reading.Clear();
  DctEntries entries;
  KX_TRY(access_.dictionaries->Lookup(kCharDictionary, key, entries));
  for (const DctEntry entry : entries) {
    const auto field = [&](CharField index) {
      return FieldIfAny(entry.text, entries.separator(), index).value_or("");
    };
    const bool explicit_match = ListsDomain(field(kDomains), domain);
    // Stricter than ChooseSolution: an entry without a domain list serves the normal domain alone
    // and is no default for others.
    if (!explicit_match && !(field(kDomains).empty() && domain == kNormalDomain)) continue;
    if (mode == CharMode::kReading) return reading.Assign(field(kReading));
    const std::string_view flag = field(kFlag);
    // Variant 0 takes any entry that suits the domain, variant 1 only one whose flag is empty or
    // begins with '1'. Higher variants find nothing.
    const bool eligible = variant == 0 || (variant == 1 && (flag.empty() || flag[0] == '1'));
    if (eligible)
      return reading.Assign(field(kAlternative).empty() ? field(kReading) : field(kAlternative));
    // An entry that names the domain ends the search even when its flag rules it out; one that
    // suits only by default lets the next entry try.
    if (explicit_match) return kOk;
  }
  return kOk;
}

ErrorCode DictionaryWords::LookUpThaiChar(std::string_view text, CharMode mode, u32 variant,
                                          std::string_view domain, mrblstring& reading) {
  // Only this combination has the blank under a key of its own. The text is a view, so the byte is
  // changed in a copy; LookUpChar does not touch `key_`, which makes it fit to pass on.
  if (text.starts_with(' ') && mode == CharMode::kAlternative && variant == 0) {
    KX_TRY(key_.Assign(text));
    key_[0] = kThaiBlankKey;
    return LookUpChar(key_, mode, variant, domain, reading);
  }
  return LookUpChar(text, mode, variant, domain, reading);
}

ErrorCode DictionaryWords::LookupChinese(std::string_view text, size_t max_characters,
                                         std::string_view domain, WordmEntry& word) {
  word.Clear();
  size_t key_bytes = 0;
  // The byte limit is tested before each step, so the last character may carry the key past it.
  for (size_t characters = 0;
       characters < max_characters && key_bytes < text.size() && key_bytes <= kMaxChineseKeyBytes;
       ++characters) {
    key_bytes = tts_kx_utf8_GetNextUtf8Offset(text, key_bytes);
  }
  if (key_bytes == 0) return kOk;
  word.type = WordmEntry::Type::kFound;
  // Shortens by whole characters, so no key ends inside one: three characters of 3 bytes each are
  // tried as 9, 6 and 3 bytes.
  for (size_t length = key_bytes; length > 0;
       length = tts_kx_utf8_GetPreviousValidUtf8Offset(text, length - 1)) {
    bool found = false;
    KX_TRY(LookUpWord(text.substr(0, length), domain, found, word.transcription));
    if (found) {
      word.from_word_dictionary = true;
      word.orthography = text.substr(0, length);
      return kOk;
    }
  }
  // No word matched, so the first character is looked up by itself. It is set as the orthography
  // even if it has no reading, which lets callers step over it.
  word.orthography = text.substr(0, tts_kx_utf8_GetNextUtf8Offset(text, 0));
  const ErrorCode code =
      LookUpChar(word.orthography, CharMode::kReading, 0, domain, word.transcription);
  // Any failure but lack of memory is treated as a character without a reading.
  if (code.Is(Reason::kOutOfMemory)) return code;
  if (code.failed()) word.transcription.Clear();
  DecodeNumberedByte(word.transcription);
  if (word.transcription.empty()) word.type = WordmEntry::Type::kNone;
  return kOk;
}

ErrorCode DictionaryWords::LookupThai(std::string_view text, size_t max_bytes,
                                      std::string_view domain, WordmEntry& word) {
  // Vowel and tone marks that belong to the consonant before them.
  const auto belongs_before = [](u8 byte) {
    // 0xe6 is left out, so that a word may end right before the repetition mark, which the loop
    // below relies on.
    return InRange(byte, 0xcf, 0xda) || (InRange(byte, 0xe5, 0xed) && byte != 0xe6);
  };
  // Leading vowels and the repetition mark.
  const auto cannot_end = [](u8 byte) { return InRange(byte, 0xe0, 0xe6) && byte != 0xe5; };
  constexpr u8 kRepetition = 0xe6;

  word.Clear();
  const size_t start = std::min({max_bytes, text.size(), kMaxThaiKey});
  if (start == 0) return kOk;
  word.type = WordmEntry::Type::kFound;
  // The text holds one byte per character, so each length is a possible end, apart from those that
  // would part a consonant from its marks or leave a leading vowel or a repetition mark last.
  for (size_t length = start; length > 0; --length) {
    if (length < text.size() && belongs_before(u8(text[length]))) continue;
    if (cannot_end(u8(text[length - 1]))) continue;
    bool found = false;
    KX_TRY(LookUpWord(text.substr(0, length), domain, found, word.transcription));
    if (!found) continue;
    word.from_word_dictionary = true;
    word.orthography = text.substr(0, length);
    // The mark joins the word, which may thus grow one byte beyond the key, and the transcription
    // is doubled: "ab" becomes "abab".
    if (length < text.size() && u8(text[length]) == kRepetition) {
      word.orthography = text.substr(0, length + 1);
      const size_t once = word.transcription.size();
      KX_TRY(word.transcription.Append(word.transcription.view().substr(0, once)));
    }
    return kOk;
  }
  // Unlike LookupChinese, this does not turn to the "char" dictionary; the caller gets one byte to
  // step over.
  word.type = WordmEntry::Type::kNone;
  word.orthography = text.substr(0, 1);
  return kOk;
}

ErrorCode DictionaryWords::CharLookupChinese(std::string_view text, u32 variant,
                                             std::string_view domain, WordmEntry& word) {
  word.Clear();
  if (text.empty()) return kOk;
  word.orthography = text.substr(0, tts_kx_utf8_GetNextUtf8Offset(text, 0));
  // The type holds only if a reading turns up; without one it becomes kNone below, for Latin
  // characters too.
  word.type =
      wchar_is_latin(word.orthography) ? WordmEntry::Type::kLatin : WordmEntry::Type::kFound;
  const ErrorCode code =
      LookUpChar(word.orthography, CharMode::kAlternative, variant, domain, word.transcription);
  if (code.Is(Reason::kOutOfMemory)) return code;
  if (code.failed()) word.transcription.Clear();
  DecodeNumberedByte(word.transcription);
  if (word.transcription.empty()) word.type = WordmEntry::Type::kNone;
  return kOk;
}

ErrorCode DictionaryWords::CharLookupThai(std::string_view text, u32 variant,
                                          std::string_view domain, WordmEntry& word) {
  word.Clear();
  if (text.empty()) return kOk;
  // One byte is one character here; otherwise this runs as CharLookupChinese does, with the blank
  // handled by LookUpThaiChar.
  word.orthography = text.substr(0, 1);
  word.type =
      wchar_is_latin(word.orthography) ? WordmEntry::Type::kLatin : WordmEntry::Type::kFound;
  const ErrorCode code =
      LookUpThaiChar(word.orthography, CharMode::kAlternative, variant, domain, word.transcription);
  if (code.Is(Reason::kOutOfMemory)) return code;
  if (code.failed()) word.transcription.Clear();
  DecodeNumberedByte(word.transcription);
  if (word.transcription.empty()) word.type = WordmEntry::Type::kNone;
  return kOk;
}

bool DictionaryWords::HasT2s() const { return access_.dictionaries->Exists(kT2sDictionary); }

ErrorCode DictionaryWords::MapT2s(std::span<char> text) {
  // Works in place, so the text must keep its length and its offsets. After a failure the
  // characters before it stay mapped.
  ErrorCode last;
  for (size_t at = 0; at < text.size();) {
    const std::string_view whole(text.data(), text.size());
    const size_t next = tts_kx_utf8_GetNextUtf8Offset(whole, at);
    DctEntries entries;
    last = access_.dictionaries->Lookup(kT2sDictionary, whole.substr(at, next - at), entries);
    KX_TRY(last);
    if (!entries.empty()) {
      const std::string_view replacement = entries[0].text;
      // Only the first character of the first entry is used, and only when it takes as many bytes
      // as the one it replaces; otherwise the text keeps its character.
      if (tts_kx_utf8_GetNextUtf8Offset(replacement, 0) == next - at)
        std::copy_n(replacement.data(), next - at, text.data() + at);
    }
    at = next;
  }
  return last;
}

// `source` gives, for each byte of `text` and for its end, the offset in the region's own text. It
// must not be empty and must ascend, because it is searched by halves. New segments are added
// behind what `out` already holds, so the caller clears it first.
ErrorCode DictionaryWords::GetDomainSegmentations(const RegionEditor& region, std::string_view text,
                                                  std::span<const u16> source, Language language,
                                                  size_t max_characters, DomainSegments& out) {
  const std::span<const IntMarkerT> markers = region.data().out_markers;
  const StringPool& strings = region.strings();
  const IntMarkerT& anchor = region.marker();
  const u32 first = markers.empty() ? 0 : markers[0].cur_pos;
  const u32 start = anchor.cur_pos - first;
  const u32 end = start + anchor.cur_len;
  // From an offset of the region's own text to one of `text`.
  const auto local = [&](u32 relative) {
    const u32 offset = relative - std::min(relative, start);
    // Finds the first byte of `text` that comes from the offset or from behind it. With a source
    // of {0, 1, 4, 5}, offset 3 gives 2, and offset 9 gives 3, the end of the text.
    return size_t(std::lower_bound(source.begin(), source.end() - 1, offset) - source.begin());
  };

  KX_TRY(value_.Assign(kNormalDomain));
  size_t index = 0;
  // The last MARKER_SET_TN at or before the region's start sets the domain that it opens with.
  for (; index < markers.size() && markers[index].cur_pos <= anchor.cur_pos; ++index) {
    if (markers[index].type == MARKER_SET_TN) KX_TRY(value_.Assign(strings.TextOf(markers[index])));
  }
  u32 stretch = start;
  for (; index < markers.size() && markers[index].cur_pos - first <= end; ++index) {
    const IntMarkerT& marker = markers[index];
    // A marker that repeats the current domain does not split the stretch, so words can be matched
    // across it.
    if (marker.type != MARKER_SET_TN || strings.TextOf(marker) == value_.view()) continue;
    // Normal stretches get no segments and are left to the caller. In a region from 10 to 40 with
    // "med" set at 16 and "normal" at 28, only 16 to 28 is segmented.
    if (value_.view() != kNormalDomain) {
      KX_TRY(SegmentStretch(text, local(stretch), local(marker.cur_pos - first), language,
                            max_characters, value_, out));
    }
    // Has to follow the call above, whose look-ups may have overwritten `value_`.
    KX_TRY(value_.Assign(strings.TextOf(marker)));
    stretch = marker.cur_pos - first;
  }
  if (stretch <= end && value_.view() != kNormalDomain)
    KX_TRY(SegmentStretch(text, local(stretch), local(end), language, max_characters, value_, out));
  return kOk;
}

ErrorCode DictionaryWords::SegmentStretch(std::string_view text, size_t start, size_t end,
                                          Language language, size_t max_characters,
                                          std::string_view domain, DomainSegments& out) {
  // `domain` may be a view of `value_`, which LookUpWord reuses for dictionary names, so the
  // look-ups get a copy.
  mrblstring name(heap_);
  KX_TRY(name.Assign(domain));
  WordmEntry word(heap_);
  for (size_t at = start; at < end;) {
    // The rest is not cut at `end`, so the last word may reach into the next stretch and overlap
    // its first segment.
    const std::string_view rest = Slice(text, at);
    if (language == Language::kChinese) {
      KX_TRY(LookupChinese(rest, max_characters, name, word));
    } else {
      KX_TRY(LookupThai(rest, kThaiWordLength, name, word));
    }
    if (word.type == WordmEntry::Type::kFound) {
      // Segments refer to their transcription by its offset in `texts`, where it ends with a zero;
      // an offset stays right while the string grows.
      const u32 offset = u32(out.texts.size());
      KX_TRY(out.texts.Append(word.transcription));
      KX_TRY(out.texts.AppendChar('\0'));
      KX_TRY(out.segments.Add({u16(at), u16(word.orthography.size()), word.type, offset}));
    }
    if (word.orthography.empty()) break;
    at += word.orthography.size();
  }
  return kOk;
}

}  // namespace kx
