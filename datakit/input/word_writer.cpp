#include "datakit/input/word_writer.h"

namespace kx::datakit {

Bytes WordBreaks::Write(const RiffOptions& options) const {
  RiffWriter riff("PPWO", options);
  WriteChunk(riff);
  return riff.Finish();
}

void WordBreaks::WriteChunk(RiffWriter& riff) const {
  riff.Chunk("BRKD",
             [&] { riff.U16(asian).U32(implementation.size()).U32(0).StringZ(implementation); });
}

}  // namespace kx::datakit
