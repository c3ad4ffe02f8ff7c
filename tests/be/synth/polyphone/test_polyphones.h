// A polyphone font of random frames, and what each of its polyphones decodes to in one go.
#pragma once

#include <numeric>

#include "be/synth/decoders/smc1175mrf22.h"
#include "datakit/speech/polyphone_font_writer.h"
#include "tests/be/synth/decoders/celp_reference.h"
#include "tests/support/results.h"
#include "tests/support/signals.h"

namespace kx::test {

// Packs four polyphones, decodes the frames of each from end to end with a fresh decoder, and
// keeps the samples beside the font for comparison. The constructor sets the silent subframes and
// the tables first, because Add decodes with them. Polyphones and decodings are appended in step,
// so one index serves both.
inline constexpr char kPolyphoneFontName[] = "synth/poly/full/1175mr/f22";

// Where `piece` lies in the speech, sample for sample.
inline size_t Find(const Pcm& pcm, std::span<const i16> piece) {
  // A silent piece could match in the wrong place, so the piece must be loud. Without a match the
  // result is the size of the speech, and the test goes on.
  EXPECT_GT(Rms(piece), 20);
  const size_t found =
      std::search(pcm.begin(), pcm.end(), piece.begin(), piece.end()) - pcm.begin();
  EXPECT_LT(found, pcm.size());
  return found;
}

class TestPolyphones {
 public:
  static constexpr u32 kLeadIn = 860;
  static constexpr u32 kUnit = 700;
  // The first unit of each polyphone.
  static constexpr u32 kLong = 0, kShort = 12, kSilence = 16, kEmpty = 18, kUnitCount = 20;

  TestPolyphones() {
    font.silent_subframes = 1;
    font.tables = datakit::Pack1175mrf22Tables(codebooks_);
    Add(std::vector<u32>(12, kUnit));
    Add({kUnit, kUnit, kUnit, 90});
    Add({400, 400});
    Add({0, 0});
  }

  datakit::Bytes File() const { return WritePolyphoneFont(font); }

  datakit::PolyphoneFont font;
  std::vector<Pcm> decoded;

 private:
  void Add(const std::vector<u32>& units) {
    std::vector<datakit::Bytes> frames{
        datakit::Pack1175mrf22FirstFrame({{3, 777, 58}, {9, 4242, 20}, {17, 99999, 20}})};
    // Lead-in, units and 440 further samples, rounded up to subframes of 80: twelve units of 700
    // make 9700 samples, hence 122 subframes.
    const u32 subframes = (std::accumulate(units.begin(), units.end(), kLeadIn + 440) + 79) / 80;
    // The first frame covers four subframes, and the last takes what remains: two of 122.
    for (u32 done = 4; done < subframes; done += 4) {
      datakit::CelpFrame frame = random_.Frame(2, 2);
      frame.subframes.resize(std::min(4u, subframes - done));
      frames.push_back(Pack1175mrf22Frame(codebooks_, datakit::Mode1175::kTwoSets, frame));
    }
    datakit::ByteWriter all;
    for (const datakit::Bytes& frame : frames) all.Append(frame);
    font.polyphones.push_back({units, all.bytes()});
    decoded.push_back(Decode(frames, subframes));
  }

  Pcm Decode(const std::vector<datakit::Bytes>& frames, u32 subframes) const {
    Smc1175mrf22 decoder;
    EXPECT_OK(decoder.DecoderOpen({font.silent_subframes}, font.tables));
    Pcm pcm(frames.size() * 320);
    Smc1175mrf22::Spectrum next;
    for (u32 f = 0, used = 0; f < frames.size(); ++f) {
      // A frame is decoded with the spectrum of its successor; the last frame serves as its own.
      EXPECT_OK(decoder.getSpectrum(frames[std::min<size_t>(f + 1, frames.size() - 1)], next));
      const celp::Frame out(&pcm[f * 320], 320);
      EXPECT_OK(f == 0 ? decoder.DecoderProcess_F1(frames[f], next, true, out, used)
                       : decoder.DecoderProcess(frames[f], next, {subframes - 4 * f}, out, used));
    }
    return pcm;
  }

  RandomCelp random_;
  // Drawn from random_, which must therefore be declared first.
  std::vector<datakit::LspCodebookSet> codebooks_{random_.Codebooks(), random_.Codebooks()};
};

}  // namespace kx::test
