// The public events of the RIFF reader.
#pragma once

namespace kx {

enum class RiffEvent {
  kOutOfMemory = 27000,
  kCannotOpenFile = 27002,
  kNotRiff = 27004,
  kWrongFormType = 27005,
  kNoVersionRecord = 27006,
  kBadVersionText = 27008,
  kFileTooNew = 27009,
  kBadChunkId = 27011,
  kChunkTooLarge = 27012,
  kNoChunkToUse = 27013,
  kUnknownSearch = 27014,
  kNoChunkToClose = 27015,
};

}  // namespace kx
