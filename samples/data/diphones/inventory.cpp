/*
 * Makes the units and the speech behind them by crossing every ordered pair of phonemes with the
 * styles of both. For each half it picks a recording, the tones it is needed in and a length, then
 * cuts it from a take shared by all halves with the same recording and tone. Cutting makes a take
 * grow, so speech is written only after the last pair is done, and only then does a sound learn
 * its boundary. Build moves the result out, so a builder serves once.
 */
#include "samples/data/diphones/inventory.h"

#include <set>

namespace kx::samples {
namespace {

using uselect::Half;
using Names = std::map<std::string_view, std::string_view>;

constexpr int kTones = int(Tone::kTop) + 1;

const Names kVoicedTwins = {{"p", "b"}, {"t", "d"}, {"k", "g"}};
// These three are recorded only before vowels, and not before "er".
const Names kNearestVowels = {{"w", "uw"}, {"y", "iy"}, {"hh", "ax"}};

// Depends on the order of Manner: every value from kNasal upwards counts as sonorant.
bool IsSonorant(const Phoneme& phoneme) {
  return phoneme.is_vowel() || phoneme.manner >= Manner::kNasal;
}

Tone ToneOf(const Style& style, Half half) {
  return half == Half::kLeft ? style.left : style.right;
}

class InventoryBuilder {
 public:
  explicit InventoryBuilder(const Diphones& diphones)
      : diphones_(diphones), levels_(MeasureLevels(diphones)) {
    for (const Phoneme& phoneme : kPhonemes) styles_[&phoneme] = StylesOf(phoneme);
  }

  Inventory Build() {
    for (const Phoneme& first : kPhonemes) {
      for (const Phoneme& second : kPhonemes) AddPair({first, second});
    }
    // Tone by tone, so that the pages of the tones that are seldom heard are seldom read.
    for (const auto& [key, entry] : takes_) {
      const int boundary = entry.take.AppendTo(inventory_.speech);
      for (size_t unit : entry.units) inventory_.sounds[unit].boundary = boundary;
    }
    return std::move(inventory_);
  }

 private:
  struct Pair {
    // A recording holds the right half of its first phoneme and the left half of its second, so
    // kRight selects the first.
    const Phoneme& of(Half half) const { return half == Half::kRight ? first : second; }
    const Phoneme& beside(Half half) const { return half == Half::kRight ? second : first; }

    const Phoneme& first;
    const Phoneme& second;
  };
  struct TakeEntry {
    Take take;
    std::vector<size_t> units = {};
  };

  std::optional<std::string> Find(std::string_view first, std::string_view second,
                                  const char* dash = "-") const {
    const std::string name = std::string(first).append(dash).append(second);
    return diphones_.contains(name) ? std::optional(name) : std::nullopt;
  }

  // The recording that a reading has in the place of the plain one.
  std::optional<std::string> FindSpecial(Pair pair, Reading reading) const {
    if (reading == Reading::kPlain) return std::nullopt;
    if (reading == Reading::kUnaspirated && pair.second.is_vowel() &&
        kVoicedTwins.contains(pair.first.name)) {
      // An unaspirated "t" before "aa" is thus taken from "d-aa". If there is no such recording,
      // AddHalf falls back to the plain one.
      return Find(kVoicedTwins.at(pair.first.name), pair.second.name);
    }
    return Find(pair.first.name, pair.second.name, "_-_");
  }

  // For a pair that was not recorded, each half comes from the most similar one that was.
  std::string FindPlain(Pair pair, Half half) const {
    const std::string_view first = pair.first.name;
    if (const auto exact = Find(first, pair.second.name)) return *exact;
    const std::string_view second = pair.second.name == "ng" ? "n" : pair.second.name;
    if (const auto similar = Find(first, second)) return *similar;
    // For "hh" before "s", the right half of "hh" comes from "hh-uh" and the left half of "s" from
    // "ax-s". A first phoneme outside kNearestVowels, or a substitute that is not recorded either,
    // ends in an exception.
    return (half == Half::kRight ? Find(first, "uh") : Find(kNearestVowels.at(first), second))
        .value();
  }

  std::set<Tone> TonesOf(const Phoneme& phoneme, Half half) const {
    std::set<Tone> tones;
    for (const Style& style : styles_.at(&phoneme)) tones.insert(ToneOf(style, half));
    return tones;
  }

  std::set<Tone> TonesFor(Pair pair, Half half, const Style& style) const {
    const Phoneme &phoneme = pair.of(half), &neighbour = pair.beside(half);
    if (!phoneme.is_vowel() && neighbour.is_vowel()) {
      // A consonant has no tone of its own here, so it is made in each tone that the adjoining
      // half of the vowel can have. Before a vowel these are low, mid and high, and after one also
      // top.
      return TonesOf(neighbour, half == Half::kLeft ? Half::kRight : Half::kLeft);
    }
    // Between two sounds that are not sonorant a single tone will do, which saves takes that would
    // hardly differ.
    const bool tone_is_heard = IsSonorant(phoneme) || IsSonorant(neighbour);
    return {tone_is_heard ? ToneOf(style, half) : Tone::kMid};
  }

  void AddPair(Pair pair) {
    // The first phoneme's style decides the recording, but the second phoneme must be able to join
    // whichever was chosen. Its left halves are therefore made once for each distinct recording,
    // and the set keeps styles that agree from adding duplicates.
    std::set<std::optional<std::string>> readings;
    for (const Style& style : styles_.at(&pair.first)) {
      const std::optional<std::string> special = FindSpecial(pair, style.reading);
      readings.insert(special);
      AddHalf(pair, Half::kRight, style, special);
    }
    for (const Style& style : styles_.at(&pair.second)) {
      for (const auto& special : readings) AddHalf(pair, Half::kLeft, style, special);
    }
  }

  void AddHalf(Pair pair, Half half, const Style& style,
               const std::optional<std::string>& special) {
    const std::string name = special ? *special : FindPlain(pair, half);
    const double ms = style.length * UsualHalfMs(pair.of(half), half, pair.beside(half));
    for (Tone tone : TonesFor(pair, half, style)) {
      TakeEntry& entry = TakeOf(name, tone);
      // The index is noted before the unit is added, so the size is the place it will take. Units
      // and sounds must grow together, as they share that index.
      entry.units.push_back(inventory_.units.size());
      inventory_.sounds.push_back({.cut = entry.take.CutHalf(half, ms)});
      inventory_.units.push_back(Describe(pair, half, style, tone, special.has_value()));
    }
  }

  TakeEntry& TakeOf(const std::string& name, Tone tone) {
    const std::pair key(tone, name);
    if (!takes_.contains(key)) takes_.emplace(key, TakeEntry{{diphones_.at(name), tone, levels_}});
    return takes_.at(key);
  }

  static datakit::UselUnit Describe(Pair pair, Half half, const Style& style, Tone tone,
                                    bool is_special) {
    const Phoneme& phoneme = pair.of(half);
    datakit::UselUnit unit{.symbol = phoneme.code, .half = half};
    const bool is_left = half == Half::kLeft;
    (is_left ? unit.previous : unit.next) = pair.beside(half).code;
    unit.values[PreselKind::kDuration] = style.number;
    if (phoneme.voiced) unit.start.pitch = unit.end.pitch = datakit::PitchByte(HertzOf(tone));
    (is_left ? unit.start : unit.end).codeword = u8(int(tone) + is_special * kTones);
    return unit;
  }

  const Diphones& diphones_;
  TypicalLevels levels_;
  // Keyed by address, so lookups must use the elements of kPhonemes themselves and not copies.
  std::map<const Phoneme*, std::vector<Style>> styles_;
  std::map<std::pair<Tone, std::string>, TakeEntry> takes_;
  Inventory inventory_;
};

}  // namespace

Inventory MakeInventory(const Diphones& diphones) { return InventoryBuilder(diphones).Build(); }

int TakeDistance(int codeword, int other) {
  return (codeword % kTones != other % kTones) + (codeword / kTones != other / kTones);
}

}  // namespace kx::samples
