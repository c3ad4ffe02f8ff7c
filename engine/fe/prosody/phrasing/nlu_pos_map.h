// Brings the parts of speech that words carry in their annotations into the back end's tag set.
//
// The setting "nluposmap" switches it on. "nluposmapcounter" gives the number of the settings
// "nluposmap0", "nluposmap1", ..., each with a list of tags ("NN|NNS") and then their target.
#pragma once

#include "common/base/mrblmap.h"
#include "common/runtime/log.h"
#include "common/sentence/sentence.h"
#include "fe/support/dictionaries.h"

namespace kx::prosody {

class NluPosMap {
 public:
  NluPosMap(Heap heap, const Log& log) : log_(log), targets_(heap) {}

  ErrorCode Load(const Dictionaries& dictionaries);

  // Rewrites LD_W_POS where it is not one of the back end's one-byte tags yet.
  ErrorCode hlp_setNLUPOSMappings(const Sentence& sentence) const;

 private:
  ErrorCode AddTags(std::string_view tags, std::string_view target);
  ErrorCode MapWord(Word word) const;

  Log log_;
  bool enabled_ = false;
  mrblmap<mrblstring, mrblstring> targets_;
};

}  // namespace kx::prosody
