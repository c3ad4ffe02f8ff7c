// The engine spells a word that its dictionary lacks, so the dictionary gets the forms that follow
// by rule from the words it has: plurals, possessives, verb forms, adverbs and a few more.
#pragma once

#include <map>
#include <string>

namespace kx::samples {

// Transcriptions by word. None that is there is changed.
void AddRegularForms(std::map<std::string, std::string>& words);

}  // namespace kx::samples
