// Writes the dictionary files that the dictionary service reads (docs/formats/dictionary.md).
//
//   DictionaryWriter language;
//   language.Setting("esctn", "date|time|spell");
//   language["g2p"].AddFields("cat", {"'k@t", "N"});
//   Bytes file = language.Finish();
#pragma once

#include <map>
#include <string>
#include <vector>

#include "datakit/byte_writer.h"

namespace kx::datakit {

class SubDictionaryWriter {
 public:
  // Keys are 1 to 255 bytes of any value. The entries of a key keep the order in which they are
  // added, and hold no NUL.
  SubDictionaryWriter& Add(const std::string& key, const std::string& entry);
  // An entry of these fields, each followed by the separator.
  SubDictionaryWriter& AddFields(const std::string& key, const std::vector<std::string>& fields);

  // A tab, unless it is set before the first entry is added.
  char separator() const { return separator_; }
  SubDictionaryWriter& SetSeparator(char separator);

  Bytes Finish() const;

 private:
  char separator_ = '\t';
  std::map<std::string, std::string> values_;  // the key's entries, each with its NUL
};

class DictionaryWriter {
 public:
  // The sub-dictionary of this name, made at its first use. Those of the system data and the
  // language-identification data have a "C" at the end of their names.
  SubDictionaryWriter& operator[](const std::string& name) { return sub_dictionaries_[name]; }

  // Adds a value to a key of the front-end configuration "fecfg".
  DictionaryWriter& Setting(const std::string& key, const std::string& value);
  DictionaryWriter& DataBlock(const std::string& name, Bytes content);
  // The characters whose canonical form under this name is not their lower case.
  DictionaryWriter& CanonicalMap(const std::string& name, const std::map<char32_t, char32_t>& map);

  Bytes Finish() const;

 private:
  std::map<std::string, SubDictionaryWriter> sub_dictionaries_;
  std::map<std::string, Bytes> blocks_;
};

}  // namespace kx::datakit
