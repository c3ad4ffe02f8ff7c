// The frame of a stage that stands behind the word parser and rewrites one sentence at each call:
// all the text and markers that its input streams hold.
#pragma once

#include "common/runtime/component.h"
#include "core/streams/stream_opener.h"
#include "fe/core/depes_client/rule_engine.h"
#include "fe/support/dictionaries.h"

namespace kx {

class SentenceRewritingStage : public Component {
 public:
  // After a failure nothing is written and the input stays unread.
  ErrorCode Process(SafeHandle lingdb, ProcessResult& result);

 protected:
  struct Rewritten {
    const mrblstring* text = nullptr;
    std::span<const MarkerT> markers;
  };

  using Component::Component;
  ~SentenceRewritingStage() = default;

  // The streams, the rule engine and the front end's dictionaries.
  ErrorCode OpenServices();
  // There is some text, with or without a terminator, and at least one marker.
  virtual ErrorCode Rewrite(std::string_view text, std::span<const MarkerT> markers,
                            Rewritten& rewritten) = 0;

  TextStreams streams_{log()};
  RuleEngine rules_;
  Dictionaries dictionaries_;
};

}  // namespace kx
