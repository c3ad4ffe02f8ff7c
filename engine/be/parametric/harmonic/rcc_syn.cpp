/*
 * Runs the two vocoder stages as one synthesiser: each frame's input becomes harmonics, and the
 * harmonics become PCM. Both stages and the buffers between them live in one heap object, which
 * exists only after a successful init_Synthesis. The samples handed out belong to that object.
 */
#include "be/parametric/harmonic/rcc_syn.h"

#include "be/parametric/harmonic/mrcc2rr/mrcc2rr.h"
#include "be/parametric/harmonic/prmblk.h"
#include "be/parametric/harmonic/rr2pcm/rr2pcm.h"
#include "be/parametric/synth_module.h"

namespace kx {
namespace {

using harmonic::Status;

ErrorCode ToErrorCode(Status status) {
  if (status == Status::kOk) return kOk;
  // Every failure other than lack of memory is reported as kNullArgument, including an unsupported
  // rate or a missing table.
  return tts_kx_SynthBet3Module.Error(status == Status::kNoMemory ? Reason::kOutOfMemory
                                                                  : Reason::kNullArgument);
}

}  // namespace

struct RccSyn::Stages {
  explicit Stages(Heap heap) : rr2pcm(heap) {}

  Status Init(const MRCC_Param& param) {
    harmonic::PRMBLK props;
    KX_TRY_STATUS(props.ReadParameters(param));
    KX_TRY_STATUS(mrcc2rr.InitByProps(props.mrcc2rr));
    return rr2pcm.InitByProps(props.rr2pcm);
  }

  Status ProcessFrame(const MrccInput& input) {
    // The buffer is reused, so the last frame's harmonics must go first.
    harmonics.Reset();
    KX_TRY_STATUS(mrcc2rr.ProcessFrame(input, harmonics));
    return rr2pcm.ProcessFrame(harmonics, pcm);
  }

  harmonic::Mrcc2Rr mrcc2rr;
  harmonic::RrInput harmonics;
  harmonic::Rr2Pcm rr2pcm;
  harmonic::PcmOutput pcm;
};

RccSyn::RccSyn() = default;
RccSyn::~RccSyn() = default;

ErrorCode RccSyn::init_Synthesis(Heap heap, const MRCC_Param& param) {
  deinit_Synthesis();
  const Status status = stages_.Create(heap, heap).ok() ? stages_->Init(param) : Status::kNoMemory;
  // Tearing down on failure keeps the rule that stages_ is either fully initialised or empty.
  if (status != Status::kOk) deinit_Synthesis();
  return ToErrorCode(status);
}

void RccSyn::deinit_Synthesis() { stages_.Reset(); }

void RccSyn::reset_Synthesis() {
  if (stages_) stages_->rr2pcm.Reset();
}

ErrorCode RccSyn::SynthesisOneFrame(const MrccInput& input, std::span<const i16>& samples) {
  // Cleared first, so a failed call leaves an empty span.
  samples = {};
  KX_TRY(ToErrorCode(stages_ ? stages_->ProcessFrame(input) : Status::kUnsupported));
  samples = stages_->pcm.samples();
  return kOk;
}

i32 RccSyn::GetEnergy(const MrccInput& input) const {
  return stages_ ? stages_->mrcc2rr.GetEnergy(input) : 0;
}

}  // namespace kx
