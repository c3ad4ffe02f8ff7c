/*
 * Walks over the markers of a chunk, replaces requests for identification by the languages found,
 * and leaves the new list in markers_. Each stretch goes through the identifier, whose segments
 * are checked against the voices and the rejection limits before they get a marker. The bias that
 * a segment leaves goes into the next identification, and a parameter carries the open language or
 * request from chunk to chunk. StartRequest has to come first, as it resets the bias and reads
 * whether the text analysis is on.
 */
#include "fe/multilingual/lid/chunk_marker.h"

namespace kx::lid {
namespace {

// Further values of a language marker that ask for identification.
constexpr std::string_view kUnknownWithMemory = "unknownmem";  // the memory language wins
constexpr std::string_view kUnknownUnlessSet = "unknownint";   // unless the user set a language
constexpr std::string_view kInsertedUnknown = "ins_unknown";   // only in text analysis

constexpr std::string_view kInitialBiasParameter = "initcommonbiasvalue";
constexpr std::string_view kInitialLanguageParameter = "initcommonbiaslanguage";
constexpr size_t kMaxLanguageValue = 10;

// The inserted request is not among these, since TakeMarker first turns it into the plain one
// where it counts.
bool AsksToIdentify(std::string_view value) {
  return value == kUnknown || value == kUnknownWithMemory || value == kUnknownUnlessSet;
}

MarkerT LanguageMarker(u32 position, const char* language) {
  return {.type = MARKER_SET_LANG, .cur_pos = position, .arg = language};
}

}  // namespace

// The state of the walk over a chunk's markers.
struct ChunkMarker::Walk {
  bool follows_markers = false;  // the state was not off when the chunk began
  LidState pending{};            // what the next sync marker sets off
  LidState carried{};            // what the next chunk begins with
  std::string_view language;
  size_t scanned = 0;  // the markers up to and with the user's first language
  bool has_user_language = false;
};

ErrorCode ChunkMarker::StartRequest() {
  carried_language_ = nullptr;
  // The bias starts at the least value that MarkSegment can compute from the common model, with
  // the main language as the remembered one.
  bias_ = {.main_language = settings_.main_language,
           .memory_language = settings_.main_language,
           .per_word = settings_.common.rejection.min_alphabetic_words};
  analyses_text_ = settings_.uses_memory && params_.TextOr("textanalysison") == "yes";
  // The text analysis starts without an initial bias, so both parameters are wiped. Otherwise, if
  // memory is used, a bias other than 0 that comes with a language replaces the defaults.
  if (analyses_text_) {
    KX_TRY(params_.ParamSetUInt(kInitialBiasParameter, 0));
    return params_.ParamSetStr(kInitialLanguageParameter, "");
  }
  const u32 initial_bias = params_.UIntOr(kInitialBiasParameter, 0);
  if (settings_.uses_memory && initial_bias != 0 && params_.Has(kInitialLanguageParameter)) {
    bias_.per_word = initial_bias;
    bias_.memory_language = params_.TextOr(kInitialLanguageParameter).substr(0, kCodeLength);
  }
  return kOk;
}

// Needs at least one marker, which the caller checks. A carried language beats the state parameter
// and is used up by it, but only in a chunk that begins with a sync marker. The language goes in
// right behind the first marker.
ErrorCode ChunkMarker::MarkBlank(std::span<const MarkerT> markers, bool more_follows) {
  LidState state{};
  strings_.Clear();
  KX_TRY(UpdateStateFromOpeningMarkers(params_, markers, state));
  KX_TRY(markers_.Assign(markers));
  const char* language = state != LidState::kOff ? params_.TextOr(kStateParameter).data() : nullptr;
  if (carried_language_ != nullptr && markers[0].type == MARKER_SYNC)
    language = std::exchange(carried_language_, nullptr);
  if (language != nullptr)
    KX_TRY(markers_.AddElemAt(1, LanguageMarker(markers[0].cur_pos, language)));

  // The list includes the marker just inserted, so a request lasts through several blank chunks.
  // The constant is kept and not the marker's own text, which may be gone by the next chunk.
  for (const MarkerT& marker : markers_) {
    if (!more_follows || settings_.scope != Scope::kUserDefined) break;
    for (const char* carried : {kUnknown, kNormal}) {
      if (IsLanguageMarker(marker, carried)) carried_language_ = carried;
    }
  }
  for (size_t i = 0; i < markers.size(); ++i) KX_TRY(NoteInsertedRequest(markers.subspan(i)));
  return kOk;
}

// Tells the text analysis when the user asked for identification where it inserted its own request.
ErrorCode ChunkMarker::NoteInsertedRequest(std::span<const MarkerT> markers) {
  if (!analyses_text_ || !IsLanguageMarker(markers[0], kInsertedUnknown)) return kOk;
  const bool user_asked = std::any_of(markers.begin(), markers.end(), [&](const MarkerT& marker) {
    return IsLanguageMarker(marker, kUnknown) && marker.cur_pos == markers[0].cur_pos;
  });
  return user_asked ? params_.ParamSetStr("hasuserunknowninserted", "yes") : kOk;
}

// `end` comes to stand one behind the marker found: with a sync marker, `normal` and a language it
// is 3. A plain request counts as a language too. If nothing is found, `end` is the number of
// markers.
ErrorCode ChunkMarker::FindUserLanguage(std::span<const MarkerT> markers, size_t& end,
                                        bool& found) {
  for (end = 0; end < markers.size() && !found; ++end) {
    KX_TRY(NoteInsertedRequest(markers.subspan(end)));
    const MarkerT& marker = markers[end];
    found = marker.type == MARKER_SET_LANG && marker.text() != kUnknownUnlessSet &&
            marker.text() != kNormal;
  }
  return kOk;
}

ErrorCode ChunkMarker::MarkText(const Chunk& chunk) {
  const bool has_own_tables = dictionaries_.ExistsForLid(kTrigramTable, DctSource::kLanguage) ||
                              dictionaries_.ExistsForLid("mertfrq_latn", DctSource::kLanguage);
  model_ = has_own_tables ? &settings_.own : &settings_.common;
  bias_.uses_memory = settings_.uses_memory;
  markers_.Clear();
  strings_.Clear();

  Walk walk{.language = params_.TextOr(kStateParameter)};
  walk.pending = walk.carried = StateOf(walk.language);
  walk.follows_markers = walk.pending != LidState::kOff;
  KX_TRY(FindUserLanguage(chunk.markers, walk.scanned, walk.has_user_language));

  // A whole message is identified once, behind the settings at its start.
  const auto is_setting = [&](const MarkerT& marker) {
    return chunk.Offset(marker) == 0 && marker.type != MARKER_WORD;
  };
  const size_t settings = std::find_if_not(chunk.markers.begin(), chunk.markers.end(), is_setting) -
                          chunk.markers.begin();
  // One round more than there are markers, so that a message whose markers are all settings is
  // identified too. With sync, language and word markers at offset 0, identification runs before
  // the word is inserted, so its marker lands between the settings and the word.
  for (size_t index = 0; index <= chunk.markers.size(); ++index) {
    if (index == settings && settings_.scope == Scope::kMessage)
      KX_TRY(Identify(chunk, 0, chunk.text.size()));
    if (index < chunk.markers.size()) KX_TRY(TakeMarker(chunk, index, walk));
  }
  const std::string_view state = walk.carried == LidState::kLanguage   ? walk.language
                                 : walk.carried == LidState::kIdentify ? kUnknown
                                                                       : "";
  KX_TRY(params_.ParamSetStr(kStateParameter, state));
  return FinishMarkers(chunk);
}

ErrorCode ChunkMarker::TakeMarker(const Chunk& chunk, size_t index, Walk& walk) {
  MarkerT marker = chunk.markers[index];
  const auto identify_stretch = [&] {
    return settings_.scope == Scope::kMessage
               ? kOk
               : Identify(chunk, chunk.Offset(marker), chunk.StretchEnd(index));
  };
  // An inserted request that comes after the user's first language is left as it is.
  if (analyses_text_ && index < walk.scanned && IsLanguageMarker(marker, kInsertedUnknown))
    marker.arg = kUnknown;
  if (marker.type == MARKER_SET_LANG) {
    const std::string_view value = marker.text();
    if (walk.follows_markers) {
      if (StateOf(value) != LidState::kOff) walk.pending = walk.carried = StateOf(value);
      walk.language = value.substr(0, kMaxLanguageValue);
    }
    if (AsksToIdentify(value) && (value != kUnknownUnlessSet || !walk.has_user_language)) {
      bias_.memory_wins = value == kUnknownWithMemory;
      // The request itself is not inserted, and the pending state is cleared so that the next sync
      // marker does not identify the text again.
      walk.pending = LidState::kOff;
      return identify_stretch();
    }
  }
  KX_TRY(Insert(marker));
  // A sync marker sets off the pending state once, unless it is the last marker or a language
  // marker follows directly and decides for itself.
  if (marker.type != MARKER_SYNC || index + 1 == chunk.markers.size() ||
      chunk.markers[index + 1].type == MARKER_SET_LANG)
    return kOk;
  switch (std::exchange(walk.pending, LidState::kOff)) {
    case LidState::kOff:
      return kOk;
    case LidState::kIdentify:
      return identify_stretch();
    case LidState::kLanguage:
      marker.type = MARKER_SET_LANG;
      return InsertWithText(marker, {walk.language});
  }
  return kOk;
}

// Behind all markers that do not stand later.
ErrorCode ChunkMarker::Insert(const MarkerT& marker) {
  // Identify may already have added markers further on: with markers at 0 and 10, one at 5 goes
  // between them, and another at 10 goes last.
  size_t index = markers_.size();
  while (index > 0 && markers_[index - 1].cur_pos > marker.cur_pos) --index;
  return markers_.AddElemAt(index, marker);
}

// strings_ owns the text that the marker points to, so both lists are emptied together when a
// chunk begins.
ErrorCode ChunkMarker::InsertWithText(MarkerT marker,
                                      std::initializer_list<std::string_view> text) {
  KX_TRY(strings_.Emplace(heap_));
  KX_TRY(strings_.back().AssignAll(text));
  marker.arg = strings_.back().CStr();
  return Insert(marker);
}

ErrorCode ChunkMarker::Identify(const Chunk& chunk, size_t start, size_t end) {
  if (start == end) return kOk;
  KX_TRY(identifier_.Identify(chunk.text.substr(start, end - start), *model_, bias_));
  const std::span<const LidSegment> segments = identifier_.segments();
  for (size_t i = 0; i < segments.size(); ++i)
    KX_TRY(MarkSegment(segments[i], i, u32(chunk.base + start)));
  return kOk;
}

// `position` turns offsets in the stretch into positions in the input: base 100, start 20 and a
// segment at 5 give 125.
ErrorCode ChunkMarker::MarkSegment(const LidSegment& segment, size_t number, u32 position) {
  size_t rank = 0;
  for (bool accepted = false;; ++rank) {
    // Without a language that can be spoken, the segment gets no marker and the bias stays.
    if (rank == segment.scores.size()) return kOk;
    KX_TRY(Accepts(segment.scores[rank].language, accepted));
    if (accepted) break;
  }
  const auto& [language, cost] = segment.scores[rank];
  if (model_ == &settings_.common && cost != 0) {
    // The surer this language, the harder it is for the next segment to be another.
    const auto [enabled, least_bias, cost_limit] = model_->rejection;
    // With least_bias 3 and cost_limit 50, a cost of 120 over 4 words gives 3 + 50 - 30 = 23. The
    // cap keeps the result from falling below least_bias. This runs before Rejects, so a rejected
    // segment shifts the bias as well.
    bias_.per_word =
        least_bias + cost_limit - std::min(cost_limit, cost / segment.statistics.words);
    bias_.memory_language = language;
    KX_LOG(log_, kLogDetail, "Setting bias %u: %s", bias_.per_word, language.CStr());
  }
  if (Rejects(segment, rank)) return kOk;

  const LidModelLanguage* record = model_->Find(language);
  if (record == nullptr) return log_.Fail(Event::kNoRecord, Reason::kBadArgument);
  MarkerT marker{.type = MARKER_SET_LANG,
                 .cur_pos = u32(position + segment.start),
                 .cur_len = u32(segment.end - segment.start)};
  // The suffix sets identified languages apart from those of the user; the voice switch stage
  // looks for it.
  KX_TRY(InsertWithText(marker, {record->variant.view(), kIdentifiedSuffix}));
  KX_LOG(log_, kLogDetail, "Identified language for segment %zu: %s", number,
         strings_.back().CStr());
  marker.type = MARKER_SET_LANG_BIAS;
  return analyses_text_ ? InsertWithText(marker, {tts_kx_QZ_utoa(bias_.per_word), ",",
                                                  bias_.memory_language.view()})
                        : kOk;
}

// Whether the language can be spoken: by another voice or, without switching, by this one.
ErrorCode ChunkMarker::Accepts(const LanguageCode& candidate, bool& accepted) const {
  accepted = false;
  const auto is_usable = [&](const LidLanguageModel& model) {
    const LidModelLanguage* record = model.Find(candidate);
    return record != nullptr && (settings_.switches_voices ? record->available : record->in_set);
  };
  if (!is_usable(settings_.common) && !is_usable(settings_.own)) return kOk;
  if (settings_.active_languages.empty()) return HasVoice(candidate, accepted);
  // A group as candidate matches any active language of that group, and the voice is then sought
  // for the active language, not for the group.
  for (const LanguageCode& active : settings_.active_languages) {
    if (!accepted && candidate == (candidate.is_group() ? active.Group() : active))
      KX_TRY(HasVoice(active, accepted));
  }
  return kOk;
}

ErrorCode ChunkMarker::HasVoice(const LanguageCode& language, bool& found) const {
  found = true;
  if (!settings_.switches_voices || !voices_.query()) return kOk;
  VoiceRequest voice;
  KX_TRY(voices_.Find(params_, language, voice));
  found = voice.voice[0] != '\0';
  return kOk;
}

// With a minimum of 3 words and a limit of 20 percent, a segment of 5 alphabetic words and a found
// percentage of 10 is rejected, while one of 2 such words passes as too short to judge. No
// alphabetic words at all means rejection, if it is enabled.
bool ChunkMarker::Rejects(const LidSegment& segment, size_t rank) const {
  const auto [enabled, min_words, max_percentage] = model_->rejection;
  const LidWordStats& statistics = segment.statistics;
  const bool unconvincing =
      statistics.alphabetic_words >= min_words && statistics.found_percentage() <= max_percentage;
  if (!enabled || (statistics.alphabetic_words > 0 && !unconvincing)) return false;
  const LidLanguageModel& own = settings_.own;
  KX_LOG(log_, kLogDetail, "Rejection for message: %zu %zu, %u %u, %u %u", rank,
         own.languages.size(), statistics.alphabetic_words, own.rejection.min_alphabetic_words,
         statistics.found_percentage(), own.rejection.max_found_percentage);
  return true;
}

// Drops the requests that are left, and puts runs of numbers into the main language.
ErrorCode ChunkMarker::FinishMarkers(const Chunk& chunk) {
  // This also takes out the `unknownint` requests that TakeMarker passed over; the loop below
  // would otherwise take them for languages.
  markers_.RemoveIf([](const MarkerT& marker) {
    return marker.type == MARKER_SET_LANG && AsksToIdentify(marker.text());
  });
  if (!model_->number_fallback) return kOk;
  const char* language = kNormal;
  bool phonetic = false;
  bool in_numbers = false;
  for (size_t index = 0; index < markers_.size(); ++index) {
    // A copy, since adding a marker below can move the elements.
    const MarkerT marker = markers_[index];
    if (marker.type == MARKER_SET_PHON || marker.type == MARKER_SET_TN)
      phonetic = marker.type == MARKER_SET_PHON;
    if (marker.type == MARKER_SET_LANG) {
      language = marker.CStr();
      in_numbers = false;
    }
    if (marker.type != MARKER_WORD || std::string_view(language) == kNormal) continue;
    bool is_number = false;
    if (!phonetic)
      KX_TRY(IsUnlistedNumber(chunk.text.substr(chunk.Offset(marker), marker.cur_len), is_number));
    // Markers go in where a run of numbers begins and ends: in `call 12 34 now`, `normal` comes
    // before 12 and the former language before `now`.
    if (std::exchange(in_numbers, is_number) != is_number) {
      KX_TRY(markers_.AddElemAt(index++,
                                LanguageMarker(marker.cur_pos, is_number ? kNormal : language)));
    }
  }
  return kOk;
}

ErrorCode ChunkMarker::IsUnlistedNumber(std::string_view word, bool& unlisted) {
  unlisted = false;
  // One digit is enough, so `3rd` counts as a number unless the configuration lists `mlnum_3rd`.
  if (std::none_of(word.begin(), word.end(), tts_kx_cstdlib_isdigit)) return kOk;
  FeSettings settings(dictionaries_, kConfiguration, model_->source);
  KX_TRY(key_.AssignAll({"mlnum_", word}));
  unlisted = !settings[key_].present();
  return settings.status();
}

}  // namespace kx::lid
