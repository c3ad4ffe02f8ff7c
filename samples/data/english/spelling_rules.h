// Reads the letter-to-sound rules of the Debian package whose pronouncing dictionary leaves out
// the words that these rules read right. For each letter, a tree of questions about the three
// letters on either side leads to the phonemes that the letter stands for:
//
//   (a ((n.name is r) ((p.p.name is h) (((aa1 0.9) (ih1 0.1) aa1)) ...) ...) ...)
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kx::samples {

struct SExpression;

class SpellingRules {
 public:
  explicit SpellingRules(const std::filesystem::path& path);

  // The word as a line of the pronouncing dictionary, ("abridging" nil (((ax) 0) ((b r ih) 1) ((jh
  // ih ng) 0))), where the rules read it as a word list has it, without stress: "AH B R IH JH IH
  // NG". Empty where they read it otherwise, or where it has a character that no rule is for.
  std::string Entry(const std::string& word, std::string_view listed) const;
  // The phonemes of each letter of a word in "a" to "z", with their stress; empty for another word.
  std::vector<std::vector<std::string>> PhonemesByLetter(const std::string& word) const;

 private:
  struct Node {
    int offset = 0;  // of the letter asked about, from -3 to 3
    char letter = 0;
    int yes = 0, no = 0;                // the nodes that follow, by index
    std::vector<std::string> phonemes;  // of a leaf, with their stress: "k" "s", "ae1"
  };

  int ReadTree(const SExpression& tree);
  std::vector<std::string> Phonemes(const std::string& word) const;

  std::vector<Node> nodes_;
  int roots_[26] = {};  // by letter; 0 for none, as node 0 is never a root
};

}  // namespace kx::samples
