// One line of grammar source as a run of tokens, read from left to right.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kx::datakit::grammar {

class Line {
 public:
  explicit Line(std::string_view text);

  bool AtEnd() const { return next_ == tokens_.size(); }
  // Is the next token this word or sign? Accept and Expect also take it.
  bool At(std::string_view token) const;
  bool Accept(std::string_view token);
  void Expect(std::string_view token);
  void ExpectEnd() const;
  bool Contains(std::string_view token) const;

  bool AtName() const { return AtKind(Kind::kName); }
  bool AtNumber() const { return AtKind(Kind::kNumber); }
  bool AtString() const { return AtKind(Kind::kString); }
  std::string Name() { return Take(Kind::kName, "a name"); }
  int Number() { return std::stoi(Take(Kind::kNumber, "a number")); }
  std::string String() { return Take(Kind::kString, "a string"); }

  [[noreturn]] void FailExpecting(std::string_view what) const;

 private:
  enum class Kind { kName, kNumber, kString, kSign };
  struct Token {
    Kind kind;
    std::string text;
  };

  bool AtKind(Kind kind) const { return !AtEnd() && tokens_[next_].kind == kind; }
  std::string Take(Kind kind, std::string_view what);

  std::vector<Token> tokens_;
  std::size_t next_ = 0;
};

// The characters of a UTF-8 text.
std::vector<std::string> Characters(std::string_view text);

[[noreturn]] void Fail(const std::string& message);

}  // namespace kx::datakit::grammar
