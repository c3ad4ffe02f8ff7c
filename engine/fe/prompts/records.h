// What the active-prompt code shares: its module and events, the services of the domain manager
// that every database reaches through its owner, the stretches of a sentence still open to
// matching, and the stretch of text that a phonetic-input marker governs.
#pragma once

#include "common/base/mrblstring.h"
#include "common/base/vector.h"
#include "common/runtime/log.h"
#include "common/runtime/param_container.h"
#include "common/runtime/shared_object.h"
#include "common/sentence/text_edit.h"
#include "fe/support/normalised_text.h"
#include "interfaces/audio_fetch.h"
#include "interfaces/inet.h"
#include "interfaces/lingdb.h"
#include "interfaces/markers.h"
#include "interfaces/synth_stream.h"

namespace kx::prompts {

inline constexpr ModuleInfo kModule{"DOMAIN_MNGR", "5.0", 142};

enum class Event : u32 {
  kOutOfMemory = 47000,
  kVersionMismatch = 47002,
  kDomainNotOpened = 47004,
  kDomainNotStored = 47005,
  kDomainNotEnabled = 47008,
  kDatabaseNotAdded = 47009,
  kAutomaticEnableFailed = 47010,
  kVoiceMismatch = 47011,
  kMarkersUnordered = 47015,
  kPromptNotFound = 47016,
  kAliasWithoutType = 47017,
  kNoAudioLocation = 47018,
  kNoUriService = 47019,
  kRepeatedTextGroup = 47020,
  kAddonRegistered = 47021,
  // Into the log's event output: the identifier of an inserted prompt.
  kPromptInserted = 14,
};

inline constexpr std::string_view kDomainManagerObject = "DOMAINMNGR";
inline constexpr std::string_view kPromptContentType = "application/x-kalimorix-activeprompt-db";
inline constexpr std::string_view kIdentifierSeparator = "::";
// Stands in the text for a word of phonetic input, or a prompt word that the text lacks.
inline constexpr std::string_view kFiller = kPhoneticPlaceholder;
inline constexpr std::string_view kBlankFiller = " \u00a7";
static_assert(kBlankFiller.substr(1) == kFiller);
// In a prompt's system-normalised text: the start of its phonemes.
inline constexpr std::string_view kPhonemePart = "%\u00c4";
inline constexpr std::string_view kWhitespace = " \t\r\n";

// What the domain manager lends its databases and the code that inserts their prompts.
struct PromptServices {
  explicit PromptServices(const ResourceBundle& rsrc, const ModuleInfo& module)
      : rsrc(rsrc), log(rsrc, module), consult_memory(rsrc.heap), request_memory(rsrc.heap) {}

  Heap heap() const { return rsrc.heap; }
  ParamContainer& params() const { return *rsrc.paramc; }
  // The string stays until the next consult on normalised text, or the end of the request. Those of
  // the orthography consult stay to the end of the request: their markers travel in the streams,
  // where later sentences may still be when an earlier one is consulted again.
  ErrorCode Keep(std::initializer_list<std::string_view> pieces, const char*& kept);

  const ResourceBundle& rsrc;
  Log log;
  SharedObject<iLingDB> lingdb;
  SharedObject<ITFAudioUri> fetcher;  // may be missing
  SharedObject<IInetspi> inet;        // may be missing
  Vector<mrblstring> consult_memory;
  Vector<mrblstring> request_memory;
  bool orthography_pass = false;
};

// A stretch of the sentence: `from` is a marker position, `consult` whether prompts may match in
// it.
struct ConsultItem {
  bool consult = true;
  u32 from = 0;
  u32 len = 0;

  u32 end() const { return from + len; }
};
using ConsultItems = Vector<ConsultItem>;

// The sentence as a consult hands it around. Text offsets are marker positions less the base.
struct WorkingSet {
  mrblstring& text;
  Vector<MarkerT>& markers;
  i16& delta;  // how much the text has grown during this consult

  u32 base() const { return BasePosition(markers.span()); }
  // Of a marker position.
  u16 OffsetOf(u32 position) const { return u16(position > base() ? position - base() : 0); }
};

inline constexpr std::string_view kDepesContentType = "text/plain;charset=depes";
inline constexpr std::string_view kUtf8ContentType = "text/plain;charset=utf-8";

// Binary copies of the text and the markers, for a tuning-data subscriber.
void TraceSentence(const Log& log, LogId trace, std::string_view text_type, std::string_view text,
                   std::span<const MarkerT> markers);

// The text that a phonetic-input marker governs, in offsets.
struct PhonRange {
  u16 phoneme_words = 0;
  u16 extra_words = 0;
  u16 fillers = 0;
  u32 start = 0;
  u32 last_word_start = 0;
};

// False when marker `index` is no phonetic-input marker, or names fewer words than its text holds
// fillers.
bool hlp_GetRangeForSETPHON(std::string_view text, std::span<const MarkerT> markers, size_t index,
                            PhonRange& range);

// Where the text that phonetic-input marker `index` governs ends, as an offset: at the next marker
// at another position that starts a region, else with the text. It may lie beyond the text.
size_t GovernedEnd(std::string_view text, std::span<const MarkerT> markers, size_t index);

// Words of a phoneme string: one, and one behind each separator that does not follow another.
size_t CountPhonemeWords(std::string_view phonemes);

// Where the next "§" at or behind `from` starts; npos when there is none.
inline size_t FindFiller(std::string_view text, size_t from) { return text.find(kFiller, from); }

// The domain and the name of a prompt identifier; false without "::".
bool SplitIdentifier(std::string_view identifier, std::string_view& domain, std::string_view& name);

}  // namespace kx::prompts
