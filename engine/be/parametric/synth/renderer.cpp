/*
 * Reads the voice's parameters as text, turns them into numbers and logs those that cannot be
 * used, and derives the frame size from the sample rate.
 */
#include "be/parametric/synth/renderer.h"

namespace kx::bet3 {

ErrorCode Renderer::ReadText(std::string_view name, std::string_view& text,
                             SynthEvent event) const {
  return log().Report(params().ParamGetStr(name, text), event, {"parameter", name});
}

ErrorCode Renderer::ReadNumber(std::string_view name, u32& value) const {
  std::string_view text;
  KX_TRY(ReadText(name, text));
  value = u32(tts_kx_QZ_atoi(text));
  return kOk;
}

ErrorCode Renderer::ReadSetting(std::string_view name, u32& value, SynthEvent event) const {
  std::string_view text;
  KX_TRY(ReadText(name, text, event));
  if (text.empty()) return log().Fail(event, Reason::kBadArgument, {"parameter", name});
  return ReadNumber(name, value);
}

void Renderer::SetTiming(u32 sample_rate, u32 frame_ms) {
  constexpr u64 kMsPerSecond = 1000;
  sample_rate_ = sample_rate;
  // The product is taken in 64 bits, and the division drops any fraction: 5 ms at 22050 Hz give
  // 110 samples.
  frame_size_ = u32(u64{frame_ms} * sample_rate / kMsPerSecond);
}

}  // namespace kx::bet3
