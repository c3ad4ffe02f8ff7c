/*
 * Checks the periods that a unit gets from its pitch marks and the plan that re-spaces them for a
 * new duration and pitch. Marks are counted in samples from the start of the unit, so those of the
 * periods before it are negative. The tests build the periods from plain lengths and compare the
 * results with values worked out by hand.
 */
#include "be/synth/units/period_plan.h"

#include <gmock/gmock.h>

#include "tests/support/test_heap.h"

namespace kx::synth {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;

class PeriodPlanTest : public testing::Test {
 protected:
  // Lays the periods end to end: 100, 100 from mark 10 gives marks 10 and 110. The running mark is
  // an i16, so the sum must stay below 32768.
  SourcePeriods Periods(i16 unit_length, i16 first_mark, const std::vector<u16>& lengths) {
    PitchMarkRecord record(heap_);
    record.unit_length = unit_length;
    for (const u16 length : lengths) {
      EXPECT_OK(record.marks.Add({first_mark, length, PitchMark::kVoiced}));
      first_mark += length;
    }
    SourcePeriods periods(heap_);
    EXPECT_OK(periods.Assign(record));
    return periods;
  }

  test::TestHeap heap_;
};

// Of the marks 10, 110 and 210 inside the first unit, one becomes the left period and two stay.
// The second unit has a single mark inside, so its period of 101 is split into 50 on the left and
// 51 from sample 60.
TEST_F(PeriodPlanTest, AUnitWithoutLeftPeriodsGetsOne) {
  const SourcePeriods several = Periods(250, 10, {100, 100, 100, 100});
  EXPECT_EQ(several.left_count, 1);
  EXPECT_EQ(several.nominal_count, 2);
  const SourcePeriods single = Periods(90, 10, {101, 80});
  EXPECT_THAT(single.nominal(), ElementsAre(FieldsAre(60, 51, 1)));
}

TEST_F(PeriodPlanTest, SynchronisingMovesMarksAndRemovesCrowdedOnes) {
  // The previous unit's last period ends 15 samples into this one.
  const SourcePeriods previous = Periods(200, -85, {90, 100, 110, 100});
  // The marks are -190, -90, 10, 35, 135 and 235. The first three move to -195, -95 and 15, where
  // the previous unit has its own. Mark 35 is then too close to 15 and goes, as does 235, whose 31
  // samples lengthen the period before it to 131.
  SourcePeriods periods = Periods(200, -190, {100, 100, 25, 100, 100, 31});
  ASSERT_OK(periods.Synchronise(previous));
  EXPECT_THAT(periods.all.span(), ElementsAre(FieldsAre(-195, 100, 1), FieldsAre(-95, 110, 1),
                                              FieldsAre(15, 120, 1), FieldsAre(135, 131, 1)));
}

TEST_F(PeriodPlanTest, PeriodsAreDroppedAndFollowTheContour) {
  const SourcePeriods source = Periods(600, -100, std::vector<u16>(8, 100));
  PeriodPlan plan(heap_);
  // Half of 600 samples holds three periods of 100. Output positions 0, 100 and 200 match 0, 200
  // and 400 in the source, which are the periods 1, 3 and 5.
  ASSERT_OK(plan.Build(source, {.duration = 500}));
  EXPECT_THAT(plan.nominal(), ElementsAre(FieldsAre(1, 100, false), FieldsAre(3, 100, false),
                                          FieldsAre(5, 100, false)));
  EXPECT_EQ(plan.all.size(), 5);

  // At 0, 100, 175 and 238 of 300 samples the pitch is 1000, 1333, 1583 and 1793.
  ASSERT_OK(plan.Build(source, {1000, 2000, 500}));
  EXPECT_THAT(plan.nominal(), ElementsAre(FieldsAre(1, 100, false), FieldsAre(3, 75, false),
                                          FieldsAre(5, 63, false), FieldsAre(6, 56, false)));

  // Nine times 30000 samples in periods of less than two samples would take over a hundred
  // thousand periods, which the plan refuses.
  EXPECT_EQ(plan.Build(Periods(30000, -1, std::vector<u16>(300, 100)), {60000, 60000, 9000}),
            0x81002009);
}

}  // namespace
}  // namespace kx::synth
