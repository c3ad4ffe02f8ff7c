// Speech as a coder stores it, in a voice font or an audio container.
#pragma once

#include <string>

#include "common/base/types.h"
#include "datakit/byte_writer.h"

namespace kx::datakit {

struct CodedSpeech {
  std::string coder;  // the name of its decoder, without "decoder/"
  Bytes coder_data;   // the coder's header and tables
  Bytes frames;
};

}  // namespace kx::datakit
