/*
 * Runs the cepstrum solver on one frame at a time: it copies the frame's description to the
 * output, turns the pitch into a fraction of the sample rate, and uses that to choose between
 * harmonics and FFT bins. GetEnergy reads only the first energy term and leaves the solver alone.
 */
#include "be/parametric/harmonic/mrcc2rr/mrcc2rr.h"

namespace kx::harmonic {

Status Mrcc2Rr::InitByProps(const Mrcc2RrProps& props) {
  if (!props.amppar_use && !props.phspar_use) return Status::kUnsupported;
  MelTable mel;
  KX_TRY_STATUS(mel.Init(props.sample_rate));
  if (props.amppar_use) KX_TRY_STATUS(solver_.Init(props, mel));
  props_ = props;
  return Status::kOk;
}

Status Mrcc2Rr::ProcessFrame(const MrccInput& in, RrInput& out) {
  // Empty coefficients pass this check and are turned down by PutCoefficients, after the fields
  // below have been written.
  const bool wrong_size =
      !in.coefficients.empty() && std::ssize(in.coefficients) != props_.amppar_size;
  if (wrong_size || !props_.amppar_use || in.pitch < 0) return Status::kUnsupported;

  out.voiced_edge_distance = in.voiced_edge_distance;
  out.max_voiced_frequency = in.max_voiced_frequency;
  out.energy = RrInput::kEnergyNotSet;
  out.pitch = in.pitch;
  out.pitch_form = in.pitch_form;
  out.rate_factor = in.rate_factor;
  out.has_amplitudes = true;
  // Suppressed phases count as present, even in an unvoiced frame: Solve then leaves them at 0.
  out.has_phases = props_.phspar_use && (in.pitch != 0 || in.suppress_phases);

  // The test is on the rounded fraction, not the pitch, since a tiny pitch can round to 0 and
  // PutHarmonics divides by it.
  if (const i32 f0 = F0AsFractionOfRate(in); f0 != 0) {
    solver_.PutHarmonics(f0);
  } else {
    solver_.PutBins();
  }
  KX_TRY_STATUS(solver_.PutCoefficients(in.coefficients));
  solver_.Enhance(in.frame_gain, in.voiced_edge_distance);
  return solver_.Solve(out.has_phases && !in.suppress_phases, out);
}

i32 Mrcc2Rr::F0AsFractionOfRate(const MrccInput& in) const {
  if (in.pitch == 0) return 0;
  // At 16000 Hz a frequency of 25600 (200 Hz) and a period of 5120 (5 ms) both give 200 * 32768
  // here, and 410 after the division.
  const i64 hz_q15 =
      in.pitch_form == PitchForm::kFrequency
          ? i64{in.pitch} * (kOneQ15 / kPitchUnitsPerHz)
          : DivideRounded(i64{kPitchUnitsPerSecond} * kOneQ10, in.pitch) * (kOneQ15 / kOneQ10);
  return Saturate32(DivideRounded(hz_q15, props_.sample_rate));
}

i32 Mrcc2Rr::GetEnergy(const MrccInput& in) const {
  if (in.coefficients.empty()) return 0;
  // One fraction bit short of what ipow2 reads, which halves the logarithm.
  const int shift = std::max(kQ12 - 1 - props_.amppar_bits, -32);
  return ipow2(Saturate32(ShiftRounded(in.coefficients[0], shift)));
}

}  // namespace kx::harmonic
