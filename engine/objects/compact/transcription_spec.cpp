/*
 * Compares the languages and versions that two specs name, and writes transcriptions into one log
 * line. The comparison gathers mismatches as bits and fails only on a malformed language list; the
 * strict check runs it and turns the bits into an error. Lists are walked from code to code by a
 * fixed stride, which works only because their separators are checked first.
 */
#include "objects/compact/transcription_spec.h"

#include "common/base/strings.h"

namespace kx::ooc {
namespace {

constexpr size_t kCodeLength = 3;
constexpr size_t kCodeStride = kCodeLength + 1;

// Only offsets 0, 4, 8 and so on are tried, so "c|d" cannot match inside "abc|def".
bool ListsLanguage(std::string_view list, std::string_view code) {
  for (size_t at = 0; at < list.size(); at += kCodeStride) {
    if (EqualsNoCase(list.substr(at, kCodeLength), code)) return true;
  }
  return false;
}

// A version that either side leaves out counts as no difference.
bool Differ(std::optional<std::string_view> a, std::optional<std::string_view> b) {
  return a && b && *a != *b;
}

}  // namespace

bool tts_kx_qzi_IsValidLanguageString(std::string_view text) {
  for (size_t at = kCodeLength; at < text.size(); at += kCodeStride) {
    if (text[at] != '|') return false;
  }
  return text.size() >= kCodeLength;
}

Status tts_kx_qzi_TranscriptionSpecIsCompatible(const TranscriptionSpec& a,
                                                const TranscriptionSpec& b, u32& flags) {
  flags = 0;
  if (Differ(a.szLangModelInfo, b.szLangModelInfo)) flags |= kOtherLanguageVersion;
  if (Differ(a.szEngineVersion, b.szEngineVersion)) flags |= kOtherEngineVersion;
  // This comes before the lists are validated, so a `b` without languages gives the flag even if
  // the list of `a` is malformed.
  if (!b.szLangInfo) {
    flags |= kOtherLanguage;
    return kOk;
  }
  const std::string_view offered = a.szLangInfo.value_or("");
  const std::string_view needed = *b.szLangInfo;
  if (!tts_kx_qzi_IsValidLanguageString(offered) || !tts_kx_qzi_IsValidLanguageString(needed)) {
    return DataError("languages must be 3 letter codes separated with a pipe symbol |");
  }
  // With "abc|def" offered and "DEF|ghi" needed, DEF is found at offset 4 whatever its case, and
  // ghi sets the flag.
  for (size_t at = 0; at < needed.size(); at += kCodeStride) {
    if (!ListsLanguage(offered, needed.substr(at, kCodeLength))) flags |= kOtherLanguage;
  }
  return kOk;
}

Status tts_kx_qzi_TranscriptionSpecCheckCompatibility(const TranscriptionSpec& a,
                                                      const TranscriptionSpec& b) {
  u32 flags = 0;
  KX_TRY(tts_kx_qzi_TranscriptionSpecIsCompatible(a, b, flags));
  // One mismatch is reported, the language before the versions.
  if (flags & kOtherLanguage) return DataError("Invalid language");
  if (flags & kOtherLanguageVersion) return DataError("Invalid language version");
  if (flags & kOtherEngineVersion) return DataError("Invalid engine version");
  return kOk;
}

Status tts_kx_qzi_LogPhoneticTranscriptions(IObjectLogger& logger, u32 category, const char* word,
                                            std::span<const Transcription> transcriptions) {
  if (transcriptions.empty() || !logger.IsEnabled(category)) return kOk;
  char text[2047] = "";
  std::span<char> room = text;
  const auto append_if_it_fits = [&](std::string_view piece) {
    // A piece that does not fit is left out whole, and a shorter one after it may still go in. The
    // strict comparison spares a byte for the final NUL.
    if (piece.size() < room.size()) room = room.subspan(CopyCut(piece, room).size());
  };
  for (const Transcription& transcription : transcriptions) {
    if (&transcription != transcriptions.data()) append_if_it_fits(" ");
    append_if_it_fits(transcription.content_type == Transcription::kPhonetic ? transcription.text
                                                                             : "<non-phonetic>");
  }
  return logger.LogText(category, "Found %d transcriptions for '%s': %s",
                        int(transcriptions.size()), word, text);
}

}  // namespace kx::ooc
