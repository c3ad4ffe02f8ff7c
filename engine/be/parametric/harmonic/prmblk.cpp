/*
 * Fills the property blocks of both vocoder stages from one voice's settings. For each stage the
 * defaults that follow from the sample rate come first, and the values that the voice sets are
 * then written over them. The order of the readers matters, because some fields are computed from
 * others: the guards need the sample rate and FFT size, and the debuzzing threshold needs the
 * noise threshold. A failing step ends the work at once and leaves the blocks partly filled.
 */
#include "be/parametric/harmonic/prmblk.h"

#include "common/dsp/fxd.h"

namespace kx::harmonic {
namespace {

using enum MrccKey;

// Any voice that debuzzes or names a smoothing window gets this one.
constexpr i32 kSmoothingWindow = 3;

// Copies the values that the voice sets, and leaves the defaults otherwise.
class Reader {
 public:
  explicit Reader(const MRCC_Param& param) : param_(param) {}

  template <class Field>
  void Read(MrccKey key, Field& field) const {
    if (param_.IsSet(key)) field = static_cast<Field>(param_[key]);
  }

  // The product is formed in 64 bits and then saturated, so a setting of 100000000 ends at
  // 2147483647 instead of wrapping.
  void ReadTimes32(MrccKey key, i32& field) const {
    if (param_.IsSet(key)) field = Saturate32(i64{param_[key]} * kOneHz);
  }

  // The conversion uses the sample rate and FFT size held in `props` at the time of the call, so
  // both must be final by then. ANAL_FFT_SIZE goes to a separate field and has no effect here.
  void ReadAsBins(MrccKey key, const Rr2PcmProps& props, i32& field) const {
    if (param_.IsSet(key)) field = ToBins(param_[key], props.sample_rate, props.fft_size);
  }

 private:
  const MRCC_Param& param_;
};

Status ReadCepstrumStage(const MRCC_Param& param, Mrcc2RrProps& props) {
  // Clears whatever an earlier voice left, so that keys missing from this one fall back to
  // defaults.
  props = {};
  // This must come before the reads below, or the defaults could replace the voice's own values.
  KX_TRY_STATUS(props.SetSampleRateDependentParams(param[SAMPLE_RATE], param[FFT_SIZE]));
  const Reader in(param);
  in.Read(AMPPAR_SIZE, props.amppar_size);
  in.Read(AMPPAR_BITS, props.amppar_bits);
  in.Read(PHSPAR_USE, props.phspar_use);
  in.Read(AMPPAR_USE, props.amppar_use);
  in.Read(AMPPAR_ENERGY, props.amppar_energy);
  in.Read(AMPPAR_ENHANCE_ALPHA, props.amppar_enhance_alpha);
  in.Read(AMPPAR_ENHANCE_ALPHA_UNVOICED, props.amppar_enhance_alpha_unvoiced);
  in.Read(AMPPAR_ENHANCE_POWSPC, props.amppar_enhance_powspc);
  in.Read(AMPPAR_ATTENUATE_UV, props.amppar_attenuate_uv);
  // Only a value of exactly 1 turns this on. A voice that sets 2 turns it off, and one that leaves
  // the key out keeps the default.
  if (param.IsSet(SPCPAR_FREQWARP)) props.spcpar_freqwarp = param[SPCPAR_FREQWARP] == 1;
  return Status::kOk;
}

// Runs after the sample rate's defaults are in place, so a MAX_FRAME_SIZE from the voice has the
// last word in this block.
void ReadFrameSizes(const Reader& in, Rr2PcmProps& props) {
  in.Read(FRAME_SIZE_MRCC, props.frame_size_mrcc);
  in.Read(ANAL_FFT_SIZE, props.anal_fft_size);
  in.Read(MAX_FRAME_SIZE, props.max_frame_size);
  in.Read(MIN_FRAME_SIZE, props.min_frame_size);
  in.Read(MIN_FFT_SIZE, props.min_fft_size);
  in.Read(FRAME_SIZE_INC_NUM, props.frame_size_inc_num);
  in.Read(FRAME_SIZE_DEC_NUM, props.frame_size_dec_num);
}

void ReadNoiseBand(const Reader& in, Rr2PcmProps& props) {
  in.Read(SYN_NOISE_FREQ_TH, props.syn_noise_freq_th);
  in.Read(SYN_FREQNOISE_USE, props.syn_freqnoise_use);
  in.Read(SYN_FREQNOISE_MVF_USE, props.syn_freqnoise_mvf_use);
  in.Read(SYN_FREQNOISE_LO, props.syn_freqnoise.lo);
  in.Read(SYN_FREQNOISE_HI, props.syn_freqnoise.hi);
  in.Read(SYN_AUXNOISE_USE, props.syn_auxnoise_use);
  in.Read(SYN_AUXNOISE_UNIFORM, props.syn_auxnoise_uniform);
  in.Read(SYN_AUXNOISE_MVF_USE, props.syn_auxnoise_mvf_use);
  in.ReadTimes32(SYN_AUXNOISE_RES_LO, props.syn_auxnoise_res.lo);
  in.ReadTimes32(SYN_AUXNOISE_RES_HI, props.syn_auxnoise_res.hi);
  // Voices give these two Q10 factors in 32nds.
  in.ReadTimes32(SYN_AUXNOISE_MIXHARM_LO, props.syn_auxnoise_mixharm.lo);
  in.ReadTimes32(SYN_AUXNOISE_MIXHARM_HI, props.syn_auxnoise_mixharm.hi);
  // The common key fills both ends of the band, and the two keys after it may then replace either
  // one. With 5 for the common key and 8 for the HI key, lo is 5 and hi is 8. In the reverse order
  // the common value would wipe out the specific ones.
  in.Read(SYN_AUXNOISE_ATTENUATE, props.syn_auxnoise_attenuate.lo);
  in.Read(SYN_AUXNOISE_ATTENUATE, props.syn_auxnoise_attenuate.hi);
  in.Read(SYN_AUXNOISE_ATTENUATE_LO, props.syn_auxnoise_attenuate.lo);
  in.Read(SYN_AUXNOISE_ATTENUATE_HI, props.syn_auxnoise_attenuate.hi);
}

void ReadDebuzzing(const MRCC_Param& param, Rr2PcmProps& props) {
  const Reader in(param);
  DebuzzSettings& debuzz = props.debuzz;
  in.Read(SYN_DEBUZZ_PROCESS_MVF, props.syn_debuzz_process_mvf);
  in.Read(SYN_DEBUZZ_PROCESS_MVF_LOW_EN_THR, debuzz.low_en_thr);
  in.Read(SYN_DEBUZZ_PROCESS_MVF_RATIO_EN_THR, debuzz.ratio_en_thr);
  in.Read(SYN_DEBUZZ_PROCESS_MVF_LOW_EN_MVF_THR, debuzz.low_en_mvf_thr);
  in.Read(SYN_DEBUZZ_PROCESS_MVF_BY_LOW_EN, debuzz.by_low_en);
  in.Read(SYN_DEBUZZ_PROCESS_MVF_BY_RATIO_EN, debuzz.by_ratio_en);
  in.Read(EN_MEAN, props.en_mean);
  // For the window key only its presence counts, so a voice that gives 0 or 5 still gets 3. The
  // flag is tested after it was read, which lets a default that is on count as well. With neither,
  // smooth_win keeps its default.
  if (props.syn_debuzz_process_mvf || param.IsSet(SYN_DEBUZZ_PROCESS_MVF_SMOOTH_WIN)) {
    debuzz.smooth_win = kSmoothingWindow;
  }
  // Derived from the noise threshold, so ReadNoiseBand has to run before this function. It is set
  // even when debuzzing is off.
  debuzz.SetHbThr(props.syn_noise_freq_th, props.sample_rate);
}

void ReadRendering(const Reader& in, Rr2PcmProps& props) {
  in.Read(USE_LOG2, props.use_log2);
  in.Read(SYN_APPLY_DEEMP, props.syn_apply_deemp);
  in.Read(SYN_FIX_OLA, props.syn_fix_ola);
  in.Read(SYN_ALIGN_CUTOFF_FREQ, props.syn_align_cutoff_freq);
  in.Read(SYN_SKIP_WEAK_HARM_RATIO, props.syn_skip_weak_harm_ratio);
  in.ReadAsBins(SYN_DC_GUARD_VOICED, props, props.guards.dc_voiced);
  in.ReadAsBins(SYN_DC_GUARD_UNVOICED, props, props.guards.dc_unvoiced);
  in.ReadAsBins(SYN_NYQUIST_GUARD, props, props.guards.nyquist);
}

}  // namespace

Status PRMBLK::ReadParameters(const MRCC_Param& param) {
  // Rejects a zero or negative rate before either stage derives its defaults from it.
  if (param[SAMPLE_RATE] <= 0) return Status::kUnsupported;
  KX_TRY_STATUS(ReadCepstrumStage(param, mrcc2rr));
  KX_TRY_STATUS(rr2pcm.InitProps(param[SAMPLE_RATE], param[FRAME_SIZE_MRCC]));
  // Holds the longest frame to half the FFT again, whatever the voice's frame size.
  KX_TRY_STATUS(rr2pcm.SetSampleRateDependentParams(param[SAMPLE_RATE], rr2pcm.fft_size));

  const Reader in(param);
  ReadFrameSizes(in, rr2pcm);
  ReadNoiseBand(in, rr2pcm);
  ReadDebuzzing(param, rr2pcm);
  ReadRendering(in, rr2pcm);
  return Status::kOk;
}

}  // namespace kx::harmonic
