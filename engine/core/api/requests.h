// The requests of the public API, and stopping them.
#pragma once

#include "core/api/api_instance.h"

namespace kx {

ErrorCode ProcessText2Speech(ApiInstanceRecord& instance, const KX_INTEXT* input);
ErrorCode ProcessPhon2Speech(ApiInstanceRecord& instance, const KX_INTEXT* input);
ErrorCode ProcessText2SpeechStartingAt(ApiInstanceRecord& instance, const KX_INTEXT* input,
                                       const KX_TAINFO& start);
ErrorCode ProcessText2SpeechCooperatively(ApiInstanceRecord& instance, const KX_INTEXT* input,
                                          u32& message_id, KX_OUTDATA& output);
ErrorCode AnalyzeText(ApiInstanceRecord& instance, const KX_INTEXT* input);

// Sends a message without data, if a request is running.
ErrorCode NotifyRunning(ApiInstanceRecord& instance, u32 message_id);
ErrorCode Stop(ApiInstanceRecord& instance);

}  // namespace kx
