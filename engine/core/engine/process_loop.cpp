// The scheduler. What a stage has produced goes downstream at once. When a stage needs more input,
// or the last one has run, the nearest stage upstream that has more to give runs next, and without
// one the first stage, on new input.
#include "core/engine/request.h"

namespace kx {
namespace {

const char* NameOf(ProcessResult result) {
  constexpr const char* RESULTS_STR[] = {
      "RESULTS_NONE_NEED_MORE_INPUT", "RESULTS_FULL", "RESULTS_PARTIAL", "RESULTS_PIPELINE_RESET",
      "RESULTS_NONE_NEED_MORE_TIME",  "UNKNOWN1",     "UNKNOWN2"};
  return RESULTS_STR[std::min<size_t>(result, std::size(RESULTS_STR) - 1)];
}

}  // namespace

ErrorCode Request::Run() {
  while (!finished_) KX_TRY(Step(std::nullopt));
  return kOk;
}

ErrorCode Request::RunSlice(bool only_drain, bool& delivered) {
  output_.AllowOneBuffer();
  const ErrorCode result = output_.PutOutput();
  delivered = output_.allowance_used();
  if (result.failed() || delivered || only_drain) return result;
  if (analysis_) analysis_->BeginRun();
  return Step(std::nullopt);
}

ErrorCode Request::RunNested() {
  if (!in_process_ || output_.allowance_used()) return kOk;
  const size_t caller = current_;
  ErrorCode result;
  do {
    result = Step(caller);
  } while (result.ok() && current_ != caller);
  KX_LOG(log(), kLogCalls, "Returning to Process for %s", pipeline()[caller].name().CStr());
  current_ = caller;
  return result;
}

// Calls the current stage, when it is to be called, and chooses the one that runs next.
ErrorCode Request::Step(Caller caller) {
  KX_TRY(CheckProgress());
  if (has_begun_switch()) return CompleteSwitch();
  if (analysis_ && current_ == analysis_->replaced_stage() && !caller) return Analyse();
  if (IsToBeCalled(caller)) KX_TRY(CallStage());
  return MoveOn(caller);
}

// Not the caller of a nested loop, which is running already, nor a stage that waits for a switch:
// that one runs again on the new pipeline.
bool Request::IsToBeCalled(Caller caller) const {
  return current_ != caller && !stages_[current_].awaits_switch();
}

// A stage that has produced something hands it downstream; the last one hands it to the
// application. Otherwise, and after that, the scheduler goes upstream.
ErrorCode Request::MoveOn(Caller caller) {
  const ProcessResult result = stages_[current_].result;
  if (result == RESULTS_NONE_NEED_MORE_TIME) return kOk;
  const bool has_produced = result != RESULTS_NONE_NEED_MORE_INPUT;
  if (has_produced && current_ + 1 < stages_.size()) {
    ++current_;
    return kOk;
  }
  if (has_produced && output_.is_open()) KX_TRY(output_.PutOutput());
  return GoUpstream(caller);
}

ErrorCode Request::CheckProgress() {
  if (engine_.state == TtsEgState::kStopping) {
    KX_LOG(log(), kLogNotice, "Speaking is interrupted");
    return kTtsEgModule.Error(Reason::kStopped);
  }
  if (buffers_seen_ != output_.buffers_delivered()) steps_ = 0;
  buffers_seen_ = output_.buffers_delivered();
  if (++steps_ <= engine_.loop_limit || engine_.loop_limit == 0) return kOk;
  return log().Fail(TtsEgEvent::kLoopLimit, Reason::kLoopLimit, {"loops", engine_.loop_limit});
}

ErrorCode Request::CallStage() {
  const mrblstring& name = pipeline()[current_].name();
  const bool is_analysed_parser = analysis_ && current_ == analysis_->parser();
  if (is_analysed_parser) analysis_->CollectText();

  ProcessResult& result = stages_[current_].result;
  KX_LOG(log(), kLogCalls, "Calling Process for %s", name.CStr());
  const ErrorCode code = CallProcess(result);
  if (engine_.sink.ObserveProcess != nullptr) {
    engine_.sink.ObserveProcess(engine_.user, name.CStr(), source_.lingdb, result);
  }
  DumpIfChanged(*engine_.lingdb_service.table(), source_.lingdb, name);
  KX_LOG(log(), kLogCalls, "Process for %s returned %s %x", name.CStr(), NameOf(result),
         code.value());
  if (code.Is(Reason::kStopped)) return code;
  KX_TRY(log().Report(code, TtsEgEvent::kProcessFailed, {"component", name, "qzerror", code}));

  if (is_analysed_parser && result == RESULTS_NONE_NEED_MORE_INPUT) return input_.Close();
  return result == RESULTS_PIPELINE_RESET && !analysis_ ? ConsiderSwitch() : kOk;
}

ErrorCode Request::CallProcess(ProcessResult& result) {
  const TimedScope timed(pipeline().statistics(), Pipeline::EntryOf(current_));
  const bool was_in_process = std::exchange(in_process_, true);
  result = RESULTS_NONE_NEED_MORE_INPUT;
  const ErrorCode code = pipeline()[current_].Process(source_.lingdb, result);
  in_process_ = was_in_process;
  return code;
}

// The step of the stage that an analysis takes the place of.
ErrorCode Request::Analyse() {
  bool delivered = false;
  KX_TRY(analysis_->GenAndSendTAInfo(delivered));
  if (delivered) steps_ = 0;
  // The parser may be done while the stages behind it still hold sentences.
  finished_ = AreFull(analysis_->parser(), current_);
  if (finished_) return kOk;
  const size_t last_but_one = stages_.size() - 2;
  if (last_but_one <= current_) return GoUpstream(std::nullopt);
  current_ = last_but_one;
  return kOk;
}

// To the nearest stage upstream that has more to give: there a switch that waits begins, and at the
// first stage the input goes on. A nested loop goes no further back than its caller.
ErrorCode Request::GoUpstream(Caller caller) {
  while (current_ > caller.value_or(0) && !stages_[current_].has_more()) --current_;
  const bool awaits_switch = stages_[current_].awaits_switch();
  if (caller) {
    // The pipeline cannot change under a stage that is running; the outer loop will see to it.
    if (awaits_switch) current_ = *caller;
    return kOk;
  }
  if (awaits_switch) KX_TRY(BeginSwitch());
  return current_ == 0 && stages_[0].result != RESULTS_PARTIAL ? FeedOrFinish() : kOk;
}

ErrorCode Request::FeedOrFinish() {
  if (input_.is_open()) {
    steps_ = 0;
    const ErrorCode fed = GetInputIntoStream();
    if (fed.failed() || fed.reason() != kEndOfInput) return fed.failed() ? fed : kOk;
  }
  finished_ = AreFull(0, stages_.size());
  return kOk;
}

bool Request::AreFull(size_t from, size_t to) const {
  return std::all_of(stages_.begin() + from, stages_.begin() + to,
                     [](const Stage& stage) { return stage.result == RESULTS_FULL; });
}

}  // namespace kx
