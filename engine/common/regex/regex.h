// Regular expressions. Each client has an instance of its own, which takes all memory from the
// client's heap and bounds what one match may use. Only regex.cpp knows the matching library.
//
//   KX_TRY(regex_.ObjOpen());
//   KX_TRY(regex_.Init(kDefaultRegexBlocks, kDefaultRegexFramesPerBlock));
//   KX_TRY(regex_.Load(reader, pattern_));
//
//   const RegexSubject subject(text);
//   std::array<RegexGroup, 3> groups;
//   const RegexResult result = regex_.Exec(pattern_, subject, start, kRegexAnchored, groups);
//   KX_TRY(ReportRegexFailure(log(), result));
//   if (result.matched()) Use(groups[1].In(text));
#pragma once

#include <optional>

#include "common/base/byte_reader.h"
#include "common/base/strings.h"
#include "common/regex/stored_pattern.h"
#include "common/runtime/log.h"

namespace kx {

inline constexpr ModuleInfo kRegexModule{"PCRE", "5.0", 165};
inline constexpr u16 kDefaultRegexBlocks = 30;
inline constexpr u16 kDefaultRegexFramesPerBlock = 50;

enum RegexError : int {
  kRegexNoMatch = -1,
  kRegexNull = -2,
  kRegexBadOption = -3,
  kRegexBadMagic = -4,
  kRegexUnknownNode = -5,
  kRegexNoMemory = -6,  // the heap refused, or the match went deeper than the instance allows
  kRegexNoSubstring = -7,
  kRegexMatchLimit = -8,
  kRegexCallout = -9,
  kRegexBadUtf8 = -10,
  kRegexBadUtf8Offset = -11,
  kRegexPartialMatch = -12,
  kRegexBadPartial = -13,
  kRegexInternal = -14,
  kRegexBadCount = -15,
  kRegexBadInstance = -16,
};

// The engine's code for a RegexError; any other value gives the code for "unknown".
ErrorCode tts_kx_ostrel_pcre_ErrorToQzError(int code);

struct [[nodiscard]] RegexResult {
  // A RegexError; or, for a match, the highest group that took part plus one, and 0 when the
  // caller gave no room for that group.
  int code;

  bool matched() const { return code >= 0; }
  // "No match" is an answer, not a failure.
  bool failed() const { return code < kRegexNoMatch; }
  ErrorCode failure() const { return failed() ? tts_kx_ostrel_pcre_ErrorToQzError(code) : kOk; }
};

// The public events with which clients report, under their own module, a match that failed.
enum class RegexClientEvent { kOutOfMemory = 11002, kMatchFailed = 11027 };

// Returns result.failure(), after sending the event that belongs to it.
ErrorCode ReportRegexFailure(const Log& client_log, RegexResult result);

// The byte offsets of a capture group in the subject. Group 0 is the whole match.
struct RegexGroup {
  i32 start = -1;
  i32 end = -1;

  bool is_set() const { return start >= 0; }
  size_t size() const { return size_t(end - start); }
  // Empty for a group that took no part.
  std::string_view In(std::string_view subject) const {
    return is_set() ? Slice(subject, size_t(start), size()) : std::string_view();
  }
};

// A text to match against. Its UTF-8 is checked when a pattern first needs that, and not again:
// make one subject for a whole loop of matches.
class RegexSubject {
 public:
  explicit RegexSubject(std::string_view text) : text_(text) {}

  std::string_view text() const { return text_; }
  bool IsValid() const;
  // The first `length` bytes, or those from `offset` on, without a second check.
  RegexSubject Prefix(size_t length) const;
  RegexSubject Suffix(size_t offset) const;

 private:
  std::string_view text_;
  mutable std::optional<bool> valid_;
};

// What a callout point, "(?C)", sees of the match under way.
struct RegexCandidate {
  u32 callout_number;
  u32 start;
  u32 end;                          // the matcher's position
  std::span<const size_t> offsets;  // start and end of the groups so far

  size_t group_count() const { return offsets.size() / 2; }  // group 0 included
  // For any index: a group that has not taken part is not set.
  RegexGroup Group(size_t index) const;
};

enum class CalloutVerdict { kAccept, kTryOthers, kAbort };

// Refers to a callable `CalloutVerdict(const RegexCandidate&)` for the length of one match.
class RegexCallout {
 public:
  template <class Callable>
  requires std::is_invocable_r_v<CalloutVerdict, const Callable&, const RegexCandidate&>
  RegexCallout(const Callable& callable)
      : callable_(&callable), call_([](const void* target, const RegexCandidate& candidate) {
          return (*static_cast<const Callable*>(target))(candidate);
        }) {}

  CalloutVerdict operator()(const RegexCandidate& candidate) const {
    return call_(callable_, candidate);
  }

 private:
  const void* callable_;
  CalloutVerdict (*call_)(const void*, const RegexCandidate&);
};

// Owns a compiled pattern, or nothing. It needs only the heap to live on, and runs on any instance.
class RegexPattern {
 public:
  RegexPattern() = default;
  RegexPattern(RegexPattern&& other) : code_(std::exchange(other.code_, nullptr)) {}
  RegexPattern& operator=(RegexPattern&& other) {
    std::swap(code_, other.code_);
    return *this;
  }
  ~RegexPattern();

  explicit operator bool() const { return code_ != nullptr; }
  // Group 0 is not counted.
  u32 CaptureCount() const;
  size_t CompiledSize() const;

 private:
  friend class RegexInstance;

  void* code_ = nullptr;
};

struct RegexCompileError {
  std::array<char, 128> text{};
  u32 offset = 0;

  const char* message() const { return text.data(); }
};

class RegexInstance {
 public:
  static constexpr u32 kFrameSize = 384;
  static constexpr u32 kMatchLimit = 10'000'000;

  struct MemUsage {
    u16 blocks;
    u16 frames;  // in the fullest block
  };

  explicit RegexInstance(const ResourceBundle& rsrc);
  RegexInstance(RegexInstance&&);
  ~RegexInstance();

  // Patterns can be compiled from ObjOpen on, and matched between Init and DeInit.
  ErrorCode ObjOpen();
  // A match may backtrack through (max_blocks - 1) * frames_per_block * kFrameSize bytes.
  ErrorCode Init(u16 max_blocks, u16 frames_per_block);
  void DeInit();
  void ObjClose();
  // What the last match had reserved for backtracking.
  MemUsage GetMemUsage() const;

  // A pattern that is not well-formed gives kBadArgument and fills `error`.
  ErrorCode Compile(std::string_view source, u32 options, RegexPattern& pattern,
                    RegexCompileError* error = nullptr);
  // Compiles the stored pattern at the reader's position, and moves the reader behind it.
  ErrorCode Load(ByteReader& in, RegexPattern& pattern);
  ErrorCode LoadAt(ByteSpan area, u64 offset, RegexPattern& pattern) {
    ByteReader in = ByteReader(area).At(offset);
    return Load(in, pattern);
  }

  // Searches from the offset `start`. All of `groups` is written, whatever the result.
  RegexResult Exec(const RegexPattern& pattern, const RegexSubject& subject, size_t start = 0,
                   u32 options = 0, std::span<RegexGroup> groups = {}) {
    return Run(pattern, subject, start, options, groups, nullptr);
  }
  // The same, asking `callout` at each callout point. It may itself match on this instance.
  RegexResult Exec2(const RegexPattern& pattern, const RegexSubject& subject, size_t start,
                    u32 options, std::span<RegexGroup> groups, RegexCallout callout) {
    return Run(pattern, subject, start, options, groups, &callout);
  }

 private:
  class Matcher;

  RegexResult Run(const RegexPattern& pattern, const RegexSubject& subject, size_t start,
                  u32 options, std::span<RegexGroup> groups, const RegexCallout* callout);

  Heap heap_;
  Log log_;
  Owned<Matcher> matcher_;
};

// How the matching library was built.
struct RegexConfig {
  std::array<char, 32> version{};
  bool utf8 = false;
  u32 match_limit = RegexInstance::kMatchLimit;
};
RegexConfig tts_kx_ostrel_pcre_config();

}  // namespace kx
