// What the dictionary service knows of a language's characters: which are punctuation, how they
// make tokens, and their canonical forms.
#pragma once

#include "common/base/byte_reader.h"
#include "common/base/mrblstring.h"
#include "common/sentence/sentence.h"

namespace kx {

// `listed` are the language's punctuation characters; without any, those of Unicode count.
bool StartsWithPunctuation(std::string_view text, std::string_view listed);

// Puts the basic tokens of the sentence text in front of its token list.
ErrorCode CreateBasicTokens(const Sentence& sentence, std::span<const MarkerT> markers,
                            std::string_view punctuation);

// `map` is pairs of a character and its canonical form, sorted; any other character goes to lower
// case. Bytes that are no UTF-8 stay.
ErrorCode AppendCanonical(std::string_view text, PackedArray<u32> map, mrblstring& out);

}  // namespace kx
