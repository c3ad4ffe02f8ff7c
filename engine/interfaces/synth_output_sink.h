// The shared object through which a back end lets the engine deliver audio in mid-sentence.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

inline constexpr std::string_view kSynthOutputSinkObjectName = "SYNTHOUTPUTSINK";

enum class SinkMode : u32 {
  kGetBuffer = 0,  // has the engine ask the application for a buffer, unless it holds one
  kNothing = 1,
  // A block has been written: runs the stages behind the caller and delivers their output. The
  // caller must have set the result of its Process before, to something other than "need more".
  kBlockWritten = 2,
};

// What the application's next buffer takes; blocks of this size fill whole buffers.
struct BlockSizes {
  u32 samples = 0;
  u32 markers = 0;
};

struct ISynthOutputSink : ObjectInterface {
  static constexpr std::string_view kType = "ISynthOutputSink";

  // The sizes are 0 after a failure and for kNothing.
  ErrorCode (*ProcessResults)(SafeHandle sink, SinkMode mode, BlockSizes& next) = nullptr;
};

}  // namespace kx
