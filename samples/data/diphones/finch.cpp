/*
 * Builds the voice from the diphone recordings and hands it to the installer. The inventory
 * supplies the units, where each one sounds, and the speech; DescribeSearch adds the trees,
 * features and joins that choose among the units; AddUnit gives each one its times in the font and
 * its pitch marks. The search data and the font describe the same units by position, so both lists
 * must keep one order. SortUnits therefore runs before the font receives its first unit, and
 * neither list may be reordered afterwards.
 */
#include "samples/data/diphones/finch.h"

#include "common/dsp/unit_time.h"
#include "datakit/speech/voice_font_writer.h"
#include "datakit/speech/vssq5_encoder.h"
#include "samples/data/diphones/inventory.h"
#include "samples/data/install/pipeline.h"

namespace kx::samples {
namespace {

constexpr char kReduction[] = "full";
constexpr char kFontName[] = "synth/finch/full/vssq5/16";
constexpr char kFingerprint[] = "finch 1";
constexpr u32 kWordsPerMinute = 170;
// Short, because a unit is decoded from the start of a frame.
constexpr u32 kCodedFrameSamples = 160;

// The table holds one character for each phoneme in the order of kPhonemes, so a position in it is
// an index into that array.
std::string ClassTable(char member, char other, bool (*is_member)(const Phoneme&)) {
  std::string table;
  for (const Phoneme& phoneme : kPhonemes) table += is_member(phoneme) ? member : other;
  return table;
}

// The triphone cache lists the units with the right neighbour, the beam keeps those in the right
// style, and the joins choose among them halves from one take.
datakit::UselVoiceSpec DescribeSearch() {
  constexpr u32 kStyleWeight = 1000, kTakeWeight = 100, kBeam = 1000;
  datakit::UselVoiceSpec voice{.alphabet = Alphabet()};
  voice.voicing = ClassTable('v', 'u', [](const Phoneme& p) { return p.voiced; });
  voice.vowels = ClassTable('V', 'C', [](const Phoneme& p) { return p.is_vowel(); });
  voice.plosives =
      ClassTable('P', 'N', [](const Phoneme& p) { return p.manner == Manner::kPlosive; });
  voice.settings[VbParam::kTriphoneCache] = 1;
  voice.settings[VbParam::kBeam] = kBeam;
  voice.settings[VbParam::kMaxCandidates] = 8;
  voice.settings[VbParam::kUnitLayout] = u32(uselect::UnitLayout::kOneCodebook);
  voice.settings[VbParam::kCodebookSize] = uselect::Codebooks::kSmall;
  // The second has no weight: it only gives the trees their layer.
  voice.features = {{PreselKind::kDuration, kStyleWeight}, {PreselKind::kPhraseType, 0}};
  for (const Phoneme& phoneme : kPhonemes) voice.duration_trees.push_back(StyleTree(phoneme));
  voice.joins = {{TransKind::kAdjacent, 0}, {TransKind::kCepstrum, kTakeWeight}};
  // TakeDistance gives 0, 1 or 2, and 0 only where tone and kind of recording both agree, so
  // halves from one take are preferred to a mixture.
  voice.codeword_distance = [](size_t, int a, int b) { return TakeDistance(a, b); };
  return voice;
}

void AddUnit(const UnitSound& sound, datakit::VoiceFont& font, datakit::PitchMarkFile& marks) {
  // A font's times are coarser than samples. This keeps a unit's first mark inside it.
  constexpr int kLead = 2;
  const Cut& cut = sound.cut;
  const datakit::FontUnit& unit = font.units.emplace_back(datakit::FontUnitBetween(
      kDiphoneHertz, sound.boundary + cut.begin - kLead, sound.boundary + cut.end - kLead));
  // The font's rounded start is turned back into samples, and the length and first mark are
  // counted from that. Counting from the requested start would shift the marks by the rounding.
  // With a boundary of 1000 and a cut that begins at -334, the requested start is 1000 - 334 - 2 =
  // 664.
  const int start = tts_kx_Convert2Samples(kDiphoneHertz, i32(unit.start));
  marks.units.push_back({.length = i16(sound.boundary + cut.end - kLead - start),
                         .first_mark = i16(sound.boundary + cut.first_mark - start),
                         .periods = cut.periods});
}

}  // namespace

void AddFinch(const Install& install) {
  Inventory inventory = MakeInventory(ReadDiphones(KX_DIPHONE_RECORDINGS));
  datakit::UselVoiceSpec voice = DescribeSearch();
  // Only the units move out. The sounds and the speech are still read from the inventory below.
  voice.units = std::move(inventory.units);

  datakit::VoiceFont font{.sample_rate = kDiphoneHertz,
                          .words_per_minute = kWordsPerMinute,
                          .fingerprint = kFingerprint,
                          .units = {},
                          .speech = datakit::EncodeVssq5(inventory.speech, kCodedFrameSamples)};
  datakit::PitchMarkFile marks;
  marks.fingerprint = kFingerprint;
  // Each number that SortUnits returns is a unit's old index in the inventory. The sounds keep
  // that old order, while the font and the marks grow in the sorted one, which lets the next loop
  // pair font.units with voice.units by index.
  for (size_t unit : SortUnits(voice)) AddUnit(inventory.sounds[unit], font, marks);
  for (size_t unit = 0; unit < voice.units.size(); ++unit) {
    // Else WSOLA would play the recorded silence on top of a pause.
    font.units[unit].join_break =
        voice.units[unit].half == uselect::Half::kRight && voice.units[unit].next == kSilence;
  }

  install.AddData(datakit::UselVoiceName("finch", kReduction), WriteUselVoice(voice));
  install.AddData(kFontName, WriteVoiceFont(font));
  install.AddData(std::string(kFontName) + "/pmk", WritePitchMarks(marks));
  install.AddHeader("finch", DescribePipeline({"Finch",
                                               "male",
                                               "bet1",
                                               kDiphoneHertz,
                                               {"be/featextract", "uselect/bet1", "synth/bet1"}})
                                 .Parameter("reduction", kReduction)
                                 .Parameter("coder", font.speech.coder)
                                 .Parameter("typeofsynthesis", "psola"));
  install.AddNotice("festvox-kallpc16k",
                    "The diphones were resynthesised at several pitches, cut to several lengths "
                    "and coded anew.");
}

}  // namespace kx::samples
