#include "common/text/char_class.h"

namespace kx {
namespace {

bool IsOneOf(char16_t ch, std::u16string_view set) { return set.find(ch) != set.npos; }

// Capitals that alternate with their small letters.
bool IsEveryOther(char16_t ch, char16_t first, char16_t last) {
  return InRange(ch, first, last) && (ch - first) % 2 == 0;
}

bool IsBlank(char16_t ch) {
  if (ch < 0xa0) return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
  return InRange(ch, 0x2000, 0x200a) ||
         IsOneOf(ch, u"\u00a0\u1680\u180e\u2028\u2029\u202f\u205f\u3000");
}

bool IsLatinPunctuation(char16_t ch) {
  return InRange(ch, '!', '/') || InRange(ch, ':', '@') || InRange(ch, '[', '`') ||
         InRange(ch, '{', 0xbf);
}

bool IsPunctuation(char16_t ch) {
  using enum CharClass;
  return IsLatinPunctuation(ch) || IsInClass(kGeneralPunctuation, ch) ||
         IsInClass(kCjkSymbolPunctuation, ch) || IsInClass(kCjkCompatibilityForms, ch) ||
         IsInClass(kHalfWidthFullWidthForms, ch);
}

bool IsWordChar(char16_t ch) {
  return !IsPunctuation(ch) || IsOneOf(ch, u"$%&+=@^~¢£¥§©ª®°±²³µ¹º¼½¾");
}

bool IsLatinExtendedACapital(char16_t ch) {
  return IsEveryOther(ch, u'Ā', u'Ķ') || IsEveryOther(ch, u'Ĺ', u'Ň') ||
         IsEveryOther(ch, u'Ŋ', u'Ÿ') || IsEveryOther(ch, u'Ź', u'Ž');
}

bool IsGreekCapital(char16_t ch) {
  return ch == 0x386 || InRange(ch, 0x388, 0x38a) || ch == 0x38c || InRange(ch, 0x38e, 0x38f) ||
         InRange(ch, 0x391, 0x3a1) || InRange(ch, 0x3a3, 0x3ab);
}

bool IsCyrillicCapital(char16_t ch) {
  return InRange(ch, 0x400, 0x42f) || IsEveryOther(ch, 0x460, 0x480) ||
         IsEveryOther(ch, 0x48c, 0x4be) || IsEveryOther(ch, 0x4d0, 0x4f4) ||
         IsOneOf(ch, u"\u04c1\u04c3\u04c7\u04cb\u04f8");
}

// From a capital to its small letter; 0 for any other character.
int DistanceToLower(char16_t ch) {
  using enum CharClass;
  if (IsInClass(kBasicLatinCapital, ch) || IsInClass(kLatinOneSupplementCapital, ch))
    return kCaseDistance;
  if (IsLatinExtendedACapital(ch)) return ch == u'İ' ? u'i' - ch : ch == u'Ÿ' ? u'ÿ' - ch : 1;
  if (IsGreekCapital(ch)) {
    // The capitals with an accent come first, and each group has a distance of its own.
    return ch == 0x386   ? 38
           : ch <= 0x38a ? 37
           : ch == 0x38c ? 64
           : ch <= 0x38f ? 63
                         : kCaseDistance;
  }
  if (IsCyrillicCapital(ch)) return ch <= 0x40f ? 80 : ch <= 0x42f ? kCaseDistance : 1;
  return 0;
}

}  // namespace

bool IsInClass(CharClass set, char16_t ch) {
  using enum CharClass;
  switch (set) {
    case kBlank:
    case kBlankOrByteOrderMark:
    case kBlankOrEnd:
    case kBlankByteOrderMarkOrEnd:
      return IsBlank(ch);
    case kBlankOrUnderscore:
      return IsBlank(ch) || ch == '_';
    case kSpace:
      return ch == ' ' || ch == 0x3000;
    case kDigit:
      return InRange(ch, '0', '9');
    case kQuote:
      return ch == '"';
    case kColon:
      return ch == ':';
    case kWordChar:
      return IsWordChar(ch);
    case kPunctuation:
      return IsPunctuation(ch);
    case kLatinPunctuation:
      return IsLatinPunctuation(ch);
    case kGeneralPunctuation:
      return InRange(ch, 0x2000, 0x206f);
    case kCjkSymbolPunctuation:
      return InRange(ch, 0x3000, 0x303f);
    case kCjkCompatibilityForms:
      return InRange(ch, 0xfe30, 0xff4f);  // wider than Unicode's block
    case kSmallFormVariants:
      return InRange(ch, 0xfe50, 0xfe6f);
    case kHalfWidthFullWidthForms:
      return InRange(ch, 0xff00, 0xffef);
    case kBasicLatinCapital:
      return InRange(ch, 'A', 'Z');
    case kLatinOneSupplementCapital:
      return InRange(ch, u'À', u'Þ') && ch != u'×';
    case kLatinExtendedACapital:
      return IsLatinExtendedACapital(ch);
    case kGreekCapital:
      return IsGreekCapital(ch);
    case kCyrillicCapital:
      return IsCyrillicCapital(ch);
    case kChineseLetter:
      return InRange(ch, 0x4e00, 0x9fff);
  }
  return false;
}

bool tts_kx_utf8_BelongsToSet(CharClass set, std::string_view text, size_t position) {
  using enum CharClass;
  if (position > text.size()) return false;
  const bool takes_mark = set == kBlankOrByteOrderMark || set == kBlankByteOrderMarkOrEnd;
  if (takes_mark && text.substr(position).starts_with(kUtf8ByteOrderMark)) return true;
  if (CharAt(text, position) == '\0') return set == kBlankOrEnd || set == kBlankByteOrderMarkOrEnd;
  const char16_t ch = tts_kx_utf8_GetWCharFromUtf8(text, position);
  return ch != 0 && IsInClass(set, ch);
}

std::string_view TrimClass(std::string_view text, CharClass set) {
  while (!text.empty() && tts_kx_utf8_BelongsToSet(set, text, 0))
    text.remove_prefix(tts_kx_utf8_GetNextUtf8Offset(text, 0));
  while (!text.empty() && tts_kx_utf8_BelongsToSet(set, text, text.size() - 1))
    text = text.substr(0, tts_kx_utf8_GetPreviousValidUtf8Offset(text, text.size() - 1));
  return text;
}

char16_t tts_kx_mrbl_towlower(char16_t ch) { return char16_t(ch + DistanceToLower(ch)); }

bool tts_kx_utf8_ToLower(std::string_view text, size_t position, Utf8Char& out) {
  const char16_t ch = tts_kx_utf8_GetWCharFromUtf8(text, position);
  const char16_t lower = tts_kx_mrbl_towlower(ch);
  out = lower != ch ? Utf8Char(lower) : Utf8Char(tts_kx_utf8_GetUtf8Symbol(text, position));
  return lower != ch;
}

}  // namespace kx
