// One opened active-prompt database (docs/formats/active-prompts.md): its attributes, its pools
// used in place, and its prompt groups. A prompt is filled into an ActivePrompt each time it is
// tried, without allocation.
#pragma once

#include <array>

#include "common/base/byte_reader.h"
#include "common/base/strings.h"
#include "common/datafiles/detached_data.h"
#include "fe/prompts/apdb_format.h"
#include "fe/prompts/records.h"

namespace kx::prompts {

// The conditions as the trace writes them.
inline constexpr std::array<std::string_view, size_t(kLastCondition) + 1> AP_BOUNDARYCND_STR = {
    "[*]", "[S]", "[P]", "[S|P]", "[...]", "[p]", "[P|...]", "[PG]"};

enum class PromptKind : u32 { kText = 1, kRecorded = 2 };

// How the audio of recorded prompts is found.
enum class UriKind : u32 { kNone = 0, kSpeechBase = 1, kLocation = 2 };

enum class Compatibility : u32 { kUnchecked = 0, kMismatch = 1, kFits = 2 };

inline constexpr size_t kEntrySize = 24;
inline constexpr size_t kWordEntrySize = 8;

struct WordEntry {
  u16 text_offset;  // in the prompt's spoken text
  u16 first_unit;   // counted from the prompt's first unit id
  u16 unit_count;
  u16 boundary;
};

class ActivePromptDb;

struct PartsGroup {
  PromptKind kind = PromptKind::kText;
  mrblstring tn_types;  // "|"-separated; "*" for any type
  u32 count = 0;
  ByteSpan entries;      // count records of kEntrySize bytes
  Vector<bool> refused;  // by entry: damaged, so never looked up, matched or inserted

  bool Refused(u32 position) const { return position < refused.size() && refused[position]; }
};

// A prompt's entry as it is stored: offsets and counts not yet checked against the pools.
struct PromptEntry {
  u32 name = 0;  // offset in the string pool; the texts lie at distances behind it
  u8 begPunc = 0;
  u8 endPunc = 0;
  u8 begCond = 0;
  u8 endCond = 0;
  u16 userNorm = kNoText;
  u16 systemNorm = kNoText;
  u32 unitIndex = 0;
  u16 spokenText = kNoText;
  u16 wordCount = 0;
  u32 wordIndex = 0;
};

// One prompt, made ready for matching and insertion. Texts are empty when absent.
struct ActivePrompt {
  const ActivePromptDb* db = nullptr;
  PromptKind type = PromptKind::kText;
  std::string_view name;
  u8 begPunc = 0;
  u8 endPunc = 0;
  Condition begCond = Condition::kAny;
  Condition endCond = Condition::kAny;
  std::optional<std::string_view> userNorm;
  std::optional<std::string_view> systemNorm;
  u16 wordCount = 0;
  u32 wordIndex = 0;
  u32 unitIndex = 0;
  PackedArray<u32> unitIds;  // empty for a recorded prompt
  std::optional<std::string_view> spokenText;
  u32 entryIndex = 0;

  // Word k of the prompt; zeros beyond the pool.
  WordEntry Word(size_t k) const;
  // A word's part of the spoken text, which holds the words one behind the other, each with its
  // terminator: its phonemes.
  std::string_view WordText(const WordEntry& word) const;
  // The compared part of the system-normalised text: up to its phonemes.
  std::string_view Orthography() const;
};

class ActivePromptDb {
 public:
  static constexpr u32 kTag = 316;

  explicit ActivePromptDb(PromptServices& owner);
  ~ActivePromptDb();
  ActivePromptDb(const ActivePromptDb&) = delete;
  ActivePromptDb& operator=(const ActivePromptDb&) = delete;

  // `data` empty: the name is opened through the broker. `fetched` is kept for the database's life.
  ErrorCode Open(std::string_view content_type, std::string_view name, ByteSpan data,
                 FetchedData fetched);
  // Undoes the add-on registration; gives its first failure.
  ErrorCode Close();

  ErrorCode Get(std::string_view name, ActivePrompt* prompt);
  ErrorCode GetTNTypes(mrblstring& out);
  void hlp_CheckBECompatibility();
  bool Usable();  // checked, fits and enabled
  void ResetCompatibility() { compat = Compatibility::kUnchecked; }
  void hlp_FillActivePrompt(const PartsGroup& group, u32 position, ActivePrompt& prompt) const;
  static PromptEntry EntryAt(const PartsGroup& group, u32 position);
  // Whether the recorded group's prompt goes before the text group's, in the merged order.
  static bool RecordedFirst(const ActivePrompt& text, const ActivePrompt& recorded);
  // Whether the first two groups are a text group and a recorded one, which go together.
  bool HasMergedPair() const {
    return groups.size() >= 2 && groups[0].kind == PromptKind::kText &&
           groups[1].kind == PromptKind::kRecorded;
  }
  // The first group that is taken on its own: the one behind that pair, if there is one.
  size_t FirstSingleGroup() const { return HasMergedPair() ? 2 : 0; }
  // Calls `visit(prompt, group)` for the prompts of that pair in merged order, while `go_on()`.
  template <class GoOn, class Visit>
  ErrorCode ForEachMerged(GoOn go_on, Visit visit) const;

  ErrorCode ParamLearnChange(std::string_view name, std::string_view value);
  ErrorCode ParamCheckChange(std::string_view, std::string_view, bool& allow) {
    allow = true;
    return kOk;
  }

  PromptServices& owner;
  bool automatic = false;  // it enabled its domain when it was loaded
  bool enabled = true;
  Compatibility compat = Compatibility::kUnchecked;
  bool oriOrth = false;
  UriKind uriKind = UriKind::kNone;
  mrblstring uri{owner.heap()};
  mrblstring name{owner.heap()};
  std::array<char, 12> mode{};
  std::array<char, 12> format{};
  std::array<char, 8> lng{};
  mrblstring voice{owner.heap()};
  std::array<char, 8> rawDataVersion{};
  std::array<char, 12> reduction{};
  std::array<char, 8> reductionVersion{};
  std::array<char, 12> unitIdType{};
  mrblstring addonName{owner.heap()};
  mrblstring addonsKey{owner.heap()};
  mrblstring addonOffsetKey{owner.heap()};
  mrblstring addonUsageKey{owner.heap()};
  u32 addonOffset = 0;
  bool addonUsage = false;
  mrblstring tnType{owner.heap()};
  mrblstring domain{owner.heap()};
  mrblstring uriPrefix{owner.heap()};
  mrblstring uriSuffix{owner.heap()};
  mrblstring phrasePunctuation{owner.heap()};
  mrblstring allPunctuation{owner.heap()};
  ByteSpan strings;
  PackedArray<u32> unitIds;
  ByteSpan words;
  Vector<PartsGroup> groups{owner.heap()};
  Vector<mrblstring> phonemeGroups{owner.heap()};  // 100 once a "PHGP" chunk was read
  bool hasWordPrm = false;
  bool hasPhrsBnd = false;
  u16 u8vColumns = 0;
  u16 wordPrmColumn = 0;
  u16 phrsBndColumn = 0;
  ByteSpan u8v;
  PackedArray<u32> alv1;
  ByteSpan alv2;

  // One of the punctuation characters of the database's texts; never the terminator.
  bool IsPunctuation(char ch) const { return ch != '\0' && Contains(allPunctuation, ch); }
  // The value of column `column` of word-pool row `row`, if the matrix has it.
  std::optional<u8> U8V(size_t row, size_t column) const;
  std::string_view StringAt(size_t offset) const;
  // The phoneme group of that number, empty when absent.
  std::string_view PhonemeGroup(size_t number) const;

 private:
  class Loader;
  ErrorCode ReadAttribute(std::string_view key, std::string_view value);
  ErrorCode RefuseDamagedPrompts();
  bool IsSound(const PartsGroup& group, u32 position) const;
  ErrorCode LocateAudio(std::string_view content_type);
  ErrorCode RegisterAddon();
  bool hlp_CheckAttribute(bool in_public, std::string_view parameter, std::string_view expected,
                          std::string_view alternative = {}) const;
  void TraceOpen(std::string_view content_type);
  void TracePrompt(const ActivePrompt& prompt) const;

  DetachedData chunkData;
  FetchedData loaderHandle;
  bool registered_ = false;  // the add-on's listeners and list entry are ours
  ParamSubscription subscription_{owner.rsrc, this};
};

template <class GoOn, class Visit>
ErrorCode ActivePromptDb::ForEachMerged(GoOn go_on, Visit visit) const {
  const PartsGroup& texts = groups[0];
  const PartsGroup& recorded = groups[1];
  for (u32 t = 0, r = 0; go_on();) {
    while (t < texts.count && texts.Refused(t)) ++t;
    while (r < recorded.count && recorded.Refused(r)) ++r;
    if (t >= texts.count && r >= recorded.count) break;
    ActivePrompt text_prompt;
    ActivePrompt recorded_prompt;
    if (t < texts.count) hlp_FillActivePrompt(texts, t, text_prompt);
    if (r < recorded.count) hlp_FillActivePrompt(recorded, r, recorded_prompt);
    const bool take_recorded =
        r < recorded.count && (t >= texts.count || RecordedFirst(text_prompt, recorded_prompt));
    if (take_recorded) {
      ++r;
      KX_TRY(visit(recorded_prompt, recorded));
    } else {
      ++t;
      KX_TRY(visit(text_prompt, texts));
    }
  }
  return kOk;
}

// Of the utilities that the loader and the matchers share.
bool tts_kx_domain_mngr_utils_ListContainsString(std::string_view list, std::string_view item);
ErrorCode hlp_GetMimeParam(std::string_view content_type, std::string_view key, mrblstring& value);

}  // namespace kx::prompts
