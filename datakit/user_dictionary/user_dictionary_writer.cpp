/*
 * Collects dictionary entries in a compact store, which Write() turns into bytes. The public
 * adders choose the kind of entry and prepare its content, then end in Add(), which checks key and
 * language and returns the writer for chaining. Entries are filed by key alone, so a later one
 * replaces an earlier one of either kind.
 */
#include "datakit/user_dictionary/user_dictionary_writer.h"

#include <stdexcept>

#include "common/runtime/voice_parameters.h"
#include "common/text/utf8_convert.h"
#include "fe/user_dictionary/entry_format.h"
#include "interfaces/fe_udwl.h"

namespace kx::datakit {

UserDictionaryWriter& UserDictionaryWriter::Text(const std::string& key, const std::string& text,
                                                 const std::string& language) {
  return Add(key, udct::kText, language, text);
}

UserDictionaryWriter& UserDictionaryWriter::Pinyin(const std::string& key,
                                                   const std::string& pinyin) {
  const std::string mark(kUdctPinyinMark);
  return Text(key, mark + pinyin + mark);
}

UserDictionaryWriter& UserDictionaryWriter::Transcription(const std::string& key,
                                                          const std::string& phonemes,
                                                          const std::string& language) {
  return Add(key, udct::kTranscription, language, phonemes);
}

UserDictionaryWriter& UserDictionaryWriter::Add(const std::string& key, char kind,
                                                const std::string& language,
                                                const std::string& content) {
  // UTF-16 never needs more units than UTF-8 needs bytes, so this is room enough: "北大" has 6 bytes
  // and 2 units. The surplus is cut off below.
  std::u16string units(key.size(), u'\0');
  const Conversion converted = tts_kx_utf8_Utf8ToUtf16(key, units);
  if (key.empty() || converted.code.failed()) throw std::invalid_argument("bad key: " + key);
  if (!language.empty() && language.size() != kLanguageCodeLength)
    throw std::invalid_argument("bad language: " + language);
  units.resize(converted.produced);
  // An empty language still leaves both separators, so the content stays the third field.
  store_.entries[units] =
      std::string{kind, udct::kSeparator} + language + udct::kSeparator + content;
  return *this;
}

}  // namespace kx::datakit
