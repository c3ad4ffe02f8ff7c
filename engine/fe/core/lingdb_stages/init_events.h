// The public events of the stage "fe/fe_initlingdb".
#pragma once

namespace kx {

enum class InitEvent {
  kOutOfMemory = 30000,
  kWriteFailed = 30002,
  kReadFailed = 30003,
  kUnsupportedType = 30004,
  kTypeCutDown = 30005,
  kNoConversionBuffer = 34000,
};

}  // namespace kx
