/*
 * Rewrites a sentence region by region into the form the engine reads, and adds markers that tie
 * each new word to the bytes it came from. Normalize copies a region's text, and Handle picks by
 * type whether the language's implementation normalises or spells it, its characters are rewritten
 * here, or it is removed. Each path fills the region's scratch block and the shared alignment,
 * from which the word markers are then made. The alignment and the text copy belong to the current
 * region, so regions are handled strictly one after another.
 */
#include "fe/wordparsers/regions/region_handlers.h"

#include "common/text/char_class.h"

namespace kx {
namespace {

// Longer runs of symbols are decoration.
constexpr u32 kMaxFullWidthSymbolBytes = 96;
constexpr u32 kMaxHalfWidthSymbolBytes = 32;
// For estimating the length that a word had in the caller's text.
constexpr size_t kBytesPerCharacter = 2;

constexpr std::string_view kIdeographicSpace = "\u3000";
constexpr std::string_view kSectionSign = "\u00a7";

// What stands before a symbol. It is a word of its own behind nothing and behind native text.
enum class Context { kNone, kNative, kPhonetic, kOther };

Context ContextBehind(u32 type, Context context) {
  // Blanks, symbols and punctuation behind other text keep that context, so a symbol after a Latin
  // word and a blank is still not a word of its own. In any other context they count as native
  // text.
  if (type == UTOI_BLANK || (type >= UTOI_ORTH_FW_SYMBOL && type <= UTOI_ORTH_HW_PUNC))
    return context == Context::kOther ? context : Context::kNative;
  if (type == UTOI_ORTH_NATIVE || type == UTOI_PHON_PYT) return Context::kNative;
  if (type == UTOI_PHON_QZP) return Context::kPhonetic;
  return type == UTOI_UNDEF ? Context::kNone : Context::kOther;
}

// Phonetic text, which keeps its characters as they stand.
bool IsPhonetic(const IntMarkerT& region) {
  return HasValue(region, UTOI_PHON_QZP, UTOI_PHON_XTS, UTOI_PHON_UNICODEIPA);
}

bool KeepsAllScripts(const IntMarkerT& region) {
  return HasValue(region, UTOI_ORTH_DIACRITIZED, UTOI_PHON_UNICODEIPA) ||
         (HasValue(region, UTOI_PHON_QZP) && region.extension_alphabet == PhoneticAlphabet::kIpa);
}

bool IsSpace(std::string_view character) {
  return character == " " || character == kIdeographicSpace;
}

std::string_view TrimEnd(std::string_view text) {
  // Goes round again after each ideographic space, since plain white space may stand before it.
  for (text = TrimRight(text); text.ends_with(kIdeographicSpace); text = TrimRight(text))
    text.remove_suffix(kIdeographicSpace.size());
  return text;
}

}  // namespace

ErrorCode RegionHandlers::Normalize(const ObjectRef<IWparserImpl>& implementation) {
  implementation_ = implementation;
  // Taken before any region changes; old_offset_ is worked out from it.
  const size_t old_size = sentence_.text().size();
  Context context = Context::kNone;
  for (size_t index = sentence_.NextRegion(0); index < sentence_.markers().size();) {
    RegionEditor region(sentence_.log(), sentence_.data(), index);
    const IntMarkerT marker = region.marker();
    KX_LOG(sentence_.log(), kLogDetail, "[UTOI] (normalize region %s %u,%u)",
           tts_kx_getUTOIMarkerString(marker.value()), marker.cur_pos, marker.cur_len);
    // The text from this region on is still untouched, so its length gives the old offset. If 30
    // bytes have become 34 and the region now starts at 14, it was at 30 - (34 - 14) = 10.
    old_offset_ = old_size - (sentence_.text().size() - region.offset());
    // A copy, because the handlers still need the original after the region has been replaced.
    KX_TRY(text_.Assign(region.text()));
    region.scratch().Clear();
    // The context is that of the regions before this one; it moves on only afterwards, by the type
    // in the copied marker.
    KX_TRY(Handle(region, context == Context::kNone || context == Context::kNative));
    context = ContextBehind(marker.value(), context);
    // Goes on from the editor's index, as handling may have added or removed markers.
    index = sentence_.NextRegion(region.index());
  }
  RemoveEmptyRegions();
  return kOk;
}

ErrorCode RegionHandlers::Handle(RegionEditor& region, bool word_mode) {
  switch (region.marker().value()) {
    case UTOI_BLANK:
      return MarkWordBoundary(region);
    case UTOI_ORTH_NATIVE:
    case UTOI_ORTH_FW_PUNC:
      return NormalizeOrthNative(region, true);
    case UTOI_ORTH_LATIN:
    case UTOI_ORTH_DIGIT:
    case UTOI_ORTH:
    case UTOI_PHON_PYT:
    case UTOI_PHON_QZP:
    case UTOI_ORTH_DIACRITIZED:
    case UTOI_PHON_XTS:
    case UTOI_PHON_UNICODEIPA:
      return Transcode(region, false);
    case UTOI_ORTH_SPELL:
    case UTOI_ORTH_SPELL_ALPHANUMERIC:
      return SpellRegion(region);
    case UTOI_ORTH_FW_SYMBOL:
      // Symbols become a word only in the right context, while the punctuation above always does.
      // A longer run falls through to the removal below.
      if (text_.size() <= kMaxFullWidthSymbolBytes) return NormalizeOrthNative(region, word_mode);
      break;
    case UTOI_ORTH_HW_SYMBOL:
    case UTOI_ORTH_HW_PUNC:
      if (text_.size() <= kMaxHalfWidthSymbolBytes) return Transcode(region, word_mode);
      break;
    default:
      break;
  }
  region.RemoveRegion();
  return kOk;
}

ErrorCode RegionHandlers::MarkWordBoundary(RegionEditor& region) {
  // The end mark comes first: it closes the word before the blank, and the begin mark opens the
  // one behind it.
  KX_TRY(region.scratch().Assign(std::array{kWordEnd, kWordBegin}));
  return region.ReplaceCurrentRegion();
}

ErrorCode RegionHandlers::SpellRegion(RegionEditor& region) {
  if (text_.empty()) return kOk;
  KX_TRY(implementation_.Call(&IWparserImpl::Spell, text_.view(), region,
                              HasValue(region.marker(), UTOI_ORTH_SPELL_ALPHANUMERIC)));
  return region.ReplaceCurrentRegion();
}

ErrorCode RegionHandlers::NormalizeOrthNative(RegionEditor& region, bool word_mode) {
  if (text_.empty()) return kOk;
  // Taken before the call, so that the strings it adds can be told from those of earlier regions.
  const size_t strings_start = region.strings().size();
  parts_of_speech_.Clear();
  alignment_.entries.Clear();
  alignment_.unaligned = alignment_.enabled = true;
  KX_TRY(implementation_.Call(
      &IWparserImpl::Normalize,
      NormalizeRequest{text_, region, word_mode, parts_of_speech_, alignment_}));
  return MarkNativeWords(region, strings_start);
}

ErrorCode RegionHandlers::MarkNativeWords(RegionEditor& region, size_t strings_start) {
  const std::string_view words = region.text();
  // A single word can claim the whole input when there is no alignment entry for it.
  const bool single = std::count(words.begin(), words.end(), kWordBegin) == 1;
  std::string_view strings = Slice(region.strings().view(), strings_start);
  ByteRange input;
  size_t entry = 0;
  size_t count = 0;
  for (size_t at = 0; (at = words.find(kWordBegin, at)) != words.npos; ++at) {
    // A word without an end mark runs to the end of the region, as the search then gives npos.
    const size_t length = std::min(words.find(kWordEnd, at), words.size()) - (at + 1);
    // An empty word gets no markers, but its original and its piece of the input are its own.
    if (!TakeAlignedInput(entry, input)) {
      // Without an entry the word starts where the last input ended. For an output of 6 bytes
      // behind an input that ended at 4 the guess is 4 to 7; if `unaligned` is off, the range is
      // empty.
      const size_t estimate = single ? text_.size() : length / kBytesPerCharacter;
      input = {input.end, input.end + (alignment_.unaligned ? estimate : 0)};
    }
    // The strings not yet taken are the tail of the block, so its size less theirs is where this
    // word's string starts: 20 bytes with 12 left give 8.
    const u32 original =
        strings.empty() ? kNoString : u32(region.strings().size() - strings.size());
    // Taken before the test for an empty word, to keep strings and words in step.
    TakeField(strings, '\0');
    if (length == 0) continue;
    const IntMarkerT word = MakeWordMarker(region, input, {at, at + length});
    IntMarkerT companion = word;
    companion.type = MARKER_INT_HEXA;
    companion.arg = original;
    KX_TRY(region.AddMarker(companion));
    KX_TRY(region.AddMarker(word));
    if (parts_of_speech_.empty()) continue;
    companion.type = MARKER_SET_PARTOFSPEECH;
    companion.cur_len = 0;
    companion.arg = PartOfSpeech(count++);
    KX_TRY(region.AddMarker(companion));
  }
  return kOk;
}

// A word's input reaches to the next piece that yields a word.
bool RegionHandlers::TakeAlignedInput(size_t& entry, ByteRange& input) const {
  const Vector<WordAlignment::Entry>& entries = alignment_.entries;
  // Moves `entry` to the next piece that is not deleted and tells whether there is one.
  const auto skip_deleted = [&] {
    while (entry < entries.size() && entries[entry].deleted) ++entry;
    return entry < entries.size();
  };
  if (!skip_deleted()) return false;
  input.start = entries[entry++].input_position;
  // Deleted pieces go to the word before them: with entries at 0, 6 (deleted) and 9 in 15 bytes,
  // the words get 0 to 9 and 9 to 15. `entry` is left at the next word's piece.
  input.end = skip_deleted() ? entries[entry].input_position : text_.size();
  return true;
}

u32 RegionHandlers::PartOfSpeech(size_t word) const {
  if (word < parts_of_speech_.size()) return parts_of_speech_[word];
  KX_LOG(sentence_.log(), kLogDetail, "[UTOI] (missing POS for normalized word %d", int(word + 1));
  return 0;
}

ErrorCode RegionHandlers::Transcode(RegionEditor& region, bool word_mode) {
  if (text_.empty()) return kOk;
  const size_t frame = word_mode ? 1 : 0;
  KX_TRY(RewriteCharacters(region));
  // Measured before the frame is added, since the alignment positions do not count it.
  const size_t length = region.scratch().size();
  if (word_mode) {
    KX_TRY(region.scratch().AddElemAt(0, kWordBegin));
    KX_TRY(region.scratch().Add(kWordEnd));
  }
  KX_TRY(region.ReplaceCurrentRegion());
  // Phonemes in the engine's alphabet get their words when the sentence is written.
  return HasValue(region.marker(), UTOI_PHON_QZP) ? kOk
                                                  : MarkTranscodedWords(region, frame, length);
}

// Fills the scratch block, and the alignment with an entry for each word. Pinyin from a user
// dictionary comes in framed words.
ErrorCode RegionHandlers::RewriteCharacters(const RegionEditor& region) {
  TextBlock& output = region.scratch();
  alignment_.entries.Clear();
  bool in_word = false;
  for (std::string_view rest = text_; !rest.empty();) {
    // Tested before each character, so rewriting stops with an error once the output is as long as
    // the input and characters are still left.
    if (output.size() >= text_.size()) return kWordParserModule.Error(Reason::kNoRoom);
    const size_t position = text_.size() - rest.size();
    std::string_view character = TakeCharacter(rest);
    KX_TRY(RewriteCharacter(region, rest, character));
    if (character.empty()) continue;
    const bool separates = IsSpace(character) || character[0] == kWordEnd;
    // A word begins at the first character behind a separator, or at a begin mark even inside a
    // word. "ab cd" gives entries at 0 and 3.
    if (!separates && (!in_word || character[0] == kWordBegin)) {
      KX_TRY(alignment_.entries.Add(
          {.input_position = u16(position), .new_position = u16(output.size())}));
    }
    in_word = !separates;
    KX_TRY(output.Append(character));
  }
  return kOk;
}

// `rest` is the region's text behind the character, which is left empty to drop it.
ErrorCode RegionHandlers::RewriteCharacter(const RegionEditor& region, std::string_view rest,
                                           std::string_view& character) {
  const IntMarkerT& marker = region.marker();
  const char first = character[0];
  if (Contains(kWhiteSpace, first)) {
    // Of a carriage return and line feed only the second yields a space, so the pair counts once.
    character = first == '\r' && rest.starts_with('\n') ? "" : " ";
  } else if (tts_kx_cstdlib_isalnum(first) || KeepsAllScripts(marker)) {
    return kOk;
  } else if (IsPhonetic(marker) || HasValue(marker, UTOI_PHON_PYT)) {
    const bool is_last = rest.empty() && region.offset() + text_.size() == sentence_.text().size();
    // The section sign stays only as the last character of the whole sentence. Of the others,
    // those of more than one byte and the byte 0xff are dropped.
    const bool kept =
        character == kSectionSign ? is_last : character.size() == 1 && first != '\xff';
    if (!kept) character = {};
  } else if (character == kIdeographicSpace) {
    character = " ";
  } else {
    // Cleared because an implementation may return without filling it, as the Japanese one does
    // when new_format is off; the last replacement would otherwise be used again.
    character_.Clear();
    KX_TRY(implementation_.Call(&IWparserImpl::Latin, character, character_));
    std::string_view replacement = character_;
    // Only the first character of the replacement is used. It is a view into character_, so the
    // caller must copy it before the next call.
    character = TakeCharacter(replacement);
  }
  return kOk;
}

// `frame` bytes stand before the `length` bytes that the alignment describes.
ErrorCode RegionHandlers::MarkTranscodedWords(RegionEditor& region, size_t frame, size_t length) {
  ByteRange input;
  for (size_t entry = 0; TakeAlignedInput(entry, input);) {
    // The input reaches to the next word and so takes in the blanks between; they are cut off
    // here. For "ab cd" the first word's 0 to 3 becomes 0 to 2.
    input.end = input.start + TrimEnd(Slice(text_, input.start, input.size())).size();
    const WordAlignment::Entry* next = alignment_.entries.GetElemAt(entry);
    // TakeAlignedInput has already moved on, so the word's own entry is the one before. The output
    // is not trimmed and runs to the next word's start, or to the end of the rewritten text for
    // the last word.
    const ByteRange output{frame + alignment_.entries[entry - 1].new_position,
                           frame + (next != nullptr ? next->new_position : length)};
    KX_TRY(region.AddMarker(MakeWordMarker(region, input, output)));
  }
  return kOk;
}

IntMarkerT RegionHandlers::MakeWordMarker(const RegionEditor& region, ByteRange input,
                                          ByteRange output) const {
  // Offsets in the region become offsets in the sentence as it was before any replacement. The
  // clamp matters for estimated ranges, which can pass the end of the region.
  const auto in_old_text = [&](size_t offset) {
    return old_offset_ + std::min(offset, text_.size());
  };
  IntMarkerT word =
      sentence_.MakeMarker(MARKER_INT_WORD, 0, {in_old_text(input.start), in_old_text(input.end)});
  // The input range stays in the old text, while the current position and length are set for the
  // new text.
  word.cur_pos = region.marker().cur_pos + u32(output.start);
  word.cur_len = u32(output.size());
  return word;
}

void RegionHandlers::RemoveEmptyRegions() {
  MarkerBlock& markers = sentence_.markers();
  // Goes backwards, so that a removal does not shift the markers still to be visited; the marker
  // at index 0 is left alone.
  for (size_t index = markers.size(); (index = sentence_.PreviousRegion(index)) > 0;) {
    if (markers[index].cur_len != 0 ||
        !HasValue(markers[index], UTOI_ORTH_NATIVE, UTOI_ORTH_FW_SYMBOL, UTOI_ORTH_FW_PUNC)) {
      continue;
    }
    KX_LOG(sentence_.log(), kLogDetail, "[UTOI] (deleted zero length entry, marker %d)",
           int(index));
    markers.Remove(index);
  }
}

}  // namespace kx
