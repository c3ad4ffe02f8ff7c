// What a pipeline description, or the current parameters, say about a voice; and the rules by which
// a request is matched against that.
#pragma once

#include <array>

#include "common/runtime/param_container.h"
#include "core/pipeline/pipeline_description.h"
#include "interfaces/comp_query.h"

namespace kx {

// The texts refer to their source and have a NUL behind them; a missing one is empty.
class VoiceFacts {
 public:
  static VoiceFacts Of(const PipelineDescription& description);
  static VoiceFacts Of(const ParamContainer& params);

  // Where none is given it is derived from the language code: "ENU" gives "enx".
  std::string_view langgroup() const;

  // Whether every field that the request fills is matched.
  bool Satisfy(const VoiceRequest& request) const;
  // Higher for keeping more of `current`; each value outweighs all lesser ones together.
  u32 ScoreAgainst(const VoiceFacts& current) const;
  void CopyTo(VoiceRequest& request) const;

  std::string_view language, langcode, langietf, langversion;
  std::string_view voice, voiceversion, gender, age, voicemodel;
  u32 frequency = 0;
  u16 langid = 0;

 private:
  template <class Lookup>
  static VoiceFacts Read(Lookup text_of);

  std::string_view given_group_;
  std::array<char, 4> derived_group_{};
};

// A primary tag matches every tag of its language, and "es-us" stands for "es-mx".
bool IetfTagsMatch(std::string_view a, std::string_view b);

// A text field of a record, which the caller may have left without a terminator.
template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return UpToNul({field, N});
}

}  // namespace kx
