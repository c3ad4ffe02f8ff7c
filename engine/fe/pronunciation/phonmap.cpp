/*
 * Translates between the phonemes of a voice and phonetic symbols, with one string map per
 * language. ObjReopen reads all maps from a single data file and puts them in place together; the
 * two conversions and the language list then work from that set. A conversion first picks its map
 * through TableOf and then walks the input piece by piece, looking each piece up in one direction
 * or the other. Results of the phoneme-to-symbol direction live in a buffer of the object, so the
 * next such call overwrites them.
 */
#include "fe/pronunciation/phonmap.h"

#include "common/broker/broker.h"
#include "common/datafiles/string_map.h"
#include "common/qzp/qzp_symbols.h"
#include "common/runtime/component.h"
#include "common/runtime/voice_parameters.h"
#include "fe/support/data_names.h"

namespace kx {
namespace {

constexpr size_t kListedLength = kLanguageCodeLength + 1;  // with the comma or terminator
constexpr size_t kMaxLanguages = 256;

// Held through Owned, so a map keeps its address when the list grows or is swapped, and its table
// need not be moved.
struct LanguageMap {
  explicit LanguageMap(const ResourceBundle& rsrc) : language(rsrc.heap), table(rsrc) {}

  mrblstring language;
  stringmap_reader table;  // from phonemes to symbols
};

class Phonmap : public Component {
 public:
  static constexpr ModuleInfo kModule{"PHONMAP", "5.0", 0xa7};
  static constexpr u32 kTag = FourCC("PHMP");

  explicit Phonmap(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() { return ObjReopen(); }
  ErrorCode ObjReopen();

  ErrorCode QzTtsToQzPSym(u32 mode, std::string_view phonemes, std::string_view& symbols,
                          std::string_view language);
  ErrorCode QzPSymToQzTts(std::string_view symbols, mrblstring& phonemes,
                          std::string_view language) const;
  ErrorCode GetLanguagesInVoiceMaps(u16& count, u16& size, char* buffer) const;

 private:
  using Maps = Vector<Owned<LanguageMap>>;

  ErrorCode OpenFile(mrblriff_reader& riff) const;
  ErrorCode LoadMap(mrblriff_reader& riff, const RiffChunk& chunk, ByteReader in, Maps& maps) const;
  const stringmap_reader* TableOf(std::string_view language) const;

  Maps maps_{heap()};
  // Backs the view returned by QzTtsToQzPSym, which is why that method is not const.
  mrblstring symbols_{heap()};
};

// The voice's own file goes before the language's.
ErrorCode Phonmap::OpenFile(mrblriff_reader& riff) const {
  const DataNames names(params());
  KX_TRY(names.Require({kLangCodeParameter}));
  mrblstring name(heap());
  // Captures `name` by reference, so it opens whichever file name was built last.
  const auto open = [&](RiffSource source) {
    return riff.ObjOpen(source, name, FourCC("PHMP"), RiffVersion(5, 2, 4));
  };
  KX_TRY(names.Build(name, {"phonmap/", names.language(), "/", names.voice()},
                     {DataPrefix::kByConfiguration, DataArchive::kVoice}));
  // Opened quietly, because a voice without a file of its own is a normal case.
  const ErrorCode opened = open(RiffSource::kBrokerQuietly);
  // The language's file is tried only if the voice's file does not exist. One that exists but
  // cannot be opened reports its error, so bad data is not hidden by the fallback.
  if (opened.ok() || opened.Is(Reason::kOutOfMemory) || rsrc().broker->DataExists(name)) {
    return opened;
  }
  KX_TRY(names.Build(name, {"phonmap/", names.language()}, {DataPrefix::kByConfiguration}));
  return open(RiffSource::kBroker);
}

ErrorCode Phonmap::ObjReopen() {
  // The old maps go first, so after a failure the object has none and conversions report
  // kNotFound. New maps are gathered aside and swapped in only when the whole file has been read.
  maps_.Clear();
  mrblriff_reader riff(rsrc());
  KX_TRY(OpenFile(riff));
  Maps maps(heap());
  for (;;) {
    RiffChunk chunk;
    ByteReader in;
    const ErrorCode opened = riff.OpenChunk(chunk, &in);
    // Running out of chunks is the regular end of the file, so it is told apart from real errors
    // before KX_TRY sees it.
    if (opened == mrblriff_reader::kNoMoreChunks) break;
    KX_TRY(opened);
    KX_TRY(LoadMap(riff, chunk, in, maps));
  }
  if (maps.empty()) return kModule.Error(Reason::kBadData);
  maps_.Swap(maps);
  return kOk;
}

// The open chunk names the language; the chunks of its string map follow.
ErrorCode Phonmap::LoadMap(mrblriff_reader& riff, const RiffChunk& chunk, ByteReader in,
                           Maps& maps) const {
  // Testing before the new map is added admits 256 maps and refuses the next.
  if (chunk.id != FourCC("LANG") || maps.size() == kMaxLanguages) {
    return kModule.Error(Reason::kBadData);
  }
  Owned<LanguageMap> map;
  KX_TRY(map.Create(heap(), rsrc()));
  KX_TRY(riff.ReadStringZ(in, map->language));
  // The exact length matters later: GetLanguagesInVoiceMaps works out its buffer size from it and
  // copies that many characters per map.
  if (map->language.size() != kLanguageCodeLength) return kModule.Error(Reason::kBadData);
  // The language chunk must be closed before the table reads the chunks that follow from the same
  // reader.
  KX_TRY(riff.CloseChunk());
  KX_TRY(map->table.ObjOpen(riff.name(), riff));
  return maps.Add(std::move(map));
}

const stringmap_reader* Phonmap::TableOf(std::string_view language) const {
  // An empty language selects the first map of the file. If a language occurs twice, the earlier
  // map is used. The pointer returned is good until the next ObjReopen.
  for (const Owned<LanguageMap>& map : maps_) {
    if (language.empty() || EqualsNoCase(map->language, language)) return &map->table;
  }
  return nullptr;
}

ErrorCode Phonmap::QzTtsToQzPSym(u32 mode, std::string_view phonemes, std::string_view& symbols,
                                 std::string_view language) {
  // Set before the first check, so the caller gets an empty view on every error.
  symbols = "";
  phonemes = UpToNul(phonemes);
  if (phonemes.empty() || mode != IPhonmap::kPlainMode) return kModule.Error(Reason::kBadArgument);
  const stringmap_reader* table = TableOf(language);
  if (table == nullptr) return kModule.Error(Reason::kNotFound);

  symbols_.Clear();
  // MapToken reports in `length` how much of the front it matched, and that much is dropped after
  // each round.
  for (size_t length = 0; !phonemes.empty(); phonemes.remove_prefix(length)) {
    std::string_view symbol;
    KX_TRY(kModule.Relabel(table->MapToken(phonemes, length, symbol)));
    // No token fits here. Without this exit the loop would stay at the same place for ever.
    if (length == 0) return kModule.Error(Reason::kNotFound);
    KX_TRY(symbols_.Append(symbol));
  }
  symbols = symbols_;
  return kOk;
}

ErrorCode Phonmap::QzPSymToQzTts(std::string_view symbols, mrblstring& phonemes,
                                 std::string_view language) const {
  phonemes.Clear();
  const stringmap_reader* table = TableOf(language);
  if (table == nullptr) return kModule.Error(Reason::kNotFound);

  Qzpu unit;
  // `last` is the index of the symbol's final byte, so a symbol found at 1 to 2 removes 3 bytes,
  // including whatever stood before it.
  for (size_t first = 0, last = 0;; symbols.remove_prefix(last + 1)) {
    const QzpStatus status = tts_kx_QzplGetSymbol(symbols, unit, first, last);
    if (status == QzpStatus::kEnd) return kOk;
    if (status == QzpStatus::kMalformed) return kModule.Error(Reason::kMalformedText);
    std::string_view phoneme;
    // On an error here, `phonemes` keeps what was converted so far.
    KX_TRY(kModule.Relabel(table->ReverseMap(unit.symbol, phoneme)));
    KX_TRY(phonemes.Append(phoneme));
  }
}

// Meant to be called twice: with a null buffer it reports the bytes needed, then it fills the
// buffer with the codes, separated by commas.
ErrorCode Phonmap::GetLanguagesInVoiceMaps(u16& count, u16& size, char* buffer) const {
  count = u16(maps_.size());
  const u16 needed = u16(count * kListedLength);
  if (buffer == nullptr) {
    size = needed;
    return kOk;
  }
  // With no maps there would be no last entry to write the terminator, so that case is refused as
  // well.
  if (needed == 0 || size < needed) return kModule.Error(Reason::kNoRoom);
  for (const Owned<LanguageMap>& map : maps_) {
    buffer += map->language.view().copy(buffer, kLanguageCodeLength);
    *buffer++ = &map == &maps_.back() ? '\0' : ',';
  }
  // Unlike the size asked for, the size returned leaves out the terminator.
  size = needed - 1;
  return kOk;
}

constexpr IPhonmap kTable = [] {
  auto table = MakeObjectInterface<Phonmap, IPhonmap>();
  table.QzTtsToQzPSym = kSlot<Phonmap, &Phonmap::QzTtsToQzPSym>;
  table.QzPSymToQzTts = kSlot<Phonmap, &Phonmap::QzPSymToQzTts>;
  table.GetLanguagesInVoiceMaps = kSlot<Phonmap, &Phonmap::GetLanguagesInVoiceMaps>;
  return table;
}();

}  // namespace

ErrorCode tts_kx_phonmap_GetInterface(u32 version, const ObjectInterface*& table) {
  constexpr u32 kNewestVersion = 2;
  return HandOutInterface<Phonmap>(kTable, version, table, kNewestVersion);
}

}  // namespace kx
