// The language's dictionary file: words, characters, abbreviations and the front end's settings.
#pragma once

#include "datakit/byte_writer.h"
#include "samples/data/english/lexicon.h"

namespace kx::samples {

datakit::Bytes WriteDictionary(const Lexicon& lexicon);
// The data shared by all languages; of American English, how it reads phonetic input in IPA.
datakit::Bytes WriteSystemDictionary();

}  // namespace kx::samples
