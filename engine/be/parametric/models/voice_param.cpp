/*
 * Stores one line of a voice's configuration in VParam. Tables pair key names with members, one
 * table for each member type, and Set tries the key against all of them, so a new number needs
 * just a member and a row. The value is parsed as a number at once, even for BREAKER and VSYNTH,
 * which then use the text itself.
 */
#include "be/parametric/models/voice_param.h"

#include "common/base/numbers.h"

namespace kx {
namespace {

template <class T>
using Key = std::pair<std::string_view, T VParam::*>;

constexpr Key<i32> kIntegerKeys[] = {
    {"ALPHA", &VParam::alpha},
    {"BETA", &VParam::beta},
    {"FS", &VParam::sample_rate},
    {"VUV_REL_AMP", &VParam::unvoiced_boost},
    {"ORDER", &VParam::order},
    {"FRAME_SIZE", &VParam::frame_size},
    {"VOL", &VParam::volume_boost},
    {"MVF_BOOST", &VParam::mvf_boost},
    {"SPEECH_F0_MEAN", &VParam::mean_pitch},
    {"PDF_VARIANCE_TYPE", &VParam::pdf_variance_type},
};
constexpr Key<u32> kLengthKeys[] = {
    {"BRK_LENGTH", &VParam::chunk_length},
    {"BRK_TC", &VParam::chunk_context},
    {"BRK_ZPAD", &VParam::chunk_padding},
};
constexpr Key<bool> kSwitchKeys[] = {
    {"ALGN_ST", &VParam::align_states},
    {"ALGN_PH", &VParam::align_phonemes},
};

template <class T, size_t N>
void SetIfListed(VParam& param, const Key<T> (&keys)[N], std::string_view key, i32 value) {
  for (const auto& [name, member] : keys) {
    // The cast decides what odd values mean: -1 as a length becomes 4294967295, and any number but
    // 0 turns a switch on.
    if (name == key) param.*member = T(value);
  }
}

Breaker BreakerNamed(std::string_view name) {
  if (name == "PHRASE") return Breaker::kPhrase;
  if (name == "WORD") return Breaker::kWord;
  if (name == "SYLLABLE") return Breaker::kSyllable;
  if (name == "PHRASE_TIME") return Breaker::kPhraseTime;
  // An empty or unknown name means no cuts, whereas a voice that never sets BREAKER keeps kPhrase.
  return name == "TIME" ? Breaker::kTime : Breaker::kNone;
}

}  // namespace

ErrorCode VParam::Set(std::string_view key, std::string_view value) {
  const i32 number = tts_kx_QZ_atoi(value);
  SetIfListed(*this, kIntegerKeys, key, number);
  SetIfListed(*this, kLengthKeys, key, number);
  SetIfListed(*this, kSwitchKeys, key, number);
  if (const std::optional<MrccKey> mrcc_key = FindMrccKey(key)) mrcc[*mrcc_key] = number;
  if (key == "BREAKER") breaker = BreakerNamed(value);
  return key == "VSYNTH" ? filter_settings.Assign(value) : kOk;
}

}  // namespace kx
