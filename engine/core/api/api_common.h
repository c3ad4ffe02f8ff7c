// What the files of the public API share: its module, events and result codes.
#pragma once

#include "common/runtime/log.h"
#include "kx_tts.h"

namespace kx {

inline constexpr ModuleInfo KxDrelApiModule{"KXAPI", "5.0", 192};

// The identifier of the API's broker objects and component queries.
inline constexpr char kApiProduct[] = "eng/kalimorixdrelmane";

inline constexpr Reason kUnknownPhoneme{0x10f};
inline constexpr Reason kNoCallback{0x880};

enum class ApiEvent {
  kNoBroker = 18002,
  kNoParameters = 18004,
  kNoObjects = 18005,
  kStreamsNotRegistered = 18006,
  kLingdbNotRegistered = 18007,
  kNoEngine = 18008,
  kNoLipSync = 18011,
  kOpenFailed = 18012,
  kBadFrequency = 18013,
  kBadMarkerMode = 18014,
  kBadInitMode = 18015,
  kBadTextMode = 18016,
  kBadTypeOfChar = 18017,
  kBadParameterId = 18018,
  kParameterNotSet = 18019,
  kNoVoice = 18020,
  kPipelineNotSet = 18022,
  kUnknownInputType = 18023,
  kNoProductBroker = 18024,
  kPhonemeNotConverted = 18030,
  kNoMouthPosition = 18031,
  kBusy = 18032,
  kLockFailed = 18033,
  kNoLock = 18035,
  kDefaultsNotSet = 51020,
  kInputTypeNotSet = 51021,
};

// The API's own failures carry no module id.
constexpr ErrorCode ApiError(Reason reason) { return {0, ErrorClass::kOrdinary, reason}; }

inline ErrorCode ReportFailure(const Log& log, ErrorCode code, ApiEvent event) {
  return log.Report(code, event, {"qzError", code});
}

// The code that the application sees: the reason alone, if it is one that the application knows.
// A code of the application's own platform, such as that of a lock that failed, stays as it is.
constexpr KX_ERROR tts_kx_mrbl_MapTtsegErrToAPI(ErrorCode code) {
  constexpr u32 kPublicReasons[][2] = {{0x001, 0x01b}, {0x100, 0x113}, {0x200, 0x200},
                                       {0x300, 0x300}, {0x400, 0x400}, {0x40e, 0x40e},
                                       {0x416, 0x416}, {0x800, 0x80c}, {0x880, 0x880}};
  if (code.ok()) return KX_OK;
  if (code.is_platform_failure()) return code.value();
  for (const auto& [first, last] : kPublicReasons) {
    if (InRange(u32(code.reason()), first, last)) return KX_E_FAILURE | u32(code.reason());
  }
  return KX_E_FAILURE;
}

// Into a fixed field, whole or not at all.
inline ErrorCode CopyToField(std::string_view text, std::span<char> field) {
  if (text.size() >= field.size()) return ApiError(Reason::kNoRoom);
  CopyCut(text, field);
  return kOk;
}

}  // namespace kx
