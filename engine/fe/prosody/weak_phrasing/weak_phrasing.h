// The phrasing method for Mandarin: a CRF model finds the weak boundaries, and punctuation phrasing
// then decides which boundaries are strong.
#pragma once

#include "common/runtime/component.h"
#include "fe/core/crf/crf.h"
#include "fe/prosody/weak_phrasing/punctuation_phrasing.h"
#include "fe/support/dictionaries.h"

namespace kx::prosody {

enum class DocumentClass { kNone = 0, kJoyful = 1, kDidactic = 2, kNeutral = 3 };

// That of the first word that has one.
DocumentClass tts_kx_getDocumentClass(std::span<const WeakWord> words);

// Adds the numbers of the syllables' tones, as in "3-4", or "0" when there is none.
ErrorCode tts_kx_extractAndConvertTones(const Log& log, std::string_view phonemes, mrblstring& out);

class WeakPhrasing {
 public:
  explicit WeakPhrasing(const ResourceBundle& rsrc) : rsrc_(rsrc), log_(rsrc, kPhrasingModule) {}

  // Drops the data, and loads them anew if the setting "statbnd_include" asks for this method. The
  // model must exist; the rules and limits need not.
  ErrorCode Load(const Dictionaries& dictionaries);
  bool enabled() const { return model_.is_loaded(); }

  // Sets the words' boundaries; a step that fails leaves them as they are. In a `customised`
  // sentence the model is not asked. Otherwise the words lose their hyphens, and those texts last
  // until the next call.
  void Process(std::span<WeakWord> words, bool customised);

 private:
  static constexpr size_t kMaxClassLimits = 10;
  using ClassLimits = std::array<u16, kMaxClassLimits>;  // 0: not set

  ErrorCode BuildName(const char* file, mrblstring& name) const;
  ErrorCode LoadModel();
  ErrorCode LoadRules();
  ErrorCode LoadLimits(const Dictionaries& dictionaries);
  PhraseLimits LimitsFor(DocumentClass document_class) const;

  ErrorCode CrfWeakPhrasing(std::span<WeakWord> words);
  ErrorCode Observe(WeakWord& word, mrblstring& joined, mrblstring& line) const;
  void IgnoreFailure(ErrorCode result) const;

  const ResourceBundle& rsrc_;
  Log log_;
  CrfModel model_{rsrc_};
  SpRules rules_{rsrc_.heap};
  ClassLimits joyful_{};
  ClassLimits didactic_{};
  ClassLimits neutral_{};
  PunctuationPhrasing punctuation_{rsrc_.heap, log_, rules_};
  Vector<mrblstring> joined_{rsrc_.heap};
  Vector<mrblstring> lines_{rsrc_.heap};
  Vector<mrblstring> labels_{rsrc_.heap};
};

}  // namespace kx::prosody
