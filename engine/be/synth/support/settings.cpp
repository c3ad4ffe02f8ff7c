/*
 * Turns parameters into what the unit stages need: the broker string that names a voice, the
 * samples of the wait period, and checks that keep bad values out. A guard serves one parameter at
 * a time, and opening it again replaces the former subscription.
 */
#include "be/synth/support/settings.h"

#include "common/base/strings.h"
#include "common/runtime/voice_parameters.h"

namespace kx::synth {
namespace {

// A coder comes in variants by bit rate, by the "f22" that ends its name, or by sampling rate.
ErrorCode AppendCoderVariant(const ParamContainer& params, mrblstring& out) {
  const std::string_view bit_rate = params.TextOr("bitrate");
  const std::string_view overhead = params.TextOr("overheadframes");
  // The bit rate counts only together with the overhead frames; with either one missing, the name
  // of the coder decides.
  if (!bit_rate.empty() && !overhead.empty()) return out.AppendAll({"/", bit_rate, "/", overhead});

  // The name of the coder is the last thing in `out` so far. An ending "abcf22" is trimmed to
  // "abcf", and the slash goes in before the "f", which gives "abc/f22".
  const std::string_view stem = TrimRight(out, "0123456789");
  if (stem.ends_with('f')) return out.Insert(stem.size() - 1, "/");

  u32 sample_rate = 0;
  KX_TRY(params.ParamGetUInt(kSampleRateParameter, sample_rate));
  // The division drops the fraction, so 22050 Hz gives "22" and 11025 Hz gives "11".
  return out.AppendAll({"/", tts_kx_QZ_utoa(sample_rate / kHzPerKhz)});
}

}  // namespace

ErrorCode CreateBrokerString(const ParamContainer& params, std::string_view name,
                             VoiceVariant variant, mrblstring& out) {
  KX_TRY(out.AssignAll({"synth/", name, "/"}));
  if (variant == VoiceVariant::kConfigured) {
    std::string_view configuration;
    KX_TRY(params.ParamGetStr(kFeCfgParameter, configuration));
    KX_TRY(out.AppendAll({configuration, "/"}));
  }
  std::string_view reduction, coder;
  KX_TRY(params.ParamGetStr(kReductionParameter, reduction));
  KX_TRY(params.ParamGetStr("coder", coder));
  if (Contains(reduction, "dev") || Contains(reduction, "DEV")) reduction = "dev";
  KX_TRY(out.AppendAll({reduction, "/", coder}));
  KX_TRY(AppendCoderVariant(params, out));
  MakeLower(out.span());
  return kOk;
}

u32 GetWaitPeriod(const ParamContainer& params, u32 sample_rate) {
  constexpr u32 kStepsPerSecond = 5;
  // One step of the factor is a fifth of a second, and the added 2 rounds to the nearest sample.
  // Factor 2 at 22050 Hz gives 44102 / 5 = 8820.
  return (control::kWaitFactor.Get(params) * sample_rate + kStepsPerSecond / 2) / kStepsPerSecond;
}

ErrorCode UpdateWaitFactor(ParamContainer& params, const MarkerT& marker) {
  using control::kWaitFactor;
  if (marker.type == MARKER_SET_DEFAULT) return kWaitFactor.Reset(params);
  if (marker.type != MARKER_SET_WAIT_FACTOR) return kOk;
  if (!kWaitFactor.Accepts(marker.value())) return kSynthModule.Error(Reason::kValueRefused);
  return kWaitFactor.Propose(params, marker.value());
}

ErrorCode ParamGuard::Open(std::string_view name, std::string_view standard, Check check) {
  Close();
  // Set before the subscription is added, so this guard is not asked about its own standard value.
  if (!params_.Has(name)) KX_TRY(params_.ParamSetStr(name, standard));
  check_ = check;
  return subscription_.Add(name);
}

ErrorCode ParamGuard::ParamCheckChange(std::string_view, std::string_view value,
                                       bool& allow) const {
  const ErrorCode result = check_(value);
  allow = result.ok();
  return result;
}

}  // namespace kx::synth
