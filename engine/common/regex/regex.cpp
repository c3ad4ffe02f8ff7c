// The regular-expression service on PCRE2: translates options and results, and gives the library
// the client's heap.
#include "common/regex/regex.h"

// PCRE2 needs this before its header. With 8, generic names such as pcre2_match stand for the
// functions whose lengths and offsets count bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "common/text/utf8.h"

namespace kx {
namespace {

enum class Event { kOutOfMemory = 1000, kNotInitialised = 1001, kFramesExhausted = 1002 };

constexpr Reason kNullPattern{0x10d};
constexpr Reason kMatchLimitReached{0x1e60};
constexpr Reason kCalloutFailed{0x1e61};
constexpr Reason kPartialMatch{0x1e62};
constexpr Reason kBadPartialMatch{0x1e63};
constexpr Reason kInternalError{0x1e64};
constexpr Reason kOffsetInsideCharacter{0x1e65};
constexpr Reason kDamagedPattern{0x1e66};
constexpr Reason kUnknownResult{0x1e67};

constexpr LogScope::Lines kOpeningLines{"%s: Begin", "%s: End (%x)"};

struct OptionPair {
  RegexOption own;
  u32 library;
};

// A library value of 0 means that the option is accepted but has no effect. Leaving such an option
// out of the table would make Translate refuse it.
constexpr OptionPair kCompileOptions[] = {{kRegexCaseless, PCRE2_CASELESS},
                                          {kRegexMultiline, PCRE2_MULTILINE},
                                          {kRegexDotAll, PCRE2_DOTALL},
                                          {kRegexExtended, PCRE2_EXTENDED},
                                          {kRegexAnchored, PCRE2_ANCHORED},
                                          {kRegexDollarEndOnly, PCRE2_DOLLAR_ENDONLY},
                                          {kRegexExtra, 0},
                                          {kRegexUngreedy, PCRE2_UNGREEDY},
                                          {kRegexUtf8, PCRE2_UTF},
                                          {kRegexNoAutoCapture, PCRE2_NO_AUTO_CAPTURE},
                                          {kRegexNoUtf8Check, 0},
                                          {kRegexAutoCallout, PCRE2_AUTO_CALLOUT}};

// kRegexNoUtf8Check maps to 0 because Run does the check itself and Match passes
// PCRE2_NO_UTF_CHECK in any case.
constexpr OptionPair kMatchOptions[] = {
    {kRegexAnchored, PCRE2_ANCHORED}, {kRegexNotBol, PCRE2_NOTBOL},
    {kRegexNotEol, PCRE2_NOTEOL},     {kRegexNotEmpty, PCRE2_NOTEMPTY},
    {kRegexNoUtf8Check, 0},           {kRegexPartial, PCRE2_PARTIAL_SOFT}};

// Nothing when `options` holds a bit that `known` lacks.
std::optional<u32> Translate(u32 options, std::span<const OptionPair> known) {
  u32 translated = 0;
  for (const auto& [own, library] : known) {
    if (options & own) translated |= library;
    // Known bits are cleared as they are met, so what is left at the end is unknown. Options of 0
    // translate to 0, which is a value and differs from nullopt.
    options &= ~u32{own};
  }
  return options == 0 ? std::optional(translated) : std::nullopt;
}

// PCRE2_NEVER_UTF makes a source that begins with "(*UTF)" fail to compile, so the caller's option
// alone decides whether the pattern works on characters or bytes. The search for "(?C" may also
// hit literal text, as in "\(?C"; that costs speed but changes no match.
u32 ImpliedCompileOptions(std::string_view source, u32 options) {
  // "\C" could leave the matcher inside a character, which the library does not survive.
  u32 implied = options & kRegexUtf8 ? PCRE2_NEVER_BACKSLASH_C : PCRE2_NEVER_UTF;
  // A repeat that is made possessive would show a callout only its longest candidate.
  if (options & kRegexAutoCallout || Contains(source, "(?C")) implied |= PCRE2_NO_AUTO_POSSESS;
  return implied;
}

// T must be the type that the library writes for `what`: u32 for the capture count and the
// options, size_t for the size. An empty pattern gives zero.
template <class T>
T PatternInfo(const void* code, u32 what) {
  T value{};
  if (code != nullptr) pcre2_pattern_info(static_cast<const pcre2_code*>(code), what, &value);
  return value;
}

// An empty view may carry a null pointer, which PCRE2 can refuse, so it is replaced by one that is
// not null.
PCRE2_SPTR Units(std::string_view text) {
  return reinterpret_cast<PCRE2_SPTR>(text.empty() ? "" : text.data());
}

RegexGroup GroupAt(const size_t* offsets, size_t index) {
  const size_t start = offsets[2 * index];
  if (start == PCRE2_UNSET) return {};
  // With "\K" inside a lookahead a match can end before it starts. The end is then raised to the
  // start, so 5 and 3 become {5, 5} and size() does not wrap. The casts fit because Run refuses
  // texts longer than an i32 can count.
  return {i32(start), i32(std::max(start, offsets[2 * index + 1]))};
}

int CallOut(pcre2_callout_block* block, void* callout) {
  // capture_top is one more than the highest group set so far. With 3, the span holds 6 offsets,
  // for groups 0 to 2, and RegexCandidate::Group answers "not set" for higher ones.
  const RegexCandidate candidate{block->callout_number,
                                 u32(block->start_match),
                                 u32(block->current_position),
                                 {block->offset_vector, 2 * size_t{block->capture_top}}};
  const CalloutVerdict verdict = (*static_cast<const RegexCallout*>(callout))(candidate);
  // The library goes on after 0, backtracks after a positive value, and ends the match with a
  // negative one as its result. OwnError turns this one into kRegexCallout.
  if (verdict == CalloutVerdict::kAbort) return PCRE2_ERROR_CALLOUT;
  return verdict == CalloutVerdict::kAccept ? 0 : 1;
}

template <class T, void (*Free)(T*)>
using LibraryObject = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;
using MatchData = LibraryObject<pcre2_match_data, pcre2_match_data_free>;

// Stands before each block of the library, so that a pattern can be freed without its instance.
struct alignas(std::max_align_t) BlockHeader {
  // The alignment of the struct makes its size a multiple of the strictest alignment, so the bytes
  // behind the header are as well aligned as the block itself.
  Heap heap;
};

}  // namespace

// The library's objects for one instance.
class RegexInstance::Matcher {
 public:
  Matcher(Heap heap, const Log& log) : heap_(heap), log_(log) {}

  ErrorCode Open() {
    // The library keeps `this` to hand to Allocate, so the Matcher must stay at one address while
    // its contexts live.
    memory_.reset(pcre2_general_context_create(Allocate, Free, this));
    if (!memory_) return kOutOfMemory;
    compiling_.reset(pcre2_compile_context_create(memory_.get()));
    if (!compiling_) return kOutOfMemory;
    // Set explicitly, since the library's default depends on how it was built.
    pcre2_set_newline(compiling_.get(), PCRE2_NEWLINE_LF);
    return kOk;
  }

  ErrorCode Init(u16 max_blocks, u16 frames_per_block) {
    // Drops the old limits and match data first, so Init may be called again with other values.
    DeInit();
    matching_.reset(pcre2_match_context_create(memory_.get()));
    if (!matching_) return kOutOfMemory;
    max_blocks_ = max_blocks;
    frames_per_block_ = frames_per_block;
    constexpr u64 kKibibyte = 1024;
    // With 30 blocks of 50 frames this is 29 * 50 * 384 = 556800 bytes. The library counts in KiB,
    // so the next line rounds 543.75 up to 544. A max_blocks of 0 or 1 counts as one usable block,
    // and u64 keeps the product of two large u16 values from overflowing.
    const u64 limit = u64(std::max(max_blocks - 1, 1)) * frames_per_block * kFrameSize;
    pcre2_set_heap_limit(matching_.get(), u32((limit + kKibibyte - 1) / kKibibyte));
    pcre2_set_match_limit(matching_.get(), kMatchLimit);
    return kOk;
  }

  void DeInit() {
    // The general and compile contexts stay, so patterns can still be compiled; without matching_,
    // Match refuses to run.
    spare_.reset();
    matching_.reset();
    frame_bytes_ = 0;
  }

  MemUsage usage() const {
    // Turns bytes back into the caller's units. At 50 frames per block, 38400 bytes are 100
    // frames, reported as 2 blocks with 50 in the fullest. The lower bound of 1 on per_block
    // avoids a division by zero before Init or after an Init with 0.
    const size_t frames = frame_bytes_ / kFrameSize;
    const size_t per_block = std::max<size_t>(frames_per_block_, 1);
    return {u16(std::max<size_t>(frames / per_block, 1)), u16(std::min(frames, per_block))};
  }

  pcre2_compile_context* compiling() const { return compiling_.get(); }

  int Match(const pcre2_code* code, std::string_view text, size_t start, u32 options,
            std::span<RegexGroup> groups, const RegexCallout* callout) {
    if (!matching_) return Refuse(Event::kNotInitialised);
    MatchData data = TakeMatchData(groups.size());
    if (!data) return Refuse(Event::kOutOfMemory);
    // Set on each call, also to null, because the match context is shared and would otherwise keep
    // the callout of an earlier match, which lives no longer than that match.
    pcre2_set_callout(matching_.get(), callout != nullptr ? CallOut : nullptr,
                      const_cast<RegexCallout*>(callout));

    // Taken after TakeMatchData, so that creating the match data is not counted as memory for
    // frames.
    const size_t allocations_before = allocations_;
    // The library's own UTF check is switched off because Run has already refused invalid text and
    // a start inside a character. Calling this without those checks would be undefined for a UTF
    // pattern.
    const int result = pcre2_match(code, Units(text), text.size(), start,
                                   options | PCRE2_NO_UTF_CHECK, data.get(), matching_.get());
    const size_t frame_allocations = allocations_ - allocations_before;
    // New data, with frame_bytes_ at 0, may allocate once for its first frames. Data that already
    // has frames should need nothing more, so there a single allocation counts as deep.
    const bool went_deep = frame_allocations > (frame_bytes_ == 0 ? 1 : 0);
    if (frame_allocations > 0) frame_bytes_ = last_size_;

    // The library gives 0 when its own offset table was too small for all groups. That table has
    // at least groups.size() pairs, so the whole of `groups` can still be filled. After an error
    // nothing is copied, and the groups stay unset as Run left them.
    const size_t set_groups = result == 0 ? groups.size() : size_t(std::max(result, 0));
    for (size_t i = 0; i < std::min(set_groups, groups.size()); ++i)
      groups[i] = GroupAt(pcre2_get_ovector_pointer(data.get()), i);
    // The frames stay with the match data; those of a deep match go back to the heap.
    if (!went_deep && result != PCRE2_ERROR_NOMEMORY) spare_ = std::move(data);
    // If the highest group is beyond the caller's room, the result is 0, which still counts as
    // matched: a library result of 3 gives 3 with room for three groups, but 0 with room for two
    // or none.
    return result < 0 ? OwnError(result) : set_groups > groups.size() ? 0 : result;
  }

 private:
  static void* Allocate(size_t size, void* context) {
    Matcher& self = *static_cast<Matcher*>(context);
    void* block = self.heap_.Alloc(sizeof(BlockHeader) + size);
    if (block == nullptr) return nullptr;
    // Counts successful allocations, those for compiling included. Match looks at the difference
    // across one call, so the total itself means nothing.
    ++self.allocations_;
    self.last_size_ = size;
    return ConstructAt<BlockHeader>(block, self.heap_) + 1;
  }

  // The context is ignored on purpose: a pattern may be freed after its Matcher is gone, and the
  // heap is found in the header instead.
  static void Free(void* block, void*) {
    if (block == nullptr) return;
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    // The heap is copied out first, because the header lies inside the block that is being
    // released.
    Heap(header->heap).Free(header);
  }

  // Taken out for the match, so that a callout which matches too gets data of its own.
  MatchData TakeMatchData(size_t groups) {
    MatchData data = std::move(spare_);
    // Spare data with too few pairs is freed on return and replaced by larger data.
    if (data && pcre2_get_ovector_count(data.get()) >= groups) return data;
    constexpr size_t kUsualGroups = 10;
    // New data holds no frames yet; Match relies on this 0 to allow the first allocation.
    frame_bytes_ = 0;
    return MatchData(pcre2_match_data_create(u32(std::max(groups, kUsualGroups)), memory_.get()));
  }

  // A missing Init, a refusing heap and exhausted frames all return kRegexNoMemory; the logged
  // event tells them apart.
  RegexError Refuse(Event event, LogArguments arguments = {}) const {
    log_.OutPublic(event, arguments);
    return kRegexNoMemory;
  }

  RegexError OwnError(int result) const {
    switch (result) {
      case PCRE2_ERROR_NOMATCH:
        return kRegexNoMatch;
      case PCRE2_ERROR_PARTIAL:
        return kRegexPartialMatch;
      case PCRE2_ERROR_CALLOUT:
        return kRegexCallout;
      case PCRE2_ERROR_MATCHLIMIT:
      case PCRE2_ERROR_DEPTHLIMIT:
        return kRegexMatchLimit;
      case PCRE2_ERROR_NOMEMORY:
        return Refuse(Event::kOutOfMemory);
      // This is the limit computed in Init, not a refusal of the heap, so the event names the two
      // settings that bound it.
      case PCRE2_ERROR_HEAPLIMIT:
        return Refuse(Event::kFramesExhausted,
                      {"maxBlocks", max_blocks_, " numFramesInBlock", frames_per_block_});
      default:
        return kRegexInternal;
    }
  }

  Heap heap_;
  Log log_;
  u32 max_blocks_ = 0;
  u32 frames_per_block_ = 0;
  size_t allocations_ = 0;
  // Size of the latest block as the library asked for it, without the header.
  size_t last_size_ = 0;
  size_t frame_bytes_ = 0;  // what the last match's data holds for backtracking
  LibraryObject<pcre2_general_context, pcre2_general_context_free> memory_;
  LibraryObject<pcre2_compile_context, pcre2_compile_context_free> compiling_;
  LibraryObject<pcre2_match_context, pcre2_match_context_free> matching_;
  MatchData spare_;
};

// Several errors share a reason: "no match" and "no substring" both give kNotFound. A code of 0 or
// more means a match and is not in the table, so it would give kUnknownResult;
// RegexResult::failure() keeps such codes away.
ErrorCode tts_kx_ostrel_pcre_ErrorToQzError(int code) {
  static constexpr std::pair<RegexError, Reason> kReasons[] = {
      {kRegexNoMatch, Reason::kNotFound},
      {kRegexNull, kNullPattern},
      {kRegexBadOption, Reason::kBadArgument},
      {kRegexBadMagic, kDamagedPattern},
      {kRegexUnknownNode, kDamagedPattern},
      {kRegexNoMemory, Reason::kOutOfMemory},
      {kRegexNoSubstring, Reason::kNotFound},
      {kRegexMatchLimit, kMatchLimitReached},
      {kRegexCallout, kCalloutFailed},
      {kRegexBadUtf8, Reason::kMalformedText},
      {kRegexBadUtf8Offset, kOffsetInsideCharacter},
      {kRegexPartialMatch, kPartialMatch},
      {kRegexBadPartial, kBadPartialMatch},
      {kRegexInternal, kInternalError},
      {kRegexBadCount, Reason::kBadArgument},
      {kRegexBadInstance, Reason::kBadHandle}};
  for (const auto& [error, reason] : kReasons) {
    if (error == code) return kRegexModule.Error(reason);
  }
  return kRegexModule.Error(kUnknownResult);
}

ErrorCode ReportRegexFailure(const Log& client_log, RegexResult result) {
  const ErrorCode code = result.failure();
  // A match that ran out of frames is reported here too, since it carries the same error as a heap
  // that refused.
  if (code.Is(Reason::kOutOfMemory)) return client_log.Report(code, RegexClientEvent::kOutOfMemory);
  return client_log.Report(code, RegexClientEvent::kMatchFailed, {"qzError", code});
}

RegexConfig tts_kx_ostrel_pcre_config() {
  RegexConfig config;
  // Without a buffer the call returns the length including the NUL. A version text that does not
  // fit leaves `version` empty rather than cut short.
  if (size_t(pcre2_config(PCRE2_CONFIG_VERSION, nullptr)) <= config.version.size())
    pcre2_config(PCRE2_CONFIG_VERSION, config.version.data());
  u32 unicode = 0;
  pcre2_config(PCRE2_CONFIG_UNICODE, &unicode);
  config.utf8 = unicode != 0;
  return config;
}

bool RegexSubject::IsValid() const {
  if (!valid_) valid_ = IsValidUtf8(text_);
  return *valid_;
}

RegexSubject RegexSubject::Prefix(size_t length) const {
  RegexSubject prefix(text_.substr(0, length));
  // A piece of valid text is valid if the cut falls between characters. For a two-byte character,
  // Prefix(1) is invalid and Prefix(2) is valid. If the whole is invalid, nothing is noted,
  // because the fault may lie outside the piece, which is then checked on its own when needed.
  if (IsValid()) prefix.valid_ = !IsUtf8Continuation(CharAt(text_, length));
  return prefix;
}

RegexSubject RegexSubject::Suffix(size_t offset) const {
  RegexSubject suffix(Slice(text_, offset));
  if (IsValid()) suffix.valid_ = !IsUtf8Continuation(CharAt(text_, offset));
  return suffix;
}

RegexGroup RegexCandidate::Group(size_t index) const {
  // The library has no offsets for group 0 until the match is complete, so it is built from the
  // start and the current position. Inside a lookbehind that position can lie before the start,
  // hence the maximum.
  if (index == 0) return {i32(start), i32(std::max(start, end))};
  return index < group_count() ? GroupAt(offsets.data(), index) : RegexGroup();
}

// pcre2_code_free does nothing for null, so an empty or moved-from pattern needs no test.
RegexPattern::~RegexPattern() { pcre2_code_free(static_cast<pcre2_code*>(code_)); }

u32 RegexPattern::CaptureCount() const { return PatternInfo<u32>(code_, PCRE2_INFO_CAPTURECOUNT); }

size_t RegexPattern::CompiledSize() const { return PatternInfo<size_t>(code_, PCRE2_INFO_SIZE); }

RegexInstance::RegexInstance(const ResourceBundle& rsrc)
    : heap_(rsrc.heap), log_(rsrc, kRegexModule) {}

RegexInstance::RegexInstance(RegexInstance&&) = default;

RegexInstance::~RegexInstance() { ObjClose(); }

ErrorCode RegexInstance::ObjOpen() {
  LogScope scope(log_, "PCRE ObjOpen", kOpeningLines);
  // Built in a local and moved over once both steps succeed, so a failure leaves matcher_ as it
  // was.
  Owned<Matcher> matcher;
  if (matcher.Create(heap_, heap_, log_).failed() || matcher->Open().failed())
    return scope.End(log_.Fail(Event::kOutOfMemory, Reason::kOutOfMemory));
  matcher_ = std::move(matcher);
  return kOk;
}

ErrorCode RegexInstance::Init(u16 max_blocks, u16 frames_per_block) {
  if (!matcher_) return kSafeHandleModule.Error(Reason::kBadHandle);
  LogScope scope(log_, "PCRE Init", kOpeningLines);
  if (matcher_->Init(max_blocks, frames_per_block).ok()) return kOk;
  return scope.End(log_.Fail(Event::kOutOfMemory, Reason::kOutOfMemory));
}

void RegexInstance::DeInit() {
  if (!matcher_) return;
  const LogScope scope(log_, "PCRE DeInit");
  matcher_->DeInit();
}

void RegexInstance::ObjClose() {
  if (!matcher_) return;
  const LogScope scope(log_, "PCRE ObjClose");
  matcher_.Reset();
}

RegexInstance::MemUsage RegexInstance::GetMemUsage() const {
  return matcher_ ? matcher_->usage() : MemUsage{};
}

ErrorCode RegexInstance::Compile(std::string_view source, u32 options, RegexPattern& pattern,
                                 RegexCompileError* error) {
  // The old pattern is freed before anything can fail, so after an error `pattern` is empty and
  // not the previous one.
  pattern = RegexPattern();
  if (!matcher_) return kRegexModule.Error(Reason::kBadHandle);
  // Stands as the problem when Translate refuses and the library is not called; the caller then
  // gets its message with offset 0, and kBadArgument.
  int problem = PCRE2_ERROR_BAD_OPTIONS;
  size_t offset = 0;
  if (const std::optional<u32> translated = Translate(options, kCompileOptions)) {
    pattern.code_ = pcre2_compile(Units(source), source.size(),
                                  *translated | ImpliedCompileOptions(source, options), &problem,
                                  &offset, matcher_->compiling());
  }
  if (pattern) return kOk;
  if (error != nullptr) {
    error->offset = u32(offset);
    pcre2_get_error_message(problem, reinterpret_cast<PCRE2_UCHAR*>(error->text.data()),
                            error->text.size());
  }
  const bool refused = problem == PCRE2_ERROR_HEAP_FAILED;
  return kRegexModule.Error(refused ? Reason::kOutOfMemory : Reason::kBadArgument);
}

ErrorCode RegexInstance::Load(ByteReader& in, RegexPattern& pattern) {
  pattern = RegexPattern();
  in.Require(in.U32() == kStoredPatternMagic);
  const u32 options = in.U32();
  const std::string_view source = in.Text(in.U32());
  // Asked once, after the magic, options, length and source have been read in their stored order,
  // and before the source is compiled.
  if (!in.ok()) return kRegexModule.Error(kDamagedPattern);
  const ErrorCode code = Compile(source, options, pattern);
  // A stored source that does not compile means damaged data, not a wrong argument by the caller.
  // Other failures, such as lack of memory, pass unchanged.
  return code.Is(Reason::kBadArgument) ? kRegexModule.Error(kDamagedPattern) : code;
}

RegexResult RegexInstance::Run(const RegexPattern& pattern, const RegexSubject& subject,
                               size_t start, u32 options, std::span<RegexGroup> groups,
                               const RegexCallout* callout) {
  // Done before the first check, so that a caller who ignores an error finds unset groups and not
  // those of an earlier match.
  std::fill(groups.begin(), groups.end(), RegexGroup());
  if (!matcher_) return {kRegexBadInstance};
  if (!pattern) return {kRegexNull};
  const std::optional<u32> translated = Translate(options, kMatchOptions);
  if (!translated) return {kRegexBadOption};

  const std::string_view text = subject.text();
  if (text.size() > size_t(std::numeric_limits<i32>::max())) return {kRegexBadCount};
  // A start equal to the size is let through, because an empty match is still possible there.
  if (start > text.size()) return {kRegexNoMatch};
  // Asks the compiled pattern, not the caller's options. Patterns without UTF work on bytes, so
  // they accept text of any kind and spare the subject its check.
  if (PatternInfo<u32>(pattern.code_, PCRE2_INFO_ALLOPTIONS) & PCRE2_UTF) {
    if (!subject.IsValid()) return {kRegexBadUtf8};
    if (IsUtf8Continuation(CharAt(text, start))) return {kRegexBadUtf8Offset};
  }
  return {matcher_->Match(static_cast<const pcre2_code*>(pattern.code_), text, start, *translated,
                          groups, callout)};
}

}  // namespace kx
