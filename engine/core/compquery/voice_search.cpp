/*
 * Completes a partly filled voice request and turns a complete one into a pipeline name. The
 * search first asks whether the current voice already satisfies the request, and only otherwise
 * walks the installed pipelines for the best match. The request is written after the search has
 * succeeded. Composing the name is a separate step that expects the fields to be filled by then.
 */
#include "core/compquery/voice_search.h"

#include <optional>

namespace kx {
namespace {

// "en-us"
bool LooksLikeIetfTag(std::string_view text) {
  constexpr size_t kLength = 5;
  constexpr size_t kHyphen = 2;
  // With the hyphen in its place, four letters among five characters mean that all the others are
  // letters. "en-u1" has only three and fails.
  return text.size() == kLength && text[kHyphen] == '-' &&
         std::count_if(text.begin(), text.end(), tts_kx_cstdlib_isalpha) == kLength - 1;
}

void LogRequest(const Log& log, const VoiceRequest& r) {
#define KX_FIELD(name) KX_SV(FieldText(r.name))
  KX_LOG(log, kLogNotice,
         "FindVoice: requested %.*s, %.*s, %.*s, %.*s, %.*s, %.*s, %.*s, %u, %.*s, %.*s, %.*s, "
         "%.*s, %.*s",
         KX_FIELD(language), KX_FIELD(langcode), KX_FIELD(langietf), KX_FIELD(langgroup),
         KX_FIELD(voice), KX_FIELD(gender), KX_FIELD(age), r.frequency, KX_FIELD(voicemodel),
         KX_FIELD(logged_only[0]), KX_FIELD(logged_only[1]), KX_FIELD(doc_type),
         KX_FIELD(output_type));
#undef KX_FIELD
}

void LogFacts(const Log& log, LogLevel level, const char* label, const VoiceFacts& facts) {
  KX_LOG(log, level, "%s %.*s, %.*s, %.*s, %.*s, %.*s, %.*s, %.*s, %u, %.*s", label,
         KX_SV(facts.language), KX_SV(facts.langcode), KX_SV(facts.langietf),
         KX_SV(facts.langgroup()), KX_SV(facts.voice), KX_SV(facts.gender), KX_SV(facts.age),
         facts.frequency, KX_SV(facts.voicemodel));
}

// A pipeline without a priority counts as priority 0, and its absence is not reported.
u16 PriorityOf(std::string_view pipeline, const Broker& broker) {
  std::string_view text;
  const bool has_one = broker.TagQuery(pipeline, "PRIORITY", text, Report::kQuietly).ok();
  return has_one ? u16(tts_kx_QZ_atou(text)) : 0;
}

ErrorCode FindBest(const Log& log, const Broker& broker, const VoiceRequest& wanted,
                   const VoiceFacts& current, VoiceFacts& best) {
  InstalledPipelines pipelines(broker);
  const ErrorCode opened = pipelines.Open();
  KX_TRY(log.Report(opened, CompQueryEvent::kVoicesNotListed, {"qzerror", opened}));

  using Rank = std::pair<u32, u16>;  // score, then priority
  // Empty until a pipeline satisfies the request, so that even a score of 0 with priority 0 is
  // accepted as the first find.
  std::optional<Rank> best_rank;
  KX_TRY(pipelines.ForEach([&](std::string_view name, const VoiceFacts& facts) {
    if (!facts.Satisfy(wanted)) return kOk;
    const u32 score = facts.ScoreAgainst(current);
    KX_LOG(log, kLogCalls, "Pipeline %.*s: score %u", KX_SV(name), score);
    // A lower score cannot win whatever its priority is, so the broker is not asked for it.
    if (best_rank && score < best_rank->first) return kOk;
    // Pairs compare by score and then by priority. After (2560, 1), a pipeline with (2560, 3)
    // takes over; another (2560, 3) does not, so the earlier one in the broker's order wins a tie.
    if (const Rank rank{score, PriorityOf(name, broker)}; !best_rank || rank > *best_rank) {
      best_rank = rank;
      best = facts;
    }
    return kOk;
  }));
  if (!best_rank) return kCompQueryModule.Error(Reason::kModuleNotFound);
  LogFacts(log, kLogCalls, "Found voice:", best);
  return kOk;
}

}  // namespace

ErrorCode SearchVoice(const Log& log, const Broker& broker, const ParamContainer& params,
                      VoiceRequest& request) {
  // The changes below go to a copy, because the caller's request must survive a failed search.
  VoiceRequest wanted = request;
  // A tag given as the language, such as "en-us", is moved to the field for tags and replaces what
  // stood there. Left in place it would be compared with language names.
  if (LooksLikeIetfTag(FieldText(wanted.language))) {
    CopyCut(FieldText(wanted.language), wanted.langietf);
    CopyCut("", wanted.language);
  }
  const VoiceFacts current = VoiceFacts::Of(params);
  LogRequest(log, wanted);
  LogFacts(log, kLogNotice, "FindVoice: currently", current);

  // Before a voice is loaded there is no setting to keep, and a request that names nothing gets the
  // installed voice that fits best.
  const bool has_voice = !current.language.empty() && !current.voice.empty();
  VoiceFacts found = current;
  // A loaded voice that satisfies the request is kept without a search, even if another pipeline
  // has a higher priority. A request that names nothing thus keeps the current voice.
  if (!has_voice || !current.Satisfy(wanted)) {
    KX_TRY(FindBest(log, broker, wanted, current, found));
  }
  found.CopyTo(request);
  // Neither of these two fields takes part in the matching. They come from the caller or get these
  // defaults.
  if (request.doc_type[0] == '\0') CopyCut("text", request.doc_type);
  if (request.output_type[0] == '\0') CopyCut("pcm", request.output_type);
  return kOk;
}

void ReportUnsatisfied(const Log& log, const VoiceRequest& r) {
  // clang-format off
  log.OutPublic(CompQueryEvent::kNoVoiceFits,
                {"language", FieldText(r.language), "languageCode", FieldText(r.langcode),
                 "languageIETF", FieldText(r.langietf), "languageGroup", FieldText(r.langgroup),
                 "voice", FieldText(r.voice), "gender", FieldText(r.gender),
                 "age", FieldText(r.age), "frequency", r.frequency,
                 "voiceModel", FieldText(r.voicemodel), "docType", FieldText(r.doc_type),
                 "outputType", FieldText(r.output_type)});
  // clang-format on
}

// The parts follow in a fixed order, as in "pipeline/language/voice/22/model/text/pcm". An empty
// part still gets its slash, so the later ones keep their places.
ErrorCode ComposePipelineName(const VoiceRequest& request, std::span<char> name) {
  // Covers "pipeline" with 8 characters, six slashes and the final NUL, 15 in all.
  constexpr size_t kRoomBesideParts = 16;
  // The name holds whole kilohertz, and the request may use either unit: 22050 and 22 both give
  // "22".
  const bool is_in_hertz = request.frequency > kHzPerKhz;
  const NumberText khz =
      tts_kx_QZ_utoa(is_in_hertz ? request.frequency / kHzPerKhz : request.frequency);
  const std::string_view parts[] = {
      FieldText(request.language),   FieldText(request.voice),    khz,
      FieldText(request.voicemodel), FieldText(request.doc_type), FieldText(request.output_type)};

  // A caller whose buffer is too small finds an empty name, not a partial one.
  CopyCut("", name);
  size_t needed = kRoomBesideParts;
  for (const std::string_view part : parts) needed += part.size();
  if (name.size() < needed) return kCompQueryModule.Error(Reason::kNoRoom);

  const auto append = [&](std::string_view text) {
    // Each text starts where the previous one ended. The size check above is what keeps a part
    // from being cut.
    name = name.subspan(CopyCut(text, name).size());
  };
  append("pipeline");
  for (const std::string_view part : parts) {
    append("/");
    append(part);
  }
  return kOk;
}

}  // namespace kx
