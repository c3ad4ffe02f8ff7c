// Hands out the transcription of a phonetic region word by word, in the internal phoneme code.
#pragma once

#include "common/runtime/log.h"
#include "common/runtime/shared_object.h"
#include "fe/pronunciation/words/pronunciation.h"
#include "interfaces/phonmap.h"

namespace kx::words {

class PhoneticInput {
 public:
  PhoneticInput(const Log& log, Heap heap) : log_(log), phonemes_(heap), mapped_(heap) {}

  // In a pipeline without a phoneme map, transcriptions are in the internal code already.
  ErrorCode Open(const ResourceBundle& rsrc);

  // An empty `language` is the voice's own.
  void Start(std::string_view transcription, std::string_view language);
  bool empty() const { return rest_.empty(); }
  ErrorCode AddNextWord(Pronunciation& out);

 private:
  std::string_view TakeWord();
  ErrorCode AddSymbol(std::string_view symbol);

  const Log& log_;
  SharedObject<IPhonmap> map_;
  std::string_view rest_;
  std::string_view language_;
  mrblstring phonemes_;
  mrblstring mapped_;
};

}  // namespace kx::words
