// Checks, and on request repairs, the word annotations on which the back ends rely: prominence,
// stress marks, annotation strings and phrase records.
#pragma once

#include "common/base/heap.h"
#include "common/sentence/sentence.h"

namespace kx {

struct Inconsistency {
  RecordId record = kNoRecord;
  std::string_view text;
};

// `reported` receives the first problem, or the last stress mark that cannot be placed safely.
ErrorCode CheckSentence(const Sentence& sentence, u32 checks, u32 repairs, Heap heap,
                        Inconsistency& reported);

}  // namespace kx
