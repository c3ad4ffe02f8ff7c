// The table of a speech decoder, the component "decoder/" followed by a coder's name. It turns any
// range of a stream of coded frames back into samples.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

inline constexpr std::string_view kDecoderComponentPrefix = "decoder/";

// A stretch of a stream of coded frames, in bytes.
struct CodedRange {
  u32 offset = 0;
  u32 length = 0;
};

// A decoder is opened with GenDecOpen, and closed with ObjClose, which accepts the null handle.
struct dec_I : ObjectInterface {
  static constexpr std::string_view kType = "dec_I";

  // `coder_data`, the coder's header and tables, must outlive the decoder.
  ErrorCode (*GenDecOpen)(SafeHandle rsrc, ByteSpan coder_data, SafeHandle& decoder) = nullptr;

  // Prepares to deliver exactly the given samples, and tells which whole frames that takes. The
  // decoder does not know where the stream ends.
  ErrorCode (*GenDecGetInfo)(SafeHandle decoder, u32 first_sample, u32 sample_count,
                             CodedRange& frames) = nullptr;

  // Delivers the next samples, as far as `out` has room and `coded` has whole frames. The next call
  // goes on behind the bytes consumed.
  ErrorCode (*GenDecProcess)(SafeHandle decoder, ByteSpan coded, u32& bytes_consumed,
                             std::span<i16> out, u32& samples_produced) = nullptr;
};

}  // namespace kx
