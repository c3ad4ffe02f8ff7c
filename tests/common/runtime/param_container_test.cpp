/*
 * Exercises the parameter container: values kept as text, listeners that may refuse or learn a
 * change, and restore points that undo changes. A set first asks the listeners, then stores the
 * value, then tells them. The listeners in these tests write each call into a shared string, so
 * that the order can be compared.
 */
#include <functional>

#include "tests/support/test_runtime.h"

namespace kx {
namespace {

class ParamTest : public testing::Test, public test::TestRuntime {
 protected:
  // Answers according to the value: "veto" and its own label refuse the change, and "fail" returns
  // an error. The subscription is the last member, so it is destroyed before the strings that its
  // callbacks use.
  struct Listener {
    Listener(ParamTest& test, const char* label)
        : calls(test.calls), label(label), subscription(test.rsrc, this) {}
    ErrorCode ParamCheckChange(std::string_view, std::string_view value, bool& allow) {
      calls += "?" + label;
      allow = value != "veto " + label;
      return ErrorCode(value == "fail" ? 0x80000007 : 0);
    }
    ErrorCode ParamLearnChange(std::string_view, std::string_view value) {
      learned = value;
      calls += "!" + label;
      return on_learn();
    }
    std::string& calls;
    std::string label;
    std::string learned;
    std::function<ErrorCode()> on_learn = [] { return kOk; };
    ParamSubscription subscription;
  };

  std::string Dump() {
    std::string all;
    EXPECT_OK(params.ForEach([&](std::string_view name, ByteSpan) {
      all += std::string(name) + "=" + std::string(params.TextOr(name)) + " ";
      return kOk;
    }));
    return all;
  }

  std::string calls;
};

TEST_F(ParamTest, NumbersAreTextAndAnUnsetParameterClearsTheOutput) {
  ASSERT_OK(params.ParamSetInt("n", -5));
  ByteSpan bytes;
  ASSERT_OK(params.ParamGet("n", bytes));
  // The stored bytes include the closing zero, hence three for "-5".
  EXPECT_EQ(AsText(bytes), std::string("-5", 3));
  // The new value is a piece of the old one, so it has to be copied before the old text is
  // released.
  ASSERT_OK(params.ParamSetStr("n", params.TextOr("n").substr(1)));
  EXPECT_EQ(params.UIntOr("n", 9), 5u);
  i32 value = 1;
  EXPECT_EQ(params.ParamGetInt("other", value), 0x8b702014);
  // A failed read sets the output to 0 and does not keep the 1.
  EXPECT_EQ(value, 0);
}

TEST_F(ParamTest, ListenersLearnAValueThatWasCutFromTheOldOne) {
  Listener listener(*this, "a");
  ASSERT_OK(params.ParamSetStr("voices", "ava,lark"));
  ASSERT_OK(listener.subscription.Add("voices"));
  // Points into the stored text: from position 4, "ava,lark" leaves "lark". The listener must
  // still get it whole.
  ASSERT_OK(params.ParamSetStr("voices", params.TextOr("voices").substr(4)));
  EXPECT_EQ(listener.learned, "lark");
  EXPECT_EQ(params.TextOr("voices"), "lark");
}

TEST_F(ParamTest, OwnListenersComeBeforeGlobalOnesAndAnyCanRefuse) {
  Listener global(*this, "g"), first(*this, "a"), second(*this, "b");
  // A parameter must exist before it can have listeners of its own, whereas an empty name
  // subscribes to all.
  EXPECT_EQ(first.subscription.Add("rate"), 0x8b702014);
  ASSERT_OK(global.subscription.Add(""));
  ASSERT_OK(params.ParamSetStr("rate", "1"));
  ASSERT_OK(first.subscription.Add("rate"));
  ASSERT_OK(second.subscription.Add("rate"));

  // "?" is a question and "!" a notice. All are asked before anyone is told, setting the same
  // value again calls nobody, and the first refusal or error ends the round with the old value
  // kept.
  const std::tuple<const char*, u32, const char*> sets[] = {{"2", 0, "?a?b?g!a!b!g"},
                                                            {"2", 0, ""},
                                                            {"veto b", 0x8b70200f, "?a?b"},
                                                            {"fail", 0x80000007, "?a"}};
  for (const auto& [value, code, expected_calls] : sets) {
    calls.clear();
    EXPECT_EQ(params.ParamSetStr("rate", value), code);
    EXPECT_EQ(calls, expected_calls);
    EXPECT_EQ(params.TextOr("rate"), "2");
  }
  first.on_learn = [] { return ErrorCode(0x81002011); };
  // A ripple does not ask for consent, so "veto a" gets through. The failure of a listener is
  // returned, but the new value stays.
  EXPECT_EQ(params.ParamRipple("rate", "veto a"), 0x81002011);
  EXPECT_EQ(params.TextOr("rate"), "veto a");
  // A parameter with listeners of its own cannot be removed.
  EXPECT_EQ(params.ParamRemove("rate"), 0x8b702011);
}

TEST_F(ParamTest, RestoreUndoesAllButPermanentChanges) {
  for (const char* name : {"B", "C", "gone", "same"}) ASSERT_OK(params.ParamSetStr(name, "x"));
  ScopedRestorePoint point;
  ASSERT_OK(point.Open(params));
  for (const char* name : {"A", "B", "C", "same", "heard"})
    ASSERT_OK(params.ParamSetStr(name, "y"));
  ASSERT_OK(params.ParamSetStr("B", ""));
  ASSERT_OK(params.ParamSetIntPermanent("C", 7));
  ASSERT_OK(params.ParamSetStrPermanent("same", "y"));
  ASSERT_OK(params.ParamRemove("gone"));
  Listener listener(*this, "a");
  ASSERT_OK(listener.subscription.Add("heard"));
  ASSERT_OK(point.Restore());
  // A is new and disappears, B and gone get their old values back, and C and same keep what was
  // set permanently. The new parameter heard has a listener and cannot be removed, so it is
  // emptied instead.
  EXPECT_EQ(Dump(), "B=x C=7 gone=x heard= same=y ");
}

TEST_F(ParamTest, RestorePointsCloseInAnyOrder) {
  ScopedRestorePoint points[20];
  for (int i = 0; i < 20; ++i) {
    ASSERT_OK(params.ParamSetInt("n", i));
    ASSERT_OK(points[i].Open(params));
  }
  for (int i = 0; i < 20; ++i) {
    // 7 and 20 have no common factor, so the steps 0, 7, 14, 1 and so on reach each point once.
    const int chosen = i * 7 % 20;
    ASSERT_OK(points[chosen].Restore());
    // Point i was opened while n was i, so each must bring back its own number whichever points
    // have closed.
    EXPECT_EQ(params.IntOr("n", -1), chosen);
    points[chosen].Close();
  }
  EXPECT_EQ(params.ParamCloseRestorePoint(nullptr), 0x8b702007);
}

TEST_F(ParamTest, ChangesAreUndoneWhereverMemoryRunsOut) {
  ASSERT_OK(params.ParamSetStr("voice", "Lark"));
  heap.FailEachAllocation([&] {
    ScopedRestorePoint point;
    KX_TRY(point.Open(params));
    ErrorCode result = params.ParamSetStr("voice", "a much longer name");
    // Tried even if the first set failed, so that undoing covers either change alone as well as
    // both.
    result.KeepFirstFailure(params.ParamSetStr("new", "1"));
    // Must succeed in each run, including those in which a set was refused its memory.
    EXPECT_OK(point.Restore());
    EXPECT_EQ(Dump(), "voice=Lark ");
    return result;
  });
}

}  // namespace
}  // namespace kx
