/*
 * Takes all the text and markers waiting on the input streams, has the derived class's Rewrite
 * turn them into a new sentence, and writes that out before it consumes the input. Text that comes
 * without markers is copied through unchanged, and a call without text is left to the streams' own
 * handling.
 */
#include "fe/wordparsers/stage/sentence_rewriting.h"

#include "fe/support/cross_language.h"

namespace kx {

ErrorCode SentenceRewritingStage::OpenServices() {
  KX_TRY(streams_.ObjOpen(rsrc()));
  KX_TRY(rules_.Open(rsrc()));
  return dictionaries_.Open(rsrc());
}

ErrorCode SentenceRewritingStage::Process(SafeHandle, ProcessResult& result) {
  result = RESULTS_FULL;
  const std::string_view text = streams_.text_in.Peek();
  const std::span<const MarkerT> markers = streams_.markers_in.Peek();
  if (text.empty()) {
    KX_TRY(streams_.ProcessWithoutText(result));
    if (IsCrossLanguagePipeline(params())) result = RESULTS_FULL;
    return kOk;
  }
  if (markers.empty()) return streams_.text_out.CopyFrom(streams_.text_in);

  Rewritten rewritten;
  KX_TRY(Rewrite(text, markers, rewritten));
  KX_LOG(log(), kLogDetail, "Final Sentence \"%s\"", rewritten.text->CStr());
  const std::string_view terminated(rewritten.text->CStr(), rewritten.text->size() + 1);
  KX_TRY(streams_.text_out.Write(terminated));
  KX_TRY(streams_.markers_out.Write(rewritten.markers));
  KX_TRY(streams_.text_in.Consume(text.size()));
  KX_TRY(streams_.markers_in.Consume(markers.size()));
  // The new size counts the terminating NUL: 10 bytes read and a text of 12 bytes written give 13
  // - 10 = 3.
  return rules_.AddInsertedBytes(InsertedBytes::kRunning,
                                 i64(terminated.size()) - i64(text.size()));
}

}  // namespace kx
