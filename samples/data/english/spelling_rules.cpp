/*
 * Predicts the phonemes of a word with one decision tree a letter, and turns them into a line of
 * the pronouncing dictionary if a given list agrees. The constructor parses the rules file into
 * nested lists and flattens the trees into one array of nodes. A lookup walks from the root of
 * each letter to a leaf, asking about neighbouring letters, and joins what the leaves hold. The
 * phonemes are then compared with the list and split into syllables.
 */
#include "samples/data/english/spelling_rules.h"

#include <algorithm>
#include <stdexcept>

#include "datakit/byte_writer.h"

namespace kx::samples {

// An atom, or a list of expressions.
struct SExpression {
  // Empty for a list, even for one without items.
  std::string atom;
  std::vector<SExpression> items;

  bool is_atom() const { return !atom.empty(); }
  // A missing item throws, so a damaged file stops the loading instead of being read past its end.
  // An atom has no items and throws as well.
  const SExpression& at(std::size_t index) const {
    if (index >= items.size()) throw std::runtime_error("the letter-to-sound rules are damaged");
    return items[index];
  }
};

namespace {

constexpr int kContext = 3;  // letters on either side
constexpr std::string_view kEpsilon = "_epsilon_";

// Comments run from ";" to the end of the line; a quote only marks a list as data.
SExpression Parse(std::string_view text) {
  // A stack of the lists not yet closed. The bottom one gathers the top level of the file and must
  // be the only one left at the end.
  std::vector<SExpression> open(1);
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c == ';') {
      // Stops on the line break itself, which the next turn skips as a blank.
      at = text.find('\n', at);
      if (at == std::string_view::npos) break;
    } else if (c == '(') {
      open.emplace_back();
      ++at;
    } else if (c == ')') {
      if (open.size() < 2) throw std::runtime_error("the letter-to-sound rules are unbalanced");
      // The list is moved out before pop_back destroys its place, then joins its parent, which is
      // the last one again.
      SExpression list = std::move(open.back());
      open.pop_back();
      open.back().items.push_back(std::move(list));
      ++at;
    } else if (std::isspace(static_cast<unsigned char>(c)) || c == '\'') {
      ++at;
    } else {
      const std::size_t end = text.find_first_of("() \t\r\n;", at);
      open.back().items.push_back({std::string(text.substr(at, end - at)), {}});
      at = end == std::string_view::npos ? text.size() : end;
    }
  }
  if (open.size() != 1) throw std::runtime_error("the letter-to-sound rules are unbalanced");
  return std::move(open.front());
}

// "p.p.name" asks about the second letter before.
int OffsetOf(std::string_view feature) {
  int offset = 0;
  for (; feature.size() > 2 && (feature[1] == '.'); feature.remove_prefix(2)) {
    offset += feature[0] == 'n' ? 1 : feature[0] == 'p' ? -1 : 0;
  }
  // The tree already stands for the letter itself, so an offset of 0 is refused. One beyond
  // kContext would reach outside the padding that PhonemesByLetter adds.
  if (feature != "name" || offset == 0 || std::abs(offset) > kContext) {
    throw std::runtime_error("the letter-to-sound rules ask about " + std::string(feature));
  }
  return offset;
}

// A vowel carries its stress: "ae1".
bool IsVowel(const std::string& phoneme) {
  return std::isdigit(static_cast<unsigned char>(phoneme.back()));
}

// The consonants that can begin an English syllable together.
bool IsOnset(const std::vector<std::string>& consonants) {
  static constexpr std::string_view kClusters[] = {
      "p r",  "b r",   "t r",   "d r",   "k r",   "g r",   "f r",   "th r", "sh r", "p l", "b l",
      "k l",  "g l",   "f l",   "s l",   "p y",   "b y",   "k y",   "g y",  "f y",  "m y", "v y",
      "hh y", "t w",   "d w",   "k w",   "g w",   "s w",   "th w",  "s p",  "s t",  "s k", "s m",
      "s n",  "s p r", "s t r", "s k r", "s p l", "s k w", "s k y", "s p y"};
  // Any consonant but "ng" can begin a syllable alone; several must match a cluster exactly.
  if (consonants.size() == 1) return consonants[0] != "ng";
  std::string joined;
  for (const std::string& consonant : consonants) joined += (joined.empty() ? "" : " ") + consonant;
  return std::ranges::find(kClusters, joined) != std::end(kClusters);
}

// Each syllable has one vowel, and takes the longest onset that it can from the consonants before.
std::string Syllabify(const std::vector<std::string>& phonemes) {
  std::vector<std::size_t> vowels;
  for (std::size_t i = 0; i < phonemes.size(); ++i) {
    if (IsVowel(phonemes[i])) vowels.push_back(i);
  }
  // Without a vowel there is no syllable, and Entry turns the word down.
  if (vowels.empty()) return {};
  std::vector<std::size_t> starts{0};
  for (std::size_t v = 1; v < vowels.size(); ++v) {
    std::size_t start = vowels[v];
    // Goes back from the vowel while the consonants still form an onset, and stops behind the
    // vowel before. In "ae1 b s t r ae0 k t" the second vowel is at 5; r, t r and s t r pass, b s
    // t r does not, so the syllable starts at 2 and "b" stays in the first.
    while (start > vowels[v - 1] + 1 && IsOnset({phonemes.begin() + std::ptrdiff_t(start) - 1,
                                                 phonemes.begin() + std::ptrdiff_t(vowels[v])})) {
      --start;
    }
    starts.push_back(start);
  }
  starts.push_back(phonemes.size());

  std::string syllables;
  for (std::size_t s = 0; s + 1 < starts.size(); ++s) {
    std::string names;
    char stress = '0';
    for (std::size_t i = starts[s]; i < starts[s + 1]; ++i) {
      std::string name = phonemes[i];
      if (IsVowel(name)) {
        // The dictionary's notation knows one level of stress, so any digit but 0 becomes 1.
        stress = name.back() == '0' ? '0' : '1';
        name.pop_back();
      }
      names += (names.empty() ? "" : " ") + name;
    }
    syllables += "((" + names + ") " + stress + ")";
    if (s + 2 < starts.size()) syllables += ' ';
  }
  return syllables;
}

// The list writes the reduced vowel as the full one.
bool IsListedSo(const std::vector<std::string>& phonemes, std::string_view listed) {
  std::string spoken;
  for (std::string phoneme : phonemes) {
    if (IsVowel(phoneme)) phoneme.pop_back();
    if (phoneme == "ax") phoneme = "ah";
    std::ranges::transform(phoneme, phoneme.begin(), [](char c) { return char(std::toupper(c)); });
    spoken += (spoken.empty() ? "" : " ") + phoneme;
  }
  while (!listed.empty() && std::isspace(static_cast<unsigned char>(listed.back()))) {
    listed.remove_suffix(1);
  }
  return !spoken.empty() && spoken == listed;
}

}  // namespace

SpellingRules::SpellingRules(const std::filesystem::path& path) {
  const datakit::Bytes bytes = datakit::ReadFile(path);
  const SExpression file = Parse({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  // (set! cmu_lts_rules '((a tree) (b tree) ...))
  const SExpression& rules = file.at(0).at(2);
  // Node 0 is a filler, so that a root of 0 can mean a letter without a tree.
  nodes_.emplace_back();
  for (const SExpression& rule : rules.items) {
    const std::string& letter = rule.at(0).atom;
    if (letter.size() != 1 || letter[0] < 'a' || letter[0] > 'z') continue;
    roots_[letter[0] - 'a'] = ReadTree(rule.at(1));
  }
}

// A question is ((feature is letter) yes no); a leaf is (((phonemes probability) ... best)).
int SpellingRules::ReadTree(const SExpression& tree) {
  const SExpression& head = tree.at(0);
  // The place is taken before the branches are read, as they append nodes of their own. That may
  // move the array, so the node is reached by its index afterwards and not by a reference kept
  // from here.
  const int index = int(nodes_.size());
  nodes_.emplace_back();
  if (head.at(0).is_atom()) {
    const std::string& letter = head.at(2).atom;
    if (letter.size() != 1) throw std::runtime_error("the letter-to-sound rules are damaged");
    const int offset = OffsetOf(head.at(0).atom);
    const int yes = ReadTree(tree.at(1)), no = ReadTree(tree.at(2));
    nodes_[index] = {.offset = offset, .letter = letter[0], .yes = yes, .no = no, .phonemes = {}};
    return index;
  }
  const std::string& best = head.items.back().atom;
  // A silent letter leaves the phonemes empty. Otherwise a leaf may hold several, divided by "-":
  // "k-s" is cut at 1 into "k" and "s", and the next start, 4, ends the loop.
  if (best != kEpsilon) {
    for (std::size_t from = 0; from <= best.size();) {
      const std::size_t to = std::min(best.find('-', from), best.size());
      nodes_[index].phonemes.push_back(best.substr(from, to - from));
      from = to + 1;
    }
  }
  return index;
}

// The word stands between "#" marks, with "0" beyond them.
std::vector<std::vector<std::string>> SpellingRules::PhonemesByLetter(
    const std::string& word) const {
  if (!std::ranges::all_of(word, [](char c) { return c >= 'a' && c <= 'z'; })) return {};
  // "cat" becomes "00#cat#00". The first letter is at 3 and the last at 5, so offsets from -3 to 3
  // stay within indexes 0 to 8.
  const std::string padded =
      std::string(kContext - 1, '0') + '#' + word + '#' + std::string(kContext - 1, '0');
  std::vector<std::vector<std::string>> letters;
  for (std::size_t at = kContext; at < kContext + word.size(); ++at) {
    int node = roots_[padded[at] - 'a'];
    // One letter without a tree makes the whole word unreadable, and the result is empty.
    if (node == 0) return {};
    // A node that asks about no letter is a leaf.
    while (nodes_[node].letter != 0) {
      const Node& question = nodes_[node];
      node = padded[std::size_t(int(at) + question.offset)] == question.letter ? question.yes
                                                                               : question.no;
    }
    letters.push_back(nodes_[node].phonemes);
  }
  return letters;
}

std::vector<std::string> SpellingRules::Phonemes(const std::string& word) const {
  std::vector<std::string> phonemes;
  for (const std::vector<std::string>& letter : PhonemesByLetter(word)) {
    phonemes.insert(phonemes.end(), letter.begin(), letter.end());
  }
  return phonemes;
}

// Gives an empty string if the word has other characters than a to z, if the prediction differs
// from the list, or if it has no vowel.
std::string SpellingRules::Entry(const std::string& word, std::string_view listed) const {
  if (word.empty() || !std::ranges::all_of(word, [](char c) { return c >= 'a' && c <= 'z'; })) {
    return {};
  }
  const std::vector<std::string> phonemes = Phonemes(word);
  if (!IsListedSo(phonemes, listed)) return {};
  const std::string syllables = Syllabify(phonemes);
  // "nil" fills the place of the part of speech, so the entry is not taken for a verb's. With the
  // phonemes "ax0 b r ih1 jh ih0 ng" the syllables of "abridging" are ((ax) 0) ((b r ih) 1) ((jh
  // ih ng) 0).
  return syllables.empty() ? "" : "(\"" + word + "\" nil (" + syllables + "))";
}

}  // namespace kx::samples
