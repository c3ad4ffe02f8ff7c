// A voice may have data of its own for a front-end configuration. All stages that read unit data
// choose between those and the plain data in the same way, so that they agree on the units.
#pragma once

#include "common/base/mrblstring.h"

namespace kx {

enum class VoiceVariant { kPlain, kConfigured };

// Gives the broker string of the data to use. It equals `held`, that of the data that are open (or
// empty), when those are to be kept: whichever variant they are.
//
//   build(VoiceVariant, mrblstring& name)   makes the broker string of a variant
//   probe(std::string_view name)            succeeds when there are data under it
template <class Build, class Probe>
ErrorCode ChooseVoiceData(std::string_view held, Build build, Probe probe, mrblstring& chosen) {
  KX_TRY(build(VoiceVariant::kPlain, chosen));
  if (chosen == held) return kOk;

  ErrorCode configured = build(VoiceVariant::kConfigured, chosen);
  if (configured.ok() && chosen != held) configured = probe(chosen.view());
  if (configured.ok()) return kOk;
  // Want of memory says nothing about the data, and must not change the voice.
  return configured.Is(Reason::kOutOfMemory) ? configured : build(VoiceVariant::kPlain, chosen);
}

}  // namespace kx
