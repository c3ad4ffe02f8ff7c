// Thai words by the longest dictionary match. The region is read in Windows-874; what the
// dictionary does not cover goes to the syllable rules, which may join it to a word beside it.
// Each byte keeps the span of the character that it came from, so that words keep theirs.
#include "common/base/numbers.h"
#include "common/text/utf8_convert.h"
#include "fe/wordparsers/core/implementation.h"
#include "fe/wordparsers/dictionary_words/dictionary_words.h"
#include "fe/wordparsers/thai/syllable_parser.h"
#include "fe/wordparsers/thai/thai_parser.h"
#include "fe/wordparsers/thai/thai_tables.h"
#include "fe/wordparsers/thai/win874.h"

namespace kx {
namespace {

enum class Event {
  kNoTranscoder = 1802,
  kNoExtensionData = 1819,
};

constexpr std::string_view kCodePage = "win874";

// A word of the region: bytes [start, end) of its Windows-874 text.
struct ThaiWord {
  explicit ThaiWord(Heap heap) : transcription(heap) {}

  // Offsets into text_.bytes, not into the UTF-8 source. Equal offsets mean no word, which is how
  // Normalize marks the end of the text.
  size_t start = 0;
  size_t end = 0;
  mrblstring transcription;

  bool empty() const { return start == end; }
};

// Keeps one word back at all times: a found word is not written until the next one is found or the
// text ends, because the rules may still join it to unknown text behind it. Normalize sets up the
// state, ReadWords finds the words and HandleWordMatch decides what can be written.
class DctPlusRules : public WparserImplementation {
 public:
  static constexpr ModuleInfo kModule = kWparserImplModule;

  explicit DctPlusRules(const ResourceBundle& rsrc) : WparserImplementation(rsrc, kModule) {}

  ErrorCode ObjReopen() { return kOk; }

  ErrorCode Init(const WparserSetup& setup) {
    words_.Init(setup.access);
    if (setup.transcoder != kCodePage) {
      return log().Fail(Event::kNoTranscoder, Reason::kBadArgument,
                        {"not implemented in plusrules implementation : ", setup.transcoder});
    }
    // The block is fetched only to make Init fail where the named data is missing; its bytes are
    // not kept.
    if (!setup.extensions.empty()) {
      ByteSpan block;
      KX_TRY(log().Report(setup.access.dictionaries->GetDataBlock(setup.extensions, block),
                          Event::kNoExtensionData));
    }
    use_domains_ = setup.use_domains;
    return kOk;
  }

  ErrorCode Normalize(const NormalizeRequest& request);
  ErrorCode Spell(std::string_view text, RegionEditor& region, bool alphanumeric);
  ErrorCode Latin(std::string_view character, mrblstring& replacement);

 private:
  ErrorCode Transcode(std::string_view utf8);
  ErrorCode SegmentByDomains(RegionEditor& region, std::string_view text);
  ErrorCode ReadWords(const NormalizeRequest& request, std::string_view text, ThaiWord& word);
  ErrorCode HandleWordMatch(const NormalizeRequest& request, size_t position, ThaiWord& word);
  ErrorCode TranscribeStretch(std::string_view stretch, const ThaiWordRecord& previous,
                              const ThaiWordRecord& next, mrblstring& output, u8& merge);
  ErrorCode TranscribePieces(std::string_view stretch, mrblstring& output);
  ErrorCode WriteOut(const NormalizeRequest& request, std::string_view transcription, size_t start,
                     size_t end);
  ErrorCode AppendHex(const NormalizeRequest& request, size_t start, size_t end);
  void Align(const NormalizeRequest& request);
  ThaiWordRecord Record(const ThaiWord& word) const {
    return {Slice(text_.bytes.view(), word.start, word.end - word.start), word.transcription};
  }

  DictionaryWords words_{heap(), log()};
  ThaiSyllableParser rules_;
  // Refilled by each Transcode, so Spell and Latin replace what Normalize put there.
  Win874Text text_{heap()};
  // A view of the request's text. AppendHex cuts the originals out of it, so it must stay valid
  // until Normalize returns.
  std::string_view source_;
  DomainSegments segments_{heap()};
  // The word held back. After a join its span and reading cover the stretch and the neighbours
  // too.
  ThaiWord previous_{heap()};
  // Start of the unknown text that has not been read yet, or kNoStretch. It runs up to the next
  // found word or to the end of the text.
  size_t stretch_ = kNoStretch;
  mrblstring output_{heap()};
  Vector<u16> entry_positions_{heap()};  // of the alignment's entries, in the Windows-874 text
  Vector<bool> word_starts_{heap()};     // where a written word begins
  mrblstring piece_{heap()};
  bool use_domains_ = false;

  static constexpr size_t kNoStretch = std::numeric_limits<size_t>::max();
};

ErrorCode DctPlusRules::Transcode(std::string_view utf8) {
  KX_LOG(log(), kLogCalls, "WPARSER_IMPL UTF8: %.*s", KX_SV(utf8));
  if (log().IsOn(kLogCalls)) {
    mrblstring units(heap());
    std::array<char16_t, 2> unit{};
    for (std::string_view rest = utf8; !rest.empty();) {
      const DecodedChar decoded = DecodeUtf8(rest);
      // A byte that does not decode is skipped alone, so the loop always moves on.
      rest.remove_prefix(decoded.length > 0 ? decoded.length : 1);
      const size_t count = decoded.length > 0 ? EncodeUtf16(decoded.value, unit.data()) : 0;
      for (size_t i = 0; i < count; ++i)
        KX_TRY(units.AppendAll({tts_kx_QZ_utoa(unit[i], 16), " "}));
    }
    KX_LOG(log(), kLogCalls, "WPARSER_IMPL UTF16: %.*s", KX_SV(units.view()));
  }
  KX_TRY(text_.Assign(utf8));
  KX_LOG(log(), kLogCalls, "WPARSER_IMPL WIN874: %.*s", KX_SV(text_.bytes.view()));
  return kOk;
}

// The segments that the domain dictionaries give the text, where they are in use.
ErrorCode DctPlusRules::SegmentByDomains(RegionEditor& region, std::string_view text) {
  segments_.Clear();
  if (!use_domains_) return kOk;
  Vector<u16> source(heap());
  KX_TRY(source.Append(text_.begins));
  // Closes the list with the source's size, so that the last character has an end as well as a
  // beginning.
  KX_TRY(source.Add(text_.source_size));
  return words_.GetDomainSegmentations(region, text, source, Language::kThai, kThaiWordLength,
                                       segments_);
}

// Goes through the text a word at a time: a domain segment where one begins, else the longest
// word of the dictionary. A stretch without a dictionary word waits for the rules.
ErrorCode DctPlusRules::ReadWords(const NormalizeRequest& request, std::string_view text,
                                  ThaiWord& word) {
  WordmEntry entry(heap());
  size_t segment = 0;
  for (size_t at = 0; at < text.size();) {
    // Segments that begin before this position lie partly under a word already taken and are
    // passed over. Only one that begins exactly here is used.
    const std::span<const DomainSegment> segments = segments_.segments;
    while (segment < segments.size() && segments[segment].start < at) ++segment;
    size_t length = 0;
    bool found = false;
    if (segment < segments.size() && segments[segment].start == at) {
      const DomainSegment& chosen = segments[segment++];
      length = chosen.length;
      found = chosen.type == WordmEntry::Type::kFound;
      KX_TRY(word.transcription.Assign(segments_.TranscriptionOf(chosen)));
    } else {
      KX_TRY(words_.LookupThai(Slice(text, at), kThaiWordLength, kNormalDomain, entry));
      length = entry.orthography.size();
      found = entry.type == WordmEntry::Type::kFound;
      KX_TRY(word.transcription.Assign(entry.transcription));
    }
    if (found) {
      word.start = at;
      word.end = at + length;
      KX_TRY(HandleWordMatch(request, at, word));
    } else {
      KX_LOG(log(), kLogDetail, "[UTOI] position %d (word.cbOrth=%d) not in dict", int(at),
             int(length));
      // Only the first unknown position is kept; further ones lengthen the same stretch. With
      // unknown text at 4 and 5 and a word at 6, the stretch is [4, 6).
      if (stretch_ == kNoStretch) stretch_ = at;
    }
    // One entry for each step, found or not, with its position added to entry_positions_ at the
    // same index. The deleted flag is provisional: Align sets it again from the words really
    // written.
    if (request.alignment.enabled) {
      KX_TRY(request.alignment.entries.Add(
          {.input_position = text_.SourceOffset(at), .deleted = !found}));
      KX_TRY(entry_positions_.Add(u16(at)));
    }
    // Without a length there is no way forward. If nothing was found here, the rest of the text is
    // already part of the pending stretch, and the closing call in Normalize reads it.
    if (length == 0) break;
    at += length;
  }
  return kOk;
}

ErrorCode DctPlusRules::Normalize(const NormalizeRequest& request) {
  source_ = request.text;
  KX_TRY(Transcode(source_));
  const std::string_view text = text_.bytes;
  RegionEditor& region = request.region;
  WordAlignment& alignment = request.alignment;
  alignment.entries.Clear();
  alignment.unaligned = true;
  // Switched off only where the region has a length but no text came out of it.
  alignment.enabled = !(text.empty() && region.marker().cur_len != 0);
  TraceNormalizationStart(log(), region, text.size(), alignment.enabled);

  KX_TRY(SegmentByDomains(region, text));
  entry_positions_.Clear();
  // One flag more than there are bytes, so the position at the end of the text is an index too.
  KX_TRY(word_starts_.Fill(text.size() + 1, false));
  previous_.start = previous_.end = 0;
  previous_.transcription.Clear();
  stretch_ = kNoStretch;
  ThaiWord word(heap());
  KX_TRY(ReadWords(request, text, word));
  // An empty word at the end drives HandleWordMatch once more. It writes the word held back and
  // any pending stretch, and as it is empty nothing can be joined to it.
  word.start = word.end = text.size();
  word.transcription.Clear();
  KX_TRY(HandleWordMatch(request, text.size(), word));

  if (!text.empty() && TraceReplacement(log(), region) && alignment.enabled) Align(request);
  return EndNormalization(region, &alignment);
}

// An entry stays only where a written word begins: a stretch read with the word before belongs to
// it, one read with the word after begins the word, and a word without a reading goes with the one
// before.
void DctPlusRules::Align(const NormalizeRequest& request) {
  Vector<WordAlignment::Entry>& entries = request.alignment.entries;
  // Relies on entries and entry_positions_ having grown together in ReadWords. A word that was
  // joined to the one before has no flag at its own start, so its entry goes.
  for (size_t i = 0; i < entries.size(); ++i)
    entries[i].deleted = !word_starts_[entry_positions_[i]];
  AlignWordBegins(log(), request.region.scratch().view(), request.alignment, kNoAlignmentEntry);
}

// Writes out the word before, and what the rules make of a pending stretch of unknown text.
ErrorCode DctPlusRules::HandleWordMatch(const NormalizeRequest& request, size_t position,
                                        ThaiWord& word) {
  // Take a word at [0, 3), a stretch [3, 5) and a new word at [5, 8). Alone, the first word and
  // the stretch are written and the new word is held. With the previous word, one word [0, 5) is
  // written. With the next, [0, 3) is written and [3, 8) is held. With both, nothing is written
  // and [0, 8) is held.
  u8 merge = ThaiSyllableParser::kAlone;
  output_.Clear();
  size_t stretch = stretch_;
  if (stretch != kNoStretch) {
    const std::string_view text = text_.bytes;
    KX_TRY(TranscribeStretch(Slice(text, stretch, position - stretch), Record(previous_),
                             Record(word), output_, merge));
  }
  const bool with_previous = (merge & ThaiSyllableParser::kWithPrevious) != 0;
  // The rules' answer counts only if there is a next word to hold the joined reading.
  const bool with_next = (merge & ThaiSyllableParser::kWithNext) != 0 && !word.empty();
  if (!previous_.transcription.empty() && !with_previous)
    KX_TRY(WriteOut(request, previous_.transcription, previous_.start, previous_.end));
  // Without a stretch this may be kNoStretch, but output_ is then empty and start is not used.
  const size_t start = with_previous ? previous_.start : stretch;
  if (!output_.empty() && !with_next) KX_TRY(WriteOut(request, output_, start, position));
  // The joined word takes the held place instead of being written, so the next stretch can be
  // joined to it in turn. Its reading is output_, which already contains the new word's.
  if (stretch != kNoStretch && with_next) {
    previous_.start = start;
    previous_.end = word.end;
    KX_TRY(previous_.transcription.Assign(output_));
  } else {
    previous_.start = word.start;
    previous_.end = word.end;
    KX_TRY(previous_.transcription.Assign(word.transcription));
  }
  stretch_ = kNoStretch;
  return kOk;
}

// A stretch that the rules cannot take at once is read in pieces without its neighbours.
ErrorCode DctPlusRules::TranscribeStretch(std::string_view stretch, const ThaiWordRecord& previous,
                                          const ThaiWordRecord& next, mrblstring& output,
                                          u8& merge) {
  merge = ThaiSyllableParser::kAlone;
  if (stretch.size() <= ThaiSyllableParser::kMaxText) {
    const ErrorCode code = rules_.tts_kx_o2t_Transcribe(stretch, previous, next, output, merge);
    // A bad argument means that the rules could not take the text in one go, and pieces may still
    // work. Other results, success included, are final.
    if (!code.Is(Reason::kBadArgument)) return code;
  }
  merge = ThaiSyllableParser::kAlone;
  output.Clear();
  return TranscribePieces(stretch, output);
}

// Halves the stretch until the rules accept a piece or one byte is left. For two bytes or more the
// limit is at least 1 and the cut lies between 1 and the limit, so neither part is empty and the
// recursion ends.
ErrorCode DctPlusRules::TranscribePieces(std::string_view stretch, mrblstring& output) {
  // Where a syllable may begin: not inside a leading vowel and its consonant.
  const auto cut_before = [&](size_t limit) {
    // Searches backwards only. For ten refused bytes the limit is 5, and positions 5 down to 1 are
    // tried; if none can begin a syllable, the cut is at 5 all the same.
    for (size_t at = limit; at > 0; --at) {
      const u8 byte = u8(stretch[at]);
      const bool starts = thai::IsConsonant(byte) || thai::IsLeadingVowel(byte);
      if (starts && !thai::IsLeadingVowel(u8(stretch[at - 1]))) return at;
    }
    return limit;
  };
  // The way out of the recursion: a single byte is read from the table, without the rules.
  if (stretch.size() == 1) return output.Append(thai::ReadThaiChar(u8(stretch[0])));
  if (stretch.size() <= ThaiSyllableParser::kMaxText) {
    u8 merge = 0;
    const ErrorCode code = rules_.tts_kx_o2t_Transcribe(stretch, {}, {}, piece_, merge);
    if (code.ok()) return output.Append(piece_);
    if (!code.Is(Reason::kBadArgument)) return code;
  }
  const size_t limit = std::min(stretch.size() / 2, ThaiSyllableParser::kMaxText);
  const size_t cut = cut_before(limit);
  KX_TRY(TranscribePieces(stretch.substr(0, cut), output));
  return TranscribePieces(stretch.substr(cut), output);
}

ErrorCode DctPlusRules::WriteOut(const NormalizeRequest& request, std::string_view transcription,
                                 size_t start, size_t end) {
  // Tells Align that a written word begins here. A joined word sets only the flag of its first
  // byte.
  word_starts_[start] = true;
  TextBlock& scratch = request.region.scratch();
  if (request.word_mode) KX_TRY(scratch.Add(kWordBegin));
  KX_TRY(scratch.Append(transcription));
  if (request.word_mode) KX_TRY(scratch.Add(kWordEnd));
  return AppendHex(request, start, end);
}

// A word's original: the UTF-8 bytes of its characters, two hexadecimal digits each.
ErrorCode DctPlusRules::AppendHex(const NormalizeRequest& request, size_t start, size_t end) {
  // Each written word needs its original beside it, so an empty span fails the whole call instead
  // of leaving the words and the strings out of step.
  if (start >= end) {
    KX_LOG(log(), kLogDetail, "[UTOI] that parser : word length is 0, cant get hex args");
    return kModule.Error(Reason::kFailure);
  }
  // The span is mapped back to the UTF-8 source, so one Thai letter, a single byte here, gives
  // three bytes and six digits.
  const std::string_view original = text_.Source(source_, start, end);
  if (original.empty()) {
    KX_LOG(log(), kLogDetail, "[UTOI] converted utf8 word length is 0, cant get hex args");
    return kModule.Error(Reason::kFailure);
  }
  KX_LOG(log(), kLogDetail, "[UTOI] get hex args from UTF8Word(%.*s,pos=%d)", KX_SV(original),
         int(text_.SourceOffset(start)));
  HexStringWriter hex(request.region.strings());
  hex.Add(original);
  return hex.Finish();
}

ErrorCode DctPlusRules::Spell(std::string_view utf8, RegionEditor& region, bool alphanumeric) {
  KX_TRY(Transcode(utf8));
  const std::string_view text = text_.bytes;
  // Each byte is a character.
  WordmEntry entry(heap());
  return SpellCharacters(
      log(), text, SpellingLead::kBeforeFirstReading, region.scratch(),
      [&](size_t at, SpelledCharacter& character) -> ErrorCode {
        KX_TRY(words_.CharLookupThai(Slice(text, at), alphanumeric ? 1 : 0, kNormalDomain, entry));
        // The reading is a view of the entry, which the next lookup overwrites, so it has to be
        // used before the next character is asked for.
        character = {.found = entry.found(),
                     .reading = entry.transcription.view(),
                     .length = 1,
                     .logged_length = text.size()};
        return kOk;
      });
}

// An ASCII character stands for itself, and others take the dictionary's reading. The lookup comes
// first, so its failure is returned for ASCII too.
ErrorCode DctPlusRules::Latin(std::string_view character, mrblstring& replacement) {
  KX_TRY(Transcode(character));
  WordmEntry entry(heap());
  KX_TRY(words_.CharLookupThai(text_.bytes, 0, kNormalDomain, entry));
  if (!character.empty() && u8(character[0]) < 0x80)
    return replacement.Assign(character.substr(0, 1));
  return replacement.Assign(entry.transcription);
}

constexpr IWparserImpl IWparserImplDctPlusRules = MakeWparserImplInterface<DctPlusRules>();

}  // namespace

ErrorCode tts_kx_wparserDctPlusRules_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<DctPlusRules>(IWparserImplDctPlusRules, version, table);
}

}  // namespace kx
