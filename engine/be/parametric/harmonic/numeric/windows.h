// The Hann windows that frames are overlapped with, and their spectra. Only the frame lengths of
// the standard sample rates and window set have tables.
#pragma once

#include <span>

#include "be/parametric/harmonic/units.h"

namespace kx::harmonic {

inline constexpr i32 kMaxKernelHalfWidth = 11;

// The main lobe of a window's spectrum: what one windowed sinusoid adds to the bins around it.
struct Kernel {
  i32 width() const { return 2 * half_width + 1; }

  // The taps for a line `fraction` - 8 sixteenths above the middle one of their bins.
  std::span<const i16> Row(i32 fraction) const { return taps.subspan(fraction * width(), width()); }

  i32 half_width = 0;
  int shift = 0;  // fraction bits of the taps
  std::span<const i16> taps;
};

// The rising half of the window over two frames, in Q15: frame_size + 1 samples, ending at the
// peak.
Status Window_Create_Base(i32 frame_size, std::span<const i16>& window);

Status WindowTrans_Create_Base(i32 half_width, i32 fft_size, i32 window_length, Kernel& kernel);

}  // namespace kx::harmonic
