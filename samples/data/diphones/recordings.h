// The diphone recordings that Finch is made from. Each runs from the middle of one phoneme to the
// middle of the next, and has a mark on every pitch pulse, or every 10 ms where there is none.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "samples/data/english/phonemes.h"

namespace kx::samples {

inline constexpr int kDiphoneHertz = 16000;

struct Diphone {
  int last_mark() const { return int(marks.size()) - 1; }
  // The samples between a mark and its neighbour, or the recording's edge.
  int PeriodBefore(int mark) const { return marks[mark] - (mark > 0 ? marks[mark - 1] : 0); }
  int PeriodAfter(int mark) const {
    return (mark < last_mark() ? marks[mark + 1] : int(samples.size())) - marks[mark];
  }

  const Phoneme* first = nullptr;
  const Phoneme* second = nullptr;
  std::vector<float> samples;
  std::vector<int> marks;
  int boundary = 0;  // the mark at which the second phoneme begins
  // The RMS around each mark: of the speech, and of what excites it, in which bursts stand out.
  std::vector<double> levels;
  std::vector<double> excitations;
};

// By name: "t-r", and "t_-_r" for the two in the onset of one syllable.
using Diphones = std::map<std::string, Diphone>;

// Throws when the file is damaged.
Diphones ReadDiphones(const std::filesystem::path& path);

}  // namespace kx::samples
