#include "be/synth/units/overlap_adder.h"

#include <gtest/gtest.h>

namespace kx::synth {
namespace {

// A fade scales a 16-bit sample by a weight from 0 to the fade's length, over the length, which is
// at most kMaxFadeLength: 100 ms on either side of a border at 22050 Hz. Between two multiples of
// a divisor the integer quotient stays the same and the rounded double quotient can only grow, so
// the dividends at and beside the multiples decide all the others.
TEST(OverlapAdder, FadesDivideAsIntegersDoForEveryProductOfASampleAndAWeight) {
  for (i32 length = 1; length <= OverlapAdder::kMaxFadeLength; ++length) {
    for (i32 multiple = INT16_MIN * length; multiple <= INT16_MAX * length; multiple += length) {
      for (i32 dividend = multiple - 1; dividend <= multiple + 1; ++dividend) {
        if (DivideTruncated(dividend, length) != dividend / length) {
          FAIL() << dividend << " / " << length;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kx::synth
