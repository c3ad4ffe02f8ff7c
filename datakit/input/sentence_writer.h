// Writes the sentence parser's data file, form "PPSE": where the sentences of a language end.
//
//   SentenceEnds ends;
//   ends.After(R"([.!?]+(?=\s))")                   // the sentence ends behind the match,
//       .Before(R"(\n\s*\n)")                       // before it,
//       .AtGroup(1, R"(:(\s+)[A-Z])")               // or where one of its groups begins
//       .After(R"(:(?=\s+$))", SentenceEnds::kAtPortionEnd)
//       .PhraseBoundaries(",;:");
//   install.AddData("pp/sent/parser/enu", ends.Write());
//
// Text arrives in pieces, and a match that the end of a piece cuts is sure to be found only when
// no more than four of its characters came with that piece: keep patterns short. No sentence ends
// just behind a word with a period that the language's dictionary "neosnbs" lists.
#pragma once

#include "datakit/riff_writer.h"
#include "fe/input/sentence/sentence_format.h"

namespace kx::datakit {

class SentenceEnds {
 public:
  // A portion of text ends where the type of input changes or a prompt stands; "$" matches there.
  enum Scope { kInRunningText, kAtPortionEnd };

  SentenceEnds& After(std::string pattern, Scope scope = kInRunningText) {
    return Rule(kEndAfterMatch, std::move(pattern), scope);
  }
  SentenceEnds& Before(std::string pattern, Scope scope = kInRunningText) {
    return Rule(kEndBeforeMatch, std::move(pattern), scope);
  }
  SentenceEnds& AtGroup(u16 group, std::string pattern, Scope scope = kInRunningText);

  // The characters behind which an over-long sentence is best cut.
  SentenceEnds& PhraseBoundaries(std::string characters);
  // What an abbreviation begins behind; a blank unless this says otherwise.
  SentenceEnds& AbbreviationsBeginBehind(BackScanMode mode);

  Bytes Write(const RiffOptions& options = {}) const;

 private:
  struct Row {
    u16 selector;
    std::string pattern;
  };

  SentenceEnds& Rule(u16 selector, std::string pattern, Scope scope);

  std::vector<Row> rules_;
  std::vector<std::size_t> running_text_;
  std::vector<std::size_t> portion_end_;
  std::string phrase_boundaries_;
  BackScanMode back_scan_mode_ = BackScanMode::kBlank;
};

// Sentences end at ".", "!" and "?" before a blank, closing quotes and brackets included, at the
// marks of East Asian text, and at an empty line.
SentenceEnds StandardSentenceEnds();

}  // namespace kx::datakit
