/*
 * Counts words and character trigrams for each script and language, then turns the counts into
 * logarithmic costs. Learn adds to the counts, and CommonData computes the tables afresh from
 * them, so texts can still be added between calls. A table row holds one cost for each language of
 * its script, in the sorted order of the map, and KeyList names the languages in that same order,
 * which ties a column to its language.
 */
#include "datakit/lid/lid_trainer.h"

#include <cmath>
#include <set>

#include "common/text/utf8.h"

namespace kx::datakit {
namespace {

constexpr double kCostScale = 10000;
constexpr size_t kMaxKeyBytes = 255;

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words(1);
  for (const u8 byte : text) {
    // Bytes from 0x80 stay in the word, so multi-byte characters remain whole, while "Don't"
    // splits into "don" and "t".
    if (byte >= 0x80 || std::isalpha(byte)) {
      words.back() += char(byte < 0x80 ? std::tolower(byte) : byte);
    } else {
      words.emplace_back();
    }
  }
  std::erase_if(words, [](const auto& word) { return word.empty() || word.size() > kMaxKeyBytes; });
  return words;
}

std::vector<std::string> Trigrams(const std::string& word) {
  const std::string padded = "__" + word + "__";
  std::vector<std::string> trigrams;
  // The padding gives "a" the trigrams "__a", "_a_" and "a__"; the loop ends at the two closing
  // bytes.
  for (std::string_view rest = padded; rest.size() > 2;
       rest.remove_prefix(tts_kx_utf8_GetNextUtf8Offset(rest, 0))) {
    trigrams.emplace_back(rest.substr(0, tts_kx_Utf8_LengthInBytes(rest, 3)));
  }
  return trigrams;
}

// 0 stands for "never seen", so a certainty costs 1.
long Cost(size_t count, size_t total) {
  // A key with half of the total costs 6931, and one with a quarter 13863.
  return count == 0 ? 0 : std::max(1L, std::lround(-kCostScale * std::log(double(count) / total)));
}

template <class Map>
std::string KeyList(const Map& map) {
  std::string list;
  for (const auto& [key, value] : map) list += (list.empty() ? "" : ",") + key;
  return list;
}

}  // namespace

LidTrainer& LidTrainer::Learn(const std::string& script, const std::string& language,
                              std::string_view text) {
  Language& learned = scripts_[script][language];
  for (const std::string& word : Words(text)) {
    learned.words.Add(word);
    for (const std::string& trigram : Trigrams(word)) learned.trigrams.Add(trigram);
  }
  return *this;
}

void LidTrainer::WriteCosts(const Script& script, Counts Language::*counts,
                            SubDictionaryWriter& table) {
  // All keys are gathered first, so a language that lacks one gets 0 and the columns stay aligned.
  std::set<std::string> keys;
  for (const auto& [code, language] : script) {
    for (const auto& [key, count] : (language.*counts).of) keys.insert(key);
  }
  for (const std::string& key : keys) {
    std::vector<std::string> costs;
    for (const auto& [code, language] : script) {
      const auto& [of, total] = language.*counts;
      costs.push_back(std::to_string(Cost(of.contains(key) ? of.at(key) : 0, total)));
    }
    table.AddFields(key, costs);
  }
}

DictionaryWriter LidTrainer::CommonData() const {
  DictionaryWriter data;
  SubDictionaryWriter& settings = data["lidcfgC"];
  Script all_languages;
  for (const auto& [name, script] : scripts_) {
    WriteCosts(script, &Language::words, data["merwfrq_" + name + "C"]);
    WriteCosts(script, &Language::trigrams, data["mertfrq_" + name + "C"]);
    settings.AddFields("languages." + name, {KeyList(script)});
    for (const auto& [code, language] : script) all_languages.try_emplace(code);
  }
  settings.AddFields("languages", {KeyList(all_languages)});
  settings.AddFields("scripts", {KeyList(scripts_)});
  return data;
}

}  // namespace kx::datakit
