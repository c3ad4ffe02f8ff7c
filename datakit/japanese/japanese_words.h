// Entries of the Japanese parser's dictionaries "word" and "char", keyed in Shift-JIS.
//
//   JapaneseWords words;
//   words.Add("猫", {{"001", "neko", 300}});
//   words.AddChar("Ａ", "ei");
//   words.WriteTo(language);   // a DictionaryWriter
#pragma once

#include <map>
#include <string>
#include <vector>

#include "datakit/dictionary_writer.h"

namespace kx::datakit {

// Code page 932, for what it can write.
std::string ToShiftJis(const std::string& utf8);

class JapaneseWords {
 public:
  struct Reading {
    std::string pos;
    std::string pron;
    int cost = 0;
  };

  // An entry of "word" for `surface`, in UTF-8. `domains` lists the text-normalisation types that
  // it serves (empty: any). The parser stops at a start on the first word that it finds unless
  // the word lists the longer lengths (in characters) to try: `lengths` gives them, or else they
  // are those of the words that begin with this one.
  JapaneseWords& Add(const std::string& surface, const std::vector<Reading>& readings,
                     const std::string& domains = "", const std::string& lengths = "");
  // An entry of "char": the reading of one character for spelling and Latin text, and a word of
  // its own.
  JapaneseWords& AddChar(const std::string& character, const std::string& reading,
                         const std::string& pos = "026", const std::string& alphanumeric = "");

  // One entry of a dictionary: "word" or "char".
  struct Line {
    std::string dictionary;
    std::string key;  // in Shift-JIS
    std::vector<std::string> fields;
  };
  std::vector<Line> Lines() const;
  void WriteTo(DictionaryWriter& language) const;

 private:
  struct Entry {
    std::string surface;
    std::vector<Reading> readings;
    std::string domains;
    std::string lengths;
  };
  std::vector<Entry> words_;
  std::vector<std::pair<std::string, std::vector<std::string>>> characters_;
};

}  // namespace kx::datakit
