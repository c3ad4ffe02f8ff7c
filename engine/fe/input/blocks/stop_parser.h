// How the sentence and word parsers answer the process loop when a step has produced nothing.
#pragma once

#include "core/streams/stream_opener.h"
#include "fe/input/blocks/parser_setup.h"

namespace kx {

// Waiting for input is no failure, except in a cross-language pipeline, where none can come. Any
// other reason ends the output.
inline ErrorCode StopParser(ErrorCode why, bool cross_language, StreamOpener& streams,
                            ProcessResult& result) {
  if (why.Is(kNeedMoreInput)) {
    result = RESULTS_NONE_NEED_MORE_INPUT;
    return cross_language ? why : kOk;
  }
  result = RESULTS_FULL;
  const ErrorCode closed = streams.CloseOutStreamsOnly();
  return why.Is(kAllInputProcessed) ? closed : why;
}

}  // namespace kx
