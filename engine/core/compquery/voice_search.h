// Finding the pipeline that best serves a request for a voice, and naming it.
#pragma once

#include "core/compquery/installed_pipelines.h"

namespace kx {

// Completes `request`, or leaves it as it is and fails.
ErrorCode SearchVoice(const Log& log, const Broker& broker, const ParamContainer& params,
                      VoiceRequest& request);
void ReportUnsatisfied(const Log& log, const VoiceRequest& request);

ErrorCode ComposePipelineName(const VoiceRequest& request, std::span<char> name);

}  // namespace kx
