// An analysis request runs the pipeline only as far as the stage that would fill the linguistic
// database. In that stage's place the engine hands the application the text, where its units and
// bookmarks lie, and the settings at each of them.
#pragma once

#include "core/engine/engine_context.h"
#include "core/streams/stream.h"

namespace kx {

class TextAnalysis {
 public:
  explicit TextAnalysis(EngineContext& engine);

  // Finds the two stages in the current pipeline; kBadData for a pipeline without them.
  ErrorCode Prepare();
  size_t parser() const { return parser_; }
  size_t replaced_stage() const { return replaced_stage_; }

  // Before a stage is started, so that the readers see its input and not its output.
  ErrorCode OpenReaders(size_t stage, const StreamSite& site);
  void CloseReaders();

  // The next delivery counts as the first.
  void BeginRun() { first_ = true; }
  // Keeps the text that the parser is about to see; reference positions count in it.
  void CollectText();
  // Delivers the markers that have arrived. Only a lack of memory fails.
  ErrorCode GenAndSendTAInfo(bool& delivered);

 private:
  struct Batch {
    u32 record_count = 0;
    const MarkerT* text_unit = nullptr;  // the one whose text is delivered
    u32 text_position = 0;
    u32 text_length = 0;
  };

  Batch Survey(std::span<const MarkerT> markers) const;
  ErrorCode BuildRecords(std::span<const MarkerT> markers, const Batch& batch);
  ErrorCode ApplySetting(const MarkerT& marker);
  ErrorCode Send(AnalysisMessage message, const AnalysisBatch& batch) const;

  EngineContext& engine_;
  size_t parser_ = 0;
  size_t replaced_stage_ = 0;
  bool first_ = true;
  TextReader text_in_;
  MarkerReader markers_in_;
  mrblstring translated_text_;
  mrblstring unit_text_;
  Vector<KX_TAINFO> records_;
};

}  // namespace kx
