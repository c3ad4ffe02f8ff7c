// A take is a diphone spoken anew on one tone, by pitch-synchronous overlap-add. It is laid out
// from the boundary of its two phonemes outwards. Units of any length are cut from it, and all of
// them keep the transition, which is what tells the phonemes apart.
#pragma once

#include "datakit/speech/pitch_mark_writer.h"
#include "samples/data/diphones/recordings.h"
#include "samples/data/diphones/styles.h"

namespace kx::samples {

// The level that the recordings typically have in the middle of each phoneme.
using TypicalLevels = std::map<const Phoneme*, double>;
TypicalLevels MeasureLevels(const Diphones& diphones);

// The periods of a unit, with a margin on either side for the engine to cross-fade in.
struct Cut {
  int first_mark = 0;  // these three in samples from the take's boundary
  int begin = 0;
  int end = 0;
  std::vector<datakit::MarkedPeriod> periods;
};

class Take {
 public:
  Take(const Diphone& diphone, Tone tone, const TypicalLevels& levels);

  // The right half of the first phoneme, or the left half of the second, about `ms` long. The take
  // grows as far as its cuts need.
  Cut CutHalf(uselect::Half half, double ms);

  // Appends the take, and gives the position of its boundary.
  int AppendTo(std::vector<i16>& speech) const;

 private:
  // A recorded pulse, and how far it lies from the one that is next nearer to the boundary.
  struct Pulse {
    int mark = 0;
    double gain = 0;
    int period = 0;
  };

  // One of the two phonemes.
  struct Side {
    const Phoneme* phoneme = nullptr;
    int direction = 0;  // in time, away from the boundary
    int recorded = 0;   // periods
    double speed = 1;   // at which they are gone through
    int min_periods = 1;
    double gain = 1;  // that gives the phoneme's middle its typical level
    std::vector<Pulse> pulses = {};
  };

  Side PlanSide(uselect::Half half, const TypicalLevels& levels) const;
  int PeriodsOfRelease() const;
  void Grow(Side& side, size_t periods) const;
  Pulse PulseAt(const Side& side, int number) const;
  double GainAt(int mark) const;
  void AppendPeriod(Pulse from, Pulse to, int length, std::vector<i16>& speech) const;

  const Diphone& diphone_;
  Tone tone_;
  int boundary_;
  Side first_;
  Side second_;
};

}  // namespace kx::samples
