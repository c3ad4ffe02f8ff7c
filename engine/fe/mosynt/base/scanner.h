// Reads the analyser's text notations. What is unexpected is reported on the analyser's output, and
// reading goes on.
#pragma once

#include "common/text/utf8.h"
#include "fe/mosynt/base/env.h"

namespace kx::mosynt {

// The name of a symbol.
using SymbolName = TextArray<100>;

class Scanner {
 public:
  Scanner(MosyntEnv& env, std::string_view text) : env_(env), text_(UpToNul(text)) {}

  MosyntEnv& env() const { return env_; }
  std::string_view text() const { return text_; }
  std::string_view rest() const { return text_.substr(position_); }
  size_t position() const { return position_; }
  bool at_end() const { return position_ == text_.size(); }
  // NUL at the end.
  char Peek() const { return CharAt(text_, position_); }

  void Seek(size_t position) { position_ = std::min(position, text_.size()); }
  void Skip(size_t count = 1) { Seek(position_ + count); }
  // Skips `ch` if it is next.
  bool Accept(char ch);

  void SkipBlanks();
  // Skips one character, and reports it unless it is `expected`.
  void CheckSkipChar(char expected);
  // These skip blanks first. A number beyond the range gives the largest; names are upper-cased.
  i32 GetCard();
  void GetIdent(BoundedText& name);
  // A name of letters only.
  void GetIdent1(BoundedText& name);
  // As many bytes as the first announces; empty at the end.
  std::string_view GetUTF8Char();

 private:
  void GetName(bool (*continues)(int ch), BoundedText& name);

  MosyntEnv& env_;
  std::string_view text_;
  size_t position_ = 0;
};

// 1 to 4; a byte that starts no character counts as 1.
size_t tts_kx_mosyntutils_DetUTF8Length(MosyntEnv& env, char lead);
// The number of characters; 1 for a malformed text.
size_t tts_kx_mosyntutils_UTF8Length(MosyntEnv& env, std::string_view text);
bool tts_kx_mosyntutils_UTF32ToUTF8(MosyntEnv& env, char32_t code, BoundedText& out);
// The code of the first character, 0 when there is none. False for a continuation byte.
bool tts_kx_mosyntutils_UTF8ToUTF32(MosyntEnv& env, std::string_view text, char32_t& code);

}  // namespace kx::mosynt
