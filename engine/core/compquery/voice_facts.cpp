/*
 * Collects what a source says about a voice and compares it with a request or with another voice.
 * Both sources, a pipeline description and the parameters, go through one reader that differs only
 * in how it looks up a name. Matching a request is a plain yes or no, while scoring ranks the
 * voices that passed by how much of the current voice they keep. The facts are views, so the text
 * behind them must outlive them.
 */
#include "core/compquery/voice_facts.h"

#include "common/runtime/voice_parameters.h"

namespace kx {
namespace {

constexpr size_t kPrimaryTagLength = 2;

// The values are distinct bits, so a sum of matches cannot tie with a different set. Keeping the
// language gives 512, while keeping the IETF tag, language code, gender, age, frequency and voice
// model together gives 500.
enum Score : u32 {
  kKeepsVoiceModel = 4,
  kKeepsFrequency = 16,
  kKeepsAge = 32,
  kKeepsGender = 64,
  kKeepsLangcode = 128,
  kKeepsIetfTag = 256,
  kKeepsLanguage = 512,
  kKeepsLanguageGroup = 1024,
  kKeepsVoice = 2048,
};

// "en" is the primary tag of "en-us". A longer first part, such as three letters, is not taken as
// one.
bool IsPrimaryTagOf(std::string_view primary, std::string_view tag) {
  return primary.size() == kPrimaryTagLength && EqualsNoCase(primary, TakeField(tag, '-'));
}

bool IsAmericanSpanish(std::string_view tag) {
  return EqualsNoCase(tag, "es-us") || EqualsNoCase(tag, "es-mx");
}

}  // namespace

// The order of the arguments does not matter. "en" matches "en-gb" either way round, but "en-us"
// and "en-gb" do not match each other.
bool IetfTagsMatch(std::string_view a, std::string_view b) {
  return EqualsNoCase(a, b) || IsPrimaryTagOf(a, b) || IsPrimaryTagOf(b, a) ||
         (IsAmericanSpanish(a) && IsAmericanSpanish(b));
}

// `text_of` gives a view without data for a missing value.
template <class Lookup>
VoiceFacts VoiceFacts::Read(Lookup text_of) {
  VoiceFacts facts;
  facts.language = text_of("language");
  facts.langcode = text_of("langcode");
  facts.langietf = text_of("langietf");
  facts.langversion = text_of("langversion");
  facts.voice = text_of("voice");
  facts.voiceversion = text_of("voiceversion");
  facts.gender = text_of("gender");
  facts.age = text_of("age");
  facts.voicemodel = text_of("voicemodel");
  facts.frequency = tts_kx_QZ_atou(text_of("frequencyhz"));
  facts.langid = u16(tts_kx_QZ_atou(text_of("langid")));
  facts.given_group_ = text_of("langgroup");
  // A code of another length leaves the derived group all NUL, which reads as an empty text. The
  // NUL in the last place is needed because langgroup() makes its view from the bare pointer.
  if (facts.langcode.size() == kLanguageCodeLength) {
    facts.derived_group_ = {facts.langcode[0], facts.langcode[1], 'x', '\0'};
    MakeLower(facts.derived_group_);
  }
  return facts;
}

VoiceFacts VoiceFacts::Of(const PipelineDescription& description) {
  return Read([&](std::string_view name) {
    // Of several parameters with the same key the last one counts.
    std::string_view last;
    for (const auto& [key, tag] : description.parameters) {
      if (key == name) last = tag.text;
    }
    return last;
  });
}

VoiceFacts VoiceFacts::Of(const ParamContainer& params) {
  return Read([&](std::string_view name) { return params.TextOr(name, {}); });
}

std::string_view VoiceFacts::langgroup() const {
  // The test is for data, not for length: a group given as an empty text still replaces the
  // derived one. The derived text lies in this object, so the view must not outlive it.
  return given_group_.data() != nullptr ? given_group_ : derived_group_.data();
}

// An empty text or a frequency of 0 in the request accepts any value. A request that fills nothing
// is therefore satisfied by any voice.
bool VoiceFacts::Satisfy(const VoiceRequest& request) const {
  const auto matches = [](const auto& wanted, std::string_view value) {
    return wanted[0] == '\0' || EqualsNoCase(FieldText(wanted), value);
  };
  return matches(request.language, language) && matches(request.langcode, langcode) &&
         matches(request.langgroup, langgroup()) && matches(request.voice, voice) &&
         matches(request.gender, gender) && matches(request.age, age) &&
         matches(request.voicemodel, voicemodel) &&
         (request.langietf[0] == '\0' || IetfTagsMatch(FieldText(request.langietf), langietf)) &&
         (request.frequency == 0 || request.frequency == frequency);
}

u32 VoiceFacts::ScoreAgainst(const VoiceFacts& current) const {
  // A frequency of 0 counts as unknown, so two unknown ones earn nothing.
  u32 score = current.frequency != 0 && current.frequency == frequency ? u32{kKeepsFrequency} : 0;
  const auto add = [&](Score bit, std::string_view now, std::string_view offered) {
    // A value missing on both sides is not something kept, hence the test for an empty text.
    if (!now.empty() && EqualsNoCase(now, offered)) score |= bit;
  };
  add(kKeepsVoiceModel, current.voicemodel, voicemodel);
  add(kKeepsAge, current.age, age);
  add(kKeepsGender, current.gender, gender);
  add(kKeepsLangcode, current.langcode, langcode);
  add(kKeepsIetfTag, current.langietf, langietf);
  add(kKeepsLanguage, current.language, language);
  add(kKeepsLanguageGroup, current.langgroup(), langgroup());
  add(kKeepsVoice, current.voice, voice);
  return score;
}

// Writes only the fields that describe the voice. The document type and output type of the request
// stay as they were, and SearchVoice relies on that.
void VoiceFacts::CopyTo(VoiceRequest& request) const {
  CopyCut(language, request.language);
  CopyCut(langcode, request.langcode);
  CopyCut(langietf, request.langietf);
  CopyCut(langgroup(), request.langgroup);
  CopyCut(voice, request.voice);
  CopyCut(gender, request.gender);
  CopyCut(age, request.age);
  CopyCut(voicemodel, request.voicemodel);
  request.frequency = frequency;
}

}  // namespace kx
