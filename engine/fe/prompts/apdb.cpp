/*
 * Opens a database of prompts from a RIFF form, given in memory or fetched through the broker, and
 * finds its prompts by name. Open has the Loader read the chunks, marks damaged prompts, works out
 * where recorded audio lies and registers an add-on in the voice parameters; Close takes that
 * registration back. The pools are views into chunkData, and the prompts handed out are views into
 * the pools, so they must not outlive the database. Whether the database fits the voice is settled
 * when first asked and then kept.
 */
#include "fe/prompts/apdb.h"

#include "common/base/numbers.h"
#include "common/base/strings.h"
#include "common/broker/broker.h"
#include "common/datafiles/riff_reader.h"
#include "common/runtime/voice_parameters.h"
#include "common/text/utf8.h"
#include "interfaces/voice_addons.h"

namespace kx::prompts {
namespace {

// The name of a database opened without one. LocateAudio compares against it, since such a name
// says nothing about where audio lies.
constexpr std::string_view kInMemoryName = "in-memory APDB";
// A database under this folder has its speech base under the other.
constexpr std::string_view kRecordedPromptsFolder = "/rp/";
constexpr std::string_view kSpeechBaseFolder = "/cs/";
constexpr u32 kForm = FourCC("APDB");
constexpr u32 kNewestVersion = RiffVersion(7, 2, 0);
constexpr size_t kNameRoom = 64;
constexpr size_t kValueRoom = 256;
// Keys of two decimal digits, 00 to 99, index the groups directly.
constexpr size_t kPhonemeGroupCount = 100;
// Offsets and counts that run past their chunk.
constexpr Reason kBeyondChunk = Reason::kNoRoom;

enum class Trace : u32 { kOpen = 203, kPrompt = 204 };

std::string_view FieldText(const auto& field) { return UpToNul({field.data(), field.size()}); }

template <size_t N>
void SetField(std::array<char, N>& field, std::string_view value) {
  // Cleared first so that a shorter value leaves no tail of a longer one behind, and FieldText
  // finds its end.
  field.fill('\0');
  CopyCut(value, field);
}

}  // namespace

WordEntry ActivePrompt::Word(size_t k) const {
  const size_t at = (size_t(wordIndex) + k) * kWordEntrySize;
  // The first test keeps the subtraction from wrapping. A word outside the pool comes back as an
  // empty entry rather than as an error.
  if (db == nullptr || at >= db->words.size() || db->words.size() - at < kWordEntrySize) return {};
  ByteReader in(db->words.subspan(at, kWordEntrySize));
  WordEntry word{};
  word.text_offset = in.U16();
  word.first_unit = in.U16();
  word.unit_count = in.U16();
  word.boundary = in.U16();
  return word;
}

std::string_view ActivePrompt::WordText(const WordEntry& word) const {
  if (db == nullptr || !spokenText) return "";
  // A word's text offset counts from the start of the spoken text, not of the pool, so that start
  // is first turned back into a pool offset. This holds only while spokenText is a view into the
  // pool, which IsSound makes sure of before it asks for a word's text.
  const size_t start =
      size_t(spokenText->data() - reinterpret_cast<const char*>(db->strings.data()));
  return db->StringAt(start + word.text_offset);
}

std::string_view ActivePrompt::Orthography() const {
  const std::string_view text = systemNorm.value_or("");
  // Without a phoneme part `find` gives npos, and the smaller value, the size, keeps the whole
  // text.
  return text.substr(0, std::min(text.find(kPhonemePart), text.size()));
}

// Compares whole elements and minds case: "date|time" contains "time" but not "tim". A "*" in the
// list is an element like the others here, not a wildcard.
bool tts_kx_domain_mngr_utils_ListContainsString(std::string_view list, std::string_view item) {
  if (list.empty() || item.empty()) return false;
  for (const std::string_view element : Tokens(list, "|")) {
    if (element == item) return true;
  }
  return false;
}

ErrorCode hlp_GetMimeParam(std::string_view content_type, std::string_view key, mrblstring& value) {
  if (content_type.empty() || key.empty()) return kModule.Error(Reason::kBadArgument);
  if (content_type.find(';') == content_type.npos) return kModule.Error(Reason::kNotFound);
  std::optional<std::string_view> found;
  // The key must follow its semicolon directly and be followed by "=". A later parameter of the
  // same name replaces an earlier one, so "a/b;k=1;k=2" gives "2". `value` is written only when
  // the key was found.
  for (size_t at = content_type.find(';'); at != content_type.npos;
       at = content_type.find(';', at + 1)) {
    std::string_view parameter = content_type.substr(at + 1);
    parameter = parameter.substr(0, std::min(parameter.find(';'), parameter.size()));
    if (parameter.size() > key.size() && parameter.starts_with(key) &&
        parameter[key.size()] == '=') {
      found = parameter.substr(key.size() + 1);
    }
  }
  if (!found) return kModule.Error(Reason::kNotFound);
  return value.Assign(*found);
}

ActivePromptDb::ActivePromptDb(PromptServices& owner) : owner(owner) {}

// Takes an add-on registration out of the parameters if Close was not called before. A destructor
// cannot pass on a failure, so the result is dropped.
ActivePromptDb::~ActivePromptDb() { Close().Ignore(); }

std::string_view ActivePromptDb::StringAt(size_t offset) const {
  // An offset beyond the pool gives an empty text, which cannot be told from a stored empty one.
  // IsSound therefore checks the offsets themselves.
  return offset < strings.size() ? UpToNul(AsText(strings.subspan(offset))) : "";
}

std::string_view ActivePromptDb::PhonemeGroup(size_t number) const {
  return number < phonemeGroups.size() ? phonemeGroups[number].view() : "";
}

std::optional<u8> ActivePromptDb::U8V(size_t row, size_t column) const {
  // Without this test a column too high would read a byte of the next row. With two columns, row 3
  // and column 1 is byte 7.
  if (column >= u8vColumns) return std::nullopt;
  const size_t at = row * u8vColumns + column;
  return at < u8v.size() ? std::optional(u8v[at]) : std::nullopt;
}

// Reads one file into the database: chunk by chunk, with every pool kept as a view into the
// detached form.
class ActivePromptDb::Loader {
 public:
  Loader(ActivePromptDb& db, mrblriff_reader& riff) : db_(db), riff_(riff) {}

  ErrorCode Load() {
    KX_TRY(riff_.DetachChunkData(db_.chunkData));
    // Noted before the first chunk is visited: the reader's position less this start is the place
    // of a chunk's data within the detached block.
    form_start_ = riff_.GetPosition();
    return riff_.ForEachChunk([&](const RiffChunk& chunk) { return Read(chunk); });
  }

  bool recorded = false;

 private:
  ErrorCode Read(const RiffChunk& chunk) {
    // From the detached block: the reader's own views end with its next step.
    const ByteSpan data =
        db_.chunkData.reader().At(riff_.GetPosition() - form_start_).Bytes(chunk.size);
    // Fewer bytes than the chunk claims means that it runs past the end of the block.
    if (data.size() != chunk.size) return kModule.Error(kBeyondChunk);
    // The order of the chunks matters. A group takes over the TNType attribute as read so far, and
    // an alias needs the string pool and the group it extends to be there already.
    switch (chunk.id) {
      case FourCC("ATTR"):
        return ReadPairs(data, false);
      case FourCC("PHGP"):
        return ReadPairs(data, true);
      case FourCC("STRP"):
        db_.strings = data;
        return kOk;
      case FourCC("UIDP"):
        db_.unitIds = PackedArray<u32>(data);
        return kOk;
      case FourCC("WRDP"):
        db_.words = data;
        return kOk;
      case FourCC("U8VP"):
        db_.u8v = data;
        return kOk;
      case FourCC("ALV1"):
        db_.alv1 = PackedArray<u32>(data);
        return kOk;
      case FourCC("ALV2"):
        db_.alv2 = data;
        return kOk;
      case FourCC("APPR"):
        return ReadGroup(data, PromptKind::kText);
      case FourCC("RECP"):
        return ReadGroup(data, PromptKind::kRecorded);
      case FourCC("TNAL"):
        return ReadAlias(data);
      default:
        // An unknown chunk is logged and passed over; it does not fail the load.
        KX_LOG(db_.owner.log, kLogNotice, "Unknown data: %s for %s", FourCCText(chunk.id).CStr(),
               db_.name.CStr());
        return kOk;
    }
  }

  ErrorCode ReadPairs(ByteSpan data, bool phoneme_groups) {
    // The groups are all made empty beforehand, so that SetPhonemeGroup can index them without a
    // further check. A second chunk of this kind starts afresh.
    if (phoneme_groups) {
      db_.phonemeGroups.Clear();
      for (size_t i = 0; i < kPhonemeGroupCount; ++i)
        KX_TRY(db_.phonemeGroups.Emplace(db_.owner.heap()));
    }
    ByteReader in(data);
    std::array<char, kNameRoom> key{};
    std::array<char, kValueRoom> value{};
    while (!in.at_end()) {
      // A last key without a value would otherwise be paired with the value of the pair before it.
      value[0] = '\0';
      KX_TRY(riff_.ReadStringZ(in, key));
      if (!in.at_end()) KX_TRY(riff_.ReadStringZ(in, value));
      const std::string_view name = FieldText(key);
      const std::string_view text = FieldText(value);
      if (phoneme_groups) {
        KX_TRY(SetPhonemeGroup(name, text));
      } else {
        KX_LOG(db_.owner.log, kLogNotice, "APDB attribute %s=%s", key.data(), value.data());
        KX_TRY(db_.ReadAttribute(name, text));
      }
    }
    return kOk;
  }

  ErrorCode SetPhonemeGroup(std::string_view name, std::string_view text) {
    // Other keys are ignored without an error. The two digits form the index, so "PG07" sets group
    // 7.
    if (name.size() != 4 || !name.starts_with("PG") || !tts_kx_cstdlib_isdigit(name[2]) ||
        !tts_kx_cstdlib_isdigit(name[3])) {
      return kOk;
    }
    return db_.phonemeGroups[(name[2] - '0') * 10 + (name[3] - '0')].Assign(text);
  }

  ErrorCode ReadGroup(ByteSpan data, PromptKind kind) {
    if (kind == PromptKind::kText) {
      // A second text group is reported but still added.
      for (const PartsGroup& group : db_.groups) {
        if (group.kind == PromptKind::kText)
          db_.owner.log.OutPublic(Event::kRepeatedTextGroup, {"chunk", "APPR"});
      }
    } else {
      // Tells Open that the audio of this database must be located.
      recorded = true;
    }
    ByteReader in(data);
    const u32 count = in.U32();
    // The count comes from the file, so the room is checked before the entries are cut out.
    // EntryAt relies on this for positions below the count.
    if (!in.ok() || !in.RequireRoom(count, kEntrySize)) return kModule.Error(kBeyondChunk);
    PartsGroup group{.kind = kind,
                     .tn_types = mrblstring(db_.owner.heap()),
                     .count = count,
                     .refused = Vector<bool>(db_.owner.heap())};
    group.entries = in.rest().subspan(0, size_t(count) * kEntrySize);
    // Without a TNType attribute so far, the group gets the type "*".
    KX_TRY(group.tn_types.Assign(db_.tnType.empty() ? "*" : db_.tnType.view()));
    return db_.groups.Add(std::move(group));
  }

  ErrorCode ReadAlias(ByteSpan data) {
    ByteReader in(data);
    const u32 alias_offset = in.U32();
    const u32 type_offset = in.U32();
    if (!in.ok()) return kModule.Error(kBeyondChunk);
    const std::string_view alias = db_.StringAt(alias_offset);
    const std::string_view type = db_.StringAt(type_offset);
    // The first group that has the type gets the alias, and the others are left alone. With type
    // "date" and alias "day", "date" becomes "date|day", so a later alias may refer to "day" in
    // turn. If no group has the type, the load fails.
    for (PartsGroup& group : db_.groups) {
      if (tts_kx_domain_mngr_utils_ListContainsString(group.tn_types, type))
        return group.tn_types.AppendAll({"|", alias});
    }
    return db_.owner.log.Fail(Event::kAliasWithoutType, Reason::kBadData,
                              {"chunk", "TNAL", "alias", alias});
  }

  ActivePromptDb& db_;
  mrblriff_reader& riff_;
  u32 form_start_ = 0;
};

ErrorCode ActivePromptDb::ReadAttribute(std::string_view key, std::string_view value) {
  const Log& log = owner.log;
  // Format must be the first attribute: while the field is empty, another key is taken as the sign
  // of a 7.0.0 file and refused. A value other than the supported one also ends the load.
  if (key == "Format") {
    SetField(format, value);
    if (value == kSupportedFormat) return kOk;
    KX_LOG(log, kLogNotice, "APDB Format: %s not implemented", format.data());
    return kModule.Error(Reason::kNotSupported);
  }
  if (FieldText(format).empty()) {
    KX_LOG(log, kLogNotice, "APDB Format: 7.0.0 not supported");
    return kModule.Error(Reason::kNotSupported);
  }
  if (key == "Lng") SetField(lng, value);
  if (key == "Voice") return voice.Assign(value);
  if (key == "AddonName") return addonName.Assign(value);
  if (key == "RawDataVersion") SetField(rawDataVersion, value);
  if (key == "Reduction") SetField(reduction, value);
  if (key == "ReductionVersion") SetField(reductionVersion, value);
  if (key == "UnitIDType") SetField(unitIdType, value);
  if (key == "Domain") return domain.Assign(value);
  if (key == "TNType") return tnType.Assign(value);
  if (key == "PhrasePunctuation") return phrasePunctuation.Assign(value);
  if (key == "AllPunctuation") return allPunctuation.Assign(value);
  // The unit ids are read as u32, so no other size than four bytes can be taken.
  if (key == "UnitIDSize" && tts_kx_QZ_atou(value) != 4) {
    return log.Fail(Event::kOutOfMemory, Reason::kNotSupported);
  }
  if (key == "Mode") SetField(mode, value);
  if (key == "URISuffix") return uriSuffix.Assign(value);
  // The presence of the key is what counts; its value is not looked at.
  if (key == "OriOrth") oriOrth = true;
  // The value is the number of the column, while the key itself widens each row by one. U8V finds
  // its bytes by that width, so both attributes must have been read before rows are looked up.
  if (key == "IdxU8V:WordPrm") {
    hasWordPrm = true;
    wordPrmColumn = u16(tts_kx_QZ_atou(value));
    ++u8vColumns;
  }
  if (key == "IdxU8V:PhrsBnd") {
    hasPhrsBnd = true;
    phrsBndColumn = u16(tts_kx_QZ_atou(value));
    ++u8vColumns;
  }
  return kOk;
}

ErrorCode ActivePromptDb::Open(std::string_view content_type, std::string_view db_name,
                               ByteSpan data, FetchedData fetched) {
  KX_TRY(name.Assign(db_name.empty() ? kInMemoryName : db_name));
  mrblriff_reader riff(owner.rsrc);
  // Data passed in take precedence; without them the form is opened through the broker under its
  // name.
  if (!data.empty()) {
    KX_TRY(riff.ObjOpenEx(name, data, kForm, kNewestVersion));
  } else {
    KX_TRY(riff.ObjOpen(RiffSource::kBroker, name, kForm, kNewestVersion));
  }
  Loader loader(*this, riff);
  ErrorCode result = loader.Load();
  // Prompts are checked only after the last chunk, since the pools may follow the groups that
  // point into them. Registering comes last, so a database that failed earlier is not announced to
  // the voice.
  if (result.ok()) result = RefuseDamagedPrompts();
  if (result.ok() && loader.recorded) result = LocateAudio(content_type);
  if (result.ok() && !addonName.empty()) result = RegisterAddon();
  // The reader is closed after a failure too, and the error of the load is returned before that of
  // the closing.
  const ErrorCode closed = riff.ObjClose();
  KX_TRY(result);
  KX_TRY(closed);
  // Ownership of the fetched data passes to the database only once everything has succeeded.
  loaderHandle = std::move(fetched);
  if (owner.log.HasTraceTuningDataSubscriber()) TraceOpen(content_type);
  return kOk;
}

ErrorCode ActivePromptDb::LocateAudio(std::string_view content_type) {
  mrblstring value(owner.heap());
  // A suffix in the content type replaces the one from the attributes.
  if (hlp_GetMimeParam(content_type, "urisuffix", value).ok()) KX_TRY(uriSuffix.Assign(value));
  // The sources are tried from the most explicit down: a prefix in the content type, a speech base
  // known to the broker, and last the database's own name.
  if (hlp_GetMimeParam(content_type, "uriprefix", value).ok()) {
    uriKind = UriKind::kLocation;
    return uriPrefix.Assign(value);
  }
  const Broker& broker = *owner.rsrc.broker;
  if (owner.params().Has(kSampleRateParameter)) {
    mrblstring frequency(owner.heap());
    KX_TRY(frequency.AssignAll(
        {"/f", tts_kx_QZ_utoa(owner.params().UIntOr(kSampleRateParameter, 0) / kHzPerKhz)}));
    mrblstring candidate(owner.heap());
    const size_t rp = name.view().find(kRecordedPromptsFolder);
    bool found = false;
    // For the name "apdb/rp/v1/date" and the frequency part "/f8" this looks for
    // "apdb/cs/v1/date/f8". Only the first "/rp/" in the name is replaced.
    if (rp != std::string_view::npos) {
      KX_TRY(
          candidate.AssignAll({name.view().substr(0, rp), kSpeechBaseFolder,
                               name.view().substr(rp + kRecordedPromptsFolder.size()), frequency}));
      found = broker.DataExists(candidate);
    }
    // The second attempt builds the path from the Voice and Domain attributes instead of the name.
    if (!found) {
      KX_TRY(candidate.AssignAll({"apdb/cs/", voice, "/", domain, frequency}));
      found = broker.DataExists(candidate);
    }
    if (found) {
      uriKind = UriKind::kSpeechBase;
      return uriPrefix.AssignAll({kSpeechBaseScheme, candidate});
    }
  }
  std::string_view tag;
  // A name for which the broker has no such tag is taken as a location in its own right. One that
  // has the tag, or the in-memory name, leaves no place to look, and the load fails.
  if (name != kInMemoryName && !name.empty() &&
      broker.TagQuery(name, "BROKERSTRING", tag, Report::kQuietly).failed()) {
    uriKind = UriKind::kLocation;
    return uri.Assign(name);
  }
  return owner.log.Fail(Event::kNoAudioLocation, Reason::kNotFound, {"apdb", name});
}

ErrorCode ActivePromptDb::RegisterAddon() {
  // The keys are built before the test for an earlier registration, as Close and ParamLearnChange
  // use them in either case.
  KX_TRY(AddonListParameter(voice, addonsKey));
  KX_TRY(addonOffsetKey.AssignAll({kAddonOffsetPrefix, addonName}));
  KX_TRY(addonUsageKey.AssignAll({kAddonUsagePrefix, addonName}));
  mrblstring list(owner.heap());
  KX_TRY(list.Assign(owner.params().TextOr(addonsKey)));
  // Another database has registered the same add-on. registered_ stays false, so closing this one
  // leaves the list as it is.
  if (ListsAddon(list, addonName)) {
    owner.log.OutPublic(Event::kAddonRegistered, {"addon", addonName});
    return kOk;
  }
  // Offset and usage are written before the subscription starts, so these first values are not
  // reported back as changes. The list comes last: whoever finds the add-on there finds its
  // parameters set.
  KX_TRY(owner.params().ParamSetUInt(addonOffsetKey, addonOffset));
  KX_TRY(owner.params().ParamSetUInt(addonUsageKey, 0));
  KX_TRY(subscription_.Add(addonOffsetKey));
  KX_TRY(subscription_.Add(addonUsageKey));
  KX_TRY(list.AppendAll({addonName, ";"}));
  KX_TRY(owner.params().ParamSetStr(addonsKey, list));
  registered_ = true;
  return kOk;
}

ErrorCode ActivePromptDb::ParamLearnChange(std::string_view parameter, std::string_view value) {
  if (parameter == addonOffsetKey) addonOffset = tts_kx_QZ_atou(value);
  // Only the lowest bit counts: 3 means in use, 2 does not.
  if (parameter == addonUsageKey) addonUsage = (tts_kx_QZ_atou(value) & 1) != 0;
  return kOk;
}

ErrorCode ActivePromptDb::Close() {
  subscription_.Clear();
  // Reset while it is read, so a second Close, such as the one in the destructor, does not touch
  // the list again.
  if (!std::exchange(registered_, false)) return kOk;
  // Only what this database registered: another of the same add-on registered nothing.
  mrblstring list(owner.heap());
  KX_TRY(list.Assign(owner.params().TextOr(addonsKey)));
  size_t at = 0;
  for (const std::string_view listed : AddonNames(list)) {
    if (listed == addonName) {
      // `at` counts the bytes of the names before this one with their semicolons. In "a1;b2;" the
      // name "b2" is at 3, and removing three bytes leaves "a1;". The loop must stop here because
      // it walks the list that has just changed.
      list.Remove(at, listed.size() + 1);
      break;
    }
    at += listed.size() + 1;
  }
  return owner.params().ParamSetStr(addonsKey, list);
}

// Case is ignored, and a parameter that is not set counts as a mismatch. The alternative is tried
// only if it is not empty, since an empty value would otherwise match it. `in_public` decides
// whether a mismatch becomes a public event or just a line in the log.
bool ActivePromptDb::hlp_CheckAttribute(bool in_public, std::string_view parameter,
                                        std::string_view expected,
                                        std::string_view alternative) const {
  std::string_view value;
  const bool present = owner.params().ParamGetStr(parameter, value).ok();
  if (present && (EqualsNoCase(value, expected) ||
                  (!alternative.empty() && EqualsNoCase(value, alternative)))) {
    return true;
  }
  if (in_public) {
    owner.log.OutPublic(Event::kVoiceMismatch, {"domain", domain, "attribute", parameter,
                                                "voiceValue", value, "apdbValue", expected});
  } else {
    KX_LOG(owner.log, kLogNotice, "APDB does not match the voice: %s=%s, %s=%.*s, %s=%.*s, %s=%.*s",
           "domain", domain.CStr(), "attribute", KX_SV(parameter), "voiceValue", KX_SV(value),
           "apdbValue", KX_SV(expected));
  }
  return false;
}

void ActivePromptDb::hlp_CheckBECompatibility() {
  // The verdict is kept, so parameters of the voice that change after it has been reached are not
  // looked at again.
  if (compat != Compatibility::kUnchecked) return;
  const auto fits = [&] {
    const ParamContainer& params = owner.params();
    // An add-on made for the current voice fits without the checks below.
    if (!addonName.empty() && EqualsNoCase(params.TextOr("voice"), voice)) return true;
    if (!hlp_CheckAttribute(false, "langcode", FieldText(lng))) return false;
    // The parameter "fevoice" is consulted only where "voice" is not set.
    if (!(params.Has("voice") ? hlp_CheckAttribute(false, "voice", voice)
                              : hlp_CheckAttribute(false, "fevoice", voice))) {
      return false;
    }
    const std::string_view reduced = FieldText(reduction);
    // An attribute that the database leaves empty makes no demand on the voice; the same goes for
    // the unit id type and the two versions below.
    if (!reduced.empty() && !hlp_CheckAttribute(false, "reduction", reduced)) return false;
    const std::string_view id_type = FieldText(unitIdType);
    // The type "dev" accepts a voice whose reduction is "devred" or "devfull"; another type must
    // equal the reduction itself.
    if (EqualsNoCase(id_type, "dev")) {
      if (!hlp_CheckAttribute(true, "reduction", "devred", "devfull")) return false;
    } else if (!id_type.empty() && !hlp_CheckAttribute(true, "reduction", id_type)) {
      return false;
    }
    const std::string_view raw = FieldText(rawDataVersion);
    if (!raw.empty() && !EqualsNoCase(params.TextOr("uselectrawdataversion", "\x01"), raw)) {
      owner.log.OutPublic(Event::kVersionMismatch,
                          {"voiceRawDataVersion", params.TextOr("uselectrawdataversion"),
                           "apdbRawDataVersion", raw});
      return false;
    }
    const std::string_view reduced_version = FieldText(reductionVersion);
    if (!reduced_version.empty() &&
        !EqualsNoCase(params.TextOr("uselectreductionversion", "\x01"), reduced_version)) {
      owner.log.OutPublic(Event::kVersionMismatch,
                          {"voiceReductionVersion", params.TextOr("uselectreductionversion"),
                           "apdbReductionVersion", reduced_version});
      return false;
    }
    return true;
  };
  compat = fits() ? Compatibility::kFits : Compatibility::kMismatch;
}

bool ActivePromptDb::Usable() {
  hlp_CheckBECompatibility();
  // `enabled` is looked at on each call, unlike the kept verdict, so it can switch a fitting
  // database off and on.
  return compat == Compatibility::kFits && enabled;
}

PromptEntry ActivePromptDb::EntryAt(const PartsGroup& group, u32 position) {
  // The position must be below the group's count. The reads follow the order of the stored fields
  // and take 24 bytes.
  ByteReader in(group.entries.subspan(size_t(position) * kEntrySize, kEntrySize));
  PromptEntry entry;
  entry.name = in.U32();
  entry.begPunc = in.U8();
  entry.endPunc = in.U8();
  entry.begCond = in.U8();
  entry.endCond = in.U8();
  entry.userNorm = in.U16();
  entry.systemNorm = in.U16();
  entry.unitIndex = in.U32();
  entry.spokenText = in.U16();
  entry.wordCount = in.U16();
  entry.wordIndex = in.U32();
  return entry;
}

void ActivePromptDb::hlp_FillActivePrompt(const PartsGroup& group, u32 position,
                                          ActivePrompt& prompt) const {
  const PromptEntry entry = EntryAt(group, position);
  prompt = {.db = this, .type = group.kind, .entryIndex = position};
  prompt.name = StringAt(entry.name);
  prompt.begPunc = entry.begPunc;
  prompt.endPunc = entry.endPunc;
  // An unknown condition is lowered to the last known one, so that it can index the table of
  // condition texts in TracePrompt.
  prompt.begCond = Condition(std::min(entry.begCond, u8(kLastCondition)));
  prompt.endCond = Condition(std::min(entry.endCond, u8(kLastCondition)));
  // Texts are stored as distances from the name: with the name at 1000, a distance of 12 means
  // pool offset 1012. kNoText gives no text at all, which differs from an empty one.
  const auto text_at = [&](u16 distance) -> std::optional<std::string_view> {
    if (distance == kNoText) return std::nullopt;
    return StringAt(size_t(entry.name) + distance);
  };
  prompt.userNorm = text_at(entry.userNorm);
  prompt.systemNorm = text_at(entry.systemNorm);
  prompt.unitIndex = entry.unitIndex;
  prompt.spokenText = text_at(entry.spokenText);
  prompt.wordCount = entry.wordCount;
  prompt.wordIndex = entry.wordIndex;
  if (group.kind == PromptKind::kText) {
    // The view runs from the prompt's first unit to the end of the pool, and its words count their
    // units from there. An index past the pool gives an empty view.
    const size_t first = std::min<size_t>(prompt.unitIndex, unitIds.size());
    prompt.unitIds = unitIds.Slice(first, unitIds.size() - first);
  }
}

// A prompt is sound when its texts lie in the string pool and are UTF-8, it has an orthography to
// write into the text, and a text prompt has words, each with phonemes, and its words, their
// phonemes and their units lie in their pools. Any other prompt could only fail the sentences that
// name or hold it.
bool ActivePromptDb::IsSound(const PartsGroup& group, u32 position) const {
  const PromptEntry entry = EntryAt(group, position);
  const auto in_pool = [&](u16 distance) {
    return distance == kNoText || size_t(entry.name) + distance < strings.size();
  };
  // The offsets are tested before the prompt is filled, because StringAt would turn a bad one into
  // an empty text and hide the damage.
  if (entry.name >= strings.size() || !in_pool(entry.userNorm) || !in_pool(entry.systemNorm) ||
      !in_pool(entry.spokenText)) {
    return false;
  }
  ActivePrompt prompt;
  hlp_FillActivePrompt(group, position, prompt);
  if (prompt.Orthography().empty()) return false;
  for (const std::optional<std::string_view> text :
       {std::optional(prompt.name), prompt.userNorm, prompt.systemNorm, prompt.spokenText}) {
    if (text && !tts_kx_utf8_CheckValid(*text)) return false;
  }
  // A recorded prompt is sound at this point, as it needs no words.
  if (group.kind != PromptKind::kText) return true;
  // A text prompt without words would say nothing where it replaces the words that it matched.
  if (!prompt.spokenText || entry.wordCount == 0) return false;
  const size_t word_count = words.size() / kWordEntrySize;
  // Comparing with what is left avoids a sum that could overflow. Of 10 words, index 8 leaves 2,
  // so a count of 3 is refused.
  if (entry.wordIndex > word_count || entry.wordCount > word_count - entry.wordIndex) return false;
  if (entry.unitIndex > unitIds.size()) return false;
  const size_t units = unitIds.size() - entry.unitIndex;
  for (size_t k = 0; k < entry.wordCount; ++k) {
    const WordEntry word = prompt.Word(k);
    // Units are checked in the same way, against those left from the prompt's first unit on.
    if (word.first_unit > units || word.unit_count > units - word.first_unit) return false;
    const size_t phonemes = size_t(entry.name) + entry.spokenText + word.text_offset;
    if (phonemes >= strings.size()) return false;
    // A word without phonemes would say nothing where it replaces a word of the text.
    const std::string_view text = prompt.WordText(word);
    if (text.empty() || !tts_kx_utf8_CheckValid(text)) return false;
  }
  return true;
}

ErrorCode ActivePromptDb::RefuseDamagedPrompts() {
  for (size_t g = 0; g < groups.size(); ++g) {
    PartsGroup& group = groups[g];
    KX_TRY(owner.log.Report(group.refused.Fill(group.count, false), Event::kOutOfMemory));
    for (u32 i = 0; i < group.count; ++i) {
      if (IsSound(group, i)) continue;
      // The prompt is marked and not removed, so the positions of the others stay as they are, and
      // the rest of the database remains in use.
      group.refused[i] = true;
      KX_LOG(owner.log, kLogNotice, "APDB prompt [%.*s] (entry %u of group %zu) refused: damaged",
             KX_SV(StringAt(EntryAt(group, i).name)), i, g);
    }
  }
  return kOk;
}

bool ActivePromptDb::RecordedFirst(const ActivePrompt& text, const ActivePrompt& recorded) {
  const size_t text_size = text.systemNorm.value_or("").size();
  const size_t recorded_size = recorded.systemNorm.value_or("").size();
  // The longer system text in bytes goes first, then the higher condition at the beginning, then
  // the one at the end. On a full tie the text prompt comes first.
  if (recorded_size != text_size) return recorded_size > text_size;
  if (recorded.begCond != text.begCond) return recorded.begCond > text.begCond;
  return recorded.endCond > text.endCond;
}

ErrorCode ActivePromptDb::Get(std::string_view prompt_name, ActivePrompt* prompt) {
  // A database that does not fit or is switched off answers as if it had no prompts. Otherwise the
  // first prompt of that name that was not refused wins, in the order of the groups, whatever its
  // case. `prompt` may be null to ask only whether there is one.
  if (Usable()) {
    for (const PartsGroup& group : groups) {
      for (u32 i = 0; i < group.count; ++i) {
        if (group.Refused(i)) continue;
        ActivePrompt candidate;
        hlp_FillActivePrompt(group, i, candidate);
        if (!EqualsNoCase(candidate.name, prompt_name)) continue;
        if (prompt != nullptr) *prompt = candidate;
        return kOk;
      }
    }
  }
  return kModule.Error(Reason::kNotFound);
}

ErrorCode ActivePromptDb::GetTNTypes(mrblstring& out) {
  hlp_CheckBECompatibility();
  // A mismatch adds nothing and is no error. `enabled` plays no part here, unlike in Usable.
  if (compat != Compatibility::kFits) return kOk;
  for (const PartsGroup& group : groups) {
    // Types are added behind what `out` already holds, each list closed by "|": groups with "date"
    // and "*" add "date|*|".
    if (!group.tn_types.empty()) KX_TRY(out.AppendAll({group.tn_types, "|"}));
  }
  return kOk;
}

void ActivePromptDb::TraceOpen(std::string_view content_type) {
  const Log& log = owner.log;
  mrblstring types(owner.heap());
  // This also settles the compatibility check, so with tracing on the verdict is reached while the
  // database is being opened.
  GetTNTypes(types).Ignore();
  log.OutTraceTuningData(Trace::kOpen, {"BEG",
                                        "",
                                        "URI",
                                        uri,
                                        "NAME",
                                        name,
                                        "CONTENTTYPE",
                                        content_type,
                                        "LANG",
                                        FieldText(lng),
                                        "VOICE",
                                        voice,
                                        "RAWDATAVERSION",
                                        FieldText(rawDataVersion),
                                        "REDUCTION",
                                        FieldText(reduction),
                                        "REDUCTIONVERSION",
                                        FieldText(reductionVersion),
                                        "URIPREFIX",
                                        uriPrefix,
                                        "URISUFFIX",
                                        uriSuffix,
                                        "PHRSPUNC",
                                        phrasePunctuation,
                                        "ALLPUNC",
                                        allPunctuation,
                                        "DOMAIN",
                                        domain,
                                        "MODE",
                                        FieldText(mode),
                                        "TNTYPE",
                                        types});
  // The first text and recorded groups in their merged order, the others one by one.
  if (HasMergedPair()) {
    ForEachMerged([] { return true; },
                  [&](const ActivePrompt& prompt, const PartsGroup&) {
                    TracePrompt(prompt);
                    return kOk;
                  })
        .Ignore();
  }
  for (size_t g = FirstSingleGroup(); g < groups.size(); ++g) {
    for (u32 i = 0; i < groups[g].count; ++i) {
      ActivePrompt prompt;
      hlp_FillActivePrompt(groups[g], i, prompt);
      TracePrompt(prompt);
    }
  }
  log.OutTraceTuningData(Trace::kOpen, {"END", ""});
}

void ActivePromptDb::TracePrompt(const ActivePrompt& prompt) const {
  // "[p]" is written with the punctuation character.
  const auto condition = [](Condition code, u8 punctuation) {
    std::array<char, 8> text{};
    CopyCut(AP_BOUNDARYCND_STR[u8(code)], text);
    // Overwrites the letter between the brackets, so a comma gives "[,]".
    if (code == Condition::kPunctuation) text[1] = char(punctuation);
    return text;
  };
  const std::array<char, 8> begin = condition(prompt.begCond, prompt.begPunc);
  const std::array<char, 8> end = condition(prompt.endCond, prompt.endPunc);
  const Log& log = owner.log;
  log.OutTraceTuningData(
      Trace::kPrompt,
      {"NAME", prompt.name, "TYPE", prompt.type == PromptKind::kText ? "tAP" : "rAP", "BBC",
       begin.data(), "EBC", end.data(), "USERNORM", prompt.userNorm.value_or(""), "SYSTEMNORM",
       prompt.systemNorm.value_or(""), "SPT", prompt.spokenText.value_or("")});
  // The first unit id of each word.
  Vector<u32> units(owner.heap());
  for (size_t k = 0; k < prompt.wordCount; ++k) {
    // A word's first unit counts from the prompt's own view of the units, and 0 stands in for one
    // outside it. If memory runs out, the trace just gets a shorter list.
    if (units.Add(prompt.unitIds.GetOr(prompt.Word(k).first_unit, 0)).failed()) break;
  }
  // The ids are passed on as they lie in memory, four bytes each in the byte order of the machine.
  log.OutTraceTuningDataBinary(
      Trace::kPrompt, "USIDS", "application/x-brevatone-usids;version=4.0",
      ByteSpan(reinterpret_cast<const u8*>(units.data()), units.size() * sizeof(u32)));
}

}  // namespace kx::prompts
