// Rewrites phonetic input in the XTS and IPA alphabets into the engine's own. The dictionaries
// "xts_" and "ipa_", each followed by the language code, map short pieces of it to phonemes.
#pragma once

#include "fe/input/blocks/data_container.h"
#include "fe/support/dictionaries.h"

namespace kx {

// The dictionary of one alphabet, in the language that was last chosen.
class AlphabetDictionary {
 public:
  AlphabetDictionary(const ResourceBundle& rsrc, const Dictionaries& service,
                     std::string_view prefix)
      : params_(*rsrc.paramc), service_(service), prefix_(prefix), name_(rsrc.heap) {}

  // A language may lack the dictionary.
  ErrorCode SetLanguage(std::string_view language);

  // The length of the longest known piece with which `text` begins, or 0. Its phonemes last until
  // the service's next look-up.
  size_t FindLongestMatch(std::string_view text, std::string_view& phonemes) const;
  // Nothing, unless known pieces cover all of the text.
  ErrorCode Rewrite(std::string_view text, mrblstring& phonemes) const;

 private:
  size_t FindLongestMatchIn(DctSource source, std::string_view text,
                            std::string_view& phonemes) const;

  const ParamContainer& params_;
  const Dictionaries& service_;
  std::string_view prefix_;
  mrblstring name_;
  bool exists_ = false;
};

class PhoneticRewriter {
 public:
  explicit PhoneticRewriter(const ResourceBundle& rsrc)
      : rsrc_(rsrc),
        xts_(rsrc, service_, "xts_"),
        ipa_(rsrc, service_, "ipa_"),
        phonemes_(rsrc.heap) {}

  // Also after a change of language.
  ErrorCode ObjOpen();
  // Rewrites the regions of the output sentence, following its changes of language.
  ErrorCode RewritePhonTextInQzp(DataContainer& data);

 private:
  ErrorCode SetLanguage(std::string_view language);
  ErrorCode FollowLanguageMarker(std::string_view value);
  const AlphabetDictionary* DictionaryFor(const IntMarkerT& marker) const;
  ErrorCode RewriteRegion(DataContainer& data, size_t opener, const AlphabetDictionary& dictionary);

  const ResourceBundle& rsrc_;
  Dictionaries service_;
  AlphabetDictionary xts_;
  AlphabetDictionary ipa_;
  mrblstring phonemes_;
};

}  // namespace kx
