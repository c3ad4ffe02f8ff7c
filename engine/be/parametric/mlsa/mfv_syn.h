// The MLSA vocoder, which voices of the synthesis type "mlsa" speak through. It renders a frame of
// F0, mel cepstrum and maximum voiced frequency (MVF) by driving the MLSA filter with a mixed
// excitation. All of it is integer arithmetic, and nothing is allocated for a frame.
#pragma once

#include "be/parametric/mlsa/excitation.h"
#include "be/parametric/mlsa/mlsa_filter.h"

namespace kx {

struct MlsaSetup {
  u32 sample_rate = 0;  // 8000, 11025, 16000 or 22050; it also sets the frequency warping
  u32 frame_ms = 0;
  u32 order = 0;
  u32 quality_level = 1;
  std::string_view filter_settings;  // see mlsa_filter_mlp_fill
};

// Every failure is mlsa::kFailed, except that of an allocation. Nothing else may be called until
// the initialisation has succeeded.
class MFVSyn {
 public:
  explicit MFVSyn(Heap heap) : source_(heap), excitation_(heap), output_(heap) {}

  // Once. `excitation_data` is an open "HMEX" file, and not needed afterwards.
  ErrorCode init_MVF_Synthesis(mrblriff_reader& excitation_data, const MlsaSetup& setup);
  // Between utterances. The settings stay.
  void reset_MVF_Synthesis();

  // `f0` is Hz in Q6, or 0 when unvoiced; `cepstrum` has order + 1 values in Q22; `mvf` is Hz.
  // The samples last until the next call.
  std::span<const i16> SynthesisOneFrame(u16 f0, std::span<const i32> cepstrum, u16 mvf);

  // All but the order are percentages, 100 at first. A value out of range changes nothing.
  ErrorCode setVolumeBoost(u32 percent);        // 0 to 200
  ErrorCode setRelativeUVBoost(u32 percent);    // 0 to 200: the noise against the pulses
  ErrorCode setMVFBoost(u32 percent);           // 0 to 200
  ErrorCode setPitchLevelPercent(u32 percent);  // 50 to 200
  ErrorCode setRate(u32 duration_percent);      // 11 to 200: the length of a frame
  ErrorCode setSpectralOrder(u32 order);        // from 10 to that of the set-up

  u32 getVolumeBoost() const { return Percent(gains_.pulse, mlsa::kQ14); }
  u32 getRelativeUVBoost() const { return Percent(unvoiced_boost_, mlsa::kQ14); }
  u32 getMVFBoost() const { return Percent(mvf_boost_, mlsa::kQ14); }
  u32 getPitchLevelPercent() const { return Percent(pitch_level_, mlsa::kQ16); }
  u32 getRate() const { return Percent(duration_factor_, mlsa::kQ14); }
  u32 getSpectralOrder() const { return u32(filter_.order()); }
  u32 duration_factor() const { return duration_factor_; }  // Q14

 private:
  // What the excitation of a frame is made from.
  struct Source {
    bool voiced = false;
    u16 period = 0;  // Q6
    u16 mvf = 0;
  };

  static u32 Percent(u32 factor, int bits) { return (factor * 100) >> bits; }

  u16 PeriodOf(u32 hz) const { return wave_.convertFromF0ToTp(mlsa::HzToQ6(hz)); }
  u16 PeriodAtPitchLevel(u16 f0) const;
  Source GlideStart(const Source& target) const;
  void ExciteUpTo(size_t length, const Source& target);

  mlsa::wave_t wave_;
  u32 frame_length_ = 0;  // at a duration of 100 %
  u32 min_period_ = 0;    // whole samples
  u32 max_period_ = 0;
  u32 max_order_ = 0;
  bool glides_pitch_ = false;

  mlsa::ExcitationGains gains_;
  u32 unvoiced_boost_ = mlsa::kOneQ14;
  u32 mvf_boost_ = mlsa::kOneQ14;
  u32 duration_factor_ = mlsa::kOneQ14;
  u32 pitch_level_ = mlsa::kOneQ16;

  Source previous_;
  mlsa::MVFExcitation source_;
  // Whole periods. The `pending_` samples at its start have not been filtered yet.
  Vector<i16> excitation_;
  size_t pending_ = 0;
  mlsa::MlsaFilter filter_;
  Vector<i16> output_;
};

}  // namespace kx
