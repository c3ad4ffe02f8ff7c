/*
 * Runs edits and lookups on texts made of entries split by semicolons, each a bare key or a
 * key:value pair. Helpers bind arguments into an Edit, a callable that takes only the string to
 * change, so one table can mix operations. The table's loop assigns the starting text, applies the
 * edit and compares the whole result, repeated under a heap that refuses allocations. A second
 * test covers reads that leave the text alone.
 */
#include "common/sentence/nlu_string.h"

#include <functional>
#include <string>

#include "tests/support/test_heap.h"

namespace kx {
namespace {

using Edit = std::function<ErrorCode(mrblstring&)>;

Edit Set(const char* key, const char* value) {
  return [=](mrblstring& nlu) { return tts_kx_hlp_NLUStrSet(nlu, key, value); };
}
Edit Join(const char* entry) {
  return [=](mrblstring& nlu) { return tts_kx_hlp_NLUStrJoin(nlu, entry); };
}
Edit Append(const char* key, const char* text) {
  return [=](mrblstring& nlu) { return tts_kx_hlp_NLUStrAppend(nlu, key, text, "|"); };
}
// The closure keeps its own copy of the source because a row may pass a temporary, such as the
// 300-character value; the other helpers hold bare pointers, which suits string literals.
Edit Override(std::string source, bool boundary_only) {
  return [=](mrblstring& nlu) { return tts_kx_hlp_NLUStrOverride(nlu, source, boundary_only); };
}
Edit AddI(const char* entry) {
  return [=](mrblstring& nlu) { return tts_kx_hlp_NLUStrAddI(nlu, entry); };
}
// The comma operator drops the call's own result and yields kOk, so the closure fits Edit.
Edit RemoveI(const char* entry) {
  return [=](mrblstring& nlu) { return tts_kx_hlp_NLUStrRemoveI(nlu, entry), kOk; };
}
Edit Strip(size_t offset) {
  return [=](mrblstring& nlu) { return tts_kx_hlp_NLUStrStrip(nlu, offset), kOk; };
}

TEST(NluString, EditsGiveTheExpectedTextOrRunOutOfMemory) {
  const struct {
    const char* before;
    Edit edit;
    std::string after;
  } cases[] = {
      {"POS:N;PHR:B-NP", Set("POS", "ADJ"), "POS:ADJ;PHR:B-NP"},
      {"POS;PHR:O", Set("POS", "V"), "POS:V;PHR:O"},
      {"POS;PHR:O", Set("POS", ""), "POS;PHR:O"},
      {"", Set("BND", ""), "BND"},
      {"PRM:1", Set("PRM", ""), "PRM:"},
      {"a:b:c;d", Set("a", "xy"), "a:xy:c;d"},
      {"PHR:O", Set("PH", "x"), "PHR:O;PH:x"},
      {"a;", Join(""), "a"},
      {"a", Join("b"), "a;b"},
      {"a;", Join("b"), "a;b"},
      {"CLASS:x;k", Append("CLASS", "y"), "CLASS:x|y;k"},
      {"CLASS:", Append("CLASS", "y"), "CLASS:y"},
      {"", Append("CLASS", "y"), "CLASS:y"},
      {"BND:1;POS:N", Override("BND:2;POS:V;S_CLASS:z", true), "BND:2;POS:N;S_CLASS:z"},
      {"POS:N;S_C:a", Override("POS:V;S_C:b;E_C;", false), "POS:V;S_C:a;S_C:b;E_C"},
      {"", Override("k:" + std::string(300, 'v'), false), "k:" + std::string(127, 'v')},
      {"", AddI("S_X:1;more"), "I_X:1"},
      {"I_X", AddI("S_Y"), "I_X;I_Y"},
      {"S_X;I_Y", RemoveI("E_Y"), "S_X"},
      {"I_Y:1;I_Y", RemoveI("E_Y;z"), "I_Y:1"},
      {"a;b:1;c", Strip(2), "a;c"},
      {"a;b:1", Strip(2), "a;"},
  };
  test::TestHeap heap;
  for (const auto& c : cases) {
    heap.FailEachAllocation([&] {
      mrblstring nlu(heap);
      KX_TRY(nlu.Assign(c.before));
      KX_TRY(c.edit(nlu));
      // Reached only if both steps succeeded; a refused allocation returns its error without
      // comparing.
      EXPECT_EQ(nlu.view(), c.after) << c.before;
      return kOk;
    });
  }
}

TEST(NluString, KeysAndValuesEndAtTheFirstColonOrSemicolon) {
  EXPECT_EQ(tts_kx_hlp_NLUStrKeyLen("a;b:c"), 1u);
  EXPECT_FALSE(tts_kx_hlp_NLUStrKeyValue("a;b:c"));
  EXPECT_EQ(tts_kx_hlp_NLUStrNext("a;b:c"), "b:c");
  EXPECT_FALSE(tts_kx_hlp_NLUStrNext("b:c"));
  // The empty entry is skipped, the value ends before the second colon, and the first k wins.
  EXPECT_EQ(NluValue("x;;k:v:w;k:second", "k"), "v");
  EXPECT_FALSE(tts_kx_hlp_NLUStrFind("PHR:O", "PH"));
  EXPECT_FALSE(tts_kx_hlp_NLUStrFind("a:1;BND", "BND")->value);
  // The value counts too: E_Y:1 matches I_Y:1, but E_Y alone does not.
  EXPECT_TRUE(tts_kx_hlp_NLUStrSearchI("a;I_Y:1", "E_Y:1;b"));
  EXPECT_FALSE(tts_kx_hlp_NLUStrSearchI("a;I_Y:1", "E_Y"));
  EXPECT_FALSE(tts_kx_hlp_NLUStrSearchI("a", ""));
}

}  // namespace
}  // namespace kx
