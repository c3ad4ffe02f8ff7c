// Speech that the sample install does not hold: the coded units of a polyphone font, and SPHERE
// audio files.
#include "be/synth/polyphone/polyphone_decoder.h"
#include "core/audio/files/audio_files.h"
#include "fuzz/target.h"
#include "tests/be/synth/polyphone/test_polyphones.h"

namespace kx::fuzz {
namespace {

using datakit::ToBytes;

// Decodes the first units of the font, one polyphone after another.
constexpr u32 kUnitsTried = 24;
constexpr u32 kMostSamples = 4000;

Target PolyphoneFontTarget() {
  const auto seeds = [] { return std::vector<Bytes>{test::TestPolyphones().File()}; };
  return {"polyphone_font", seeds, InDataFile(kDataFile, [](TestInstall& install) {
            synth::PolyphoneFont font(install.rsrc());
            synth::PolyphoneDecoder decoder(font);
            if (font.Load(kDataFile).failed() || decoder.Create().failed()) return;
            std::array<i16, 512> samples{};
            for (u32 id = 0; id < std::min(font.unit_count(), kUnitsTried); ++id) {
              synth::DemiUnit unit;
              if (font.GetDemiUnit(id, unit).failed() ||
                  decoder
                      .InitPoly(unit.coded, synth::kPolyphoneLeadIn + unit.offset,
                                std::min(unit.samples, kMostSamples))
                      .failed())
                continue;
              for (size_t delivered = samples.size(); delivered == samples.size();) {
                if (decoder.SmpRequested(samples, delivered).failed()) break;
              }
              decoder.DeinitPoly().Ignore();
            }
          })};
}

Target SphereTarget() {
  const auto seeds = [] {
    std::vector<Bytes> files;
    for (const std::string fields :
         {"sample_coding -s3 pcm\nsample_byte_format -s2 10",
          "sample_coding -s4 ulaw\nsample_n_bytes -i 1\nsample_rate -i 8000",
          "sample_byte_format -s2 01\nsample_sig_bits -i 16\nsample_checksum -i 0"}) {
      std::string text =
          "NIST_1A\n   1024\nchannel_count -i 1\nsample_n_bytes -i 2\nsample_count -i 10\n"
          "sample_rate -i 16000\n" +
          fields + "\nend_head\n";
      text.resize(1024, ' ');
      text.append(40, '\x11');
      files.push_back(ToBytes(text));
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
