// The Japanese word parser: a region's text goes to Shift-JIS, the parser cuts it into words, and
// each word comes back as its reading, framed, with its class code and its original text in
// hexadecimal. Spelling reads characters from "char"; so does a Latin region's character.
#include <optional>

#include "fe/wordparsers/japanese/parser.h"
#include "fe/wordparsers/japanese/shift_jis.h"

namespace kx {
namespace {

using jparser::Parser;

enum class Event {
  kNoTranscoder = 1802,
  kNoTransliteration = 1804,
  kNoExtensions = 1819,
};

constexpr std::string_view kTranscoder = "win932";
constexpr std::string_view kNormalDomain = "normal";
// Reported for a part of speech that has no class code in the tables.
constexpr char kUnknownClassCode = '*';

// Normalize runs in a fixed order: Transcode fills text_ and sources_, FindDomains turns marker
// positions into character positions with sources_, the parser works on text_, and WriteWords uses
// sources_ again to get from each word back to the UTF-8 it came from. Spell and Latin also go
// through Transcode, so text_ and sources_ hold the last call's text and nothing may be kept from
// them between calls.
class Jparser : public WparserImplementation {
 public:
  static constexpr ModuleInfo kModule = jparser::kModule;
  static constexpr LogScope::Lines kLogLines{"WPARSER_IMPL %s : Begin",
                                             "WPARSER_IMPL %s : End (%x)"};

  explicit Jparser(const ResourceBundle& rsrc)
      : WparserImplementation(rsrc, kModule),
        text_(heap()),
        sources_(heap()),
        domains_(heap()),
        leaves_(heap()) {}

  ErrorCode ObjReopen() { return kOk; }
  ErrorCode Init(const WparserSetup& setup);
  ErrorCode Normalize(const NormalizeRequest& request);
  ErrorCode Spell(std::string_view text, RegionEditor& region, bool alphanumeric);
  ErrorCode Latin(std::string_view character, mrblstring& replacement);

 private:
  ErrorCode Transcode(std::string_view text);
  ErrorCode FindDomains(const RegionEditor& region);
  ErrorCode WriteWords(const NormalizeRequest& request, const jparser::ParseResult& result);
  void AlignWords(const NormalizeRequest& request);

  WparserDctAccess access_;
  ShiftJis shift_jis_;
  ByteSpan transliteration_;  // kept for the transcoder, which does not read it
  // Empty until Init has opened it; Normalize, Spell and Latin then return kWrongState.
  std::optional<Parser> parser_;
  bool use_domains_ = false;

  mrblstring text_;  // in Shift-JIS
  // One entry for each character of text_: the offset and length of its bytes in the UTF-8 text.
  Vector<ShiftJis::Source> sources_;
  Vector<jparser::DomainSegment> domains_;
  Vector<i32> leaves_;
};

ErrorCode Jparser::Init(const WparserSetup& setup) {
  access_ = setup.access;
  if (setup.transcoder != kTranscoder) {
    return log().Fail(Event::kNoTranscoder, Reason::kBadArgument,
                      {setup.transcoder, " not implemented for jparser"});
  }
  ByteSpan extensions;
  if (!setup.extensions.empty()) {
    KX_TRY(log().Report(access_.dictionaries->GetDataBlock(setup.extensions, extensions),
                        Event::kNoExtensions, {"name", setup.extensions}));
  }
  // Without an extensions block the span is empty, and the transcoder is still built from it.
  shift_jis_ = ShiftJis(extensions);
  if (setup.transliteration != WparserSetup::kNoTransliteration) {
    KX_TRY(log().Report(access_.dictionaries->GetDataBlock(setup.transliteration, transliteration_),
                        Event::kNoTransliteration,
                        {"", "xlit data : ", "", setup.transliteration}));
  }
  parser_.emplace(heap(), log(), jparser::BuiltinTables(), access_);
  const ErrorCode opened = parser_->Open();
  if (opened.failed()) {
    // Dropping the parser that did not open makes later calls end with kWrongState instead of
    // using it.
    parser_.reset();
    return opened;
  }
  use_domains_ = setup.use_domains;
  return kOk;
}

ErrorCode Jparser::Transcode(std::string_view text) {
  KX_LOG(log(), kLogCalls, "WPARSER_IMPL UTF8: %.*s", KX_SV(text));
  KX_TRY(shift_jis_.FromUtf8(text, text.size(), text_, sources_));
  KX_LOG(log(), kLogCalls, "WPARSER_IMPL WIN932: %s", text_.CStr());
  return kOk;
}

// The stretches of the region under each text-normalisation domain, two to a character.
ErrorCode Jparser::FindDomains(const RegionEditor& region) {
  // When domains are off the list stays empty, and the parser gets an empty span.
  domains_.Clear();
  if (!use_domains_) return kOk;
  const std::span<const IntMarkerT> markers = region.data().out_markers.span();
  const IntMarkerT& own = region.marker();
  std::string_view domain = kNormalDomain;
  // The last domain marker up to the region's own position decides how the region begins; without
  // one it begins as normal.
  for (size_t i = 0; i < markers.size() && markers[i].cur_pos <= own.cur_pos; ++i) {
    if (markers[i].type == MARKER_SET_TN && i != region.index()) {
      domain = region.strings().TextOf(markers[i]);
    }
  }
  u32 from = 0;
  u32 cells = 0;  // before the marker; the markers come in order of position
  for (size_t i = region.index() + 1; i < markers.size(); ++i) {
    const IntMarkerT& marker = markers[i];
    if (marker.cur_pos >= own.cur_end()) break;
    if (marker.type != MARKER_SET_TN) continue;
    const std::string_view next = region.strings().TextOf(marker);
    // A marker that repeats the current domain does not cut the stretch in two.
    if (next == domain) continue;
    const u32 offset = marker.cur_pos - own.cur_pos;
    while (cells < sources_.size() && sources_[cells].offset < offset) ++cells;
    // The marker's byte offset has become a count of characters. A marker 6 bytes into the region,
    // behind two characters of 3 bytes, gives 2 cells, so this stretch ends at 4 and the next one
    // starts there.
    KX_TRY(domains_.Add({domain, from, 2 * cells}));
    domain = next;
    from = 2 * cells;
  }
  // The last stretch runs to the end of the text, so the stretches join without gaps, and a region
  // without domain changes gets exactly one.
  return domains_.Add({domain, from, u32(2 * sources_.size())});
}

ErrorCode Jparser::Normalize(const NormalizeRequest& request) {
  RegionEditor& region = request.region;
  KX_TRY(Transcode(request.text));
  // Nothing to parse: the region is replaced with an empty text and no alignment, before the
  // parser is even asked for.
  if (text_.empty()) {
    region.scratch().Clear();
    return region.IncrReplaceCurrentRegion(nullptr);
  }
  WordAlignment& alignment = request.alignment;
  alignment.entries.Clear();
  alignment.unaligned = alignment.enabled = true;
  if (!parser_) return kModule.Error(Reason::kWrongState);
  KX_TRY(FindDomains(region));
  jparser::ParseResult result;
  KX_TRY(parser_->Parse(text_, domains_.span(), result));
  if (result.status != jparser::ParseResult::kFound) return kModule.Error(Reason::kListFailure);
  const size_t region_length = region.marker().cur_len;
  // Alignment stays on only where the sizes stand at 3 to 2, as when each character has 3 bytes in
  // UTF-8 and 2 in Shift-JIS. Four kanji give 3 * 8 = 2 * 12; one ASCII letter more gives 27
  // against 26 and turns it off.
  if (3 * text_.size() != 2 * region_length) alignment.enabled = false;
  TraceNormalizationStart(log(), region, text_.size(), alignment.enabled);
  KX_TRY(WriteWords(request, result));
  // Needs the words that WriteWords has put in the scratch block, and runs only if the replacement
  // succeeded with alignment on.
  if (TraceReplacement(log(), region) && alignment.enabled) AlignWords(request);
  return EndNormalization(region, &alignment);
}

// Each leaf: its reading framed, its class code, its original text in hexadecimal, and where in
// the region's text it began.
ErrorCode Jparser::WriteWords(const NormalizeRequest& request, const jparser::ParseResult& result) {
  TextBlock& output = request.region.scratch();
  KX_TRY(parser_->Leaves(result, leaves_));
  // Index into sources_ of the next leaf's first character. It advances by the surface of each
  // leaf, so the leaves must come in text order and cover the text from its start.
  size_t character = 0;
  for (const i32 leaf : leaves_) {
    const jparser::BoxWord& word = parser_->word(leaf);
    const std::string_view surface = parser_->View(word.word);
    const std::string_view pos = parser_->View(word.pos);
    const std::string_view pron = parser_->View(word.pron);
    KX_LOG(log(), kLogDetail, "[UTOI RES] Word \"%.*s\" POS \"%.*s\" Pron \"%.*s\"", KX_SV(surface),
           KX_SV(pos), KX_SV(pron));
    const char code = parser_->tables().ClassCodeOf(pos);
    // Through u8 first, so that a code above 0x7f is not sign-extended.
    KX_TRY(request.parts_of_speech.Add(u16(u8(code != 0 ? code : kUnknownClassCode))));
    KX_TRY(output.Add(kWordBegin));
    KX_TRY(output.Append(pron));
    KX_TRY(output.Add(kWordEnd));
    size_t characters = 0;
    for (size_t at = 0; at < surface.size(); ++characters) {
      const u8 lead = u8(surface[at]);
      // Half-width katakana, 0xa1 to 0xdf, lie between the two lead ranges and count as one byte:
      // 82 a0 b1 is two characters. A lead byte at the very end also counts as one, which keeps
      // `at` within the surface.
      at += at + 1 < surface.size() &&
                    ((lead >= 0x81 && lead <= 0x9f) || (lead >= 0xe0 && lead <= 0xfc))
                ? 2
                : 1;
    }
    // An empty surface has no source characters, and the index of its last one below would fall
    // before its first.
    if (characters == 0) {
      KX_LOG(log(), kLogDetail, "[UTOI] jparser word length is 0, cannot get hex args");
      return kModule.Error(Reason::kFailure);
    }
    // Guards both reads of sources_ below.
    if (character + characters > sources_.size()) {
      KX_LOG(log(), kLogDetail, "[UTOI] converted utf8 word length is 0, cannot get hex args");
      return kModule.Error(Reason::kFailure);
    }
    const ShiftJis::Source first = sources_[character];
    const ShiftJis::Source last = sources_[character + characters - 1];
    // From the start of the first character to the end of the last. Characters at offsets 6 and 9,
    // each 3 bytes long, give 9 + 3 - 6 = 6 bytes from offset 6.
    const std::string_view original =
        Slice(request.text, first.offset, last.offset + last.length - first.offset);
    KX_LOG(log(), kLogDetail, "[UTOI] get hex args from UTF16Word(pos=%d) UTF8Word(%.*s,pos=%d)",
           int(character), KX_SV(original), int(first.offset));
    // Each framed word gets one string, in the same order, because MarkNativeWords takes them back
    // one for each word.
    HexStringWriter hex(request.region.strings());
    hex.Add(original);
    KX_TRY(hex.Finish());
    if (request.alignment.enabled) {
      KX_TRY(request.alignment.entries.Add({.input_position = first.offset}));
    }
    character += characters;
  }
  return kOk;
}

void Jparser::AlignWords(const NormalizeRequest& request) {
  AlignWordBegins(log(), request.region.scratch().view(), request.alignment,
                  "[UTOI] cannot find non-deleted word to align new word number %d with");
}

ErrorCode Jparser::Spell(std::string_view text, RegionEditor& region, bool alphanumeric) {
  if (!parser_) return kModule.Error(Reason::kWrongState);
  KX_TRY(Transcode(text));
  // Lives outside the lambda because the reading handed back is a view into it; the next look-up
  // overwrites it.
  Parser::CharLookup found{.reading = mrblstring(heap())};
  return SpellCharacters(
      log(), text_.view(), SpellingLead::kOnlyAtTextStart, region.scratch(),
      [&](size_t at, SpelledCharacter& character) -> ErrorCode {
        // Looks up from `at` with all the text behind it, not one character; the key length found
        // tells how much was matched.
        KX_TRY(parser_->LookUpCharacter(Slice(text_.view(), at), alphanumeric ? 1 : 0, found));
        character = {.found = found.kind != Parser::CharLookup::kNone,
                     .reading = found.reading.view(),
                     .length = found.key_length,
                     .logged_length = found.key_length};
        return kOk;
      });
}

ErrorCode Jparser::Latin(std::string_view character, mrblstring& replacement) {
  if (!parser_) return kModule.Error(Reason::kWrongState);
  KX_TRY(Transcode(character));
  // Leaves `replacement` as the caller passed it, so the caller has to clear it beforehand.
  if (!access_.new_format) return kOk;
  Parser::CharLookup found{.reading = mrblstring(heap())};
  KX_TRY(parser_->LookUpCharacter(text_, 0, found));
  // An ASCII character stands for itself whatever the table reads for it, though a failed look-up
  // has already been returned.
  if (!character.empty() && u8(character[0]) < 0x80)
    return replacement.Assign(character.substr(0, 1));
  return replacement.Assign(found.reading.view());
}

constexpr IWparserImpl IWparserImplJparser = MakeWparserImplInterface<Jparser>();

}  // namespace

ErrorCode tts_kx_wparserJparser_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<Jparser>(IWparserImplJparser, version, table);
}

}  // namespace kx
