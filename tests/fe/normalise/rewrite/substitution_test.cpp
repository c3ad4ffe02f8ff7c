/*
 * Checks regular expression replacement on its own, without a stage around it. The fixture opens
 * one substitution object on a test installation and gathers each result in a string that is
 * cleared before the next run. A table covers matching, group references and escapes, and a second
 * test covers the errors and the limit on output.
 */
#include "fe/normalise/rewrite/substitution.h"

#include "tests/support/test_install.h"

namespace kx::test {
namespace {

using rewrite::Occurrences;

class Substitution : public testing::Test {
 protected:
  Substitution() { EXPECT_OK(substitution.ObjOpen()); }

  ErrorCode Run(std::string_view expression, std::string_view replacement, std::string_view subject,
                Occurrences which = Occurrences::kAll) {
    out.Clear();
    return substitution.SubStringRe(expression, replacement, subject, which, out);
  }

  TestInstall install;
  rewrite::Substitution substitution{install.rsrc()};
  mrblstring out{install.rsrc().heap};
};

TEST_F(Substitution, ExpandsReplacements) {
  // In "baaac" the x-like empty matches count too: one before b, the run of a, one before c and
  // one at the end give RbRRcR. Groups stop at $9, so $10 yields nothing though a tenth group
  // matched. Octal escapes take three digits and keep the low byte: \501 is 321, less 256 is 65,
  // an A. Zero bytes are dropped.
  const struct {
    std::string_view expression, replacement, subject, expected;
  } cases[] = {{"a", "o", "banana", "bonono"},
               {"x*", "R", "abc", "RaRbRcR"},
               {"a*", "R", "baaac", "RbRRcR"},
               {"x*", "-", "é€😀", "-é-€-😀-"},
               {"x*", "R", "", ""},
               {"^a", "R", "aaa", "Raa"},
               {"(a)(x)?(b)", "$3$2$1$0|${}", "ab", "baab|ab"},
               {"(a)", "$2$12${1}2$99999999999999999999", "a", "a2"},
               {"(a)", "${1 ${x} $$1 $", "a", " x} $a $"},
               {"(a)()()()()()()()(b)(c)", "$9$1$10", "abc", "ba"},
               {"a", R"(\a\b\e\f\n\r\t\v\q\$1\\)", "a", "\a\b\x1b\f\n\r\t\vq$1\\"},
               {"a", R"(\1012\501\61\8\x4A\x4a1\x9z)", "a", "A2A18JJ1\tz"},
               {"a", R"(\0\x00\400\xz\)", "ab", "z\\b"}};
  for (const auto& [expression, replacement, subject, expected] : cases) {
    ASSERT_OK(Run(expression, replacement, subject));
    EXPECT_EQ(out, expected) << replacement;
  }
  ASSERT_OK(Run("a", "o", "banana", Occurrences::kFirst));
  EXPECT_EQ(out, "bonana");
}

TEST_F(Substitution, ReportsBadExpressionsAndRunawayOutput) {
  EXPECT_EQ(Run("a(", "", "a"), 0x80002007);
  const std::string thousand(1000, 'a');
  // 999 matches of 1000 bytes stay under the limit and 1000 matches reach it, yet a single match
  // may expand to 1,200,000 bytes.
  EXPECT_OK(Run("a", thousand, std::string(999, 'a')));
  EXPECT_EQ(Run("a", thousand, thousand), 0x80002009);
  EXPECT_OK(Run("^a+", "$0$0", std::string(600'000, 'a')));
  EXPECT_EQ(install.log.EventIds(), (std::vector<u32>{11005, 11001}));
}

}  // namespace
}  // namespace kx::test
