// A small English number grammar, written the way a language's data are.
#include "tests/fe/normalise/tokentn/normaliser.h"

namespace kx::test {
namespace {

// Runs a whole set of rules and grammar modules from written numbers to spoken words. A rule finds
// the stretch and checks its groups, and a module turns the digits of a group into words. The
// first test stores the same rules in several file layouts and expects equal speech and equal
// token records from each. The second expects parse errors to carry the number of the faulty line.
constexpr std::string_view kRules = R"rules(
define Number \d{1,3}(?:,\d{3})+|\d{1,9}

block enu
domain normal default
  rule AMOUNT at punct
    match \$({Number})(?:\.(\d\d))?
    say   cardinal($1) " dollars" cents($2)
  rule TIME at digit
    match (\d\d?):([1-5]\d)
    check $1 < 24
    say   cardinal($1) " " cardinal($2)
  rule DATE at alpha
    match (\pL+)\.? (\d\d?)
    check $1 is "month"
    check $2 > 0 and $2 < 32
    say   $1 " " ordinal($2)
  rule ORD at digit
    match ({Number})(?:st|nd|rd|th)
    say   ordinal($1)
  rule ERA at digit                      # as long as NUM, and listed before it
    match (1[1-9])([1-9]\d)
    say   cardinal($1) " " cardinal($2)
  rule NUM at digit
    match ({Number})
    match (?:\.(\d+))?
    say   cardinal($1)
    say   decimals($2)

domain number for "cardinal"
  use NUM
)rules";

// The order within scale matters. 2,000,019 loses its commas and becomes 2M000019, then 2M019,
// because 000 behind M goes before T is placed; otherwise an empty group of thousands would be
// spoken. 305 becomes 3H05, and small drops a 0 that has a neighbour, which leaves 3H5. A lone 0
// has none and is left for units to say.
constexpr std::string_view kGrammar = R"(
layers 2
class D "0123456789"
var d in D

module cardinal = scale small units tidy
module ordinal = scale small units tidy nth
module decimals = point units
module cents = small units cent

gram scale
  ","   -> ""
  d     -> d "M" / _ D{6} $
  "000" -> "" / "M" _
  d     -> d "T" / _ D{3} $
  d     -> d "H" / _ D D (!D | $)
  "0H"  -> ""
gram small
  "10" -> " ten"
  "12" -> " twelve"
  "19" -> " nineteen"
  "2"  -> " twenty" / _ D
  "3"  -> " thirty" / _ D
  "5"  -> " fifty" / _ D
  "9"  -> " ninety" / _ D
  "0"  -> "" / . _
  "0"  -> "" / _ .
gram units
  "0" -> " zero"
  "1" -> " one"
  "2" -> " two"
  "3" -> " three"
  "4" -> " four"
  "5" -> " five"
  "9" -> " nine"
  "H" -> " hundred"
  "T" -> " thousand"
  "M" -> " million"
gram tidy
  " " -> "" / ^ _
gram nth
  "one"   -> "first" / _ $
  "three" -> "third" / _ $
  "ty"    -> "tieth" / _ $
gram point
  d -> " point" d / ^ _
gram cent
  " " -> " and " / ^ _
)";

TEST(English, SpeaksNumbersInEveryLayoutOfTheFile) {
  datakit::DictionaryWriter language;
  // Jan brings both a spoken form and its label. May has only the label, so it passes the month
  // check and is said as written.
  language["tn"].AddFields("jan", {"January", "month"});
  language["tnlab"].AddFields("May", {"month"});
  Normaliser normaliser(kGrammar, language);

  // The last cases fail a check and fall back to NUM: 25 is not below 24, 32 is not below 32, and
  // Tom has no month label. The text between the numbers then stays as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"0 or 12", "[zero] or [twelve]"},
      {"305,", "[three hundred five],"},
      {"2,000,019", "[two million nineteen]"},
      {"3.14.", "[three point one four]."},
      {"paid $1,234.50 on the 3rd",
       "paid [one thousand two hundred thirty four dollars and fifty] on the [third]"},
      {"$5", "[five dollars]"},
      {"in 1999", "in [nineteen ninety nine]"},
      {"at 10:30, not 25:30", "at [ten thirty], not [twenty five]:[thirty]"},
      {"Jan. 21 to May 30", "[January twenty first] to [May thirtieth]"},
      {"May 32, Tom 3", "May [thirty two], Tom [three]"}};
  // The first round gives no layout, and the others go through the four combinations of the two
  // flags.
  const std::optional<tokentn::Layout> layouts[] = {
      std::nullopt, {{false, false}}, {{true, false}}, {{false, true}}, {{true, true}}};

  std::map<std::string, std::vector<std::string>> first_records;
  for (const auto& layout : layouts) {
    ASSERT_OK(normaliser.OpenFile(WriteTokenRules(datakit::ParseTokenRules(kRules), layout)));
    for (const auto& [written, spoken] : cases) {
      EXPECT_EQ(normaliser.Spoken(written), spoken);
      const auto records = DescribeTokens(normaliser.sentence(), {LD_T_TNTAG, LD_T_NORM, LD_T_MRK});
      // emplace inserts only when the text is new, so it returns the records of the first layout,
      // and the later layouts are compared with those.
      EXPECT_EQ(first_records.emplace(written, records).first->second, records);
    }
    // The region's tag selects the domain that uses NUM alone. ERA is not in it, so 1999 is not
    // split into 19 and 99.
    EXPECT_EQ(normaliser.Spoken({{"cardinal", "1999"}}), "[one thousand nine hundred ninety nine]");
  }
  EXPECT_THAT(normaliser.log.events, testing::IsEmpty());
}

TEST(English, SourceErrorsNameTheirLine) {
  for (const char* rules :
       {"rule A\nmatch (a)[(]\\((?:b)\nsay $2", "rule A\nmatch a\nmatch {Missing}",
        "rule A\nmatch a\nrule MONEY", "rule A\nmatch a\nuse B", "rule A\nmatch a\ncheck $0 2"}) {
    EXPECT_THAT([&] { NormalRules(rules); },
                testing::ThrowsMessage<std::runtime_error>(testing::StartsWith("line 5:")))
        << rules;
  }
}

}  // namespace
}  // namespace kx::test
