/*
 * Splits a line of source into names, numbers, strings and signs, and hands them out in order. The
 * constructor cuts the whole line at once, so spelling errors show up before any parsing;
 * afterwards a cursor moves over the tokens, and only when a token is taken. Quoted text is kept
 * apart from words and signs, so it cannot pass for a keyword. The file also has the UTF-8
 * splitter and the function that reports errors.
 */
#include "datakit/grammar/line.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace kx::datakit::grammar {
namespace {

// The casts matter for bytes above 127: where char is signed they would be negative, for which the
// C functions are undefined.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)); }
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)); }
bool IsNameCharacter(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

// Asking for more than is left gives just the rest, since substr stops at the end.
std::string Cut(std::string_view& text, std::size_t length) {
  std::string head(text.substr(0, length));
  text.remove_prefix(head.size());
  return head;
}

std::string CutWhile(std::string_view& text, bool (*belongs)(char)) {
  return Cut(text, std::ranges::find_if_not(text, belongs) - text.begin());
}

std::string CutString(std::string_view& text) {
  std::string value;
  text.remove_prefix(1);
  while (!text.starts_with('"')) {
    if (text.empty()) Fail("a string is not closed");
    // This case comes before the plain backslash, which would otherwise read \x41 as the text
    // "x41" rather than the letter A.
    if (text.starts_with("\\x")) {
      text.remove_prefix(2);
      value += static_cast<char>(std::stoi(Cut(text, 2), nullptr, 16));
      continue;
    }
    // The character behind the backslash is taken as it is, so \" puts a quote in the string.
    if (text.starts_with('\\')) text.remove_prefix(1);
    value += Cut(text, 1);
  }
  text.remove_prefix(1);
  return value;
}

std::string CutSign(std::string_view& text) {
  // Signs of several characters are tried first, otherwise "*+" would fall apart into "*" and "+".
  for (const std::string_view sign : {"->", "...", "*+", "++", "?+", "}+"}) {
    if (text.starts_with(sign)) return Cut(text, sign.size());
  }
  return Cut(text, 1);
}

}  // namespace

Line::Line(std::string_view text) {
  // A # inside a string does not start a comment, because the string is cut off as a whole before
  // this test sees it.
  while (!text.empty() && text.front() != '#') {
    const char first = text.front();
    if (std::isspace(static_cast<unsigned char>(first))) {
      text.remove_prefix(1);
    } else if (first == '"') {
      tokens_.push_back({Kind::kString, CutString(text)});
    } else if (IsDigit(first)) {
      tokens_.push_back({Kind::kNumber, CutWhile(text, IsDigit)});
    } else if (IsLetter(first)) {
      // A name starts with a letter, so an underscore on its own becomes a sign.
      tokens_.push_back({Kind::kName, CutWhile(text, IsNameCharacter)});
    } else {
      tokens_.push_back({Kind::kSign, CutSign(text)});
    }
  }
}

bool Line::At(std::string_view token) const {
  return !AtEnd() && !AtString() && tokens_[next_].text == token;
}

bool Line::Accept(std::string_view token) {
  if (!At(token)) return false;
  ++next_;
  return true;
}

void Line::Expect(std::string_view token) {
  if (!Accept(token)) FailExpecting(token);
}

void Line::ExpectEnd() const {
  if (!AtEnd()) FailExpecting("the end of the line");
}

bool Line::Contains(std::string_view token) const {
  return std::ranges::any_of(
      tokens_, [&](const Token& t) { return t.kind != Kind::kString && t.text == token; });
}

void Line::FailExpecting(std::string_view what) const {
  Fail("expected " + std::string(what) + (AtEnd() ? "" : " at '" + tokens_[next_].text + "'"));
}

std::string Line::Take(Kind kind, std::string_view what) {
  if (!AtKind(kind)) FailExpecting(what);
  return tokens_[next_++].text;
}

std::vector<std::string> Characters(std::string_view text) {
  std::vector<std::string> characters;
  for (const char byte : text) {
    // Bytes of the form 10xxxxxx belong to the character before them: C3 A9 is one character. Such
    // a byte at the very start opens a character of its own.
    const bool continues = (byte & 0xC0) == 0x80;
    if (!continues || characters.empty()) characters.emplace_back();
    characters.back() += byte;
  }
  return characters;
}

void Fail(const std::string& message) { throw std::runtime_error(message); }

}  // namespace kx::datakit::grammar
