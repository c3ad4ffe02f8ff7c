// The rewriting stage, open for American English.
#pragma once

#include <gmock/gmock.h>

#include "fe/normalise/rewrite/ttteg.h"
#include "tests/support/stage_harness.h"

namespace kx::test {

inline const std::string kText = "application/x-kalimorix-rettt+text";
inline const std::string kBinary = "application/x-kalimorix-rettt+bin";

inline std::string RuleText(const std::string& rules, const std::string& header = "language=*") {
  return "[header]\n" + header + "\n[data]\n" + rules;
}

inline std::string Tn(const std::string& type) { return "\x1b\\tn=" + type + "\\"; }

class Rewriter : public StageHarness {
 public:
  // The language is set before the stage opens, and rule sets are matched against it.
  Rewriter() {
    EXPECT_OK(params().ParamSetStr("langcode", "ENU"));
    Reopen();
  }

  // Without any rule set.
  void Reopen() {
    // Closing first drops the rules loaded so far, and clearing the log leaves only the events of
    // what follows.
    CloseStages();
    EXPECT_OK(AddStage(tts_kx_ttteg_GetInterface));
    log.Clear();
  }

  // Each load overwrites the handle, so only the set loaded last can be unloaded through it.
  ErrorCode Load(const ResourceRequest& request) {
    return stage().Call(&ComponentInterface::ResourceLoad, request, loaded);
  }
  ErrorCode LoadText(std::string_view text, std::string_view name = "") {
    return Load({kText, name, AsBytes(text)});
  }

  // A failed request is recorded and the test goes on with whatever text came out.
  std::string Rewritten(std::string_view text) {
    EXPECT_OK(RunText(text));
    return TakeText();
  }

  SafeHandle loaded;
};

}  // namespace kx::test
