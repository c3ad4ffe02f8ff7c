// What the two stages that join units read from the parameters, and how they guard them.
#pragma once

#include "be/controls.h"
#include "be/voice_choice.h"
#include "common/dsp/synth_module.h"
#include "common/runtime/voice_parameters.h"
#include "interfaces/markers.h"

namespace kx::synth {

inline constexpr Control kWordsPerMinute{"wordspermin", 1, std::numeric_limits<i32>::max(), 200};

// "synth/<name>/[<fecfg>/]<reduction>/<coder>/<variant of the coder>", in small letters.
ErrorCode CreateBrokerString(const ParamContainer& params, std::string_view name,
                             VoiceVariant variant, mrblstring& out);

// The samples of silence behind a sentence.
u32 GetWaitPeriod(const ParamContainer& params, u32 sample_rate);

// Obeys SET_WAIT_FACTOR and SET_DEFAULT. A factor out of range is kValueRefused.
ErrorCode UpdateWaitFactor(ParamContainer& params, const MarkerT& marker);

// Refuses the values of one parameter for which a check fails. Its users read the parameter when
// they need it, under the container's lock, and so share no state with the application's thread.
class ParamGuard {
 public:
  using Check = ErrorCode (*)(std::string_view value);

  explicit ParamGuard(const ResourceBundle& rsrc)
      : params_(*rsrc.paramc), subscription_(rsrc, this) {}

  // An unset parameter is given the standard value. `name` must last until Close.
  ErrorCode Open(std::string_view name, std::string_view standard, Check check);
  ErrorCode Open(const Control& control, Check check) {
    return Open(control.name, tts_kx_QZ_itoa(control.standard), check);
  }
  template <const Control& kControl>
  ErrorCode OpenForRange() {
    return Open(kControl, [](std::string_view value) {
      return kControl.Accepts(tts_kx_QZ_atoi(value)) ? kOk
                                                     : kSynthModule.Error(Reason::kValueRefused);
    });
  }
  void Close() { subscription_.Clear(); }

  ErrorCode ParamCheckChange(std::string_view name, std::string_view value, bool& allow) const;
  ErrorCode ParamLearnChange(std::string_view, std::string_view) const { return kOk; }

 private:
  ParamContainer& params_;
  Check check_ = nullptr;
  ParamSubscription subscription_;
};

}  // namespace kx::synth
