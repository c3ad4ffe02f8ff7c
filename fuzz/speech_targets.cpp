// Speech that the sample install does not hold: the coded units of a polyphone font, and SPHERE
// audio files.
#include "be/synth/polyphone/polyphone_decoder.h"
#include "core/audio/files/audio_files.h"
#include "datakit/speech/audio_file_writer.h"
#include "fuzz/target.h"
#include "tests/be/synth/polyphone/test_polyphones.h"

namespace kx::fuzz {
namespace {

using datakit::ToBytes;

// Decodes the first units of the font, one polyphone after another.
constexpr u32 kUnitsTried = 24;
// Caps what one unit is asked for, so a unit that claims a huge sample count cannot stretch the
// run.
constexpr u32 kMostSamples = 4000;

Target PolyphoneFontTarget() {
  const auto seeds = [] { return std::vector<Bytes>{test::TestPolyphones().File()}; };
  return {"polyphone_font", seeds, InDataFile(kDataFile, [](TestInstall& install) {
            synth::PolyphoneFont font(install.rsrc());
            synth::PolyphoneDecoder decoder(font);
            // InDataFile has already added the input under kDataFile. A font that is refused, or a
            // decoder that cannot be created, ends the run before any unit is touched.
            if (font.Load(kDataFile).failed() || decoder.Create().failed()) return;
            std::array<i16, 512> samples{};
            // The font may hold fewer than 24 units, so the smaller count bounds the ids.
            for (u32 id = 0; id < std::min(font.unit_count(), kUnitsTried); ++id) {
              synth::DemiUnit unit;
              // A unit that cannot be read or started is skipped, and the ones after it are still
              // tried.
              if (font.GetDemiUnit(id, unit).failed() ||
                  decoder
                      .InitPoly(unit.coded, synth::kPolyphoneLeadIn + unit.offset,
                                std::min(unit.samples, kMostSamples))
                      .failed())
                continue;
              // Starting `delivered` at the buffer's size lets the first request through. The loop
              // goes on while a request fills all 512 samples: a unit that yields 1000 gives 512,
              // then 488, and ends there.
              for (size_t delivered = samples.size(); delivered == samples.size();) {
                if (decoder.SmpRequested(samples, delivered).failed()) break;
              }
              // Reached after a failed request as well, so the decoder lets go of one unit before
              // InitPoly takes the next.
              decoder.DeinitPoly().Ignore();
            }
          })};
}

Target SphereTarget() {
  const auto seeds = [] {
    using Fields = std::vector<datakit::SphereField>;
    std::vector<Bytes> files;
    for (const Fields& fields :
         {Fields{{"sample_coding", "pcm"}, {"sample_byte_format", "10"}},
          Fields{{"sample_coding", "ulaw"}, {"sample_n_bytes", 1}, {"sample_rate", 8000}},
          Fields{{"sample_byte_format", "01"}, {"sample_sig_bits", 16}, {"sample_checksum", 0}}}) {
      datakit::SphereFile file{.fields = {{"channel_count", 1},
                                          {"sample_n_bytes", 2},
                                          {"sample_count", 10},
                                          {"sample_rate", 16000}},
                               .data = Bytes(40, 0x11)};
      // The variant's fields go after the common ones and replace nothing in this list: the "ulaw"
      // entry holds "sample_n_bytes" twice, 2 and then 1.
      file.fields.insert(file.fields.end(), fields.begin(), fields.end());
      files.push_back(datakit::WriteSphere(file));
    }
    return files;
  };
  return {"audio_sphere", seeds, [](ByteSpan input) {
            TestInstall install;
            RawAudio audio(install.rsrc().heap);
            tts_kx_NistSphere2PCM(install.rsrc(), "clip.sph", input, audio).Ignore();
          }};
}

const Registration kRegistration([] { return Targets{PolyphoneFontTarget(), SphereTarget()}; });

}  // namespace
}  // namespace kx::fuzz
