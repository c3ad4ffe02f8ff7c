#include "fe/mosynt/base/env.h"

namespace kx::mosynt {
namespace {

template <class Argument>
void AppArgument(std::initializer_list<Argument> arguments, size_t index, std::string_view surplus,
                 BoundedText& out) {
  constexpr size_t kMaxArguments = 3;
  if (index >= kMaxArguments) {
    out.App(surplus);
  } else {
    out.App(index < arguments.size() ? arguments.begin()[index] : Argument());
  }
}

}  // namespace

void tts_kx_mosyntbase_ComposeMessage(std::string_view pattern, MessageTexts texts,
                                      MessageNumbers numbers, BoundedText& out) {
  out.Clear();
  size_t next_text = 0;
  size_t next_number = 0;
  while (!pattern.empty()) {
    std::string_view taken = pattern.substr(0, 2);
    if (taken == "\\n") {
      out.App('\n');
    } else if (taken == "%s") {
      AppArgument(texts, next_text++, "%s", out);
    } else if (taken == "%d" || taken == "%i") {
      AppArgument(numbers, next_number++, "%d", out);
    } else {
      taken = taken.substr(0, 1);
      out.App(taken);
    }
    pattern.remove_prefix(taken.size());
  }
}

void MosyntEnv::WriteTraceHeader(TraceTag tag, size_t indentation) {
  static constexpr std::array<std::string_view, 8> kTags{
      "[XXXX] ", "[WANA] ", "[SANA] ", "[WPHO] ", "[ACPH] ", "[SPHO] ", "[PTOP] ", "[SGAD] "};
  if (size_t(tag) < kTags.size()) Write(kTags[size_t(tag)]);
  for (; indentation > 0; --indentation) Write(' ');
}

void MosyntEnv::WriteMessage(std::string_view pattern, MessageTexts texts, MessageNumbers numbers) {
  TextArray<kMaxLineLength> message;
  tts_kx_mosyntbase_ComposeMessage(pattern, texts, numbers, message);
  // A message that was cut still ends its line, or the next one would run on from it.
  const bool lost_end =
      (pattern.ends_with('\n') || pattern.ends_with("\\n")) && !message.view().ends_with('\n');
  Write(message, lost_end ? "\n" : "");
}

void MosyntEnv::WriteString(std::string_view text) {
  for (const char ch : UpToNul(text)) {
    if (ch == '\n' || line_.room() == 0) EndLine();
    if (ch != '\n') line_.App(ch);
  }
}

void MosyntEnv::EndLine() {
  KX_LOG(log_, kLogError, "%.*s", KX_SV(line_.view()));
  line_.Clear();
}

}  // namespace kx::mosynt
