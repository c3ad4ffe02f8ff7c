// The settings of the harmonics-to-samples stage, named after the voice's configuration keys.
#pragma once

#include <string_view>

#include "be/parametric/harmonic/units.h"

namespace kx::harmonic {

// A setting that goes from `lo` where the noise starts to `hi` at SYN_NOISE_FREQ_TH.
struct BandSetting {
  i32 lo;
  i32 hi;
};

// Bins at the ends of the spectrum in which no line sounds.
struct GuardBands {
  // 40, 300 and 100 Hz.
  static GuardBands Standard(i32 sample_rate, i32 fft_size);

  i32 dc_voiced = 0;
  i32 dc_unvoiced = 0;
  i32 nyquist = 0;
};

// The whole bins in a frequency given in Q5 Hz.
constexpr i32 ToBins(i32 frequency, i32 sample_rate, i32 fft_size) {
  return static_cast<i32>(i64{frequency} * fft_size / (sample_rate * kOneHz));
}

// When to lower a frame's maximum voiced frequency (MVF).
struct DebuzzSettings {
  // Takes the keys "SYN_DEBUZZ_PROCESS_MVF_" + a field's name; the Q10 ones are decimals.
  Status SetProperty(std::string_view key, std::string_view value);
  void SetHbThr(i32 frequency_hz, i32 sample_rate);

  bool by_low_en = true;
  i32 low_en_thr = 819;       // Q10 of the voice's mean energy
  i32 low_en_mvf_thr = 2369;  // Hz
  bool by_ratio_en = true;
  i32 ratio_en_thr = 307;       // Q10, high band over low band
  i32 high_band_threshold = 0;  // Q10 of the Nyquist frequency
  i32 smooth_win = 0;           // earlier frames that the ratio is averaged with
};

struct Rr2PcmProps {
  // The defaults for a rate and, unless it is negative, a frame size other than the rate's.
  Status InitProps(i32 rate, i32 frame_size);
  // An `fft_size` of 0 or less stands for the rate's own. An unknown rate changes nothing.
  Status SetSampleRateDependentParams(i32 rate, i32 new_fft_size);
  // Brings the guard bands in line with the rate and the FFT size.
  void SetDerivedParams();
  // "PROD_CODE" is a sample rate. Other keys are ignored.
  Status SetProperty(std::string_view key, std::string_view value);

  i32 sample_rate = 0;
  i32 fft_size = 0;
  i32 anal_fft_size = 0;    // of the analysis that made the voice; sets the level of noise
  i32 frame_size_mrcc = 0;  // the nominal frame, in samples

  // The window set: the frame lengths that the speaking rate chooses from.
  i32 min_fft_size = 256;
  i32 max_frame_size = kMaxFrameSize;
  i32 min_frame_size = 27;
  i32 frame_size_inc_num = 10;
  i32 frame_size_dec_num = 20;

  // Phase continuity.
  bool use_phase_alignment = true;
  bool use_pitch_ratio = true;
  i32 syn_align_cutoff_freq = 4000;  // Hz
  i32 alignment_threshold = 10;      // Q10: the margin for a change of polarity

  // Above the frame's MVF, or above SYN_NOISE_FREQ_TH without the *_mvf_use switch, harmonics are
  // jittered ("freqnoise") and noise lines are put between them ("auxnoise").
  i32 syn_noise_freq_th = 4200;  // Hz; also the highest MVF
  bool syn_freqnoise_use = true;
  bool syn_freqnoise_mvf_use = true;
  BandSetting syn_freqnoise{819, 1024};  // depth, Q10
  bool syn_auxnoise_use = true;
  bool syn_auxnoise_mvf_use = true;
  bool syn_auxnoise_uniform = true;                // one grid across the harmonics
  BandSetting syn_auxnoise_res{4800, 1600};        // spacing, Q5 Hz
  BandSetting syn_auxnoise_mixharm{819, 409};      // harmonics' share of the amplitude, Q10
  BandSetting syn_auxnoise_attenuate{1024, 1024};  // amplitude of both together, Q10

  bool syn_debuzz_process_mvf = false;
  DebuzzSettings debuzz;
  i32 en_mean = -1;

  GuardBands guards;  // without a window set only
  bool use_log2 = true;
  i32 syn_skip_weak_harm_ratio = 0;  // Q15 of the strongest line
  bool syn_fix_ola = true;
  bool syn_apply_deemp = false;
};

}  // namespace kx::harmonic
