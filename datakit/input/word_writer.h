// Writes the word parser's data file, form "PPWO": how the words of a language are found.
//
//   install.AddData("pp/word/parser/enu", WordBreaks().Write());   // at blanks
#pragma once

#include "datakit/riff_writer.h"
#include "fe/input/word/word_format.h"

namespace kx::datakit {

struct WordBreaks {
  bool asian = false;          // written without blanks between words
  std::string implementation;  // the component that finds them then, such as "pp/wparser_dag"

  Bytes Write(const RiffOptions& options = {}) const;
  // For a file with further chunks.
  void WriteChunk(RiffWriter& riff) const;
};

}  // namespace kx::datakit
