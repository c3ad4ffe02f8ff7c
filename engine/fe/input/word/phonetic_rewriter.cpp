/*
 * Goes through the output markers once, in order, switching both dictionaries at language markers
 * and rewriting the text of regions that are not yet in the engine's alphabet. A dictionary
 * consumes the region's text piece by piece into the shared buffer `phonemes_`, and RewriteRegion
 * then replaces the text and moves the markers to fit. ObjOpen has to come first, as it opens the
 * look-up service and chooses the starting language.
 */
#include "fe/input/word/phonetic_rewriter.h"

#include "common/runtime/voice_parameters.h"
#include "common/text/char_class.h"
#include "fe/input/blocks/marked_text.h"
#include "fe/input/blocks/marker_lists.h"
#include "fe/input/word/phonetic_regions.h"
#include "fe/support/cross_language.h"
#include "fe/support/data_names.h"

namespace kx {
namespace {

// Bounds the key buffer, and with it the look-ups for one place in the text to ten in each source.
constexpr size_t kMaxPieceLength = 10;
constexpr char kSpaceInKey = '\x11';

}  // namespace

ErrorCode AlphabetDictionary::SetLanguage(std::string_view language) {
  // Cleared first, so that a failure to build the name leaves the dictionary switched off.
  exists_ = false;
  KX_TRY(name_.AssignAll({prefix_, language}));
  exists_ = service_.Exists(name_);
  return kOk;
}

size_t AlphabetDictionary::FindLongestMatch(std::string_view text,
                                            std::string_view& phonemes) const {
  if (!exists_) return 0;
  std::array<char, kMaxPieceLength> key;
  text = text.substr(0, key.size());
  // Each blank is replaced by a single byte, so a match has the same length in the key as in the
  // caller's text.
  std::replace_copy(text.begin(), text.end(), key.begin(), ' ', kSpaceInKey);
  text = {key.data(), text.size()};
  const size_t length = FindLongestMatchIn(DctSource::kCommon, text, phonemes);
  if (length > 0 || !params_.Has(kCrossLanguageParameter)) return length;
  return FindLongestMatchIn(DctSource::kLanguage, text, phonemes);
}

size_t AlphabetDictionary::FindLongestMatchIn(DctSource source, std::string_view text,
                                              std::string_view& phonemes) const {
  // Drops one byte from the end after each miss: "abc" is tried as "abc", "ab" and "a". A failed
  // look-up counts as no match and is not reported.
  for (DctEntries entries; !text.empty(); text.remove_suffix(1)) {
    if (service_.Lookup(name_, text, entries, source).failed()) break;
    if (entries.empty()) continue;
    phonemes = entries[0].text;
    return text.size();
  }
  return 0;
}

ErrorCode AlphabetDictionary::Rewrite(std::string_view text, mrblstring& phonemes) const {
  phonemes.Clear();
  for (std::string_view piece; !text.empty();) {
    const size_t length = FindLongestMatch(text, piece);
    // The longest piece is taken without going back. With the pieces "a", "ab" and "bc", the text
    // "abc" loses "ab", finds nothing for "c" and ends up empty, with kOk as the result.
    if (length == 0) return phonemes.Assign("");
    KX_TRY(phonemes.Append(piece));
    text.remove_prefix(length);
  }
  return kOk;
}

ErrorCode PhoneticRewriter::ObjOpen() {
  std::string_view language;
  KX_TRY(rsrc_.paramc->ParamGetStr(kLangCodeParameter, language));
  KX_TRY(service_.Open(rsrc_));
  return SetLanguage(language);
}

ErrorCode PhoneticRewriter::SetLanguage(std::string_view language) {
  KX_TRY(xts_.SetLanguage(language));
  return ipa_.SetLanguage(language);
}

ErrorCode PhoneticRewriter::FollowLanguageMarker(std::string_view value) {
  // The normal value returns to the configured language. Values that do not have the length of a
  // language code change nothing.
  if (value == tts_kx_getMarkerArgStr(ReadoutArg::kNormal))
    return SetLanguage(rsrc_.paramc->TextOr(kLangCodeParameter).substr(0, kLanguageCodeLength));
  return value.size() == kLanguageCodeLength ? SetLanguage(value) : kOk;
}

// Null unless the marker opens a region that needs rewriting.
const AlphabetDictionary* PhoneticRewriter::DictionaryFor(const IntMarkerT& marker) const {
  const bool extended = IsTypeOfInput(marker, UTOI_PHON_QZP) && marker.extension != nullptr;
  const PhoneticAlphabet alphabet = extended ? marker.extension_alphabet : PhoneticAlphabet::kNone;
  if (IsTypeOfInput(marker, UTOI_PHON_XTS) || alphabet == PhoneticAlphabet::kXts) return &xts_;
  if (IsTypeOfInput(marker, UTOI_PHON_UNICODEIPA) || alphabet == PhoneticAlphabet::kIpa)
    return &ipa_;
  return nullptr;
}

ErrorCode PhoneticRewriter::RewritePhonTextInQzp(DataContainer& data) {
  for (size_t index = 1; index < data.out_markers.size(); ++index) {
    const IntMarkerT& marker = data.out_markers[index];
    // A language set inside a region does not affect that region. RewriteRegion keeps its marker
    // behind the opener, so this loop still reaches it before the next region.
    if (marker.type == MARKER_SET_LANG) KX_TRY(FollowLanguageMarker(data.strings.TextOf(marker)));
    if (const AlphabetDictionary* dictionary = DictionaryFor(marker))
      KX_TRY(RewriteRegion(data, index, *dictionary));
  }
  return kOk;
}

ErrorCode PhoneticRewriter::RewriteRegion(DataContainer& data, size_t opener,
                                          const AlphabetDictionary& dictionary) {
  const MarkedText sentence = OutputText(data);
  const size_t start = sentence.OffsetAt(opener);
  // Deleted records inside the region, such as those of escapes without a marker, do not end it.
  const size_t closer = sentence.NextTypeOfInput(opener);
  const size_t end = std::max(start, sentence.OffsetAt(closer));
  const std::string_view region = sentence.text.substr(start, end - start);
  KX_TRY(dictionary.Rewrite(TrimClass(region, CharClass::kBlank), phonemes_));

  // The difference wraps when the phonemes are shorter, and adding it then subtracts: 12 bytes
  // that become 7 move later markers back by 5.
  const auto growth = u32(phonemes_.size() - region.size());
  const size_t settings = GatherSettingsAtEnd(sentence.markers, opener + 1, closer, start, end);
  // Nothing of a region that came to nothing is spoken, unless a written text stands for it.
  const bool silent = phonemes_.empty() && sentence.markers[opener].extension == nullptr;
  for (IntMarkerT& marker : sentence.markers.subspan(opener + 1)) {
    const size_t offset = sentence.OffsetOf(marker);
    if (offset >= end) {
      marker.cur_pos += growth;
    } else if (offset >= start) {
      marker.cur_pos = sentence.PositionOf(start);
      if (marker.type == MARKER_WORD) marker.cur_len = u32(phonemes_.size());
      // WordOutput drops MARKER_REF later. With a written text the word stays, at length 0, for
      // HandleExtendedToi to measure again.
      if (marker.type == MARKER_WORD && silent) marker.type = MARKER_REF;
    }
  }
  for (IntMarkerT& marker : sentence.markers.subspan(closer - settings, settings))
    marker.cur_pos = sentence.PositionOf(start + phonemes_.size());
  sentence.markers[0].cur_len += growth;
  // From here on the region counts as one in the engine's alphabet, which is how HandleExtendedToi
  // finds those with a written text.
  sentence.markers[opener].arg = u32{UTOI_PHON_QZP};
  return data.out_text.Replace(start, region.size(), phonemes_.view());
}

}  // namespace kx
