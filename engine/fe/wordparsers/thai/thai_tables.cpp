/*
 * Builds the syllable rules at compile time by crossing a few onset shapes with a list of vowel
 * rhymes, and answers lookups on fixed letter tables: tone class, sound at either end of a
 * syllable, spelled-out name. A rule pairs a byte pattern with a transcription template; both name
 * consonants by letters such as X and Y, so a matched consonant's sound has its place in the
 * output. Rules that open with a consonant fill the first part of the table and those that open
 * with a leading vowel the rest, so a text's first byte tells which part can match. All data is
 * constant, so the functions need no set-up or call order.
 */
#include "fe/wordparsers/thai/thai_tables.h"

#include <algorithm>

namespace kx::thai {
namespace {

// Consonants, as Windows-874 bytes.
constexpr u8 kKoKai = 0xa1, kKhoKhai = 0xa2, kKhoKhuat = 0xa3, kKhoKhwai = 0xa4, kKhoKhon = 0xa5,
             kKhoRakhang = 0xa6, kNgoNgu = 0xa7, kChoChan = 0xa8, kChoChing = 0xa9,
             kChoChang = 0xaa, kSoSo = 0xab, kChoChoe = 0xac, kYoYing = 0xad, kDoChada = 0xae,
             kToPatak = 0xaf, kThoThan = 0xb0, kThoNangmontho = 0xb1, kThoPhuthao = 0xb2,
             kNoNen = 0xb3, kDoDek = 0xb4, kToTao = 0xb5, kThoThung = 0xb6, kThoThahan = 0xb7,
             kThoThong = 0xb8, kNoNu = 0xb9, kBoBaimai = 0xba, kPoPla = 0xbb, kPhoPhung = 0xbc,
             kFoFa = 0xbd, kPhoPhan = 0xbe, kFoFan = 0xbf, kPhoSamphao = 0xc0, kMoMa = 0xc1,
             kYoYak = 0xc2, kRoRua = 0xc3, kRue = 0xc4, kLoLing = 0xc5, kLue = 0xc6, kWoWaen = 0xc7,
             kSoSala = 0xc8, kSoRusi = 0xc9, kSoSua = 0xca, kHoHip = 0xcb, kLoChula = 0xcc,
             kOAng = 0xcd, kHoNokhuk = 0xce;

// A consonant can sound different at the two ends of a syllable: 0xc3 is "r" at the start but "n"
// at the end. Both "-" and an empty `final` mean that the letter cannot close a syllable, so test
// for both.
struct Sound {
  u8 letter;
  const char* initial;
  const char* final;
};

// Has a row for each byte that IsConsonant accepts, 0xa1 to 0xce. A consonant without a row would
// get an empty sound and would never match as a final.
constexpr Sound kSounds[] = {
    {kKoKai, "k", "k"},          {kKhoKhai, "kh", "k"},
    {kKhoKhuat, "kh", ""},       {kKhoKhwai, "kh", "k"},
    {kKhoKhon, "kh", ""},        {kKhoRakhang, "kh", "k"},
    {kNgoNgu, "ng", "ng"},       {kChoChan, "c", "t"},
    {kChoChing, "ch", "-"},      {kChoChang, "ch", "t"},
    {kSoSo, "s", "t"},           {kChoChoe, "ch", "-"},
    {kYoYing, "j", "n"},         {kDoChada, "d", "t"},
    {kToPatak, "t", "t"},        {kThoThan, "th", "t"},
    {kThoNangmontho, "th", "t"}, {kThoPhuthao, "th", "t"},
    {kNoNen, "n", "n"},          {kDoDek, "d", "t"},
    {kToTao, "t", "t"},          {kThoThung, "th", "t"},
    {kThoThahan, "th", "t"},     {kThoThong, "th", "t"},
    {kNoNu, "n", "n"},           {kBoBaimai, "b", "p"},
    {kPoPla, "p", "p"},          {kPhoPhung, "ph", "-"},
    {kFoFa, "f", "-"},           {kPhoPhan, "ph", "p"},
    {kFoFan, "f", "p"},          {kPhoSamphao, "ph", "p"},
    {kMoMa, "m", "m"},           {kYoYak, "j", "j"},
    {kRoRua, "r", "n"},          {kRue, "r", "-"},
    {kLoLing, "l", "n"},         {kLue, "l", "-"},
    {kWoWaen, "w", "w"},         {kSoSala, "s", "t"},
    {kSoRusi, "s", "t"},         {kSoSua, "s", "t"},
    {kHoHip, "h", "-"},          {kLoChula, "l", "n"},
    {kOAng, "#", "-"},           {kHoNokhuk, "h", "-"},
};

// Consonants in neither this set nor kMidClass count as low class, so a byte left out here changes
// class without any error.
constexpr std::string_view kHighClass = "\xa2\xa3\xa9\xb0\xb6\xbc\xbd\xc8\xc9\xca\xcb";
constexpr std::string_view kMidClass = "\xa1\xa8\xae\xaf\xb4\xb5\xba\xbb\xcd";

// The consonant sets of the pattern letters.
constexpr std::string_view kSetC = "\xa1\xa2\xa4\xab\xb5\xb7\xbb\xbc\xbe\xc8\xca";
constexpr std::string_view kSetG = "\xaa\xb7\xb9\xc0\xc5\xc8\xca\xcd";
constexpr std::string_view kSetK = "\xa4\xc1\xca";
constexpr std::string_view kSetL = "\xc3\xc5";
constexpr std::string_view kSetM = "\xa1\xab\xad\xb3\xb9\xc0\xc2\xc3\xcb";
constexpr std::string_view kSetN =
    "\xa2\xa4\xa8\xa9\xaa\xb1\xb2\xb3\xb4\xb5\xb7\xb8\xc5\xc7\xc9\xca";
constexpr std::string_view kSetP = "\xb8\xc3\xc5\xca\xcb";
constexpr std::string_view kSetQ = "\xa6\xaa\xad";
constexpr std::string_view kSetR = "\xc3\xc5\xc7";
// The three final sets are matched by membership alone, without the final-sound test that Y gets,
// so a byte added here needs a real final in kSounds.
constexpr std::string_view kFinalD = "\xa4\xaa\xb5\xb7";
constexpr std::string_view kFinalF = "\xa4\xb3\xb5\xb6";
constexpr std::string_view kFinalS = "\xae\xaf\xc9";
// The marks of the letters a to j.
constexpr std::string_view kMarks = "\xd1\xd4\xd5\xd6\xd7\xd8\xd9\xd3\xe7\xec";

// The cast makes the byte compare as a char, as the set's own bytes do, whatever the sign of char.
// Byte 0 is in no set, because a view made from a literal stops before its NUL.
constexpr bool In(std::string_view set, u8 byte) { return set.find(char(byte)) != set.npos; }

struct LetterName {
  u8 letter;
  const char* reading;
};

// A reading is a run of syllables, each one a "*", the phones and a tone digit from 0 to 4; 0xd0
// gives three of them. Bytes 0xdb to 0xde and 0xfc to 0xff have no row and read as empty.
constexpr LetterName kLetterNames[] = {
    {0xa1, "*k@@0"},
    {0xa2, "*kh@@4"},
    {0xa3, "*kh@@4"},
    {0xa4, "*kh@@0"},
    {0xa5, "*kh@@0"},
    {0xa6, "*kh@@0"},
    {0xa7, "*ng@@0"},
    {0xa8, "*c@@0"},
    {0xa9, "*ch@@4"},
    {0xaa, "*ch@@0"},
    {0xab, "*s@@0"},
    {0xac, "*ch@@0"},
    {0xad, "*j@@0"},
    {0xae, "*d@@0"},
    {0xaf, "*t@@0"},
    {0xb0, "*th@@4"},
    {0xb1, "*th@@0"},
    {0xb2, "*th@@0"},
    {0xb3, "*n@@0"},
    {0xb4, "*d@@0"},
    {0xb5, "*t@@0"},
    {0xb6, "*th@@4"},
    {0xb7, "*th@@0"},
    {0xb8, "*th@@0"},
    {0xb9, "*n@@0"},
    {0xba, "*b@@0"},
    {0xbb, "*p@@0"},
    {0xbc, "*ph@@4"},
    {0xbd, "*f@@4"},
    {0xbe, "*ph@@0"},
    {0xbf, "*f@@0"},
    {0xc0, "*ph@@0"},
    {0xc1, "*m@@0"},
    {0xc2, "*j@@0"},
    {0xc3, "*r@@0"},
    {0xc4, "*rv3"},
    {0xc5, "*l@@0"},
    {0xc6, "*lv0"},
    {0xc7, "*w@@0"},
    {0xc8, "*s@@4"},
    {0xc9, "*s@@4"},
    {0xca, "*s@@4"},
    {0xcb, "*h@@4"},
    {0xcc, "*l@@0"},
    {0xcd, "*#@@0"},
    {0xce, "*h@@0"},
    {0xcf, "*paj0*jaan0*n@@j3"},
    {0xd0, "*sa1*ra1*#a1"},
    {0xd1, "*maaj3*han4*#aa1*kaat1"},
    {0xd2, "*sa1*ra1*#aa0"},
    {0xd3, "*sa1*ra1*#am0"},
    {0xd4, "*sa1*ra1*#i1"},
    {0xd5, "*sa1*ra1*#ii0"},
    {0xd6, "*sa1*ra1*#v1"},
    {0xd7, "*sa1*ra1*#vv0"},
    {0xd8, "*sa1*ra1*#u1"},
    {0xd9, "*sa1*ra1*#uu0"},
    {0xda, "*phin0*thu3"},
    {0xdf, "*baat1"},
    {0xe0, "*sa1*ra1*#ee0"},
    {0xe1, "*sa1*ra1*#xx0"},
    {0xe2, "*sa1*ra1*#oo0"},
    {0xe3, "*sa1*ra1*#aj0*maaj3*muan2"},
    {0xe4, "*sa1*ra1*#aj0*maaj3*ma1*laaj0"},
    {0xe5, "*laak2*khaang4"},
    {0xe6, "*maaj3*ja3*mok3"},
    {0xe7, "*maaj3*taj3*khuu2"},
    {0xe8, "*maaj3*#eek1"},
    {0xe9, "*maaj3*thoo0"},
    {0xea, "*maaj3*trii0"},
    {0xeb, "*maaj3*cat1*ta1*waa0"},
    {0xec, "*thaan0*tha3*khaat1"},
    {0xed, "*ni3*khok3*khaa2*hit1"},
    {0xee, "*ja3*mak3*kaan0"},
    {0xef, "*f@@ng4*man0"},
    {0xf0, "*suun4"},
    {0xf1, "*nvng1"},
    {0xf2, "*s@@ng4"},
    {0xf3, "*saam4"},
    {0xf4, "*sii1"},
    {0xf5, "*haa2"},
    {0xf6, "*hok1"},
    {0xf7, "*cet1"},
    {0xf8, "*pxxt1"},
    {0xf9, "*kaaw2"},
    {0xfa, "*ang3*khan0*khuu2"},
    {0xfb, "*khoo2*mut1"},
};
static_assert(std::size(kLetterNames) == tts_kx_cchar_dct);

// The syllable rules are the rhymes after each kind of onset, and a few special cases.
struct Onset {
  const char* pattern;
  const char* templ;
};

// The order here becomes the order of the rules, and AddGroup relies on the single consonant being
// entry 0. H leaves out ห, so a text with ห before a consonant fits the silent reading and not the
// one with an unwritten a.
constexpr Onset kOnsets[] = {
    {"X", "X"},          // one consonant
    {"CR", "CR"},        // a cluster with ร, ล or ว
    {"\xcbX", "ha+'X"},  // ห before a consonant: silent, it gives its class
    {"HX", "Ha+'X"},     // an unwritten short a between two consonants
};

// The vowel is split because Thai writes some vowels before the consonant they are spoken after.
// With onset X, the row "\xe1", "TY", "xxY" gives the pattern "\xe1XTY" and the template "XxxY",
// so the bytes e1 a1 b9 read "kxxn".
struct Rhyme {
  const char* before;  // a leading vowel
  const char* after;   // what follows the onset
  const char* templ;
  // Set it just where `after` ends in Y: it makes AddGroup add a second rule with a silent ending,
  // and kRuleCount counts on that extra rule.
  bool closed;  // ends in a final consonant
};

// Lower-case letters mean different things in the two columns: in "aTY" the a is the mark 0xd1, in
// "aY" it is the phone a. A spelling may fit two rows: a1 d1 c7 fits "aT\xc7" as "kuua" and "aTY"
// as "kaw", and the row with the literal byte comes first. In a literal, a pattern letter from A
// to F right after a hex escape would be taken as part of the number, so split the string there.
constexpr Rhyme kRhymes[] = {
    // Open syllables, and those whose final is part of the vowel's spelling.
    {"", "T\xd0", "a", false},
    {"", "T\xd2", "aa", false},
    {"", "bT", "i", false},
    {"", "cT", "ii", false},
    {"", "dT", "v", false},
    {"", "eT\xcd", "vv", false},
    {"", "fT", "u", false},
    {"", "gT", "uu", false},
    {"", "T\xcd", "@@", false},
    {"", "aT\xc7", "uua", false},
    {"", "Th", "am", false},
    {"\xe0", "T\xd0", "e", false},
    {"\xe0", "T\xd2\xd0", "@", false},
    {"\xe0", "T\xd2", "aw", false},
    {"\xe0", "cT\xc2", "iia", false},
    {"\xe0", "eT\xcd", "vva", false},
    {"\xe0", "T\xcd", "qq", false},
    {"\xe0", "T\xc2", "qqj", false},
    {"\xe0", "T", "ee", false},
    {"\xe1", "T\xd0", "x", false},
    {"\xe1", "T", "xx", false},
    {"\xe2", "T\xd0", "o", false},
    {"\xe2", "T", "oo", false},
    {"\xe4", "T", "aj", false},
    {"\xe3", "T", "aj", false},
    // Closed syllables.
    {"", "aTY", "aY", true},
    {"", "T\xd2Y", "aaY", true},
    {"", "bTY", "iY", true},
    {"", "cTY", "iiY", true},
    {"", "dTY", "vY", true},
    {"", "eTY", "vvY", true},
    {"", "fTY", "uY", true},
    {"", "gTY", "uuY", true},
    {"", "T\xcdY", "@@Y", true},
    {"", "T\xc7Y", "uuaY", true},
    {"", "TY", "oY", true},
    {"\xe0", "iY", "eY", true},
    {"\xe0", "TY", "eeY", true},
    {"\xe1", "iY", "xY", true},
    {"\xe1", "TY", "xxY", true},
    {"\xe2", "TY", "ooY", true},
    {"\xe0", "bTY", "qqY", true},
    {"\xe0", "cT\xc2Y", "iiaY", true},
    {"\xe0", "eT\xcdY", "vvaY", true},
};

// Before the generated rules, so that they win a tie.
constexpr Onset kSpecials[] = {
    {"X\xc3\xc3Y", "XaY"},  // รร: a short a before the final
    {"X\xc3\xc3", "Xan"},   // รร at the end: a short a and n
    {"\xc4", "rv"},         // ฤ on its own
    {"Xj", "!"},            // a consonant under ์ is silent
};

// A closed syllable may end in a silent consonant under ์.
constexpr const char* kSilentEnding = "Xj";

constexpr size_t Length(const char* text) {
  size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

// Finds the end by the first NUL, so `to` must start zeroed. It writes no terminator itself: the
// joined text must stay within 29 characters for the last zero to end it.
constexpr void Append(std::array<char, 30>& to, const char* text) {
  size_t at = Length(to.data());
  for (size_t i = 0; text[i] != '\0'; ++i) to[at++] = text[i];
}

// Joins the pieces in order; an empty piece, such as the `before` of a rhyme without a leading
// vowel, adds nothing. The 'N' lets the T of these patterns be absent, so one rule serves a
// syllable with or without a tone mark.
constexpr SyllableRule Make(std::initializer_list<const char*> pattern,
                            std::initializer_list<const char*> templ) {
  SyllableRule rule{{}, {}, 'N'};
  for (const char* piece : pattern) Append(rule.pattern, piece);
  for (const char* piece : templ) Append(rule.templ, piece);
  return rule;
}

constexpr size_t kClosedRhymes = [] {
  size_t count = 0;
  for (const Rhyme& rhyme : kRhymes) count += rhyme.closed ? 1 : 0;
  return count;
}();
// Must equal the number of rules that the two AddGroup calls write: here 4 specials, 4 onsets
// times 44 rhymes, and 19 silent-ending variants, 199 in all. Too small a count stops the build,
// since writing past the array is not a constant expression; too large a count would leave empty
// rules at the end.
constexpr size_t kRuleCount =
    std::size(kSpecials) + std::size(kOnsets) * std::size(kRhymes) + kClosedRhymes;

struct Rules {
  std::array<SyllableRule, kRuleCount> rules{};
  u8 first_vowel_rule = 0;
};

// The rules of one group: those without a leading vowel, or those with one.
constexpr void AddGroup(Rules& table, size_t& count, bool leading_vowel) {
  // The specials all begin with a consonant, so they belong to this group and are added once.
  if (!leading_vowel) {
    for (const Onset& special : kSpecials)
      table.rules[count++] = Make({special.pattern}, {special.templ});
  }
  for (size_t kind = 0; kind < std::size(kOnsets); ++kind) {
    const Onset& onset = kOnsets[kind];
    for (const Rhyme& rhyme : kRhymes) {
      // Keeps the rhymes of the group being built; the other call takes the rest, so no rhyme is
      // lost or added twice.
      if ((rhyme.before[0] != '\0') != leading_vowel) continue;
      table.rules[count++] =
          Make({rhyme.before, onset.pattern, rhyme.after}, {onset.templ, rhyme.templ});
      // Limited to the plain onset, which is why kClosedRhymes is added once and not per onset.
      // The template leaves out the extra consonant, so it is matched but not spoken: a1 d2 c3 b3
      // ec fits "XT\xd2YXj" and reads "kaan".
      if (rhyme.closed && kind == 0) {
        table.rules[count++] = Make({rhyme.before, onset.pattern, rhyme.after, kSilentEnding},
                                    {onset.templ, rhyme.templ});
      }
    }
  }
}

// The boundary has to be taken between the two calls, when `count` is the number of rules without
// a leading vowel: 103 with the present tables, leaving 96 for the second group.
constexpr Rules kRules = [] {
  Rules table;
  size_t count = 0;
  AddGroup(table, count, false);
  table.first_vowel_rule = u8(count);
  AddGroup(table, count, true);
  return table;
}();
// The total is also returned as a byte, so 256 rules would be reported as 0.
static_assert(kRuleCount <= 255, "rule indexes are bytes");

}  // namespace

// The first test is needed because low class is the fallback; without it a vowel or a digit would
// come out as a low consonant.
ConsonantClass ClassOf(u8 byte) {
  if (!IsConsonant(byte)) return ConsonantClass::kNone;
  if (In(kHighClass, byte)) return ConsonantClass::kHigh;
  if (In(kMidClass, byte)) return ConsonantClass::kMid;
  return ConsonantClass::kLow;
}

std::string_view contable(u8 byte, SoundPosition position) {
  for (const Sound& sound : kSounds) {
    if (sound.letter != byte) continue;
    return position == SoundPosition::kInitial ? sound.initial : sound.final;
  }
  return "";
}

std::string_view ReadThaiChar(u8 byte) {
  for (const LetterName& name : kLetterNames) {
    if (name.letter == byte) return name.reading;
  }
  return "";
}

// The span views static data, so it stays valid for the whole run and its indexes do not change.
std::span<const SyllableRule> tts_kx_psrules() { return kRules.rules; }
u8 tts_kx_csrulesc() { return kRules.first_vowel_rule; }
// One past the last rule: the rules with a leading vowel run from tts_kx_csrulesc() up to but not
// including this.
u8 tts_kx_csrulesv() { return u8(kRuleCount); }

// The rules absorb silent endings, so no text needs a class of its own.
std::span<const Morpheme> pMorp_Dct() { return {}; }

// Tests one byte and never skips, so a caller that allows an absent tone mark has to step over T
// itself. Pattern letters are ASCII and Thai bytes lie above them, so a literal Thai byte in a
// pattern cannot be mistaken for a letter.
bool MatchesPatternLetter(char letter, u8 byte) {
  // IsConsonant is checked as well as the sound, and both "-" and an empty sound are refused,
  // since kSounds uses either for a letter with no final.
  const auto final_sound = [&] {
    const std::string_view sound = contable(byte, SoundPosition::kFinal);
    return IsConsonant(byte) && !sound.empty() && sound != "-";
  };
  switch (letter) {
    case 'X':
      return IsConsonant(byte);
    case 'A':
      return IsConsonant(byte) && byte != kRoRua;
    case 'B':
      return IsConsonant(byte) && byte != kWoWaen;
    case 'E':
      return IsConsonant(byte) && byte != kOAng;
    case 'H':
      return IsConsonant(byte) && byte != kHoHip;
    case 'J':
      return IsConsonant(byte) && byte != kWoWaen && byte != kOAng;
    case 'C':
      return In(kSetC, byte);
    case 'G':
      return In(kSetG, byte);
    case 'K':
      return In(kSetK, byte);
    case 'L':
      return In(kSetL, byte);
    case 'M':
      return In(kSetM, byte);
    case 'N':
      return In(kSetN, byte);
    case 'P':
      return In(kSetP, byte);
    case 'Q':
      return In(kSetQ, byte);
    case 'R':
      return In(kSetR, byte);
    case 'D':
      return In(kFinalD, byte);
    case 'F':
      return In(kFinalF, byte);
    case 'S':
      return In(kFinalS, byte);
    case 'Y':
      return final_sound();
    case 'O':
      return final_sound() && byte != kYoYak && byte != kRoRua && byte != kWoWaen;
    case 'U':
      return final_sound() && byte != kRoRua && byte != kWoWaen;
    case 'W':
      return final_sound() && byte != kYoYak;
    case 'Z':
      return final_sound() && byte != kWoWaen;
    case 'T':
      return IsToneMark(byte);
    default:
      break;
  }
  // The letter is an index into kMarks: 'c' is entry 2, the byte 0xd5. Reordering kMarks would
  // change what the patterns match.
  if (letter >= 'a' && letter <= 'j') return u8(kMarks[size_t(letter - 'a')]) == byte;
  return u8(letter) == byte;
}

// Understands fewer letters than MatchesPatternLetter: Y, H or a to j in a shape are compared as
// plain bytes here. "XT\xd2" accepts both a1 d2 and a1 e8 d2, but not two tone marks in a row.
bool patt_check(std::string_view text, std::string_view shape) {
  size_t at = 0;
  for (const char letter : shape) {
    const u8 byte = at < text.size() ? u8(text[at]) : 0;
    if (letter == 'T') {
      if (IsToneMark(byte)) ++at;
      continue;
    }
    if (at >= text.size()) return false;
    const bool matches = letter == 'X'   ? IsConsonant(byte)
                         : letter == 'C' ? In(kSetC, byte)
                         : letter == 'R' ? In(kSetR, byte)
                                         : u8(letter) == byte;
    if (!matches) return false;
    ++at;
  }
  // Bytes left over mean the shape fits just the beginning of the text, which is not a match.
  return at == text.size();
}

}  // namespace kx::thai
