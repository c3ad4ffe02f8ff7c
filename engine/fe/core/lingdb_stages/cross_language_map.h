// Owns the shared object "CLM" and the rules that it works with.
#pragma once

#include "common/datafiles/riff_reader.h"
#include "common/runtime/shared_object.h"
#include "interfaces/clm.h"

namespace kx {

class CrossLanguageMap {
 public:
  explicit CrossLanguageMap(const ResourceBundle& rsrc) : rsrc_(rsrc) {}

  ErrorCode Open();
  ErrorCode Close();
  // Takes the rules of the current language, of which there may be none.
  ErrorCode LoadRules();

  bool has_rules() const { return !rules_.empty(); }
  ErrorCode Convert(std::string_view language, std::string_view symbols,
                    std::span<char> out) const {
    return object_.Call(&ICLM::ConvertTranscription, language, symbols, out);
  }

 private:
  ErrorCode ReadChunk(mrblriff_reader& riff, std::string_view language);
  ErrorCode ReadPlainData(std::string_view name);
  void UnloadRules();

  const ResourceBundle& rsrc_;
  DetachedData chunk_;
  BrokerData plain_data_;
  ByteSpan rules_;  // in one of the two
  OwnedObject<ICLM> object_;
  ObjectRegistration registration_;
};

}  // namespace kx
