// The generic decoder: finds the speech decoder for a coder's name and sample rate, and drives it.
#pragma once

#include "common/runtime/shared_object.h"
#include "interfaces/speech_decoder.h"

namespace kx {

// The end of the coded speech, from a container or a decoder; not a failure.
inline constexpr ErrorCode kNoMoreCodedData{6};

// An operation on a closed decoder, or opening an open one, gives kWrongState.
class genidec {
 public:
  explicit genidec(const ResourceBundle& rsrc) : rsrc_(rsrc) {}

  // kNotFound for an unknown coder or rate. `coder_header` must outlive the decoder.
  ErrorCode Open(std::string_view coder, u32 sample_rate, ByteSpan coder_header);
  ErrorCode Close();
  bool is_open() const { return bool(decoder_); }

  // As GenDecGetInfo and GenDecProcess of dec_I.
  ErrorCode RequestSamples(u32 first_sample, u32 sample_count, CodedRange& frames);
  ErrorCode Decode(ByteSpan coded, u32& bytes_consumed, std::span<i16> out, u32& samples_produced);

 private:
  const ResourceBundle& rsrc_;
  OwnedObject<dec_I> decoder_;
};

}  // namespace kx
