// What the synthesis stage asks of a vocoder, and what both vocoders need to set themselves up from
// the parameters that the voice has published.
#pragma once

#include "be/parametric/synth/frame_reader.h"
#include "be/parametric/synth_module.h"
#include "common/runtime/component.h"

namespace kx::bet3 {

enum class SynthEvent {
  kBadVoiceSetting = 26011,
  kOutOfMemory = 56000,
  kNoStreamService = 56001,
  kConsumeFailed = 56006,
  kWriteFailed = 56007,
  kBadParameter = 56008,
  kParameterNotSet = 56009,
  kListenerNotAdded = 56010,
};

class Renderer : public Component {
 public:
  virtual ~Renderer() = default;

  // Once, and with success before anything else.
  virtual ErrorCode SynthInit() = 0;
  // Before each request: whether the renderer could be reset. If not, it has to be replaced.
  virtual bool Reset() = 0;

  virtual ErrorCode SetDurationPercent(u32 percent) = 0;
  virtual ErrorCode SetPitchPercent(u32 percent) = 0;

  // `samples` lasts until the next call.
  virtual ErrorCode Render(const SpeechFrame& frame, std::span<const i16>& samples) = 0;
  // The length of so many frames at the present rate.
  virtual u32 FramesToSamples(u32 frames) const = 0;

  u32 sample_rate() const { return sample_rate_; }
  u32 frame_size() const { return frame_size_; }  // at the normal rate; not 0

 protected:
  explicit Renderer(const ResourceBundle& rsrc) : Component(rsrc, tts_kx_SynthBet3Module) {}

  // These report a parameter that is missing; ReadSetting also one that is empty.
  ErrorCode ReadText(std::string_view name, std::string_view& text,
                     SynthEvent event = SynthEvent::kBadParameter) const;
  ErrorCode ReadNumber(std::string_view name, u32& value) const;
  ErrorCode ReadSetting(std::string_view name, u32& value,
                        SynthEvent event = SynthEvent::kBadVoiceSetting) const;

  void SetTiming(u32 sample_rate, u32 frame_ms);

 private:
  u32 sample_rate_ = 0;
  u32 frame_size_ = 0;
};

// These make a renderer that is not set up yet.
ErrorCode CreateMlsaRenderer(const ResourceBundle& rsrc, Owned<Renderer>& renderer);
ErrorCode CreateHarmonicRenderer(const ResourceBundle& rsrc, Owned<Renderer>& renderer);

}  // namespace kx::bet3
