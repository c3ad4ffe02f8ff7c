// What a speech coder tells about itself.
#pragma once

#include "common/base/result.h"

namespace kx {

struct CoderInfo {
  u32 min_bit_rate = 0;
  u32 max_bit_rate = 0;
  u32 delay = 0;  // samples by which the decoded speech lags the coded
  u32 subframes = 0;
  u16 version = 0;
  u16 first_option = 0;  // this and the last field mean what the coder says
  u16 pcm_bytes_per_frame = 0;
  u16 min_frame_bytes = 0;
  u16 max_frame_bytes = 0;
  u16 min_frame_bits = 0;
  u16 max_frame_bits = 0;
  // Nominal: a decoder is an object that holds all its memory.
  u16 state_size = 0;
  u16 scratch_size = 0;
  u16 second_option = 0;
};

// What GetInfo is asked. A mere query accepts every version, and gives no memory sizes.
struct CoderQuery {
  u32 coder_id = 0;
  u16 version = 0;
  u16 mode = 0;
  u16 selector = 0;
  bool query_only = false;
};

// The coder id or the version is that of another coder.
inline constexpr Reason kWrongCoder{0x100};

}  // namespace kx
