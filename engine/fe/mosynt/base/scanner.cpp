#include "fe/mosynt/base/scanner.h"

#include <limits>

namespace kx::mosynt {
namespace {

bool ContinuesIdentifier(int ch) { return tts_kx_cstdlib_isalnum(ch) || ch == '-' || ch == '_'; }

}  // namespace

bool Scanner::Accept(char ch) {
  if (Peek() != ch) return false;
  Skip();
  return true;
}

void Scanner::SkipBlanks() {
  while (Peek() == ' ') Skip();
}

void Scanner::CheckSkipChar(char expected) {
  if (Peek() != expected) {
    env_.WriteMessage("***** error getting character '%s' at position %d in string '%s'\n",
                      {{&expected, 1}, text_}, {i64(position_)});
  }
  Skip();
}

i32 Scanner::GetCard() {
  SkipBlanks();
  if (!tts_kx_cstdlib_isdigit(Peek())) {
    env_.WriteMessage("***** error in getting cardinal from string '%s' at position %d\n", {text_},
                      {i64(position_)});
  }
  i64 value = 0;
  for (; tts_kx_cstdlib_isdigit(Peek()); Skip()) {
    value = std::min<i64>(value * 10 + (Peek() - '0'), std::numeric_limits<i32>::max());
  }
  return i32(value);
}

void Scanner::GetName(bool (*continues)(int ch), BoundedText& name) {
  SkipBlanks();
  const size_t start = position_;
  if (!tts_kx_cstdlib_isalpha(Peek())) {
    env_.WriteMessage("***** error in getting identifier from string '%s' at position %d\n",
                      {text_}, {i64(position_)});
  }
  do {
    Skip();
  } while (continues(Peek()));
  name.Copy(text_.substr(start, position_ - start));
  MakeUpper(name.span());
}

void Scanner::GetIdent(BoundedText& name) { GetName(ContinuesIdentifier, name); }
void Scanner::GetIdent1(BoundedText& name) { GetName(tts_kx_cstdlib_isalpha, name); }

std::string_view Scanner::GetUTF8Char() {
  const std::string_view character =
      rest().substr(0, tts_kx_mosyntutils_DetUTF8Length(env_, Peek()));
  Skip(character.size());
  return character;
}

size_t tts_kx_mosyntutils_DetUTF8Length(MosyntEnv& env, char lead) {
  if (IsUtf8Continuation(lead)) {
    env.WriteMessage("DetUTF8Length: malformed UTF8 string starting with %d\n", {}, {u8(lead)});
  }
  const size_t length = AnnouncedUtf8Length(u8(lead));
  return length > kMaxUtf8Length ? 1 : length;
}

size_t tts_kx_mosyntutils_UTF8Length(MosyntEnv& env, std::string_view text) {
  if (tts_kx_utf8_CheckValid(text)) return tts_kx_Utf8_LengthInUtf8chars(text);
  env.WriteLn("UTF8Length: malformed UTF8 string");
  return 1;
}

bool tts_kx_mosyntutils_UTF32ToUTF8(MosyntEnv& env, char32_t code, BoundedText& out) {
  out.Clear();
  if (out.capacity() < kMaxUtf8Length) return false;
  if (code > kMaxCodePoint) {
    env.WriteLn("*** UTF32ToUTF8: unable to convert UTF32 char ", u32(code), " to UTF8");
    return false;
  }
  const Utf8Char character(code);
  return character.size() <= out.room() && out.App(character);
}

bool tts_kx_mosyntutils_UTF8ToUTF32(MosyntEnv& env, std::string_view text, char32_t& code) {
  const DecodedChar decoded = DecodeUtf8(text);
  code = decoded.code.ok() ? decoded.value : 0;
  if (!IsUtf8Continuation(CharAt(text, 0))) return true;
  env.Write("*** UTF8ToUTF32: unable to convert UTF8 char '", text, "'");
  for (const char byte : text) env.Write(' ', u8(byte));
  env.WriteLn(" to UTF32");
  return false;
}

}  // namespace kx::mosynt
