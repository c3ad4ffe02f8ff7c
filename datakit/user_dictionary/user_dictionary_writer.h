// Builds a user dictionary, the resource "application/cdct-bin-dictionary". All texts are UTF-8,
// and a language is a code of three letters.
//
//   UserDictionaryWriter().Text("北大", "北京大学").Transcription("NASA", "'nA.s@", "enu").Write()
#pragma once

#include "datakit/objects/compact_store.h"

namespace kx::datakit {

class UserDictionaryWriter {
 public:
  UserDictionaryWriter& Text(const std::string& key, const std::string& text,
                             const std::string& language = "");
  UserDictionaryWriter& Pinyin(const std::string& key, const std::string& pinyin);
  UserDictionaryWriter& Transcription(const std::string& key, const std::string& phonemes,
                                      const std::string& language = "");

  Bytes Write() const { return WriteCompactStore(store_); }

 private:
  UserDictionaryWriter& Add(const std::string& key, char kind, const std::string& language,
                            const std::string& content);

  CompactStore store_;
};

}  // namespace kx::datakit
