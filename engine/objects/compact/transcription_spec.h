// Whether the transcriptions of a dictionary suit an engine, and a log line that lists them.
#pragma once

#include <optional>

#include "objects/model/object.h"

namespace kx::ooc {

struct TranscriptionSpec {
  std::optional<std::string_view> szLangInfo;  // three-letter codes, separated by "|"
  std::optional<std::string_view> szLangModelInfo;
  std::optional<std::string_view> szEngineVersion;
};

enum Incompatibility : u32 {
  kOtherLanguage = 1,
  kOtherLanguageVersion = 2,
  kOtherEngineVersion = 4
};

bool tts_kx_qzi_IsValidLanguageString(std::string_view text);

// Every language of `b` must be one of `a`, and versions that both name must be equal. `flags`
// receives the Incompatibility bits.
Status tts_kx_qzi_TranscriptionSpecIsCompatible(const TranscriptionSpec& a,
                                                const TranscriptionSpec& b, u32& flags);
// The same, with any incompatibility as a data error.
Status tts_kx_qzi_TranscriptionSpecCheckCompatibility(const TranscriptionSpec& a,
                                                      const TranscriptionSpec& b);

struct Transcription {
  static constexpr u32 kPhonetic = 1;

  u32 content_type;
  std::string_view text;
};

Status tts_kx_qzi_LogPhoneticTranscriptions(IObjectLogger& logger, u32 category, const char* word,
                                            std::span<const Transcription> transcriptions);

}  // namespace kx::ooc
