// Writes the word parser's data file, form "PPWO": how the words of a language are found.
//
//   install.AddData("pp/word/parser/enu", WordBreaks().Write());   // at blanks
//   install.AddData("pp/word/parser/mnc", AsianWordBreaks("pp/wparser_dag").Write());
#pragma once

#include "datakit/riff_writer.h"
#include "fe/input/word/word_format.h"
#include "interfaces/markers.h"

namespace kx::datakit {

struct WordBreaks {
  struct Symbol {
    TypeOfInput type;
    std::string pattern;
  };
  // Gives the type `result` to a region of the type `anchor` and to its neighbours of the listed
  // types: all those on the left and right, or without a right list the next one.
  struct Merge {
    TypeOfInput anchor;
    TypeOfInput result;
    std::vector<u16> left = {}, right = {}, next = {};
    bool once = false;  // the anchor is the sentence's first region
  };

  bool asian = false;          // written without blanks between words
  std::string implementation;  // the component that finds them then, such as "pp/wparser_dag"
  std::vector<Symbol> symbols = {};
  std::vector<Merge> merges = {};

  Bytes Write(const RiffOptions& options = {}) const;
};

// With patterns that take Han, kana and Thai as native text, and a rule that keeps Latin words with
// the blanks between them in one region.
WordBreaks AsianWordBreaks(std::string implementation);

}  // namespace kx::datakit
