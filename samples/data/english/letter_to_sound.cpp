// Trains the letter-to-sound tree. Each word's letters are first aligned with its phonemes, each
// letter standing for none, one or two of them, by dynamic programming over costs that start from
// what the package's rules read and are then counted again from the alignments themselves. The
// tree tests the letters around a letter in the order of the information that they carry, and
// goes only as deep as the training words need.
#include "samples/data/english/letter_to_sound.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>

#include "datakit/classifiers/igtree_writer.h"
#include "samples/data/english/phonemes.h"
#include "samples/data/english/spelling_rules.h"

namespace kx::samples {
namespace {

using datakit::IgTreeBranch;
using datakit::IgTreeNode;

constexpr int kContext = 3;  // letters on either side
constexpr std::size_t kFeatures = 2 * kContext + 1;
constexpr char kOutside = '#';           // stands for the letters beyond the word
constexpr std::string_view kNone = "_";  // the class of a silent letter
// A word is held out with all the words that begin with the same letters, so that no form of it
// is learnt: one such family in kHeldOutEvery.
constexpr std::size_t kHeldOutEvery = 40;
constexpr std::size_t kFamilyLetters = 6;
constexpr int kAlignmentRounds = 3;
constexpr std::size_t kMaxPhonemesOfLetter = 2;
// The tree asks further only about as many letters of the training words or more; fewer take
// their most frequent class. That keeps the tree small enough to leave the engine's memory
// within its bounds (1 against 6 instances: 1.24 against 0.97 MB, 60.2 against 58.9 % of
// held-out words read right).
constexpr std::size_t kMinInstances = 6;

// The letters around one, and the class of the letter before (kStart for the first), by feature.
constexpr std::size_t kPrevious = kFeatures;
constexpr int kStart = -1;
using Window = std::array<int, kFeatures + 1>;

struct Sample {
  std::string word;
  std::string transcription;
  std::string codes;  // its phonemes alone
};

bool IsMark(char c) {
  return c == kSyllableBoundary || c == kPrimaryStress || c == kSecondaryStress;
}

std::string CodesOf(std::string_view transcription) {
  std::string codes;
  for (const char c : transcription) {
    if (!IsMark(c)) codes += c;
  }
  return codes;
}

// The words in "a" to "z" whose own reading is their transcription: not the function words, which
// have lost their accent.
std::vector<Sample> CollectSamples(const Lexicon& lexicon) {
  std::vector<Sample> samples;
  for (const auto& [word, transcription] : lexicon.transcriptions) {
    if (word.empty() || lexicon.function_words.contains(word)) continue;
    if (!std::ranges::all_of(word, [](char c) { return c >= 'a' && c <= 'z'; })) continue;
    const std::string codes = CodesOf(transcription);
    if (codes.empty() || codes.size() > kMaxPhonemesOfLetter * word.size()) continue;
    samples.push_back({word, transcription, codes});
  }
  return samples;
}

// The cost of a letter standing for a chunk of phonemes, from how often the alignments have it.
class Aligner {
 public:
  void Count(char letter, std::string_view chunk) {
    ++counts_[Key(letter, chunk)];
    ++totals_[letter];
  }
  void Forget() {
    counts_.clear();
    totals_.clear();
  }

  // The number of phonemes of each letter; empty where no alignment exists.
  std::vector<std::size_t> Align(const std::string& word, const std::string& codes) const {
    const std::size_t n = word.size(), m = codes.size();
    const auto at = [m](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
    std::vector<double> best((n + 1) * (m + 1), HUGE_VAL);
    std::vector<std::size_t> taken(best.size(), 0);
    best[0] = 0;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j <= m; ++j) {
        if (best[at(i, j)] == HUGE_VAL) continue;
        for (std::size_t k = 0; k <= kMaxPhonemesOfLetter && j + k <= m; ++k) {
          const double cost = best[at(i, j)] + Cost(word[i], std::string_view(codes).substr(j, k));
          if (cost < best[at(i + 1, j + k)]) {
            best[at(i + 1, j + k)] = cost;
            taken[at(i + 1, j + k)] = k;
          }
        }
      }
    }
    if (best[at(n, m)] == HUGE_VAL) return {};
    std::vector<std::size_t> lengths(n);
    for (std::size_t i = n, j = m; i > 0; --i) {
      lengths[i - 1] = taken[at(i, j)];
      j -= lengths[i - 1];
    }
    return lengths;
  }

 private:
  static std::string Key(char letter, std::string_view chunk) {
    return std::string(1, letter) + std::string(chunk);
  }

  double Cost(char letter, std::string_view chunk) const {
    constexpr double kUnseen = 0.01;
    const auto count = counts_.find(Key(letter, chunk));
    const auto total = totals_.find(letter);
    const double seen = count == counts_.end() ? kUnseen : double(count->second);
    // Two phonemes for a letter are rarer than one; the unseen pairs pay for it.
    const double length_cost = chunk.size() == kMaxPhonemesOfLetter ? 1.0 : 0.0;
    return -std::log(seen / (total == totals_.end() ? 1.0 : double(total->second) + 1.0)) +
           length_cost;
  }

  std::map<std::string, long> counts_;
  std::map<char, long> totals_;
};

// The rules' reading of the word, letter by letter, where it has the dictionary's phonemes.
std::vector<std::string> RuleChunks(const SpellingRules& rules, const Sample& sample) {
  std::vector<std::string> chunks;
  std::string all;
  for (const std::vector<std::string>& letter : rules.PhonemesByLetter(sample.word)) {
    std::string chunk;
    for (std::string name : letter) {
      if (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) name.pop_back();
      const Phoneme* phoneme = FindPhoneme(name);
      if (phoneme == nullptr) return {};
      chunk += phoneme->code;
    }
    if (chunk.size() > kMaxPhonemesOfLetter) return {};
    all += chunk;
    chunks.push_back(chunk);
  }
  return all == sample.codes ? chunks : std::vector<std::string>{};
}

std::vector<std::vector<std::size_t>> AlignAll(const std::vector<Sample>& samples,
                                               const SpellingRules& rules) {
  Aligner aligner;
  for (const Sample& sample : samples) {
    const std::vector<std::string> chunks = RuleChunks(rules, sample);
    for (std::size_t i = 0; i < chunks.size(); ++i) aligner.Count(sample.word[i], chunks[i]);
  }
  std::vector<std::vector<std::size_t>> alignments(samples.size());
  for (int round = 0; round < kAlignmentRounds; ++round) {
    for (std::size_t s = 0; s < samples.size(); ++s) {
      alignments[s] = aligner.Align(samples[s].word, samples[s].codes);
    }
    aligner.Forget();
    for (std::size_t s = 0; s < samples.size(); ++s) {
      for (std::size_t i = 0, j = 0; i < alignments[s].size(); j += alignments[s][i++]) {
        aligner.Count(samples[s].word[i],
                      std::string_view(samples[s].codes).substr(j, alignments[s][i]));
      }
    }
  }
  return alignments;
}

// What each letter adds to the transcription: its phonemes with the marks before each.
std::vector<std::string> LetterClasses(const Sample& sample,
                                       const std::vector<std::size_t>& lengths) {
  std::vector<std::string> sounds;
  std::string marks;
  for (const char c : sample.transcription) {
    if (IsMark(c)) {
      marks += c;
    } else {
      sounds.push_back(marks + c);
      marks.clear();
    }
  }
  std::vector<std::string> classes;
  for (std::size_t i = 0, j = 0; i < lengths.size(); ++i) {
    std::string added;
    for (std::size_t k = 0; k < lengths[i]; ++k) added += sounds[j++];
    classes.push_back(added.empty() ? std::string(kNone) : added);
  }
  return classes;
}

Window WindowAt(const std::string& word, std::size_t at, int previous) {
  Window window;
  window[kPrevious] = previous;
  for (std::size_t f = 0; f < kFeatures; ++f) {
    const long index = long(at) + long(f) - kContext;
    window[f] = index < 0 || index >= long(word.size()) ? kOutside : word[std::size_t(index)];
  }
  return window;
}

constexpr std::string_view kPreviousName = "previous";

std::string ValueText(std::size_t feature, int value, const std::vector<std::string>& labels) {
  if (feature != kPrevious) return std::string(1, char(value));
  return value == kStart ? std::string(1, kOutside) : labels.at(std::size_t(value));
}

struct Instance {
  Window letters;
  int label;
};

double Entropy(const std::map<int, long>& counts, long total) {
  double entropy = 0;
  for (const auto& [label, count] : counts) {
    const double p = double(count) / double(total);
    entropy -= p * std::log2(p);
  }
  return entropy;
}

// The features by the information that they give about the class, most first.
std::vector<int> OrderFeatures(const std::vector<Instance>& instances) {
  std::map<int, long> all;
  for (const Instance& instance : instances) ++all[instance.label];
  const long total = long(instances.size());
  const double entropy = Entropy(all, total);
  std::vector<std::pair<double, int>> gains;
  for (std::size_t f = 0; f <= kPrevious; ++f) {
    std::map<int, std::map<int, long>> by_value;
    for (const Instance& instance : instances) ++by_value[instance.letters[f]][instance.label];
    double remaining = 0;
    for (const auto& [value, counts] : by_value) {
      long count = 0;
      for (const auto& entry : counts) count += entry.second;
      remaining += double(count) / double(total) * Entropy(counts, count);
    }
    gains.emplace_back(-(entropy - remaining), int(f));
  }
  std::ranges::sort(gains);
  std::vector<int> order;
  for (const auto& gain : gains) order.push_back(gain.second);
  return order;
}

class TreeBuilder {
 public:
  TreeBuilder(std::vector<Instance>& instances, const std::vector<std::string>& labels,
              const std::vector<int>& order)
      : instances_(instances), labels_(labels), order_(order), counts_(labels.size(), 0) {}

  IgTreeNode Build(std::size_t from, std::size_t to, std::size_t level) {
    const auto [label, uniform] = Majority(from, to);
    IgTreeNode node(labels_[std::size_t(label)]);
    if (uniform || level == kPrevious + 1) return node;
    const int feature = order_[level];
    const auto first = instances_.begin();
    std::sort(first + long(from), first + long(to),
              [feature](const Instance& a, const Instance& b) {
                return a.letters[std::size_t(feature)] < b.letters[std::size_t(feature)];
              });
    for (std::size_t group = from; group < to;) {
      const int value = instances_[group].letters[std::size_t(feature)];
      std::size_t end = group;
      while (end < to && instances_[end].letters[std::size_t(feature)] == value) ++end;
      IgTreeNode child = end - group < kMinInstances
                             ? IgTreeNode(labels_[std::size_t(Majority(group, end).first)])
                             : Build(group, end, level + 1);
      // A path that finds no branch takes this node's class.
      if (!child.branches.empty() || child.label != node.label) {
        node.branches.push_back(
            IgTreeBranch{ValueText(std::size_t(feature), value, labels_), std::move(child)});
      }
      group = end;
    }
    return node;
  }

 private:
  // The most frequent class, the first of those that tie; and whether it is the only one.
  std::pair<int, bool> Majority(std::size_t from, std::size_t to) {
    std::vector<int> seen;
    for (std::size_t i = from; i < to; ++i) {
      if (counts_[std::size_t(instances_[i].label)]++ == 0) seen.push_back(instances_[i].label);
    }
    int best = seen.front();
    for (const int label : seen) {
      const long count = counts_[std::size_t(label)], best_count = counts_[std::size_t(best)];
      if (count > best_count || (count == best_count && label < best)) best = label;
    }
    for (const int label : seen) counts_[std::size_t(label)] = 0;
    return {best, seen.size() == 1};
  }

  std::vector<Instance>& instances_;
  const std::vector<std::string>& labels_;
  const std::vector<int>& order_;
  std::vector<long> counts_;
};

std::string ClassOf(const IgTreeNode& root, const std::vector<int>& order,
                    const std::vector<std::string>& labels, const Window& letters) {
  const IgTreeNode* node = &root;
  for (std::size_t level = 0; level <= kPrevious && !node->branches.empty(); ++level) {
    const std::size_t feature = std::size_t(order[level]);
    const std::string value = ValueText(feature, letters[feature], labels);
    const auto branch = std::ranges::find(node->branches, value,
                                          [](const IgTreeBranch& b) { return b.value.value(); });
    if (branch == node->branches.end()) break;
    node = &branch->child;
  }
  return node->label;
}

// As the engine reads a word: a stress mark begins a syllable, and the first primary one is the
// accent; a word without one has it on its first syllable.
std::string Tidy(const std::string& raw) {
  std::string out;
  bool accented = false;
  for (char c : raw) {
    if (c == kPrimaryStress && std::exchange(accented, true)) c = kSecondaryStress;
    const bool stress = c == kPrimaryStress || c == kSecondaryStress;
    if (c == kSyllableBoundary && (out.empty() || out.back() == kSyllableBoundary)) continue;
    if (stress && !out.empty() && !IsMark(out.back())) out += kSyllableBoundary;
    out += c;
  }
  if (accented) return out;
  const std::size_t secondary = out.find(kSecondaryStress);
  if (secondary != std::string::npos) {
    out[secondary] = kPrimaryStress;
  } else {
    out.insert(out.begin(), kPrimaryStress);
  }
  return out;
}

std::string Transcribe(const IgTreeNode& root, const std::vector<int>& order,
                       const std::vector<std::string>& labels, const std::string& word) {
  std::string raw;
  int previous = kStart;
  for (std::size_t at = 0; at < word.size(); ++at) {
    const std::string label = ClassOf(root, order, labels, WindowAt(word, at, previous));
    const auto known = std::ranges::find(labels, label);
    previous = int(known - labels.begin());
    if (label != kNone) raw += label;
  }
  return Tidy(raw);
}

// Each phoneme with the stress of its syllable if it is a vowel: 0 none, 1 primary, 2 secondary.
std::vector<std::pair<char, int>> StressedPhonemes(std::string_view transcription) {
  std::vector<std::pair<char, int>> phonemes;
  int stress = 0;
  for (const char c : transcription) {
    if (c == kSyllableBoundary) {
      stress = 0;
    } else if (c == kPrimaryStress || c == kSecondaryStress) {
      stress = c == kPrimaryStress ? 1 : 2;
    } else {
      phonemes.emplace_back(c, PhonemeOf(c).is_vowel() ? stress : 0);
    }
  }
  return phonemes;
}

std::vector<std::pair<char, int>> RuleReading(const SpellingRules& rules, const std::string& word) {
  std::vector<std::pair<char, int>> phonemes;
  for (const std::vector<std::string>& letter : rules.PhonemesByLetter(word)) {
    for (std::string name : letter) {
      int stress = 0;
      if (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) {
        stress = name.back() - '0';
        name.pop_back();
      }
      const Phoneme* phoneme = FindPhoneme(name);
      if (phoneme != nullptr) phonemes.emplace_back(phoneme->code, stress);
    }
  }
  return phonemes;
}

std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = above;
    }
  }
  return row.back();
}

struct Score {
  long words = 0, right = 0, right_with_stress = 0, phonemes = 0, phoneme_errors = 0;

  void Add(const std::vector<std::pair<char, int>>& reference,
           const std::vector<std::pair<char, int>>& reading) {
    std::string expected, read;
    for (const auto& phoneme : reference) expected += phoneme.first;
    for (const auto& phoneme : reading) read += phoneme.first;
    ++words;
    right += expected == read;
    right_with_stress += reference == reading;
    phonemes += long(expected.size());
    phoneme_errors += long(EditDistance(expected, read));
  }

  void Report(std::ostream& out, std::string_view who) const {
    const auto percent = [](long part, long whole) { return 100.0 * double(part) / double(whole); };
    out << "  " << who << ": words " << percent(right, words) << " %, with stress "
        << percent(right_with_stress, words) << " %, phonemes "
        << 100.0 - percent(phoneme_errors, phonemes) << " %\n";
  }
};

bool IsHeldOut(const std::string& word) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : word.substr(0, kFamilyLetters)) hash = (hash ^ std::uint8_t(c)) * 16777619u;
  return hash % kHeldOutEvery == 0;
}

}  // namespace

datakit::Bytes WriteLetterToSound(const Lexicon& lexicon, std::ostream& report) {
  const SpellingRules rules(KX_SPELLING_RULES);
  std::vector<Sample> samples, held_out;
  for (Sample& sample : CollectSamples(lexicon)) {
    (IsHeldOut(sample.word) ? held_out : samples).push_back(std::move(sample));
  }
  const std::vector<std::vector<std::size_t>> alignments = AlignAll(samples, rules);

  std::vector<std::string> labels;
  std::map<std::string, int> label_ids;
  std::vector<Instance> instances;
  for (std::size_t s = 0; s < samples.size(); ++s) {
    if (alignments[s].empty()) continue;
    const std::vector<std::string> classes = LetterClasses(samples[s], alignments[s]);
    int previous = kStart;
    for (std::size_t at = 0; at < classes.size(); ++at) {
      const auto [entry, is_new] = label_ids.emplace(classes[at], int(labels.size()));
      if (is_new) labels.push_back(classes[at]);
      instances.push_back({WindowAt(samples[s].word, at, previous), entry->second});
      previous = entry->second;
    }
  }

  const std::vector<int> order = OrderFeatures(instances);
  datakit::IgTree tree{.feature_names = {},
                       .root = TreeBuilder(instances, labels, order).Build(0, instances.size(), 0),
                       .feature_order = order,
                       .short_paths = true};
  for (int offset = -kContext; offset <= kContext; ++offset) {
    tree.feature_names.push_back(std::to_string(offset));
  }
  tree.feature_names.emplace_back(kPreviousName);
  tree.feature_names.emplace_back("class");

  Score own, theirs;
  for (const Sample& sample : held_out) {
    own.Add(StressedPhonemes(sample.transcription),
            StressedPhonemes(Transcribe(tree.root, order, labels, sample.word)));
    theirs.Add(StressedPhonemes(sample.transcription), RuleReading(rules, sample.word));
  }
  const datakit::Bytes bytes = datakit::WriteIgTree(tree);
  report << "letter-to-sound tree: " << bytes.size() << " bytes, " << labels.size()
         << " classes, trained on " << samples.size() << " words; on " << held_out.size()
         << " held-out words:\n";
  own.Report(report, "the tree");
  theirs.Report(report, "the rules");
  return bytes;
}

}  // namespace kx::samples
