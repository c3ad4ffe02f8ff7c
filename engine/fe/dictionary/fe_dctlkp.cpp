// The dictionary service keeps up to four dictionary files open: the language's, the voice's, the
// system data and the language-identification data. Only the first must exist.
#include "fe/dictionary/fe_dctlkp.h"

#include "common/dctrom/dct_rom.h"
#include "common/runtime/component.h"
#include "fe/dictionary/characters.h"
#include "fe/support/data_names.h"
#include "fe/support/settings.h"

namespace kx {
namespace {

enum class Event {
  kOutOfMemory = 41000,
  kNoName = 41001,
  kCannotOpen = 41002,
  kCannotRead = 41003,
  kBadVersion = 41006,
};

using Version = std::array<u32, 3>;
constexpr Version kFirstCurrentVersion{5, 2, 5};
constexpr Version kUnversioned{1, 0, 0};

// Dictionaries in the system and language-identification files may carry this behind their name.
constexpr std::string_view kCommonSuffix = "C";

std::optional<Version> ParseVersion(std::string_view text) {
  constexpr size_t kMaxDigits = 9;
  Version version{};
  for (u32& number : version) {
    const std::string_view digits = &number == &version.back() ? text : TakeField(text, '.');
    const bool numeric = std::all_of(digits.begin(), digits.end(), tts_kx_cstdlib_isdigit);
    if (digits.empty() || digits.size() > kMaxDigits || !numeric) return std::nullopt;
    number = tts_kx_QZ_atou(digits);
  }
  return version;
}

// Tells which of the two common files a look-up goes to; see Select.
bool IsLidDictionary(std::string_view name) {
  return name == "lidcfg" || name.starts_with("mertfrq") || name.starts_with("merwfrq");
}

// Pieces joined without allocating; empty when they are too long for any key or part name.
class ShortText {
 public:
  // A text that does not fit becomes empty instead of being cut, because a shortened key could
  // match a different entry.
  ShortText(std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces) {
      if (piece.size() > bytes_.size() - size_) {
        size_ = 0;
        return;
      }
      size_ += piece.copy(bytes_.data() + size_, piece.size());
    }
  }
  // The view points into this object. A temporary will do as a call's argument, but the view must
  // not be kept beyond that call.
  operator std::string_view() const { return {bytes_.data(), size_}; }

 private:
  std::array<char, DctTable::kMaxKeyLength> bytes_;
  size_t size_ = 0;
};

struct DictionaryFile {
  explicit DictionaryFile(const ResourceBundle& rsrc) : rom(rsrc), name(rsrc.heap) {}

  // A dictionary may be split into numbered parts, and part 0 then stands for the whole: "abc"
  // with the suffix "C" is looked for as "abcC" and "abc0C".
  bool Holds(std::string_view dictionary, std::string_view suffix = "") const {
    return rom.query_DctRom(ShortText{dictionary, suffix}) ||
           rom.query_DctRom(ShortText{dictionary, "0", suffix});
  }

  DctRom rom;
  mrblstring name;  // the one that was tried first
};

// Each look-up picks one of the four files, opens the named dictionary in it and hands out entries
// that remain the file's own. punctuation_ is loaded whenever the files are opened and serves
// Tokenize and IsPunctUtf. Callers state the source of a look-up in the `count` of the result they
// pass in.
class DctLkp : public Component {
 public:
  static constexpr ModuleInfo kModule = kDctLkpModule;
  static constexpr u32 kTag = FourCC("DCTL");
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;

  explicit DctLkp(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() { return ObjReopen(); }
  ErrorCode ObjReopen();

  ErrorCode Tokenize(SafeHandle lingdb, std::span<const MarkerT> markers);
  ErrorCode QueryDictExists(std::string_view name, bool& exists) const;
  ErrorCode QueryLidDictExists(std::string_view name, DctSource source, bool& exists) const;
  ErrorCode CheckVersion(bool& older, bool& present);
  // `result` is input too: its count names the source on entry and gives the number of entries on
  // return. It has to be set again before each look-up.
  ErrorCode LookupUtf(std::string_view name, std::string_view key, DctLkpResult& result) {
    return PartLookupUtf(name, key, result, 1);
  }
  ErrorCode PartLookupUtf(std::string_view name, std::string_view key, DctLkpResult& result,
                          u8 parts);
  ErrorCode LookupMultiwordUtf(std::string_view word, std::string_view name, std::string_view tag,
                               DctLkpResult& result);
  ErrorCode ConvertToCanonical(std::string_view map_name, mrblstring& text);
  bool IsPunctUtf(std::string_view text) const { return StartsWithPunctuation(text, punctuation_); }
  ErrorCode GetDataBlock(std::string_view name, ByteSpan& block);

 private:
  enum class Need { kRequired, kOptional };

  ErrorCode OpenLanguage(const DataNames& names);
  ErrorCode OpenVoice(const DataNames& names);
  ErrorCode Open(DictionaryFile& file, Need need, std::string_view name,
                 std::string_view fallback = "");

  ErrorCode RequireName(std::string_view name) const {
    return name.empty() ? log().Fail(Event::kNoName, Reason::kBadArgument) : kOk;
  }
  DctRom& Select(DctSource source, std::string_view name);
  ErrorCode Search(DctRom& rom, std::string_view name, std::string_view key, DctLkpResult& result);
  ErrorCode ReadSetting(std::string_view key, Setting& setting);
  // Leaves the result in `canonical_`.
  ErrorCode MakeCanonical(std::string_view map_name, std::string_view text);

  DictionaryFile language_{rsrc()};
  DictionaryFile voice_{rsrc()};
  DictionaryFile system_{rsrc()};
  DictionaryFile lid_{rsrc()};
  mrblstring punctuation_{heap()};
  // Shared by all conversions, so the next one overwrites it.
  mrblstring canonical_{heap()};
};

// Serves for the first opening as well, since Open leaves alone what is already open under the
// right name. The files have to come before the punctuation, which is itself looked up in a
// dictionary.
ErrorCode DctLkp::ObjReopen() {
  const DataNames names(params());
  KX_TRY(names.Require({kLangCodeParameter}));
  KX_TRY(OpenLanguage(names));
  KX_TRY(OpenVoice(names));
  KX_TRY(Open(system_, Need::kOptional, "sysdct"));
  KX_TRY(Open(lid_, Need::kOptional, "lid"));

  Setting punctuation;
  KX_TRY(ReadSetting("punctuation", punctuation));
  // Copied, because the entry belongs to the file and a later look-up may replace it.
  return punctuation_.Assign(punctuation.Text());
}

ErrorCode DctLkp::OpenLanguage(const DataNames& names) {
  constexpr DataNameStyle kStyle{DataPrefix::kByConfiguration};
  mrblstring full(heap());
  mrblstring plain(heap());
  // The data made for this configuration are preferred; those of the language alone are the
  // fallback.
  KX_TRY(names.Build(full, {"dct/", names.language(), "/", names.configuration()}, kStyle));
  KX_TRY(names.Build(plain, {"dct/", names.language()}, kStyle));
  return Open(language_, Need::kRequired, full, plain);
}

ErrorCode DctLkp::OpenVoice(const DataNames& names) {
  constexpr DataNameStyle kStyle{DataPrefix::kByConfiguration, DataArchive::kVoice};
  mrblstring name(heap());
  KX_TRY(names.Build(name, {"voicedct/", names.language(), "/", names.voice()}, kStyle));
  return Open(voice_, Need::kOptional, name);
}

// A file that is open under this name stays so, with all that has been mapped of it.
ErrorCode DctLkp::Open(DictionaryFile& file, Need need, std::string_view name,
                       std::string_view fallback) {
  // The name compared is the one tried first. A language file that was opened through its fallback
  // therefore also stays open as long as the configuration is the same, while an optional file
  // that was absent is tried again.
  if (file.rom.is_open() && file.name == name) return kOk;
  file.rom.close_DctRom();
  KX_TRY(file.name.Assign(name));
  ErrorCode opened = file.rom.open_DctRom(name);
  // The fallback is for a file that does not exist. One that exists but fails to open is reported,
  // not replaced.
  if (file.rom.is_absent() && !fallback.empty()) {
    name = fallback;
    opened = file.rom.open_DctRom(name);
  }
  // The file stays closed, and a look-up that selects it returns an error.
  if (file.rom.is_absent() && need == Need::kOptional) return kOk;
  return log().Report(opened, Event::kCannotOpen, {"BrokerString", name, "qzerror", opened});
}

ErrorCode DctLkp::Tokenize(SafeHandle lingdb, std::span<const MarkerT> markers) {
  SharedObject<iLingDB> database;
  KX_TRY(database.Open(rsrc(), kLingdbObject));
  const Sentence sentence(*database.table(), lingdb);
  // The text must be in the database before tokens can be made from it.
  KX_TRY(sentence.Require(LD_SE_TEXT));
  return CreateBasicTokens(sentence, markers, punctuation_);
}

ErrorCode DctLkp::QueryDictExists(std::string_view name, bool& exists) const {
  exists = false;
  KX_TRY(RequireName(name));
  // The language's and the voice's file are asked for the plain name, the two common ones also for
  // the name with its suffix.
  exists = language_.Holds(name) || voice_.Holds(name);
  for (const DictionaryFile* common : {&system_, &lid_}) {
    exists = exists || common->Holds(name) || common->Holds(name, kCommonSuffix);
  }
  return kOk;
}

ErrorCode DctLkp::QueryLidDictExists(std::string_view name, DctSource source, bool& exists) const {
  exists = false;
  KX_TRY(RequireName(name));
  // For the common source just the language-identification file counts, not the system data. Any
  // other source asks the language's file.
  exists = source == DctSource::kCommon ? lid_.Holds(name) || lid_.Holds(name, kCommonSuffix)
                                        : language_.Holds(name);
  return kOk;
}

ErrorCode DctLkp::ReadSetting(std::string_view key, Setting& setting) {
  DctLkpResult result;
  KX_TRY(LookupUtf(kSettingsDictionary, key, result));
  setting = Setting(DctEntries(result));
  return kOk;
}

ErrorCode DctLkp::CheckVersion(bool& older, bool& present) {
  older = present = false;
  Setting setting;
  // A missing version is no error: both flags stay false. One that is there but malformed fails
  // with `present` already set.
  KX_TRY(ReadSetting("versioninfo", setting));
  if (!setting.present()) return kOk;
  present = true;
  const std::optional<Version> version = ParseVersion(setting.Text());
  if (!version) {
    return log().Fail(Event::kBadVersion, Reason::kFailure, {"versioninfo", setting.Text()});
  }
  // Numbers are compared from left to right: 5.2.4 is older, 5.10.0 is not, as 10 is more than 2.
  // 1.0.0 is exempt and does not count as older.
  older = *version < kFirstCurrentVersion && *version != kUnversioned;
  return kOk;
}

DctRom& DctLkp::Select(DctSource source, std::string_view name) {
  // The common source stands for two files, and the dictionary's name decides between them.
  if (source == DctSource::kCommon) return IsLidDictionary(name) ? lid_.rom : system_.rom;
  return source == DctSource::kVoice ? voice_.rom : language_.rom;
}

ErrorCode DctLkp::PartLookupUtf(std::string_view name, std::string_view key, DctLkpResult& result,
                                u8 parts) {
  // With no parts to search, the result stays as the caller passed it, its count included.
  if (parts == 0) return kOk;
  // Takes the source out of the count and empties the result in one step, so every way out from
  // here that finds nothing leaves no entries behind.
  const auto source = DctSource(std::exchange(result, {}).count);
  KX_TRY(RequireName(name));
  DctRom& rom = Select(source, name);
  if (!rom.is_open()) return kModule.Error(Reason::kBadArgument);

  const ShortText own_key{key};  // the caller's may lie in the result of its last look-up
  const std::string_view suffix = source == DctSource::kCommon ? kCommonSuffix : "";
  if (parts == 1) return Search(rom, ShortText{name, suffix}, own_key, result);
  // The first part that has the key wins. Three parts of "abc" in a common file are tried as
  // "abc0C", "abc1C" and "abc2C".
  for (u32 part = 0; part < parts && result.count == 0; ++part) {
    KX_TRY(Search(rom, ShortText{name, tts_kx_QZ_utoa(part), suffix}, own_key, result));
  }
  return kOk;
}

ErrorCode DctLkp::Search(DctRom& rom, std::string_view name, std::string_view key,
                         DctLkpResult& result) {
  ErrorCode code = rom.init_DctRom(name);
  // A dictionary that the file does not have counts as one without the key: the result is empty
  // and the call succeeds. This lets the loop over the parts go on past a missing one.
  if (code == kModule.Error(Reason::kNotFound)) return kOk;
  if (code.ok() && rom.DctLookup(key) == DctRom::kUnreadable) code = rom.unreadable_reason();
  KX_TRY(log().Report(code, Event::kCannotRead, {"dictionary", name, "qzerror", code}));
  // The entries are not copied. They stay in the file's keeping, so a caller must be done with
  // them before it looks up something else there.
  result = {rom.entries().data(), u16(rom.entries().size()), rom.GetFieldSeparator()};
  return kOk;
}

ErrorCode DctLkp::LookupMultiwordUtf(std::string_view word, std::string_view name,
                                     std::string_view tag, DctLkpResult& result) {
  // Keeps the source that the caller put into the count. Each look-up uses it up, hence `result =
  // request` before both of them.
  const DctLkpResult request = std::exchange(result, {});
  // The word may lie in entries that the look-ups below replace.
  const ShortText own_word{word};
  KX_TRY(MakeCanonical(tag, own_word));
  KX_TRY(LookupUtf(name, own_word, result = request));
  // The word as written has precedence. The canonical form is tried if that finds nothing, and
  // just when it differs, since the same key would fail again.
  if (result.count == 0 && canonical_ != own_word) {
    KX_TRY(LookupUtf(name, canonical_, result = request));
  }
  for (char* entry : std::span(result.entries, result.count)) {
    // Ends each entry behind its first field by writing into the entry itself: with ";" as
    // separator, "abc;def" is left as "abc".
    entry[DctEntry{entry, result.separator}.Field(0).size()] = '\0';
  }
  return kOk;
}

ErrorCode DctLkp::MakeCanonical(std::string_view map_name, std::string_view text) {
  ByteSpan map;
  ErrorCode found = language_.rom.GetDataBlock(ShortText{"canon_", map_name}, map);
  // A map of that name is optional, and so is the normal one. If both are missing, `map` stays
  // empty and the text is merely put into lower case. Other failures are passed on.
  if (found.Is(Reason::kNotFound)) found = language_.rom.GetDataBlock("canon_normal", map);
  if (!found.Is(Reason::kNotFound)) KX_TRY(found);
  canonical_.Clear();
  return AppendCanonical(text, PackedArray<u32>(map), canonical_);
}

ErrorCode DctLkp::ConvertToCanonical(std::string_view map_name, mrblstring& text) {
  // The result is built apart from `text`, which is still being read, and replaces it afterwards.
  KX_TRY(MakeCanonical(map_name, text));
  return text.Assign(canonical_);
}

ErrorCode DctLkp::GetDataBlock(std::string_view name, ByteSpan& block) {
  block = {};
  KX_TRY(RequireName(name));
  // The language's own block takes precedence over one of the same name in the system data.
  return (language_.rom.query_DctRom(name) ? language_ : system_).rom.GetDataBlock(name, block);
}

// Some slots share a method: tokens and words are made canonical in the same way, and the add-on
// look-up is the ordinary look-up by parts.
constexpr IFeDctLkp kTable = [] {
  auto table = MakeObjectInterface<DctLkp, IFeDctLkp>();
  table.Tokenize = kSlot<DctLkp, &DctLkp::Tokenize>;
  table.QueryDictExists = kSlot<DctLkp, &DctLkp::QueryDictExists>;
  table.QueryLidDictExists = kSlot<DctLkp, &DctLkp::QueryLidDictExists>;
  table.CheckVersion = kSlot<DctLkp, &DctLkp::CheckVersion>;
  table.LookupUtf = kSlot<DctLkp, &DctLkp::LookupUtf>;
  table.ConvertToCanonicalTokenUtf = kSlot<DctLkp, &DctLkp::ConvertToCanonical>;
  table.ConvertToCanonicalWordUtf = kSlot<DctLkp, &DctLkp::ConvertToCanonical>;
  table.LookupMultiwordUtf = kSlot<DctLkp, &DctLkp::LookupMultiwordUtf>;
  table.IsPunctUtf = kSlot<DctLkp, &DctLkp::IsPunctUtf>;
  table.PartLookupUtf = kSlot<DctLkp, &DctLkp::PartLookupUtf>;
  table.PartLookupAddonDct = kSlot<DctLkp, &DctLkp::PartLookupUtf>;
  table.GetDataBlock = kSlot<DctLkp, &DctLkp::GetDataBlock>;
  return table;
}();

}  // namespace

ErrorCode tts_kx_fe_dctlkp_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<DctLkp>(kTable, version, table);
}

}  // namespace kx
